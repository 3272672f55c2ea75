/*
 * Shows a record of switches as check boxes and carries it through the dialog: SetData copies the
 * record in, OnInitDialog tidies it and fills the boxes, and OnOK writes the boxes back for
 * GetData to hand out. Clicks change only the boxes, so the record keeps its opening state until
 * OnOK runs. One index ties together a switch's box, id, label and mask bit, so all those tables
 * must keep the same order.
 */
#include "rulecommon/ostrel/CYouHua.h"

#include <QCheckBox>
#include <initializer_list>

// The ids do not rise in step with the index, so a box's id has to be looked up here, not
// computed.
const int CYouHua::kBoxIds[YouHuaSt::kCount] = {
    8072, 8073, 8074, 8076, 8077, 8078, 8081, 8082, 8083, 8075,
    8079, 8080, 8084, 8085, 8090, 8091, 8086, 8087, 8088, 8089,
};

namespace {

constexpr int kRows = 10;  // two columns of ten boxes

}  // namespace

CYouHua::CYouHua(QWidget* parent)
    : CRuleDialog(parent, L"\u4F18\u5316\u8F93\u51FA\u7ED3\u679C", 282, 178) {  // 优化输出结果
    for (int i = 0; i < YouHuaSt::kCount; ++i) {
        // Boxes run down the first column, then the second: i = 13 is column 1, row 3, at x = 150,
        // y = 50.
        const DialogPlace at{10 + 140 * (i / kRows), 8 + 14 * (i % kRows), 132, 12};
        m_pBox[i] = PlaceControl(new QCheckBox(QString::fromWCharArray(YouHuaSt::kLabels[i]), this),
                                 Units(), at, kBoxIds[i]);
        // Qt emits clicked for user clicks but not for setChecked, so filling or clearing boxes in
        // code does not re-enter OnBoxClicked.
        connect(m_pBox[i], &QCheckBox::clicked, this, [this, i] { OnBoxClicked(i); });
    }
    AddButtons(L"\u4FDD\u5B58", {76, 156, 50, 14}, {156, 156, 50, 14});  // 保存
}

CYouHua::~CYouHua() = default;

void CYouHua::SetData(const YouHuaSt& data) {
    m_YouHua.m_mask = data.m_mask;
    for (int i = 0; i < YouHuaSt::kCount; ++i)
        m_YouHua.m_switch[i] = data.m_switch[i];
}

YouHuaSt& CYouHua::GetData() {
    return m_YouHua;
}

void CYouHua::OnInitDialog() {
    YouHuaSt& y = m_YouHua;
    for (int i = 0; i < YouHuaSt::kCount; ++i) {
        if (!(y.m_mask & YouHuaSt::kMaskBits[i]))
            y.m_switch[i] = 0;
    }
    // Must follow the mask pass, so that a switch which is not offered cannot turn others off.
    // With all four on, only X3F remains.
    if (y.IsOn(YouHuaSt::kX3F) || y.IsOn(YouHuaSt::kF3X)) {
        y.Set(YouHuaSt::kX2F, 0);
        y.Set(YouHuaSt::kF2X, 0);
    }
    if (y.IsOn(YouHuaSt::kX3F))
        y.Set(YouHuaSt::kF3X, 0);
    for (int i = 0; i < YouHuaSt::kCount; ++i) {
        m_pBox[i]->setEnabled((y.m_mask & YouHuaSt::kMaskBits[i]) != 0);
        m_pBox[i]->setChecked(y.m_switch[i] != 0);
    }
}

void CYouHua::OnBoxClicked(int index) {
    // Unchecking a box forces nothing else, so the whole group may be off.
    if (!m_pBox[index]->isChecked())
        return;
    auto clear = [this](std::initializer_list<YouHuaSt::Switch> switches) {
        for (YouHuaSt::Switch s : switches)
            m_pBox[s]->setChecked(false);
    };
    switch (index) {
        case YouHuaSt::kX2F:
        case YouHuaSt::kF2X:
            clear({YouHuaSt::kX3F, YouHuaSt::kF3X});
            break;
        case YouHuaSt::kX3F:
            clear({YouHuaSt::kX2F, YouHuaSt::kF2X, YouHuaSt::kF3X});
            break;
        case YouHuaSt::kF3X:
            clear({YouHuaSt::kX2F, YouHuaSt::kF2X, YouHuaSt::kX3F});
            break;
        default:
            break;
    }
}

void CYouHua::OnOK() {
    for (int i = 0; i < YouHuaSt::kCount; ++i)
        m_YouHua.m_switch[i] = m_pBox[i]->isChecked() ? 1 : 0;
    accept();
}
