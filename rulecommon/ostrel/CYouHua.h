#pragma once
// The simplification dialog (8049, "优化输出结果"): the twenty switches of a YouHuaSt, one
// check box each (kBoxIds, in switch order). A box is enabled only when the record's mask
// offers its switch (YouHuaSt::kMaskBits).
//
// On opening every switch that the mask does not offer is turned off, and the decimal and
// fraction group is made consistent: "X3F" or "F3X" on turns "X2F" and "F2X" off, and "X3F"
// wins over "F3X". Clicking a box of the group keeps it so: "X2F" or "F2X" turns "X3F" and
// "F3X" off; "X3F" turns the other three off, and so does "F3X" ("X2F" and "F2X" may be on
// together). "保存" reads the boxes into the switches.
#include "numkinds/YouHuaSt.h"
#include "rulecommon/ostrel/RuleDialog.h"

class QCheckBox;

class OSTREL_API CYouHua : public CRuleDialog {
public:
    enum : int { IDD = 8049 };
    // The check box of each switch, in switch order.
    static const int kBoxIds[YouHuaSt::kCount];

    explicit CYouHua(QWidget* parent = nullptr);
    ~CYouHua() override;

    // The mask and the switches, in and out.
    void SetData(const YouHuaSt& data);
    YouHuaSt& GetData();

    // Applies the opening rules to the record and writes it into the boxes.
    void OnInitDialog() override;

protected:
    void OnOK() override;

private:
    void OnBoxClicked(int index);

    YouHuaSt m_YouHua;  // mask and switches all 0 at construction
    QCheckBox* m_pBox[YouHuaSt::kCount];
};
