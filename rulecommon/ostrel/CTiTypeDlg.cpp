/*
 * Edits a problem type: its kind, fill-in flag, fill symbol and difficulty. The data goes through
 * load into m_TiType, from there into the controls on opening, and out again through generate.
 * Difficulty is written to m_TiType as the slider moves, while the kind, flag and symbol are read
 * from the controls only on OK.
 */
#include "rulecommon/ostrel/CTiTypeDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

}  // namespace

CTiTypeDlg::CTiTypeDlg(QWidget* parent)
    : CRuleDialog(parent, L"\u9898\u578B\u8BBE\u5B9A", 262, 124) {  // 题型设定
    const DialogUnits& du = Units();
    PlaceControl(new QLabel(Text(L"\u96BE\u5EA6\u8BBE\u5B9A:"), this), du,  // 难度设定:
                 {10, 12, 40, 10});
    m_pDifficulty =
        PlaceControl(new QSlider(Qt::Horizontal, this), du, {52, 8, 150, 18}, IDC_DIFFICULTY);
    m_pDifficulty->setTickPosition(QSlider::TicksBelow);
    m_pNormal = PlaceControl(new QRadioButton(Text(L"\u5E38\u89C4\u9898"), this), du,  // 常规题
                             {10, 34, 200, 12}, IDC_NORMAL);
    m_pColumn = PlaceControl(
        new QRadioButton(
            // 列竖式（支持最多两步，若除法则一步）
            Text(L"\u5217\u7AD6\u5F0F\uFF08\u652F\u6301\u6700\u591A\u4E24\u6B65\uFF0C\u82E5"
                 L"\u9664\u6CD5\u5219\u4E00\u6B65\uFF09"),
            this),
        du, {10, 50, 240, 12}, IDC_COLUMN);
    m_pFillDigits = PlaceControl(
        new QCheckBox(
            // 填数题（需要推理，但有唯一答案，最高位非零）
            Text(L"\u586B\u6570\u9898\uFF08\u9700\u8981\u63A8\u7406\uFF0C\u4F46\u6709\u552F"
                 L"\u4E00\u7B54\u6848\uFF0C\u6700\u9AD8\u4F4D\u975E\u96F6\uFF09"),
            this),
        du, {22, 66, 236, 12}, IDC_FILL_DIGITS);
    m_pEquation = PlaceControl(
        new QRadioButton(
            // 一元一次方程（填未知数）
            Text(L"\u4E00\u5143\u4E00\u6B21\u65B9\u7A0B\uFF08\u586B\u672A\u77E5\u6570\uFF09"),
            this),
        du, {10, 82, 140, 12}, IDC_EQUATION);
    m_pFillLabel = PlaceControl(new QLabel(Text(L"\u586B\u5145\uFF1A"), this), du,  // 填充：
                                {156, 84, 26, 10}, IDC_FILL_LABEL);
    m_pFillSymbol = PlaceControl(new QComboBox(this), du, {184, 81, 64, 14}, IDC_FILL_SYMBOL);
    m_pFillSymbol->setEditable(true);  // a stored symbol outside the list shows as it is
    m_pFillSymbol->addItems({QStringLiteral("X"), QStringLiteral("(   )"), QStringLiteral("__")});
    AddButtons(L"\u786E\u5B9A", {70, 104, 50, 14}, {140, 104, 50, 14});  // 确定

    // The group makes the three kinds exclude each other. The fill-in box stays outside it, since
    // it can be combined with normal or column form.
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* radio : {m_pNormal, m_pColumn, m_pEquation}) {
        kinds->addButton(radio);
        // clicked comes from the user's clicks and not from setChecked, so OnInitDialog has to
        // call EnableByKind itself.
        connect(radio, &QRadioButton::clicked, this, [this] { EnableByKind(); });
    }
    connect(m_pDifficulty, &QSlider::valueChanged, this,
            [this](int position) { OnDifficultyMoved(position); });
}

