#pragma once
// CFormulaRow: the row window (dialog 8047) of one formula variable inside the formula rule's
// dialog: "条件设定：", the letter, and a button showing the variable's range ("A ∈ [1, 10]")
// or dependency ("A＜f(B,C)＝B＋C"). A click opens CZYLSConditionDlg through the modal runner
// (platform/runtime/ModalDialog.h); unless it is cancelled the row takes its result, redraws
// its button and posts kRowEditedEvent to its parent (rulecommon/interface/RowMessage.h), so
// that the dialog can update all rows. Enter and Escape never end the row.
//
// Use: construct with the rule dialog as parent, Init with the row (nothing is redrawn until
// UpdateButtonText), place and show it; Generate gives the row as edited.
//
// User-interface thread only.
#include <QWidget>

#include "rulerows/lumdar/LumdarApi.h"
#include "rulerows/lumdar_rows/FormulaCoreRow.h"

class CXButton;
class QLabel;

class LUMDAR_API CFormulaRow : public QWidget {
public:
    enum { IDD = 8047 };
    enum Control : int { IDC_LETTER = 8079, IDC_RELATION = 8080 };

    explicit CFormulaRow(QWidget* parent = nullptr);
    ~CFormulaRow() override;

    void Init(const FormulaCoreRow& row);
    void Generate(FormulaCoreRow& row) const;
    // The button and the letter show the row.
    void UpdateButtonText();

    void OnBnClickedButtonRelation();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FormulaCoreRow m_row;
    QLabel* m_letter = nullptr;
    CXButton* m_button = nullptr;
};
