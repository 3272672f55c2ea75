#pragma once
// CZYLSRelationDlg: the modal editor of a formula variable's dependency ("变量 A 依赖设置"): the
// relation in a relation editor (CRelationEdit, constants checked with YLS::IsNumberText), a
// keypad of the allowed letters, ＋ － × ÷, Delete and Clear, the constant button "常量" (a value
// typed with CZYLSValueDlg replaces the selection), the editor's message line, and the
// comparison, shown but not changeable.
//
// With no allowed letters only the editor, Delete, Clear and the two dialog buttons are usable,
// and OK stores an empty relation. Otherwise OK needs a relation naming at least one allowed
// letter ("至少需要依赖一个符号！", the dialog stays open). OK is disabled while the editor
// reports the relation as wrong.
//
// Use: Init, run it modally, and unless it answers IDCANCEL read Comparison and Relation.
//
// User-interface thread only.
#include <QDialog>
#include <string>

#include "rulerows/lumdar/LumdarApi.h"

class CRelationEdit;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class LUMDAR_API CZYLSRelationDlg : public QDialog {
public:
    enum { IDD = 8052 };
    enum Control : int {
        IDC_EDIT = 8097,
        IDC_CONSTANT = 8080,
        IDC_LETTER_A = 8098,  // to 8105 for H
        IDC_ADD = 8106,
        IDC_SUB = 8107,
        IDC_MUL = 8108,
        IDC_DIV = 8109,
        IDC_DELETE = 8110,
        IDC_CLEAR = 8111,
        IDC_MESSAGE = 8112,
        IDC_COMPARISON = 8113,
        IDC_LETTER = 8114,
    };

    explicit CZYLSRelationDlg(QWidget* parent = nullptr);
    ~CZYLSRelationDlg() override;

    void Init(wchar_t letter, wchar_t comparison, const std::wstring& relation,
              const std::wstring& allowed);
    wchar_t Comparison() const { return m_cmp; }
    const std::wstring& Relation() const { return m_relation; }

    // A keypad key: the character goes to the editor (8 deletes one character).
    void OnKey(wchar_t c);
    void OnBnClickedClear();
    void OnBnClickedConstant();
    void OnBnClickedOk();
    void reject() override;

protected:
    bool event(QEvent* e) override;

private:
    void BuildControls();
    void OnInitDialog();

    wchar_t m_letter = L'Z';
    wchar_t m_cmp = L'\uFF1D';
    std::wstring m_relation;
    std::wstring m_allowed;

    CRelationEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_constant = nullptr;
    QPushButton* m_letters[8] = {};
    QPushButton* m_signs[4] = {};
    QPlainTextEdit* m_message = nullptr;
    QComboBox* m_comparison = nullptr;
    QLabel* m_letterLabel = nullptr;
};