CTiTypeDlg::~CTiTypeDlg() = default;

// Takes over just these five fields, the same five that generate writes back; a field added to the
// dialog must go into both.
void CTiTypeDlg::load(const TiType& type) {
    m_TiType.m_offer = type.m_offer;
    m_TiType.TX = type.TX;
    m_TiType.TXE = type.TXE;
    m_TiType.ES = type.ES;
    m_TiType.DL = type.DL;
}

// Hands out m_TiType, not the state of the controls, so kind, flag and symbol are current only
// after OnOK has run.
void CTiTypeDlg::generate(TiType& type) const {
    type.m_offer = m_TiType.m_offer;
    type.TX = m_TiType.TX;
    type.TXE = m_TiType.TXE;
    type.ES = m_TiType.ES;
    type.DL = m_TiType.DL;
}

void CTiTypeDlg::OnInitDialog() {
    const TiTypeOffer& offer = m_TiType.m_offer;
    m_pNormal->setVisible(offer.normal);
    m_pColumn->setVisible(offer.column);
    m_pEquation->setVisible(offer.equation);
    m_pFillSymbol->setVisible(offer.equation);
    m_pFillLabel->setVisible(offer.equation);
    m_pFillDigits->setVisible(offer.fillDigits);

    // A kind other than 1 or 2 falls back to the normal radio, and OnOK then stores it as 0.
    QRadioButton* chosen = m_TiType.TX == 2   ? m_pEquation
                           : m_TiType.TX == 1 ? m_pColumn
                                              : m_pNormal;
    chosen->setChecked(true);
    m_pFillDigits->setChecked(m_TiType.TXE == 1);
    if (m_TiType.ES.empty())
        m_TiType.ES = L"X";
    m_pFillSymbol->setCurrentText(Text(m_TiType.ES));

    {
        // Without the blocker, setRange could report a clamped position as a user's move and
        // overwrite the level before it is shown. With the slider at 3 from an earlier opening and
        // a new level of 1 of 2, the range 0 to 2 would clamp it to 2, and setValue would then
        // read 2 instead of 1.
        const QSignalBlocker quiet(m_pDifficulty);
        const FengShu& level = m_TiType.DL.m_level;
        m_pDifficulty->setRange(0, level.m_FengMu);
        m_pDifficulty->setTickInterval(1);
        m_pDifficulty->setValue(level.m_FengZi);
    }
    // Needed here because the blocked slider did not renew the caption.
    ShowCaption();
    EnableByKind();
}

void CTiTypeDlg::EnableByKind() {
    const bool equation = m_pEquation->isChecked();
    // Clears the check as well as disabling the box, so OnOK stores flag 0 with the equation.
    // Going back to another kind does not bring the check back.
    if (equation)
        m_pFillDigits->setChecked(false);
    m_pFillDigits->setEnabled(!equation);
    m_pFillSymbol->setEnabled(equation);
    m_pFillLabel->setEnabled(equation);
}

void CTiTypeDlg::OnDifficultyMoved(int position) {
    m_TiType.DL.SetLevel(position);
    ShowCaption();
}

// Both texts come from m_TiType, so a click on another kind does not alter the caption by itself.
void CTiTypeDlg::ShowCaption() {
    setWindowTitle(Text(m_TiType.GetText()));
    m_pDifficulty->setToolTip(Text(m_TiType.DL.ToString()));
}

void CTiTypeDlg::OnOK() {
    // Maps the radios back as OnInitDialog mapped them out: column form with the box checked gives
    // TX 1 and TXE 1.
    m_TiType.TX = m_pEquation->isChecked() ? 2 : m_pColumn->isChecked() ? 1 : 0;
    m_TiType.TXE = m_pFillDigits->isChecked() ? 1 : 0;
    m_TiType.ES = m_pFillSymbol->currentText().toStdWString();
    accept();
}
