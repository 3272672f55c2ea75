#pragma once
// CZYLSConditionDlg: the modal editor of one formula variable ("自定义 条件设定"): a range of
// positive rationals ("范围设定", edited with CLumdarDlg in mode 4, all kinds) or a dependency on
// other letters ("依赖关系设定", edited with CZYLSRelationDlg). Each choice's button shows its
// setting and is usable only while its choice is made.
//
// OK refuses a dependency without relation ("若选择函数依赖关系，请设定具体内容！", the dialog
// stays open).
//
// Use: Init with the row, run it modally, and unless it answers IDCANCEL take the row with
// Generate.
//
// User-interface thread only.
#include <QDialog>

#include "rulerows/lumdar/LumdarApi.h"
#include "rulerows/lumdar_rows/FormulaCoreRow.h"

class CXButton;
class QRadioButton;

class LUMDAR_API CZYLSConditionDlg : public QDialog {
public:
    enum { IDD = 8051 };
    enum Control : int {
        IDC_RANGE_KIND = 8083,
        IDC_DEPENDENCY_KIND = 8084,
        IDC_RANGE = 8085,
        IDC_DEPENDENCY = 8080,
    };

    explicit CZYLSConditionDlg(QWidget* parent = nullptr);
    ~CZYLSConditionDlg() override;

    void Init(const FormulaCoreRow& row);
    void Generate(FormulaCoreRow& row) const;

    void OnBnClickedRadio();
    void OnBnClickedRange();
    void OnBnClickedDependency();
    void OnBnClickedOk();
    void reject() override;

private:
    void BuildControls();
    void OnInitDialog();
    void UpdateButtons();

    FormulaCoreRow m_row;
    QRadioButton* m_rangeKind = nullptr;
    QRadioButton* m_dependencyKind = nullptr;
    CXButton* m_range = nullptr;
    CXButton* m_dependency = nullptr;
};
