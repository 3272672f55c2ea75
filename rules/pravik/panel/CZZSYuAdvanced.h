#pragma once
// CZZSYuAdvanced: the advanced options of the remainder rule (dialog 7443, "高级选项"): the text
// that stands for the blanks of quotient and remainder, typed or chosen in the combo 8062 from
// "(   )" and "__". "保存" takes the combo's text (an empty one too); "取消" keeps the caller's.
// An empty text shows the first entry. User-interface thread only.
#include <QDialog>
#include <string>

class QComboBox;

class CZZSYuAdvanced : public QDialog {
public:
    enum { IDD = 7443, IDC_FILL = 8062 };

    explicit CZZSYuAdvanced(QWidget* parent = nullptr);

    // The text shown when the dialog runs; the one saved after "保存".
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_strText; }
    // "保存": the combo's text becomes the fill text, and the dialog closes with IDOK.
    void OnOK();

private:
    std::wstring m_strText;
    QComboBox* m_pFill = nullptr;
};
