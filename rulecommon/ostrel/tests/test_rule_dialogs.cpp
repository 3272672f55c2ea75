/*
 * Runs the rule dialogs without a user: a stub stands in for the modal loop and hands the dialog
 * to a test body, which finds controls by number and clicks them. The bracket, problem-type and
 * simplification dialogs are loaded with data, initialised, operated and read back. The edit
 * dialog borrows a fake rule's panel, found through the global rules map, and must give it back on
 * closing. The last fixture reaches the problem-type dialog through the rule head's button.
 * Message boxes are recorded, so a test can also prove that nothing was asked.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <functional>

#include "RuleHeadFixture.h"
#include "foundation/records/RuleText.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/ostrel/CBracket.h"
#include "rulecommon/ostrel/CRuleEditDlg.h"
#include "rulecommon/ostrel/CTiTypeDlg.h"
#include "rulecommon/ostrel/CYouHua.h"
#include "testsupport/FakeStores.h"

namespace {

// Runs each dialog through the body, which drives its controls and may end it; the dialog's
// own result is the answer (left open: cancelled).
class ScopedDialogRunner final {
public:
    // The result is read after the body has run, so a click on OK or cancel inside it decides what
    // the modal call gets. Bodies here capture test locals by reference, so the runner must not
    // outlive them.
    explicit ScopedDialogRunner(std::function<void(QDialog&)> body)
        : stub_([body = std::move(body)](QDialog& dialog) {
              body(dialog);
              return dialog.result();
          }) {}

private:
    plat::ModalRunnerStub stub_;
};

template <class T>
T* Find(QWidget& dialog, int id) {
    // A control's object name is its ID in decimal, and findChild searches nested children too. A
    // missing control is reported with that ID.
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

void Click(QWidget& dialog, int id) {
    // The common button base lets one helper serve push buttons, radios and check boxes. In Qt,
    // click() on a disabled button does nothing.
    Find<QAbstractButton>(dialog, id)->click();
}

// Every box is recorded (and answered OK) while a test of this file runs.
class DialogTest : public ::testing::Test {
protected:
    plat::MessageBoxRecorder boxes_;
};

// ---- CBracket

TEST_F(DialogTest, BracketCountsRoundTripAndBadCountsKeepTheDialogOpen) {
    CBracket dialog;
    dialog.m_Bracket.m_small = 2;
    dialog.m_Bracket.m_middle = 1;
    dialog.m_Bracket.m_large = Bracket::kMaxCount + 3;  // shown within the range
    // Called directly, without a modal loop. The counts must be set before it, because this is the
    // step that moves them into the spin boxes.
    dialog.OnInitDialog();
    auto* small = Find<QSpinBox>(dialog, CBracket::IDC_SMALL);
    auto* middle = Find<QSpinBox>(dialog, CBracket::IDC_MIDDLE);
    auto* large = Find<QSpinBox>(dialog, CBracket::IDC_LARGE);
    EXPECT_EQ(small->value(), 2);
    EXPECT_EQ(middle->value(), 1);
    EXPECT_EQ(large->value(), static_cast<int>(Bracket::kMaxCount));
    EXPECT_EQ(small->maximum(), static_cast<int>(Bracket::kMaxCount));
    EXPECT_EQ(small->minimum(), 0);
    QStringList labels;
    // The label order is checked too: round, square, then curly brackets.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels,
              (QStringList{QString::fromStdWString(L"\u4E2A( )\uFF0C \u6700\u591A4\u4E2A"),
                           QString::fromStdWString(L"\u4E2A[ ]\uFF0C \u6700\u591A4\u4E2A"),
                           QString::fromStdWString(L"\u4E2A{ }\uFF0C \u6700\u591A4\u4E2A")}))
        << "个( )， 最多4个 and the others";

    // The counts must not grow from ( ) to [ ] to { }. 1,2,0 fails on the first pair because 2 >
    // 1; 2,1,2 passes that pair and fails on the second because 2 > 1; 3,2,1 passes both. The
    // saved row has to come last, since the refused rows expect m_small to hold the 2 loaded at
    // the start.
    struct Case {
        int small, middle, large;
        const wchar_t* message;  // the check's message, or null when saved
    } cases[] = {
        {1, 2, 0, L"[ ] \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E ( ) \u4E2A\u6570\uFF01"},
        {2, 1, 2, L"{ } \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E [ ] \u4E2A\u6570\uFF01"},
        {3, 2, 1, nullptr},
    };
    for (const Case& c : cases) {
        // One dialog serves all rows, so the result is set back to keep an earlier one from being
        // read as this row's.
        dialog.setResult(QDialog::Rejected);
        // The recorder keeps adding entries, so a row is judged by the growth of the list.
        const size_t before = boxes_.Entries().size();
        small->setValue(c.small);
        middle->setValue(c.middle);
        large->setValue(c.large);
        Click(dialog, 1);
        const auto entries = boxes_.Entries();
        if (c.message) {
            // Stops the test here when no box appeared, since back() needs a non-empty list.
            ASSERT_EQ(entries.size(), before + 1);
            EXPECT_EQ(entries.back().text, c.message);
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << "stays open";
            EXPECT_EQ(dialog.m_Bracket.m_small, 2u) << "nothing is kept";
        } else {
            EXPECT_EQ(entries.size(), before);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.m_Bracket.m_small, 3u);
            EXPECT_EQ(dialog.m_Bracket.m_middle, 2u);
            EXPECT_EQ(dialog.m_Bracket.m_large, 1u);
        }
    }
}

TEST_F(DialogTest, DoModalRunsThroughTheInstalledRunner) {
    CBracket dialog;
    dialog.m_Bracket.m_small = 1;
    int runs = 0;
    {
        ScopedDialogRunner runner([&](QDialog& shown) {
            ++runs;
            EXPECT_EQ(&shown, &dialog);
            // The loaded count is already in the box, so DoModal initialises the controls before
            // it hands over to the runner.
            EXPECT_EQ(Find<QSpinBox>(shown, CBracket::IDC_SMALL)->value(), 1) << "initialised";
            Find<QSpinBox>(shown, CBracket::IDC_SMALL)->setValue(3);
            Click(shown, 1);
        });
        EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    }
    EXPECT_EQ(dialog.m_Bracket.m_small, 3u);
    {
        ScopedDialogRunner runner([&](QDialog& shown) {
            ++runs;
            // The 0 is typed and then cancelled, so the 3 saved by the first run must survive.
            Find<QSpinBox>(shown, CBracket::IDC_SMALL)->setValue(0);
            Click(shown, 2);  // 取消
        });
        EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    }
    EXPECT_EQ(dialog.m_Bracket.m_small, 3u);
    {
        ScopedDialogRunner runner([&](QDialog&) { ++runs; });  // left open: cancelled
        EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    }
    EXPECT_EQ(runs, 3);
}

// ---- CTiTypeDlg

TiType AllOffered(int tx, int txe, const std::wstring& es = L"X") {
    TiType type;
    type.m_offer = {true, true, true, true};
    type.TX = tx;
    type.TXE = txe;
    type.ES = es;
    return type;
}

TEST_F(DialogTest, ProblemTypeEnablingFollowsTheCheckedRadio) {
    // TXE decides the box for TX 0 and 1. With TX 2 the box is cleared and disabled even if TXE is
    // 1, and the symbol combo and its label are enabled instead. The unknown TX 7 falls back to
    // the normal radio and still honours TXE.
    struct Case {
        int tx, txe;
        int checked;  // the radio
        bool boxChecked, boxEnabled, comboEnabled;
    } cases[] = {
        {0, 0, CTiTypeDlg::IDC_NORMAL, false, true, false},
        {0, 1, CTiTypeDlg::IDC_NORMAL, true, true, false},
        {1, 1, CTiTypeDlg::IDC_COLUMN, true, true, false},
        {1, 0, CTiTypeDlg::IDC_COLUMN, false, true, false},
        {2, 1, CTiTypeDlg::IDC_EQUATION, false, false, true},
        {2, 0, CTiTypeDlg::IDC_EQUATION, false, false, true},
        {7, 1, CTiTypeDlg::IDC_NORMAL, true, true, false},
    };
    for (const Case& c : cases) {
        CTiTypeDlg dialog;
        dialog.load(AllOffered(c.tx, c.txe));
        dialog.OnInitDialog();
        // Labels a failure with the row's pair, for example "2/1".
        const std::string what = std::to_string(c.tx) + "/" + std::to_string(c.txe);
        EXPECT_TRUE(Find<QRadioButton>(dialog, c.checked)->isChecked()) << what;
        auto* box = Find<QCheckBox>(dialog, CTiTypeDlg::IDC_FILL_DIGITS);
        EXPECT_EQ(box->isChecked(), c.boxChecked) << what;
        EXPECT_EQ(box->isEnabled(), c.boxEnabled) << what;
        EXPECT_EQ(Find<QComboBox>(dialog, CTiTypeDlg::IDC_FILL_SYMBOL)->isEnabled(), c.comboEnabled)
            << what;
        EXPECT_EQ(Find<QLabel>(dialog, CTiTypeDlg::IDC_FILL_LABEL)->isEnabled(), c.comboEnabled)
            << what;
    }

    // Clicking the radios moves the enabling along.
    CTiTypeDlg dialog;
    // TXE 1 starts with the box checked, so its clearing by the equation radio can be seen.
    dialog.load(AllOffered(0, 1));
    dialog.OnInitDialog();
    auto* box = Find<QCheckBox>(dialog, CTiTypeDlg::IDC_FILL_DIGITS);
    auto* combo = Find<QComboBox>(dialog, CTiTypeDlg::IDC_FILL_SYMBOL);
    Click(dialog, CTiTypeDlg::IDC_EQUATION);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    Click(dialog, CTiTypeDlg::IDC_COLUMN);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
}

TEST_F(DialogTest, ProblemTypeShowsOnlyTheOfferedKinds) {
    struct Case {
        TiTypeOffer offer;
    } cases[] = {
        {{true, false, false, false}}, {{true, true, false, true}}, {{true, false, true, false}}};
    for (const Case& c : cases) {
        CTiTypeDlg dialog;
        TiType type;
        type.m_offer = c.offer;
        dialog.load(type);
        dialog.OnInitDialog();
        // isHidden() is used because the dialog is never shown: isVisible() would be false for
        // every control, while isHidden() tells which ones were hidden on purpose.
        EXPECT_EQ(!Find<QWidget>(dialog, CTiTypeDlg::IDC_NORMAL)->isHidden(), c.offer.normal);
        EXPECT_EQ(!Find<QWidget>(dialog, CTiTypeDlg::IDC_COLUMN)->isHidden(), c.offer.column);
        // One flag governs the equation radio together with its symbol combo and label.
        for (int id :
             {CTiTypeDlg::IDC_EQUATION, CTiTypeDlg::IDC_FILL_SYMBOL, CTiTypeDlg::IDC_FILL_LABEL})
            EXPECT_EQ(!Find<QWidget>(dialog, id)->isHidden(), c.offer.equation) << id;
        EXPECT_EQ(!Find<QWidget>(dialog, CTiTypeDlg::IDC_FILL_DIGITS)->isHidden(),
                  c.offer.fillDigits);
    }
}

TEST_F(DialogTest, ProblemTypeLoadAndGenerateRoundTrip) {
    // These values differ from the dialog's defaults, "X" and 3, checked below, so a load that did
    // nothing would be noticed. m_FengMu becomes the slider's maximum and m_FengZi its position.
    TiType stored = AllOffered(1, 1, L"__");
    stored.DL.m_level.m_FengMu = 5;
    stored.DL.m_level.m_FengZi = 2;

    CTiTypeDlg dialog;
    EXPECT_EQ(dialog.m_TiType.ES, L"X");
    EXPECT_EQ(dialog.m_TiType.DL.m_level.m_FengMu, 3);
    dialog.load(stored);
    dialog.OnInitDialog();
    auto* slider = Find<QSlider>(dialog, CTiTypeDlg::IDC_DIFFICULTY);
    EXPECT_EQ(slider->maximum(), 5);
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(dialog.windowTitle(), QString::fromStdWString(stored.GetText()));
    EXPECT_EQ(Find<QComboBox>(dialog, CTiTypeDlg::IDC_FILL_SYMBOL)->currentText(), "__");

    Click(dialog, 1);  // unchanged
    // Starts as a default record, so what is checked below, the offer included, must have come
    // from generate().
    TiType out;
    dialog.generate(out);
    EXPECT_EQ(out.TX, 1);
    EXPECT_EQ(out.TXE, 1);
    EXPECT_EQ(out.ES, L"__");
    EXPECT_EQ(out.DL.m_level.m_FengZi, 2);
    EXPECT_EQ(out.DL.m_level.m_FengMu, 5);
    EXPECT_TRUE(out.m_offer.equation);

    // The user picks the equation with another symbol and a higher level.
    CTiTypeDlg edit;
    edit.load(stored);
    edit.OnInitDialog();
    Click(edit, CTiTypeDlg::IDC_EQUATION);
    Find<QComboBox>(edit, CTiTypeDlg::IDC_FILL_SYMBOL)->setCurrentText("(   )");
    Find<QSlider>(edit, CTiTypeDlg::IDC_DIFFICULTY)->setValue(4);
    // Differs from the stored record in the level alone, although the equation radio has already
    // been clicked. The title is expected to equal this record's text while the dialog is still
    // open, so it follows the slider before OK.
    TiType moved = stored;
    moved.DL.m_level.m_FengZi = 4;
    EXPECT_EQ(edit.windowTitle(), QString::fromStdWString(moved.GetText()));
    EXPECT_EQ(Find<QSlider>(edit, CTiTypeDlg::IDC_DIFFICULTY)->toolTip(),
              QString::fromStdWString(moved.DL.ToString()));
    Click(edit, 1);
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    // out still holds the first dialog's values, so generate() has to overwrite them: TX goes from
    // 1 to 2, and TXE from 1 to 0 because choosing the equation unchecked the box.
    edit.generate(out);
    EXPECT_EQ(out.TX, 2);
    EXPECT_EQ(out.TXE, 0);
    EXPECT_EQ(out.ES, L"(   )");
    EXPECT_EQ(out.DL.m_level.m_FengZi, 4);

    // An empty symbol shows "X".
    CTiTypeDlg empty;
    empty.load(AllOffered(2, 0, L""));
    empty.OnInitDialog();
    EXPECT_EQ(Find<QComboBox>(empty, CTiTypeDlg::IDC_FILL_SYMBOL)->currentText(), "X");
    // Pressing OK without touching anything turns the empty symbol into a stored "X".
    Click(empty, 1);
    empty.generate(out);
    EXPECT_EQ(out.ES, L"X");
}

// ---- CYouHua

YouHuaSt Switches(unsigned mask, std::initializer_list<YouHuaSt::Switch> on) {
    // The mask says which boxes are offered, the list which switches are on. Nothing here ties the
    // two together, so a test can ask for a switch whose bit is missing.
    YouHuaSt y;
    y.m_mask = mask;
    for (YouHuaSt::Switch s : on)
        y.Set(s, 1);
    return y;
}

// Returns the indices in rising order, so expected lists must be written in that order too.
std::vector<int> Checked(QWidget& dialog) {
    std::vector<int> on;
    for (int i = 0; i < YouHuaSt::kCount; ++i) {
        if (Find<QCheckBox>(dialog, CYouHua::kBoxIds[i])->isChecked())
            on.push_back(i);
    }
    return on;
}

TEST_F(DialogTest, SimplificationOpensWithOfferedAndConsistentSwitches) {
    constexpr unsigned kAll = 0xFFFFF;
    // Without the bit of "0＋a->a" its box is disabled and unchecked though its switch was on.
    {
        CYouHua dialog;
        // 0xFFFFF without 0x2 is 0xFFFFD: the other switch in the list keeps its bit and must stay
        // checked.
        dialog.SetData(Switches(kAll & ~0x2u, {YouHuaSt::kA0, YouHuaSt::k0A}));
        dialog.OnInitDialog();
        auto* box = Find<QCheckBox>(dialog, 8073);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(dialog, 8072)->isChecked());
        // The data itself is corrected on opening, with no click on OK, so a switch that is not
        // offered cannot linger as on.
        EXPECT_EQ(dialog.GetData().m_switch[YouHuaSt::k0A], 0);
    }
    // The mask bits of the table: "SX" is 0x40000, "X2F" 0x4000.
    {
        CYouHua dialog;
        // The combined mask is 0x44000 and no switch is on, which shows that enabling depends on
        // the mask alone.
        dialog.SetData(Switches(0x40000 | 0x4000, {}));
        dialog.OnInitDialog();
        for (int i = 0; i < YouHuaSt::kCount; ++i) {
            const bool offered = i == YouHuaSt::kSX || i == YouHuaSt::kX2F;
            EXPECT_EQ(Find<QCheckBox>(dialog, CYouHua::kBoxIds[i])->isEnabled(), offered) << i;
        }
        EXPECT_EQ(Find<QCheckBox>(dialog, 8090)->text(),
                  QString::fromWCharArray(YouHuaSt::kLabels[YouHuaSt::kSX]));
    }
    // "X3F" and "F3X" both on: "X3F" stays, the other three go.
    {
        CYouHua dialog;
        // All four start on. Together with the next block this gives the order of preference on
        // opening: X3F beats F3X, and F3X beats X2F.
        dialog.SetData(
            Switches(kAll, {YouHuaSt::kX2F, YouHuaSt::kF2X, YouHuaSt::kX3F, YouHuaSt::kF3X}));
        dialog.OnInitDialog();
        EXPECT_EQ(Checked(dialog), std::vector<int>{YouHuaSt::kX3F});
    }
    {
        CYouHua dialog;
        dialog.SetData(Switches(kAll, {YouHuaSt::kX2F, YouHuaSt::kF3X}));
        dialog.OnInitDialog();
        EXPECT_EQ(Checked(dialog), std::vector<int>{YouHuaSt::kF3X});
    }
}

TEST_F(DialogTest, SimplificationGroupStaysConsistentAndSaves) {
    // X2F and F2X may be on together, while X3F and F3X each exclude the other three. Here the
    // clicked box wins, unlike on opening: with F3X on, a click on X2F leaves X2F, whereas opening
    // with both on keeps F3X.
    struct Case {
        std::initializer_list<YouHuaSt::Switch> on;
        YouHuaSt::Switch clicked;
        std::vector<int> after;
    } cases[] = {
        {{YouHuaSt::kX2F}, YouHuaSt::kF2X, {YouHuaSt::kX2F, YouHuaSt::kF2X}},
        {{YouHuaSt::kX2F, YouHuaSt::kF2X}, YouHuaSt::kX3F, {YouHuaSt::kX3F}},
        {{YouHuaSt::kX3F}, YouHuaSt::kF3X, {YouHuaSt::kF3X}},
        {{YouHuaSt::kF3X}, YouHuaSt::kX2F, {YouHuaSt::kX2F}},
        {{YouHuaSt::kX3F}, YouHuaSt::kF2X, {YouHuaSt::kF2X}},
    };
    for (const Case& c : cases) {
        CYouHua dialog;
        dialog.SetData(Switches(0xFFFFF, c.on));
        dialog.OnInitDialog();
        // The clicked switch is off at the start of each row, so this click turns it on.
        Click(dialog, CYouHua::kBoxIds[c.clicked]);
        EXPECT_EQ(Checked(dialog), c.after) << c.clicked;
    }

    CYouHua dialog;
    dialog.SetData(Switches(0xFFFFF, {YouHuaSt::kA0, YouHuaSt::kPX}));
    dialog.OnInitDialog();
    // From A0 and PX on, DX is switched on and A0 off, which leaves PX and DX. The mask must come
    // through unchanged.
    Click(dialog, CYouHua::kBoxIds[YouHuaSt::kDX]);
    Click(dialog, CYouHua::kBoxIds[YouHuaSt::kA0]);  // off again
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    YouHuaSt expected = Switches(0xFFFFF, {YouHuaSt::kPX, YouHuaSt::kDX});
    for (int i = 0; i < YouHuaSt::kCount; ++i)
        EXPECT_EQ(dialog.GetData().m_switch[i], expected.m_switch[i]) << i;
    EXPECT_EQ(dialog.GetData().m_mask, 0xFFFFFu);
}

// ---- CRuleEditDlg and the rule head's problem-type button

// A rule whose panel size can change.
class SizedRule : public FakeRule {
public:
    using FakeRule::FakeRule;
    // Changes only the size the panel asks for; the dialog takes it up when it gets a layout
    // request.
    void Need(CRect need) { m_rcDlg = need; }
};

// 该实例被修改，是否需要保存？
const std::wstring kAskSave =
    L"\u8BE5\u5B9E\u4F8B\u88AB\u4FEE\u6539\uFF0C\u662F\u5426\u9700\u8981\u4FDD\u5B58\uFF1F";

class RuleEditTest : public RuleHeadFixture {
protected:
    void SetUp() override {
        RuleHeadFixture::SetUp();  // the bus, before the rule subscribes
        // The panel starts as a child of host_, so a test can tell whether the dialog took it and
        // gave it back.
        rule_ =
            std::make_unique<SizedRule>(RULE_INTEGER, ICON_INTEGER, &host_, CRect{0, 0, 300, 200});
        // The dialog looks a rule up by the record's RULE_ID in this map, so an ID without an
        // entry is refused.
        rules_ = {{RULE_INTEGER, rule_.get()}};
        g_pDbMap.store(&map_);
        g_pRulesMap.store(&rules_);
        record_.RULE_ID = RULE_INTEGER;
        record_.RULE_NAME = L"Sums to 20";
        // The record carries just the key of its core. The map store is set above first, because
        // the core must be stored for the dialog to load it by that key.
        record_.COREMD6 = StoreCore("stored");
        // An unusual position and size, so that restoring them on close can be told from a
        // default.
        rule_->setGeometry(5, 6, 70, 80);
    }

    // The key of a stored "CORE" of the fake rule.
    std::string StoreCore(const std::string& settings) {
        RHData head;
        EXPECT_TRUE(SplitRuleText(FakeRuleText(RULE_INTEGER, L"x", settings), head));
        return head.COREMD6;
    }
    // The same settings give the same key, so comparing keys compares the panel's content with a
    // stored instance.
    std::string CoreOfRule() {
        RHData head;
        EXPECT_TRUE(SplitRuleText(rule_->GenerateStr(), head));
        return head.COREMD6;
    }
    // The user edits the instance in the panel.
    void Edit(const std::string& settings) {
        ASSERT_TRUE(rule_->LoadStr(FakeRuleText(RULE_INTEGER, L"x", settings)));
    }

    FakeMapStore map_;
    QWidget host_;
    // Declared after host_ and so destroyed before it: the panel then leaves its parent's child
    // list in time. In the reverse order host_ would delete the panel and this pointer would
    // delete it again. For the same reason the dialog must hand the panel back before it goes.
    std::unique_ptr<SizedRule> rule_;
    RulesMap rules_;
    RHData record_;
};

TEST_F(RuleEditTest, RecordsWithoutTheirRuleAreRefused) {
    CRuleEditDlg dialog;
    EXPECT_FALSE(dialog.init(nullptr));
    RHData other = record_;
    other.RULE_ID = RULE_FORMULA;  // not in the map
    EXPECT_FALSE(dialog.init(&other));
    other.RULE_ID = 0;
    EXPECT_FALSE(dialog.init(&other));
    EXPECT_EQ(dialog.GetRule(), nullptr);
    int runs = 0;
    // Stays installed to the end of the test, so runs counts both modal attempts below; a refused
    // dialog must never reach the runner.
    ScopedDialogRunner runner([&](QDialog&) { ++runs; });
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_FALSE(dialog.OnInitDialog());

    // A record whose core is not stored cannot be opened either.
    other = record_;
    other.COREMD6 = "0123456789ABCDEF0123456789ABCDEF";
    // init() checks only that the rule exists. The missing core shows up when the dialog is
    // opened, so the refusal moves to DoModal.
    ASSERT_TRUE(dialog.init(&other));
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(rule_->parentWidget(), &host_);
    EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(RuleEditTest, TheInstanceOpensInThePanelWhichFitsTheDialog) {
    CRuleEditDlg dialog;
    ASSERT_TRUE(dialog.init(&record_));
    EXPECT_EQ(dialog.GetRule(), rule_.get());
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(rule_->parentWidget(), &dialog);
    EXPECT_FALSE(rule_->isHidden());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sums to 20"));
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_EQ(rule_->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(CoreOfRule(), record_.COREMD6) << "the stored instance is in the panel";

    // Wider but lower than 300 by 200, so the dialog has to grow in one direction and shrink in
    // the other.
    rule_->Need(CRect{0, 0, 420, 150});
    QEvent request(kRequestLayoutEvent);
    // sendEvent delivers the event before it returns, so the new sizes can be checked at once.
    QCoreApplication::sendEvent(&dialog, &request);
    EXPECT_EQ(dialog.size(), QSize(420, 150));
    EXPECT_EQ(rule_->geometry(), QRect(0, 0, 420, 150));

    // Closing returns the panel to its former parent, hidden and with its old geometry.
    dialog.reject();
    EXPECT_EQ(rule_->parentWidget(), &host_);
    EXPECT_TRUE(rule_->isHidden());
    EXPECT_EQ(rule_->geometry(), QRect(5, 6, 70, 80));
    EXPECT_TRUE(boxes_.Entries().empty()) << "unchanged: nothing asked";
}

TEST_F(RuleEditTest, EveryWayOfClosingAsksToSaveAChangedInstance) {
    const std::string original = record_.COREMD6;
    // Gives the key a saved edit must leave in the record, worked out from the same settings that
    // Edit() loads.
    const std::string edited = StoreCore("edited");
    // Saving depends on the answer and not on the way of closing: escape with yes saves, accept
    // with no does not. In the last row nothing was changed, so the prepared yes is never asked
    // for.
    struct Case {
        const char* way;
        int answer;
        bool change;
        std::string key;  // the record's COREMD6 afterwards
    } cases[] = {
        {"escape", plat::IDYES, true, edited},   {"close", plat::IDYES, true, edited},
        {"accept", plat::IDNO, true, original},  {"escape", plat::IDNO, true, original},
        {"close", plat::IDYES, false, original},
    };
    for (const Case& c : cases) {
        // The dialog writes a saved key through the pointer given to init(), so the record is put
        // back for each row.
        record_.COREMD6 = original;
        boxes_.SetAnswer(c.answer);
        const size_t before = boxes_.Entries().size();
        CRuleEditDlg dialog;
        ASSERT_TRUE(dialog.init(&record_));
        ScopedDialogRunner runner([&](QDialog& shown) {
            // Done inside the runner, after the stored instance has been loaded. An edit made
            // before DoModal would be replaced by that load.
            if (c.change)
                Edit("edited");
            // A dialog that was never shown counts as hidden, so without this the check at the end
            // of the body would pass even if nothing closed it.
            shown.show();
            if (std::string(c.way) == "escape") {
                // QDialog turns the Escape key into reject(), so this takes the user's path and
                // not a direct call.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&shown, &escape);
            } else if (std::string(c.way) == "close") {
                shown.close();
            } else {
                shown.accept();
            }
            EXPECT_TRUE(shown.isHidden()) << c.way;
        });
        dialog.DoModal();
        const auto entries = boxes_.Entries();
        // One question for a changed instance and none otherwise; a second prompt during the same
        // close would fail here.
        ASSERT_EQ(entries.size(), before + (c.change ? 1 : 0)) << c.way;
        if (c.change) {
            EXPECT_EQ(entries.back().text, kAskSave);
            EXPECT_EQ(entries.back().caption, L"\u5B9E\u4F8B\u4FEE\u6539\u4FDD\u5B58\u786E\u8BA4");
            EXPECT_EQ(entries.back().type, plat::MB_YESNO | plat::MB_ICONQUESTION);
        }
        EXPECT_EQ(record_.COREMD6, c.key) << c.way << " " << c.answer;
        EXPECT_EQ(record_.RULE_NAME, L"Sums to 20");
        EXPECT_EQ(rule_->parentWidget(), &host_) << c.way;
        // After closing, the dialog no longer holds the rule it borrowed.
        EXPECT_EQ(dialog.GetRule(), nullptr);
    }
}

class TiTypeButtonTest : public RuleHeadFixture {
protected:
    // Loads a rule text whose head has TX 1 and TXE 1 and whose core is empty. The head must be
    // created and know its rules before the text arrives, because the text's RULE_ID selects the
    // rule.
    void Start() {
        head_.Create();
        head_.InitRulesMapHelper(&rules_);
        RHData head;
        head.RULE_ID = RULE_INTEGER;
        head.TT.TX = 1;
        head.TT.TXE = 1;
        serialize_utf8 root("RULE");
        head.Generate(root.add_child("RH"));
        root.add_child("CORE");
        ASSERT_TRUE(head_.LoadRuleStr(root.generate(false), L"T"));
        // Set after loading, on the rule's own record, so that the dialog offers the kinds the
        // test clicks.
        integer_.GetRHDataPtr()->TT.m_offer = {true, true, true, true};
    }

    CRuleHead head_{nullptr};
    // A child of head_ that is also a member: declared later, it is destroyed first and has left
    // head_ by the time head_ deletes its children.
    FakeRule integer_{RULE_INTEGER, ICON_INTEGER, &head_, CRect{0, 0, 300, 200}};
    RulesMap rules_{{RULE_INTEGER, &integer_}};
};

TEST_F(TiTypeButtonTest, TheProblemTypeButtonEditsTheShownRecord) {
    Start();
    auto* button = Control<QPushButton>(head_, IDC_RH_TITYPE);
    int runs = 0;
    {
        ScopedDialogRunner runner([&](QDialog& shown) {
            ++runs;
            // Confirms which dialog the button opened before its controls are used.
            auto* dialog = dynamic_cast<CTiTypeDlg*>(&shown);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), nullptr);
            EXPECT_TRUE(Find<QRadioButton>(shown, CTiTypeDlg::IDC_COLUMN)->isChecked());
            EXPECT_TRUE(Find<QCheckBox>(shown, CTiTypeDlg::IDC_FILL_DIGITS)->isChecked());
            Click(shown, CTiTypeDlg::IDC_EQUATION);
            Find<QSlider>(shown, CTiTypeDlg::IDC_DIFFICULTY)->setValue(3);
            Click(shown, 2);  // 取消
        });
        button->click();
    }
    // A reference, so the checks after the second run read the rule's record as it is then. The
    // cancelled run must leave it at 1 and 1.
    const TiType& type = integer_.GetRHDataPtr()->TT;
    EXPECT_EQ(type.TX, 1);
    EXPECT_EQ(type.TXE, 1);
    {
        ScopedDialogRunner runner([&](QDialog& shown) {
            ++runs;
            Click(shown, CTiTypeDlg::IDC_EQUATION);
            Find<QSlider>(shown, CTiTypeDlg::IDC_DIFFICULTY)->setValue(3);
            Click(shown, 1);
        });
        button->click();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(type.TX, 2);
    // The earlier 1 is gone because choosing the equation clears the fill-digits box.
    EXPECT_EQ(type.TXE, 0);
    EXPECT_EQ(type.DL.m_level.m_FengZi, 3);
    EXPECT_EQ(button->text(), QString::fromStdWString(type.GetText()));
    // The head's own slider must follow the level chosen in the dialog, just as the button's text
    // does.
    EXPECT_EQ(Control<QSlider>(head_, IDC_RH_DIFFICULTY)->value(), 3);
}

}  // namespace
