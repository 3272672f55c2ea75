// The program Varnel with its real modules: the rule family with the integer rule, the page,
// the service library's bus on the Qt thread, and the stand-in service as a child process.
//
// This test program lives in a folder of its own that holds links to the modules the program
// loads by path (the service library, the logger, the rule family and the integer rule), as
// the program folder does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/library/LeftRuleView.h"
#include "app/library/LeftSubjectView.h"
#include "app/library/RuleFiles.h"
#include "app/library/RuleIconStrip.h"
#include "app/library/SubjectTable.h"
#include "app/program/BuiltInTextbook.h"
#include "app/program/ExportSetDlg.h"
#include "app/program/LeftTabView.h"
#include "app/program/MainFrame.h"
#include "app/program/PageSettingsDlg.h"
#include "app/program/ProgramInstance.h"
#include "app/program/RightRuleFrame.h"
#include "app/program/RightRuleView.h"
#include "app/program/RightSubjectFrame.h"
#include "app/program/ToolbarCustomizeDlg.h"
#include "app/program/UserToolbarHost.h"
#include "app/shell/DatabaseGuard.h"
#include "app/shell/ProblemSetText.h"
#include "app/shell/RunMarker.h"
#include "app/shell/ServiceMessages.h"
#include "app/shell/SettingsSaves.h"
#include "app/shell/ShellRegistry.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/UserToolbarSet.h"
#include "app/store/LocalDataHelper.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/dirs/UserDataDir.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusSend.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/PageSettings.h"
#include "page/model/SubjectRecords.h"
#include "page/paint/BmpDc.h"
#include "page/widgets/PageCtrl.h"
#include "platform/base/RegularFile.h"
#include "platform/base/SettingsFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/CPrintSettings.h"
#include "platform/crindle/CRuleSetting.h"
#include "platform/crindle/CUsrIDDlg.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/nelvar/Nelvar.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtIconTheme.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulecommon/ostrel/db_map.h"
#include "rules/brennic/panel/UnitSetStore.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "rules/jelmin/core/GRPCore.h"
#include "rules/oskeld/tests/FormulaTestSupport.h"
#include "rules/oskeld/tests/RationalOracle.h"
#include "rules/pravik/core/ZZSYuCore.h"
#include "rules/wendak/core/SudokuCore.h"
#include "rules/yestra/core/ZZSBiCore.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
#include "services/tablestore/WriteFailureText.h"
#include "services/tablestore/db_global.h"
#include "testsupport/BlockedSettingsAside.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/DamagedPage.h"
#include "testsupport/DataHome.h"
#include "testsupport/DataStreamValues.h"
#include "testsupport/FullDisk.h"
#include "testsupport/LeftJournal.h"
#include "testsupport/PumpEvents.h"
#include "testsupport/RefusedWrites.h"
#include "testsupport/ServiceProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the event loop until the condition holds (false after the limit).
bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 120s) {
    return PumpEvents(done, limit);
}

// When the set and MSG_GENERATION_DONE reached the user-interface thread.
class Arrivals {
public:
    static constexpr const char* kMsgClassName = "Arrivals";
    Arrivals() {
        msg_.Subscribe<MSG_SUBJECTS_READY, &Arrivals::OnSet>(this);
        msg_.Subscribe<MSG_GENERATION_DONE, &Arrivals::OnDone>(this);
    }
    ~Arrivals() { msg_.UnsubscribeAll(); }
    intptr_t OnSet(CellDataOneSet* set) {
        cells.push_back(set->GetDataSize_OS());
        sets.push_back(Clock::now());
        return 0;
    }
    intptr_t OnDone() {
        done.push_back(Clock::now());
        return 0;
    }
    std::vector<Clock::time_point> sets;
    std::vector<int> cells;
    std::vector<Clock::time_point> done;

private:
    Msg<Arrivals> msg_;
};

size_t Rows(const std::string& file, const char* table) {
    auto db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    if (!db || !db->Open() || !db->Prepare(std::string("SELECT COUNT(*) AS n FROM ") + table) ||
        db->Step() != nelvar::StepResult::kRow)
        return 0;
    return std::stoul(db->Column("n").value_or("0"));
}

// What data.db holds in the tables a rule's save writes (map and global), row by row; not the
// modules' local settings, which are saved in the background whenever they change.
std::vector<std::string> RuleRows(const std::string& file) {
    std::vector<std::string> rows;
    auto db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    if (!db || !db->Open() ||
        !db->Prepare("SELECT 'map' AS t, key AS k, hex(value) AS v FROM map UNION ALL "
                     "SELECT 'global', name, hex(value) FROM global WHERE name IS NOT ? "
                     "ORDER BY 1, 2",
                     {nelvar::Param::Text(LocalDataHelper::kRootName)}))
        return rows;
    while (db->Step() == nelvar::StepResult::kRow)
        rows.push_back(*db->Column("t") + " " + *db->Column("k") + " " + *db->Column("v"));
    return rows;
}

// From now on data.db's table refuses new rows (testsupport/RefusedWrites.h) until Allow.
void Refuse(const std::string& file, const tablestore::Table& table, bool refuse = true) {
    auto db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
    ASSERT_TRUE(db && db->Open());
    if (refuse)
        refused_writes::Refuse(*db, table);
    else
        refused_writes::Allow(*db, table);
}

// The table of the saved problem sets as the refused-writes fixture takes a table.
constexpr tablestore::Table kSubjectTable{
    "subject", subject_table::kCreateTable, "", tablestore::RowKey::kGiven, "", "", 0, 0, 0};

// The rule items of the frame's rule tree, in tree order.
std::vector<QTreeWidgetItem*> RuleItems(CMainFrame& frame) {
    std::vector<QTreeWidgetItem*> items;
    frame.RuleView()->Tree().ForEachRuleItem([&](QTreeWidgetItem* item) { items.push_back(item); });
    return items;
}

// The rule item of that name; null when there is none.
QTreeWidgetItem* RuleItem(CMainFrame& frame, const std::wstring& name) {
    for (QTreeWidgetItem* item : RuleItems(frame))
        if (CIconCtreeCtrl::ItemName(item) == name)
            return item;
    return nullptr;
}

// The names of a folder's items, in tree order.
std::vector<std::wstring> ItemNames(QTreeWidgetItem* folder) {
    std::vector<std::wstring> list;
    for (int i = 0; i < folder->childCount(); ++i)
        list.push_back(CIconCtreeCtrl::ItemName(folder->child(i)));
    return list;
}

// A click on the item, as the mouse makes it: the item becomes current before the click arrives.
void ClickItem(CIconCtreeCtrl& tree, QTreeWidgetItem* item) {
    tree.setCurrentItem(item);
    emit tree.itemClicked(item, 0);
}

// The stored placement of the user toolbars, as the window last saved it.
QByteArray StoredPlacement() {
    QSettings settings(QString::fromStdString(ShellRegistry::FileName()), QSettings::IniFormat);
    settings.beginGroup(QString::fromWCharArray(UserToolbarSet::kProfileKey));
    return settings.value(QStringLiteral("ToolbarState")).toByteArray();
}

class ProgramTest : public ::testing::Test {
protected:
    // As the program starts: the pictures of standard commands come from the icon theme.
    ProgramTest() {
        setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
        plat::InstallIconTheme();
    }
    ~ProgramTest() override {
        frame.reset();
        service.reset();
    }

    void Start(const std::vector<std::string>& serviceOptions = {}) {
        service = std::make_unique<ServiceProcess>(serviceOptions);
        ASSERT_NE(service->Port(), 0);
        MainFrameOptions options;
        options.port = service->Port();
        options.hosts = {"127.0.0.1"};
        options.trayIcon = false;
        options.shell.client.heartbeat = std::chrono::hours(1);
        options.shell.client.reconnect = 20ms;
        options.shell.clock = [this] { return now.load(); };
        frame = std::make_unique<CMainFrame>(options);
        frame->resize(1280, 860);
        ASSERT_TRUE(Pump([&] { return frame->Services().Messages().ClientReady(); }));
    }

    CRuleHead* Head() { return frame->RuleFrame()->Head(); }
    CPageCtrl* Page() { return frame->SubjectFrame()->Page(); }
    // Names the shown rule; "[..]" groups lead its title.
    void NameRule(const QString& name) {
        auto* title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
        ASSERT_NE(title, nullptr);
        title->setText(name);
    }
    // What a user does first with the integer rule, which starts without operations: the
    // panel is opened, "增加运算" adds an addition row (operands and result 0 to 100), which is
    // enabled, and the rule takes one step.
    // The integer rule's panel among the panels of every loaded rule (other rules have
    // "增加运算" buttons of their own).
    QWidget* IntegerPanel() { return Head()->RulesMapPtr()->at(RULE_INTEGER)->GetDlgEx(); }
    // The integer panel's "增加运算".
    QPushButton* AddOperationButton() {
        QWidget* panel = IntegerPanel();
        if (!panel)
            return nullptr;
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("增加运算"))
                return button;
        return nullptr;
    }
    void AddAdditionRow() {
        auto* expand = Head()->findChild<QPushButton*>(QString::number(IDC_RH_COLLAPSE));
        ASSERT_NE(expand, nullptr);
        expand->click();
        QPushButton* add = AddOperationButton();
        ASSERT_NE(add, nullptr);
        add->click();
        QWidget* panel = IntegerPanel();
        auto* enabled = panel->findChild<QCheckBox*>(QStringLiteral("8000"));  // the row's
        auto* steps = panel->findChild<QSpinBox*>(QStringLiteral("8098"));     // the rule's
        ASSERT_TRUE(enabled && steps);
        enabled->setChecked(true);
        steps->setValue(1);
    }
    // "导入规则", and the import to its end.
    void ImportRule() {
        frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_IMPORT_RULE);
        ASSERT_TRUE(Pump([&] { return !frame->RuleFileCommands()->Importing(); }));
    }
    // Presses "生成题目" once it is enabled.
    void ClickGenerate() {
        QAction* generate = frame->RuleFrame()->Action(CRightRuleFrame::ID_GENERATE);
        ASSERT_TRUE(Pump([&] {
            frame->OnProgressTick();
            return generate->isEnabled();
        }));
        generate->trigger();
    }
    std::vector<CellDataOneSet*> Blocks() {
        return Page()->GetPageData().GetAllSet().GetDataBlocks();
    }

    TempDir temp{"varnel_program_"};
    ScopedDataHome home{temp.path(), false};  // the frame makes the data folder
    plat::MessageBoxRecorder boxes{plat::IDOK};
    std::atomic<int64_t> now{100};
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<CMainFrame> frame;
};

// The default integer rule, generated with "生成题目" through the service, the core queue and
// the rule's engine onto the page.
TEST_F(ProgramTest, GenerateOnePage) {
    Arrivals arrivals;
    // The answer comes a second after the request, so the request is seen waiting for it.
    Start({"--delay=1000"});
    frame->show();
    ASSERT_TRUE(service->WaitForCount("request 1 1251", 1));
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_INTEGER);
    NameRule(QStringLiteral("[一年级][上册]加法练习"));
    AddAdditionRow();
    RHData rule;
    ASSERT_TRUE(LoadRuleHead(Head()->GenerateStr(), rule));
    const int wanted = rule.wanted.load();
    ASSERT_GE(wanted, 1);

    ClickGenerate();
    EXPECT_EQ(frame->Services().Pending().Size(), 1u);
    EXPECT_FALSE(DecideRuleCommands(frame->Services().Generation().ReadInputs(Head())).generate);
    EXPECT_EQ(frame->SubjectFrame()->Title(), L"[一年级][上册]加法练习");
    EXPECT_TRUE(Pump([&] {
        frame->OnProgressTick();
        return frame->ConnectionText().toStdWString() == CMainFrame::kConnectedText;
    }));
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));

    // One set of the wanted size, titled without the leading groups.
    ASSERT_EQ(arrivals.sets.size(), 1u);
    EXPECT_EQ(arrivals.cells.at(0), wanted);
    ASSERT_EQ(Blocks().size(), 1u);
    CellDataOneSet* block = Blocks()[0];
    EXPECT_EQ(block->GetDataSize_OS(), wanted);
    EXPECT_EQ(block->GetTitleData_OS()->GetText(), L"加法练习");
    EXPECT_EQ(frame->Services().Pending().Size(), 0u);
    ASSERT_EQ(arrivals.sets.size(), 1u);
    EXPECT_GE(arrivals.done[0] - arrivals.sets[0], 700ms);
    // Every answer is right.
    for (int i = 0; i < block->GetDataSize_OS(); ++i) {
        const std::wstring question = block->GetCell_OS(i)->GetTimu(0);
        const std::wstring answer = block->GetCell_OS(i)->GetDaan(0);
        int a = -1, b = -1, c = -1;
        ASSERT_EQ(std::swscanf(question.c_str(), L"%d ＋ %d", &a, &b), 2) << question;
        ASSERT_EQ(answer.rfind(question, 0), 0u) << answer;  // the question with its result
        ASSERT_EQ(std::swscanf(answer.c_str() + question.size(), L"%d", &c), 1) << answer;
        EXPECT_EQ(a + b, c) << question << " " << answer;
    }

    // The rule's core in table map, the set as the rule's sample in table sample.
    const std::string db = (home.Dir() / "data.db").string();
    EXPECT_GE(Rows(db, "map"), 1u);
    EXPECT_EQ(Rows(db, "sample"), 1u);
    // The rule's stored head names that sample: its picture can be drawn.
    BmpDcArray pictures;
    for (int side = 0; side < 2; ++side)
        pictures.Add(new BmpDc(frame.get(), 0, 0, 10, 10));
    EXPECT_TRUE(GetRuleSampleImage(Head()->GenerateRhKey(), pictures));
    // Drawn at the size of the sample: wider than the blank 10 x 10 picture.
    EXPECT_GT(pictures.At(0)->GetImage()->width(), 10);
    EXPECT_FALSE(GetRuleSampleImage("no such key", pictures));
    // Saved, the rule is listed, and resting on it shows that sample.
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE);
    QTreeWidgetItem* saved = frame->RuleView()->Tree().CurRuleItem();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(saved), L"加法练习");
    const QImage sample = frame->RuleView()->Tree().RuleSample(saved);
    EXPECT_EQ(sample.size(), pictures.At(0)->GetImage()->size());
    EXPECT_FALSE(CIconCtreeCtrl::SampleToolTip(sample).isEmpty());
    EXPECT_EQ(service->Count("request 1 1251"), 1u);
    EXPECT_EQ(service->Count("answered 1 "), 1u);
    EXPECT_TRUE(boxes.Entries().empty());

    // The sheet shows its answers; a picture of the window with it (scripts/screenshot.sh
    // runs this test under a display server and names the file).
    QAction* show = frame->SubjectFrame()->Action(CRightSubjectFrame::ID_SHOW_ANSWERS);
    ASSERT_TRUE(show->isEnabled());
    show->trigger();
    EXPECT_EQ(show->text(), QStringLiteral("显示题目"));
    EXPECT_EQ(block->GetShowTimu_OS(), 0);
    // The bar between the rule and the sheet dragged down, as the README's first steps do, so
    // that the rule's row shows.
    auto* split = qobject_cast<QSplitter*>(frame->RuleFrame()->parentWidget());
    ASSERT_NE(split, nullptr);
    split->setSizes({split->height() * 2 / 5, split->height() - split->height() * 2 / 5});
    QCoreApplication::processEvents();
    const char* shot = std::getenv("VARNEL_SHOT");
    const std::string file = shot ? shot : ProgramDir() + "generated_sheet.png";
    EXPECT_TRUE(frame->grab().save(QString::fromStdString(file), "PNG")) << file;
    // Beside it, pictures of the print preview and of the comparison rule's panel with rows
    // on both sides.
    const auto besideShot = [&](const char* suffix) {
        const std::filesystem::path path(file);
        return QString::fromStdString(
            (path.parent_path() / (path.stem().string() + suffix + ".png")).string());
    };
    int previews = 0;
    {
        plat::ModalRunnerStub runner([&](QDialog& dialog) {
            ++previews;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("页面打印预览"));
            dialog.show();  // maximised, as the program shows it
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialog.grab().save(besideShot("_preview"), "PNG"));
            dialog.hide();
            return plat::IDCANCEL;
        });
        frame->SubjectFrame()->RunCommand(CRightSubjectFrame::ID_PRINT_SET);
    }
    EXPECT_EQ(previews, 1);
    ZZSBiCore comparison;
    comparison.m_RHData.RULE_ID = RULE_COMPARE;
    comparison.m_RHData.wanted = 5;
    comparison.m_Left.m_vecRows = {ZZSCoreRow::Added(gCmd::kAdd), ZZSCoreRow::Added(gCmd::kMul)};
    comparison.m_Right.m_vecRows = {ZZSCoreRow::Added(gCmd::kSub)};
    serialize_utf8 comparisonRule("RULE");
    comparison.m_RHData.Generate(comparisonRule.add_child("RH"));
    comparison.Generate(comparisonRule.add_child("CORE"));
    ASSERT_TRUE(Head()->LoadRuleStr(comparisonRule.generate(), L"\u6BD4\u8F83"));  // 比较
    QCoreApplication::processEvents();
    // The rule head with the panel below it, whole (the rule view shows a part of it).
    EXPECT_TRUE(Head()->grab().save(besideShot("_comparison"), "PNG"));
}

// A frame whose service never answers the connection: the port of a closed socket.
class OfflineTest : public ProgramTest {
protected:
    void StartOffline() {
        MainFrameOptions options;
        options.port = 1;
        options.hosts = {"127.0.0.1"};
        options.trayIcon = false;
        options.shell.client.reconnect = 1000ms;
        frame = std::make_unique<CMainFrame>(options);
    }
    // A set of cells "i + 1 =" with answers, as an engine hands it on.
    static void FillSet(CellDataOneSet& set, int cells) {
        for (int i = 0; i < cells; ++i) {
            CellBaseData cell;
            cell.SetText(std::to_wstring(i) + L" ＋ 1 ＝", std::to_wstring(i + 1));
            set.PushData_OS(cell);
        }
    }
};

// A sudoku rule (level 2, three puzzles on an empty board) shown in the rule head and generated
// with "生成题目" through the service and libWendak.so's engine onto the page: every cell a
// puzzle whose givens its answer keeps, the answer a complete grid.
TEST_F(ProgramTest, GenerateASudokuPage) {
    Arrivals arrivals;
    Start();
    frame->show();
    SudokuCore core;
    core.m_RHData.RULE_ID = RULE_SUDOKU;
    core.m_RHData.wanted = 3;
    core.m_RHData.TT.DL.m_level.m_FengZi = 2;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    ASSERT_TRUE(Head()->LoadRuleStr(rule.generate(), L"数独练习"));
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_SUDOKU);

    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    ASSERT_EQ(arrivals.sets.size(), 1u);
    ASSERT_EQ(Blocks().size(), 1u);
    CellDataOneSet* block = Blocks()[0];
    ASSERT_EQ(block->GetDataSize_OS(), 3);
    for (int i = 0; i < block->GetDataSize_OS(); ++i) {
        const std::wstring puzzle = block->GetCell_OS(i)->GetTimu(0);
        const std::wstring answer = block->GetCell_OS(i)->GetDaan(0);
        ASSERT_EQ(puzzle.size(), 81u) << puzzle;
        ASSERT_EQ(answer.size(), 81u) << answer;
        int blanks = 0;
        for (size_t c = 0; c < 81; ++c) {
            ASSERT_TRUE(answer[c] >= L'1' && answer[c] <= L'9') << answer;
            if (puzzle[c] == L'0')
                ++blanks;
            else
                EXPECT_EQ(puzzle[c], answer[c]) << puzzle << " " << answer;
        }
        EXPECT_GT(blanks, 0) << puzzle;
        // Each row, column and box of the answer holds every digit once.
        for (int unit = 0; unit < 9; ++unit) {
            std::set<wchar_t> row, column, box;
            for (int k = 0; k < 9; ++k) {
                row.insert(answer[unit * 9 + k]);
                column.insert(answer[k * 9 + unit]);
                box.insert(answer[(unit / 3 * 3 + k / 3) * 9 + unit % 3 * 3 + k % 3]);
            }
            EXPECT_EQ(row.size(), 9u) << answer;
            EXPECT_EQ(column.size(), 9u) << answer;
            EXPECT_EQ(box.size(), 9u) << answer;
        }
    }
}

// The remainder and comparison rules generate through the program and the stand-in service:
// every division holds with its remainder below the divisor, and every comparison's answer
// holds its relation sign.
TEST_F(ProgramTest, GenerateRemainderAndComparisonPages) {
    Arrivals arrivals;
    Start();
    frame->show();
    ZZSYuCore division;
    division.m_RHData.RULE_ID = RULE_REMAINDER;
    division.m_RHData.wanted = 5;
    ZZSYuCoreRow row;
    row.L = ZSRange(0, 100);
    row.R = ZSRange(2, 9);
    row.V = ZSRange(0, 100);
    row.Y = ZSRange(0, 8);
    division.m_vecRows = {row};
    ZZSBiCore comparison;
    comparison.m_RHData.RULE_ID = RULE_COMPARE;
    comparison.m_RHData.wanted = 5;
    comparison.m_Left.m_DisResult = ZSRange(0, 40);
    comparison.m_Right.m_DisResult = ZSRange(5, 30);
    auto textOf = [](const auto& core) {
        serialize_utf8 rule("RULE");
        core.m_RHData.Generate(rule.add_child("RH"));
        core.Generate(rule.add_child("CORE"));
        return rule.generate();
    };
    const struct {
        RuleGUIId id;
        std::string text;
    } cases[] = {{RULE_REMAINDER, textOf(division)}, {RULE_COMPARE, textOf(comparison)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Head()->LoadRuleStr(c.text, L"\u7EC3\u4E60"));
        ASSERT_EQ(Head()->GetRuleGUIId(), c.id);
        const size_t before = arrivals.done.size();
        ClickGenerate();
        ASSERT_TRUE(Pump([&] { return arrivals.done.size() > before; }));
        ASSERT_FALSE(Blocks().empty());
        // The sheet is not cleared between the two: each set adds its five cells.
        CellDataOneSet* block = Blocks().back();
        ASSERT_EQ(block->GetDataSize_OS(), c.id == RULE_REMAINDER ? 5 : 10);
        for (int i = block->GetDataSize_OS() - 5; i < block->GetDataSize_OS(); ++i) {
            const std::wstring answer = block->GetCell_OS(i)->GetDaan(0);
            if (c.id == RULE_REMAINDER) {
                // d÷s＝q……r with s > r and d = s·q + r
                long long d = 0, s = 0, q = 0, r = 0;
                EXPECT_EQ(swscanf(answer.c_str(), L"%lld\u00F7%lld\uFF1D%lld\u2026\u2026%lld", &d,
                                  &s, &q, &r),
                          4)
                    << answer;
                EXPECT_TRUE(s > r && d == s * q + r) << answer;
            } else
                EXPECT_NE(answer.find_first_of(L"\uFF1E\uFF1C\uFF1D><="), std::wstring::npos)
                    << answer;
        }
    }
}

// A formula rule generates through the program and the stand-in service with libOskeld.so's
// engine: every answer holds by an evaluator written apart from the engine, and the answers
// are distinct.
TEST_F(ProgramTest, GenerateAFormulaPage) {
    Arrivals arrivals;
    Start();
    frame->show();
    const std::wstring formula = L"A\uFF0BB\uFF1DC";  // A＋B＝C
    const std::string text =
        RuleText(formula, {RangeRow(L'A', 1, 20), RangeRow(L'B', 1, 20), RangeRow(L'C', 2, 40)}, 6);
    ASSERT_TRUE(Head()->LoadRuleStr(text, L"\u516C\u5F0F"));  // 公式
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_FORMULA);
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    ASSERT_EQ(Blocks().size(), 1u);
    CellDataOneSet* block = Blocks()[0];
    ASSERT_EQ(block->GetDataSize_OS(), 6);
    std::set<std::wstring> answers;
    for (int i = 0; i < block->GetDataSize_OS(); ++i) {
        const std::wstring answer = block->GetCell_OS(i)->GetDaan(0);
        EXPECT_TRUE(RationalOracle::Holds(answer)) << answer.size();
        EXPECT_TRUE(answers.insert(answer).second);
        EXPECT_EQ(answer.find(L'\uFF0B'), answer.find_first_not_of(L"0123456789"));
        const size_t eq = answer.find(L'\uFF1D');  // the question: the answer up to its ＝
        EXPECT_EQ(block->GetCell_OS(i)->GetTimu(0).substr(0, eq + 1), answer.substr(0, eq + 1));
    }
}

// A unit conversion rule generates through the program and the stand-in service with the unit
// configuration of data.db: its cells name the unit template, are measured by it, and every
// answer reads exactly.
TEST_F(ProgramTest, GenerateAUnitConversionPage) {
    using namespace unittest;
    SetUnit configured;
    configured.m_Groups = {Lengths(1)};
    serialize_utf8 config("SU");
    configured.Generate(&config);
    ASSERT_TRUE(MakeUserDataDir());  // as the program's first start makes it
    ASSERT_TRUE(db_global::SaveGlobalData(unitsetstore::kSettingName, config.generate()));
    Arrivals arrivals;
    Start();
    frame->show();
    const GroupUnit km = MakeGroup({MakeUnit(kKm, L"1000", 1, 3)}, 1);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    const GroupUnit few = MakeGroup({MakeUnit(kM, L"1", 1, 9)}, 1);
    ASSERT_TRUE(Head()->LoadRuleStr(
        RuleText({MakeRow(km, UnitConvCoreRow::kPlus, few, m, 0, m)}, 5), L"\u7EC3\u4E60"));
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_UNIT_CONVERSION);
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    ASSERT_FALSE(Blocks().empty());
    CellDataOneSet* block = Blocks().back();
    ASSERT_EQ(block->GetDataSize_OS(), 5);
    const Units units = {{kKm, {unittest::Rational::Make(1000, 1), 1, 3}},
                         {kM, {unittest::Rational::Make(1, 1), 1, 99999}}};
    for (int i = 0; i < block->GetDataSize_OS(); ++i) {
        CellBaseData* cell = block->GetCell_OS(i);
        const std::wstring answer = cell->GetDaan(0);
        EXPECT_EQ(CheckAnswer(answer, units), "") << i;
        EXPECT_NE(cell->GetTimu(0).find(L"[___@" + kM + L"]"), std::wstring::npos) << i;
        EXPECT_EQ(cell->GetCellTmpltName(), L"UnitconvTemplete");
        EXPECT_GT(cell->GetCellSize().cx, 0) << i;
    }
}

// A group of three saved rules (two remainder rules and a comparison rule): the group rule is
// shown, each instance is picked in the rule tree through the group's "增加规则实例" and checked,
// and the group generates through the service, the core queue and the three rules' own engines
// onto the page: one block of nine problems from all three instances.
TEST_F(ProgramTest, GenerateAGroupOfThreeSavedRules) {
    Arrivals arrivals;
    Start();
    frame->show();
    auto textOf = [](const auto& core) {
        serialize_utf8 rule("RULE");
        core.m_RHData.Generate(rule.add_child("RH"));
        core.Generate(rule.add_child("CORE"));
        return rule.generate();
    };
    auto division = [](int divisor, const wchar_t* name) {
        ZZSYuCore core;
        core.m_RHData.RULE_ID = RULE_REMAINDER;
        core.m_RHData.RULE_NAME = name;
        ZZSYuCoreRow row;
        row.L = ZSRange(10, 99);
        row.R = ZSRange(divisor, divisor);
        row.V = ZSRange(0, 100);
        row.Y = ZSRange(0, divisor - 1);
        core.m_vecRows = {row};
        return core;
    };
    ZZSBiCore comparison;
    comparison.m_RHData.RULE_ID = RULE_COMPARE;
    comparison.m_RHData.RULE_NAME = L"cmp";
    comparison.m_Left.m_DisResult = ZSRange(0, 40);
    comparison.m_Right.m_DisResult = ZSRange(5, 30);
    std::vector<QTreeWidgetItem*> items;
    for (const std::string& text :
         {textOf(division(3, L"div3")), textOf(comparison), textOf(division(7, L"div7"))}) {
        items.push_back(frame->RuleView()->AddRuleItem(text, true));
        ASSERT_NE(items.back(), nullptr);
    }

    GRPCore group;
    group.m_RHData.wanted = 9;
    serialize_utf8 rule("RULE");
    group.m_RHData.Generate(rule.add_child("RH"));
    group.Generate(rule.add_child("CORE"));
    ASSERT_TRUE(Head()->LoadRuleStr(rule.generate(), L"\u7EC3\u4E60"));
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_GROUP_COMBINER);
    QWidget* panel = Head()->RulesMapPtr()->at(RULE_GROUP_COMBINER)->GetDlgEx();
    QPushButton* add = nullptr;  // the face of the panel's drop-down button
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("\u589E\u52A0\u89C4\u5219\u5B9E\u4F8B"))
            add = button;
    ASSERT_NE(add, nullptr);
    for (QTreeWidgetItem* item : items) {
        add->click();  // the pick request reaches the rule tree
        ASSERT_TRUE(frame->RuleView()->PickPending());
        emit frame->RuleView()->Tree().itemClicked(item, 0);  // answered with the item's key
        EXPECT_FALSE(frame->RuleView()->PickPending());
    }
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_GROUP_COMBINER);  // the clicks showed no other rule
    const auto checks = panel->findChildren<QCheckBox*>(QStringLiteral("8000"));
    ASSERT_EQ(checks.size(), 3u);
    for (QCheckBox* check : checks) {
        EXPECT_FALSE(check->isChecked());  // picked rows arrive unchecked
        check->click();
    }

    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    ASSERT_FALSE(Blocks().empty());
    CellDataOneSet* block = Blocks().back();
    ASSERT_EQ(block->GetDataSize_OS(), 9);
    std::map<std::wstring, int> kinds;
    for (int i = 0; i < block->GetDataSize_OS(); ++i) {
        EXPECT_EQ(block->GetCell_OS(i)->GetIdx(), i + 1);
        const std::wstring answer = block->GetCell_OS(i)->GetDaan(0);
        long long d = 0, s = 0, q = 0, r = 0;
        if (swscanf(answer.c_str(), L"%lld\u00F7%lld\uFF1D%lld\u2026\u2026%lld", &d, &s, &q, &r) ==
            4) {
            EXPECT_TRUE(s > r && d == s * q + r) << answer;
            ++kinds[L"\u00F7" + std::to_wstring(s)];
        } else {
            EXPECT_NE(answer.find_first_of(L"\uFF1E\uFF1C\uFF1D><="), std::wstring::npos) << answer;
            ++kinds[L"compare"];
        }
    }
    EXPECT_EQ(kinds,
              (std::map<std::wstring, int>{{L"\u00F73", 3}, {L"compare", 3}, {L"\u00F77", 3}}));
}

// A saved remainder instance (dividends 0..100, remainders 0..8) in the program's map store:
// its head record's key.
std::string StoreDivision(ZSRange divisors, const std::wstring& name) {
    ZZSYuCore division;
    division.m_RHData.RULE_ID = RULE_REMAINDER;
    division.m_RHData.RULE_NAME = name;
    ZZSYuCoreRow row;
    row.L = ZSRange(0, 100);
    row.R = divisors;
    row.V = ZSRange(0, 100);
    row.Y = ZSRange(0, 8);
    division.m_vecRows = {row};
    serialize_utf8 rule("RULE");
    division.m_RHData.Generate(rule.add_child("RH"));
    division.Generate(rule.add_child("CORE"));
    RHData head;
    EXPECT_TRUE(SplitRuleText(rule.generate(), head));
    return SaveRHToMap(head);
}

struct SheetSection {
    std::wstring name;
    int count;
    std::vector<std::string> keys;
};

// A sheet of sections as its panel writes it: one block per section, one cell per instance.
std::string SheetText(const std::vector<SheetSection>& sections) {
    serialize_utf8 sheet("RULE");
    RHData head;
    head.RULE_ID = RULE_SECTION_COMBINER;
    head.RULE_NAME = L"\u677F\u5757";
    head.Generate(sheet.add_child("RH"));
    serialize_utf8* core = sheet.add_child("CORE");
    core->set_attr("CORE", "3060");
    serialize_utf8* subject = core->add_child("SUBJECT");
    for (size_t n = 0; n < sections.size(); ++n) {
        serialize_utf8* block = subject->add_child("DATAOS_" + std::to_string(n));
        serialize_utf8* title = block->add_child("M_TITLEDATA");
        title->set_attr_w("TM", sections[n].name);
        title->set_attr_w("DA", std::to_wstring(sections[n].count));
        title->set_attr_w("TPN", L"RuleTitleTemplete");
        for (size_t m = 0; m < sections[n].keys.size(); ++m) {
            serialize_utf8* cell = block->add_child("CELL_" + std::to_string(m));
            cell->set_attr("DA", sections[n].keys[m]);
            cell->set_attr_w("TPN", L"RuleTemplete");
        }
    }
    return sheet.generate();
}

// Whether the answer is a right "d÷s＝q……r" with s > r and d = s·q + r; its divisor.
bool RightDivision(const std::wstring& answer, long long& divisor) {
    long long d = 0, q = 0, r = 0;
    return swscanf(answer.c_str(), L"%lld\u00F7%lld\uFF1D%lld\u2026\u2026%lld", &d, &divisor, &q,
                   &r) == 4 &&
           divisor > r && d == divisor * q + r;
}

// A sheet of two sections, each of one saved remainder instance, generates through the
// program and the service: the result page holds one block per section, titled by the
// section's name and holding its section's count of right answers from its own instance.
TEST_F(ProgramTest, GenerateASheetOfSections) {
    Arrivals arrivals;
    Start();
    frame->show();
    const std::vector<SheetSection> sections = {
        {L"\u9664\u6CD5\u4E00", 5, {StoreDivision(ZSRange(2, 5), L"a")}},
        {L"\u9664\u6CD5\u4E8C", 3, {StoreDivision(ZSRange(6, 9), L"b")}}};
    ASSERT_FALSE(sections[0].keys[0].empty());
    const std::string sheetText = SheetText(sections);
    ASSERT_TRUE(Head()->LoadRuleStr(sheetText, L"\u7EC3\u4E60"));
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_SECTION_COMBINER);
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    EXPECT_TRUE(arrivals.sets.empty()) << "sections reach their blocks, not the page's end";

    ASSERT_NE(FindRule(RULE_GROUP_COMBINER), nullptr);
    const std::vector<CellDataOneSet*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        CellDataOneSet* block = blocks[n];
        EXPECT_EQ(block->GetTitleData_OS()->GetTimu(0), sections[n].name);
        EXPECT_EQ(block->GetTitleData_OS()->GetDaan(0), sections[n].name + L" [\u7B54\u6848]");
        ASSERT_EQ(block->GetDataSize_OS(), sections[n].count);
        for (int i = 0; i < block->GetDataSize_OS(); ++i) {
            const std::wstring answer = block->GetCell_OS(i)->GetDaan(0);
            long long s = 0;
            EXPECT_TRUE(RightDivision(answer, s)) << answer;
            EXPECT_TRUE(n == 0 ? s >= 2 && s <= 5 : s >= 6 && s <= 9) << answer;
        }
    }
}

// 增加题目 never drops the sheet: with a sheet of sections shown (its sections lay out a whole
// result page) the command is off and adds nothing; nor does 生成题目 answered No at the
// clearing question, and answered Yes it makes a new sheet of them.
TEST_F(ProgramTest, AddingProblemsWithSectionsShownKeepsTheSheet) {
    Arrivals arrivals;
    Start();
    frame->show();
    ASSERT_EQ(Head()->GetRuleGUIId(), RULE_INTEGER);
    NameRule(QStringLiteral("加法练习"));
    AddAdditionRow();
    Head()->findChild<QSpinBox*>(QString::number(IDC_RH_COUNT))->setValue(12);
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return arrivals.done.size() == 1; }));
    const auto sheetKept = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(Blocks().size(), 1u);
        EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 12);
        EXPECT_EQ(Blocks()[0]->GetTitleData_OS()->GetText(), L"加法练习");
        EXPECT_EQ(frame->SubjectFrame()->Title(), L"加法练习");
    };
    sheetKept("generated");

    const std::vector<SheetSection> sections = {
        {L"\u9664\u6CD5", 5, {StoreDivision(ZSRange(2, 5), L"a")}}};
    ASSERT_TRUE(Head()->LoadRuleStr(SheetText(sections), L"\u7EC3\u4E60"));
    CRightRuleFrame* rules = frame->RuleFrame();
    frame->OnProgressTick();
    EXPECT_TRUE(rules->Action(CRightRuleFrame::ID_GENERATE)->isEnabled());
    EXPECT_FALSE(rules->Action(CRightRuleFrame::ID_ADD)->isEnabled());
    EXPECT_FALSE(rules->Generate(false));
    rules->RunCommand(CRightRuleFrame::ID_ADD);
    EXPECT_EQ(frame->Services().Pending().Size(), 0u);
    QCoreApplication::processEvents();
    sheetKept("added");

    // 生成题目 asks first: No keeps the sheet, which the sections' page would replace, and asks
    // the service for nothing; Yes makes a new sheet of them.
    boxes.SetAnswer(plat::IDNO);
    const size_t asked = boxes.Entries().size();
    ClickGenerate();
    ASSERT_EQ(boxes.Entries().size(), asked + 1);
    EXPECT_EQ(boxes.Entries().back().text, L"是否 清空 已生成的题目？");
    EXPECT_EQ(frame->Services().Pending().Size(), 0u);
    sheetKept("not cleared");
    boxes.SetAnswer(plat::IDYES);
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return arrivals.done.size() == 2; }));
    ASSERT_EQ(Blocks().size(), 1u);
    EXPECT_EQ(Blocks()[0]->GetTitleData_OS()->GetTimu(0), sections[0].name);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 5);
}

// Five sections of twelve instances each run to their end through the groups: every block
// holds its count of right answers (no bound on the time it takes).
TEST_F(ProgramTest, AFullSheetOfSectionsEnds) {
    Arrivals arrivals;
    Start();
    frame->show();
    std::vector<SheetSection> sections;
    for (int s = 0; s < 5; ++s) {
        SheetSection section{L"S" + std::to_wstring(s), 20, {}};
        for (int i = 0; i < 12; ++i)
            section.keys.push_back(
                StoreDivision(ZSRange(2 + i % 8, 2 + i % 8), L"i" + std::to_wstring(s * 12 + i)));
        sections.push_back(section);
    }
    ASSERT_TRUE(Head()->LoadRuleStr(SheetText(sections), L"\u7EC3\u4E60"));
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    const std::vector<CellDataOneSet*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 5u);
    for (CellDataOneSet* block : blocks) {
        EXPECT_EQ(block->GetDataSize_OS(), 20);
        for (int i = 0; i < block->GetDataSize_OS(); ++i) {
            long long divisor = 0;
            EXPECT_TRUE(RightDivision(block->GetCell_OS(i)->GetDaan(0), divisor));
        }
    }
}

// Notices sent from another thread are shown only after the send has returned; a received
// rule is offered and, declined, not stored; the layout switches and switches back.
TEST_F(OfflineTest, NoticesReceivedRulesAndTheLayout) {
    StartOffline();
    // The host takes sends from other threads once its thread has handled an event.
    QCoreApplication::processEvents();
    struct AfterSend final : plat::iMessageBoxHandler {
        AfterSend() { previous = plat::SetMessageBoxHandler(this); }
        ~AfterSend() { plat::SetMessageBoxHandler(previous); }
        int Show(const std::wstring& text, const std::wstring&, unsigned type) override {
            texts.push_back(text);
            // Shown inside the send, the sender would stay blocked until the box closed.
            sendReturned.push_back(WaitFor([&] { return returned.load(); }, 2s));
            return (type & 0xF) == plat::MB_YESNO ? answer : plat::IDOK;
        }
        std::vector<std::wstring> texts;
        std::vector<bool> sendReturned;
        std::atomic<bool> returned{false};
        int answer = plat::IDYES;
        plat::iMessageBoxHandler* previous;
    } boxes;
    std::thread worker([&] {
        std::wstring notice = L"此规则最多只有3道不同的题目可生成!";
        BusSend<MSG_NOTICE_TEXT>(GetTivolkPtr(), &notice);
        boxes.returned.store(true);
    });
    ASSERT_TRUE(Pump([&] { return !boxes.texts.empty(); }));
    worker.join();
    EXPECT_EQ(boxes.texts[0], L"此规则最多只有3道不同的题目可生成!");
    EXPECT_TRUE(boxes.sendReturned[0]);

    // A shared rule as the service sends it: "RULE" with "RH" and "CORE".
    const std::string ruleText = Head()->GenerateStr();
    const auto post = [&] {
        auto node = std::make_unique<serialize_utf8>();
        ASSERT_TRUE(node->load(ruleText));
        ASSERT_NE(BusPost<MSG_RULE_RECEIVED>(GetTivolkPtr(), std::move(node)), 0);
    };
    const size_t rules = RuleItems(*frame).size();
    boxes.texts.clear();
    boxes.answer = plat::IDNO;
    post();
    ASSERT_TRUE(Pump([&] { return boxes.texts.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts.size(), 1u);  // the question only
    EXPECT_EQ(RuleItems(*frame).size(), rules);

    // A stored rule opened by its key, as the rule tree opens it.
    const std::string key = Head()->GenerateRhKey();
    ASSERT_FALSE(key.empty());
    NameRule(QStringLiteral("changed"));
    EXPECT_TRUE(frame->RuleFrame()->LoadRuleHeadKey(key, L"[二年级]减法"));
    EXPECT_EQ(Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE))->text(),
              QStringLiteral("减法"));
    EXPECT_FALSE(frame->RuleFrame()->LoadRuleHeadKey(std::string(32, '0'), L"x"));

    ASSERT_EQ(frame->LayoutStyle(), 0);
    for (int style : {1, 0}) {
        frame->RuleFrame()->Action(CRightRuleFrame::ID_LAYOUT)->trigger();
        EXPECT_EQ(frame->LayoutStyle(), style);
        EXPECT_EQ(frame->RuleFrame()->Action(CRightRuleFrame::ID_LAYOUT)->isChecked(), style == 1);
        auto* area = qobject_cast<QSplitter*>(frame->RuleFrame()->parentWidget());
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->orientation(), style == 1 ? Qt::Horizontal : Qt::Vertical);
        EXPECT_EQ(area->indexOf(frame->RuleFrame()), 0);
        EXPECT_EQ(area->indexOf(frame->SubjectFrame()), 1);
    }
}

// The problem-set frame: an engine's set goes onto the page and the questions/answers switch
// follows it; a set is saved through the list's hook under a name and opened again; the
// export settings are stored; a load request without its record is refused.
TEST_F(OfflineTest, TheProblemSetFrame) {
    StartOffline();
    CRightSubjectFrame* subject = frame->SubjectFrame();
    CellDataOneSet set;
    FillSet(set, 5);
    set.ShowTimu_OS(0);  // the set shows its answers
    QAction* show = subject->Action(CRightSubjectFrame::ID_SHOW_ANSWERS);
    ASSERT_FALSE(show->isChecked());
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    ASSERT_EQ(Page()->GetDataOSSize(), 1);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 5);
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(show->text(), QStringLiteral("显示题目"));
    CellDataOneSet empty;
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &empty);
    EXPECT_EQ(Page()->GetDataOSSize(), 1);  // nothing added; the switch follows the set
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(GetTivolkPtr()->SendViaHost(MSG_LOAD_SUBJECTS, 0, 0), -1);

    // Save: an empty name is refused; a frame without a list stores nothing; with a hook,
    // stored.
    subject->SetSaveHook({});
    subject->SetTitle(L"加法");
    QString typed;
    plat::ModalRunnerStub runner([&](QDialog& dialog) {
        auto& input = dynamic_cast<QInputDialog&>(dialog);
        EXPECT_EQ(input.textValue(), QStringLiteral("加法"));
        input.setTextValue(typed);
        return plat::IDOK;
    });
    subject->UpdateCommands(false);
    ASSERT_TRUE(subject->Action(CRightSubjectFrame::ID_SAVE_SET)->isEnabled());
    std::vector<std::pair<std::string, std::wstring>> saved;
    typed = QStringLiteral("  ");
    subject->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
    typed = QStringLiteral("第一课");
    subject->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
    subject->SetSaveHook(
        [&](const std::string& text, const std::wstring& name, plat::WriteFailure*) {
            saved.emplace_back(text, name);
            return CRightSubjectFrame::SaveResult::kStored;
        });
    subject->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
    ASSERT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(boxes.Entries()[0].text, CRightSubjectFrame::kEmptyNameText);
    EXPECT_EQ(boxes.Entries()[1].text, CRightSubjectFrame::kNoListText);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].second, L"第一课");

    boxes.SetAnswer(plat::IDYES);  // clear the page
    Page()->DeleteAllOS();
    subject->SetTitle(L"");
    ASSERT_TRUE(subject->OpenStoredSet(saved[0].first));
    EXPECT_EQ(subject->Title(), L"第一课");
    ASSERT_EQ(Page()->GetDataOSSize(), 1);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 5);
    EXPECT_FALSE(subject->OpenStoredSet("not a stored set"));
    EXPECT_EQ(subject->Title(), L"第一课");

    // Export settings: the dialog starts from the defaults and its OK stores the entry.
    plat::ModalRunnerStub settings([](QDialog& dialog) {
        auto& exportSet = dynamic_cast<CExportSet&>(dialog);
        EXPECT_TRUE(exportSet.PageSeparate()->isChecked());
        exportSet.PageSeparate()->setChecked(false);
        return plat::IDOK;
    });
    // While data.db takes nothing, the OK is told that the settings were not kept.
    const std::string file = (home.Dir() / "data.db").string();
    const size_t told = boxes.Entries().size();
    Refuse(file, tablestore::kGlobalTable);
    subject->RunCommand(CRightSubjectFrame::ID_EXPORT_SETTINGS);
    ASSERT_EQ(boxes.Entries().size(), told + 1);
    EXPECT_EQ(boxes.Entries().back().caption, L"导出设置");
    EXPECT_EQ(boxes.Entries().back().text,
              NotStoredText(L"导出设置没有保存", plat::WriteFailure::kRefused));
    EXPECT_EQ(db_global::ReadGlobalData("SUBEXPORTSETDATA"), "");
    Refuse(file, tablestore::kGlobalTable, false);

    subject->RunCommand(CRightSubjectFrame::ID_EXPORT_SETTINGS);
    EXPECT_EQ(boxes.Entries().size(), told + 1);
    serialize_utf8 entry;
    ASSERT_TRUE(entry.load(db_global::ReadGlobalData("SUBEXPORTSETDATA")));
    EXPECT_EQ(entry.get_attr("NAME"), "SUBEXPORTSETDATA");
    EXPECT_EQ(entry.get_attr("M_PAGESEP"), "0");
    EXPECT_EQ(entry.get_attr("M_DAANSAVE"), "1");
}

// The 100 ms tick: the connection picture blinks every fifth tick between two pictures, and
// a button follows the page on the first tick after the page changed, both ways.
TEST_F(OfflineTest, TheTickBlinksTheConnectionPictureAndButtonsFollowThePage) {
    StartOffline();
    std::vector<qint64> pictures;
    std::vector<int> changedAt;
    for (int tick = 0; tick < 20; ++tick) {
        frame->OnProgressTick();
        const qint64 shown = frame->ConnectionPicture().cacheKey();
        if (!pictures.empty() && shown != pictures.back())
            changedAt.push_back(tick);
        pictures.push_back(shown);
    }
    ASSERT_EQ(changedAt.size(), 4u);
    for (size_t n = 1; n < changedAt.size(); ++n)
        EXPECT_EQ(changedAt[n] - changedAt[n - 1], 5);
    EXPECT_EQ(pictures[changedAt[0]], pictures[changedAt[2]]);
    EXPECT_NE(pictures[changedAt[0]], pictures[changedAt[1]]);
    EXPECT_EQ(frame->ConnectionText().toStdWString(), CMainFrame::kConnectingText);

    QAction* save = frame->SubjectFrame()->Action(CRightSubjectFrame::ID_SAVE_SET);
    EXPECT_FALSE(save->isEnabled());
    CellDataOneSet set;
    FillSet(set, 3);
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    frame->OnProgressTick();
    EXPECT_TRUE(save->isEnabled());
    boxes.SetAnswer(plat::IDYES);  // clear the page
    Page()->DeleteAllOS();
    ASSERT_EQ(Page()->GetDataOSSize(), 0);
    frame->OnProgressTick();
    EXPECT_FALSE(save->isEnabled());
}

// Page settings (32824, always enabled) and print settings (32837, under the print button's
// arrow): each dialog opens showing what is stored; Cancel stores nothing; OK stores the
// dialog's values, and the page takes the new page settings at once.
TEST_F(OfflineTest, PageAndPrintSettingsDialogs) {
    StartOffline();
    CRightSubjectFrame* subject = frame->SubjectFrame();
    QAction* pageButton = subject->Action(CRightSubjectFrame::ID_PAGE_SETTINGS);
    ASSERT_NE(pageButton, nullptr);
    subject->UpdateCommands(true);  // an empty page while a generation runs
    EXPECT_TRUE(pageButton->isEnabled());
    EXPECT_EQ(pageButton->text(), QStringLiteral("页面设置"));
    EXPECT_EQ(pageButton->toolTip(), QStringLiteral("题目设置"));
    EXPECT_EQ(pageButton->statusTip(), QStringLiteral("题目设置"));

    const auto stored = [] {
        PageSettingsData settings;
        settings.LoadPageSettings(PageData::kSettingsPath);
        return settings;
    };
    const PageSettingsData before = stored();
    PageData& page = Page()->GetPageData();
    const PageSettingsData pageBefore = page.GetSettings();
    const int topBefore = page.GetTopBlank();
    const int leftBefore = page.GetLeftBlank();
    std::vector<PageSettingsData> shown;
    int answer = plat::IDCANCEL;
    {
        plat::ModalRunnerStub runner([&](QDialog& dialog) {
            auto& settings = dynamic_cast<CPageSettings&>(dialog);
            shown.push_back(settings.Generate());
            settings.Blank(CPageSettings::kTop)->setValue(40);
            settings.Blank(CPageSettings::kLeft)->setValue(before.leftBlank + 10);
            settings.Title()->setText(QStringLiteral("期末练习"));
            settings.HeadLineShown(0)->setChecked(true);
            settings.HeadLineText(0)->setText(QStringLiteral("姓名："));
            settings.FontName(CPageSettings::kHeadTitle)->setCurrentText(QStringLiteral("Arial"));
            settings.FontSize(CPageSettings::kHeadTitle)->setCurrentIndex(7);
            return answer;
        });
        pageButton->trigger();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(page.GetSettings(), pageBefore);
        EXPECT_EQ(page.GetTopBlank(), topBefore);

        answer = plat::IDOK;
        pageButton->trigger();
        const PageSettingsData after = stored();
        EXPECT_EQ(after.topBlank, 40);
        EXPECT_EQ(after.leftBlank, before.leftBlank + 10);
        EXPECT_EQ(after.bottomBlank, before.bottomBlank);
        EXPECT_EQ(after.title, L"期末练习");
        EXPECT_TRUE(after.headLines[0].enabled);
        EXPECT_EQ(after.headLines[0].text, L"姓名：");
        EXPECT_EQ(after.headTitleFont.name, L"Arial");
        EXPECT_EQ(after.headTitleFont.size, 7);
        EXPECT_EQ(after.sectionContentFont, before.sectionContentFont);
        // The page took them: its settings, its blanks and the title of its head.
        EXPECT_EQ(page.GetSettings(), after);
        EXPECT_GT(page.GetTopBlank(), topBefore);
        EXPECT_GT(page.GetLeftBlank(), leftBefore);
        EXPECT_EQ(page.GetAllSet().GetTitleBlock()->GetTitleData_OS()->GetText(), L"期末练习");

        answer = plat::IDCANCEL;
        pageButton->trigger();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], before);
        EXPECT_EQ(shown[2], after);
    }

    // The print mode, as printing reads it.
    const auto mode = [] { return ReadPrintMode("PrintSettings\\", "PrintM\\"); };
    ASSERT_EQ(mode(), 0);
    QMenu* printMenu = subject->Action(CRightSubjectFrame::ID_PRINT_SET)->menu();
    ASSERT_NE(printMenu, nullptr);
    ASSERT_EQ(printMenu->actions().size(), 1);
    QAction* printSettings = printMenu->actions()[0];
    EXPECT_EQ(printSettings->text(), QStringLiteral("打印设置"));
    EXPECT_EQ(printSettings->data().toInt(), CRightSubjectFrame::ID_PRINT_SETTINGS);
    QMenu* exportMenu = subject->Action(CRightSubjectFrame::ID_EXPORT_SET)->menu();
    ASSERT_NE(exportMenu, nullptr);
    ASSERT_EQ(exportMenu->actions().size(), 1);
    EXPECT_EQ(exportMenu->actions()[0]->data().toInt(), CRightSubjectFrame::ID_EXPORT_SETTINGS);
    std::vector<int> shownModes;
    int chosen = 0;
    plat::ModalRunnerStub runner([&](QDialog& dialog) {
        auto& settings = dynamic_cast<CPrintSettings&>(dialog);
        shownModes.push_back(settings.Generate());
        settings.ModeButton(chosen)->setChecked(true);
        return answer;
    });
    for (auto [choice, button, expected] :
         {std::tuple{2, plat::IDOK, 2}, {1, plat::IDCANCEL, 2}, {1, plat::IDOK, 1}}) {
        chosen = choice;
        answer = button;
        printSettings->trigger();
        EXPECT_EQ(mode(), expected) << choice << " " << button;
    }
    EXPECT_EQ(shownModes, (std::vector<int>{0, 2, 2}));
    EXPECT_TRUE(boxes.Entries().empty());
}

// The set item of that name in the problem-set list; null when there is none.
QTreeWidgetItem* SetItem(CLeftSubjectView& list, const std::wstring& name) {
    QTreeWidgetItem* root = list.Root();
    for (int g = 0; root && g < root->childCount(); ++g)
        for (int i = 0; i < root->child(g)->childCount(); ++i) {
            QTreeWidgetItem* item = root->child(g)->child(i);
            if (list.IsSet(item) && item->text(0).toStdWString() == name)
                return item;
        }
    return nullptr;
}

// A problem set saved in one run of the program is listed in the next run and a click opens it
// onto the page; saving under a taken name asks first, and a no keeps the stored set.
TEST_F(OfflineTest, ASavedProblemSetOpensInTheNextRun) {
    StartOffline();
    EXPECT_EQ(frame->LeftView()->View(CLeftTabView::kRuleTab), frame->RuleView());
    EXPECT_EQ(frame->LeftView()->View(CLeftTabView::kSubjectTab), frame->SubjectView());
    CRightSubjectFrame* subject = frame->SubjectFrame();
    CellDataOneSet set;
    FillSet(set, 4);
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    plat::ModalRunnerStub runner([](QDialog& dialog) {
        dynamic_cast<QInputDialog&>(dialog).setTextValue(QStringLiteral("第二课"));
        return plat::IDOK;
    });
    subject->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
    EXPECT_TRUE(boxes.Entries().empty());
    ASSERT_NE(SetItem(*frame->SubjectView(), L"第二课"), nullptr);

    // The same name again, with a larger set: the question, answered no (the recorder's OK).
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    ASSERT_EQ(Blocks()[0]->GetDataSize_OS(), 8);
    subject->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_NE(boxes.Entries()[0].text.find(L"是否确认覆盖？"), std::wstring::npos);

    frame.reset();
    StartOffline();
    EXPECT_EQ(Page()->GetDataOSSize(), 0);
    QTreeWidgetItem* item = SetItem(*frame->SubjectView(), L"第二课");
    ASSERT_NE(item, nullptr);
    frame->SubjectView()->OnClickItem(item);
    EXPECT_EQ(frame->SubjectFrame()->Title(), L"第二课");
    ASSERT_EQ(Page()->GetDataOSSize(), 1);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 4);
    EXPECT_EQ(boxes.Entries().size(), 1u);
}

// 保存题目 while data.db refuses the set's row: the user reads under the command's caption that
// the set was not saved and why; the list shows no such set and data.db holds no row of it.
TEST_F(OfflineTest, ASetDataDbRefusesIsToldAndNotListed) {
    StartOffline();
    const std::string file = (home.Dir() / "data.db").string();
    CellDataOneSet set;
    FillSet(set, 4);
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    Refuse(file, kSubjectTable);
    plat::ModalRunnerStub runner([](QDialog& dialog) {
        dynamic_cast<QInputDialog&>(dialog).setTextValue(QStringLiteral("第三课"));
        return plat::IDOK;
    });
    frame->SubjectFrame()->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].caption, L"保存题目");
    EXPECT_EQ(boxes.Entries()[0].text,
              NotStoredText(CRightSubjectFrame::kNotStoredText, plat::WriteFailure::kRefused));
    EXPECT_EQ(SetItem(*frame->SubjectView(), L"第三课"), nullptr);
    EXPECT_TRUE(frame->SubjectView()->Sets().empty());
    EXPECT_EQ(Rows(file, "subject"), 0u);
}

// Opening a saved set over a sheet that holds problems asks the clearing question first: No
// leaves the sheet, its title and the questions/answers switch as they were; Yes shows the
// set. Over an empty sheet, or for a text that is no stored set, nothing is asked.
TEST_F(OfflineTest, OpeningASavedSetAsksBeforeTheSheetGoes) {
    StartOffline();
    CRightSubjectFrame* subject = frame->SubjectFrame();
    CLeftSubjectView* list = frame->SubjectView();
    CellDataOneSet lesson;
    FillSet(lesson, 4);
    Page()->AddNewSubjects(&lesson, nullptr);
    ASSERT_TRUE(list->SaveSubject(problemset::StoredSetText(Page()->Generate_str(), L"第二课")));
    QTreeWidgetItem* item = SetItem(*list, L"第二课");
    ASSERT_NE(item, nullptr);
    boxes.SetAnswer(plat::IDYES);
    Page()->DeleteAllOS();
    ASSERT_EQ(Page()->GetDataOSSize(), 0);
    const auto questions = [&] { return boxes.Entries().size(); };
    size_t asked = questions();
    list->OnClickItem(item);
    EXPECT_EQ(questions(), asked);
    EXPECT_EQ(subject->Title(), L"第二课");
    ASSERT_EQ(Page()->GetDataOSSize(), 1);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 4);

    // Forty problems generated and not saved, shown with their answers.
    Page()->DeleteAllOS();
    CellDataOneSet generated;
    FillSet(generated, 40);
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &generated);
    subject->SetTitle(L"比较");
    QAction* show = subject->Action(CRightSubjectFrame::ID_SHOW_ANSWERS);
    subject->UpdateCommands(false);
    show->trigger();
    ASSERT_TRUE(show->isChecked());
    const std::string sheet = Page()->Generate_str();
    asked = questions();

    boxes.SetAnswer(plat::IDNO);
    list->OnClickItem(item);
    ASSERT_EQ(questions(), asked + 1);
    EXPECT_EQ(boxes.Entries().back().text, L"是否 清空 已生成的题目？");
    EXPECT_EQ(boxes.Entries().back().caption, L"清空确认!!");
    EXPECT_EQ(Page()->Generate_str(), sheet);
    EXPECT_EQ(subject->Title(), L"比较");
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(show->text(), QStringLiteral("显示题目"));
    EXPECT_EQ(Page()->GetPageData().GetAllSet().GetShowTimu(), 0);
    EXPECT_FALSE(subject->OpenStoredSet("not a stored set"));
    EXPECT_EQ(questions(), asked + 1);
    EXPECT_EQ(Page()->Generate_str(), sheet);

    boxes.SetAnswer(plat::IDYES);
    list->OnClickItem(item);
    EXPECT_EQ(questions(), asked + 2);
    EXPECT_EQ(subject->Title(), L"第二课");
    ASSERT_EQ(Page()->GetDataOSSize(), 1);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 4);
}

// A first start lists the built-in textbook with the integer rule in its template folder; a
// rule saved from the rule frame is added to the tree, stored with it (the next run lists it)
// and shown again in the rule head by a click; a rule file exported in one run is imported
// into the tree in the next.
// The rule head's grade and term lists come from the rule tree's catalogue; a rule's name is
// grade, term and title run together, and a loaded name selects its grade and term.
// Every command of the two toolbars, and every item of their drop-down menus, shows a picture
// of the icon theme; the rule tree shows the project's icon strip, which the rule head has too.
TEST_F(OfflineTest, EveryToolbarCommandHasAPicture) {
    StartOffline();
    for (QToolBar* bar : {frame->RuleFrame()->ToolBar(), frame->SubjectFrame()->ToolBar()}) {
        ASSERT_NE(bar, nullptr);
        int commands = 0;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            std::vector<QAction*> all{action};
            if (QMenu* menu = action->menu())
                for (QAction* item : menu->actions())
                    all.push_back(item);
            for (QAction* command : all) {
                ++commands;
                EXPECT_FALSE(command->icon().isNull())
                    << command->text().toStdString() << ": breeze-icon-theme (scripts/setup.sh)";
            }
        }
        EXPECT_GE(commands, 9);
    }
    for (QAction* menu : frame->menuBar()->actions())
        for (QAction* item : menu->menu()->actions()) {
            if (!item->isCheckable()) {
                EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
            }
        }
    EXPECT_FALSE(frame->RuleView()->Tree().RootItem()->icon(0).isNull());
    const QImage* strip = RuleIconStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isNull());
}

TEST_F(OfflineTest, TheRuleHeadGroupsNamesByTheTreesCatalogue) {
    StartOffline();
    auto* grade = Head()->findChild<QComboBox*>(QString::number(IDC_RH_GRADE));
    auto* term = Head()->findChild<QComboBox*>(QString::number(IDC_RH_CLASS));
    ASSERT_TRUE(grade && term);
    ASSERT_EQ(grade->count(), 7);  // six grades and the empty choice
    EXPECT_EQ(grade->itemText(0), QStringLiteral("[一年级]"));
    EXPECT_EQ(grade->itemText(5), QStringLiteral("[六年级]"));
    EXPECT_EQ(grade->itemText(6), QString());

    grade->setCurrentIndex(2);
    emit grade->activated(2);  // as a user's choice
    ASSERT_EQ(term->count(), 3);
    term->setCurrentIndex(1);
    NameRule(QStringLiteral("减法练习"));
    RHData rule;
    ASSERT_TRUE(LoadRuleHead(Head()->GenerateStr(), rule));
    EXPECT_EQ(rule.RULE_NAME, L"[三年级][下册]减法练习");

    grade->setCurrentIndex(6);
    term->setCurrentIndex(-1);
    ASSERT_TRUE(Head()->LoadRuleStr(Head()->GenerateStr(), L"[五年级][上册]乘法"));
    EXPECT_EQ(grade->currentText(), QStringLiteral("[五年级]"));
    EXPECT_EQ(term->currentText(), QStringLiteral("[上册]"));
}

TEST_F(OfflineTest, ASavedRuleIsListedAndAClickShowsIt) {
    StartOffline();
    CIconCtreeCtrl* tree = &frame->RuleView()->Tree();
    ASSERT_EQ(frame->RuleView()->Textbooks().size(), 1u);
    EXPECT_EQ(frame->RuleView()->Textbooks()[0].m_key, CLeftRuleView::kBuiltInKey);
    ASSERT_NE(tree->_GetTmpltItem(), nullptr);
    // One template per rule the program folder holds: the integer, remainder, comparison,
    // sudoku, formula and unit conversion rules and the two combiners.
    EXPECT_EQ(tree->_GetTmpltItem()->childCount(), 8);
    const size_t rules = RuleItems(*frame).size();

    NameRule(QStringLiteral("[二年级]我的加法"));
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE);
    QTreeWidgetItem* item = RuleItem(*frame, L"我的加法");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(RuleItems(*frame).size(), rules + 1);
    EXPECT_EQ(tree->CurRuleItem(), item);
    EXPECT_TRUE(boxes.Entries().empty());  // a save shows no message

    // A changed title is a change: the click asks, and No drops it.
    auto* title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
    NameRule(QStringLiteral("changed"));
    boxes.SetAnswer(plat::IDNO);
    emit tree->itemClicked(item, 0);
    EXPECT_EQ(title->text(), QStringLiteral("我的加法"));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"该规则已修改，是否需要保存？");
    boxes.SetAnswer(plat::IDOK);

    // The file dialogs are answered with a path in the test's folder.
    const QString ruleFile = QString::fromStdString((temp.path() / "mine.rule").string());
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(ruleFile);
        return plat::IDOK;
    });
    NameRule(QStringLiteral("[二年级]导出的规则"));
    frame->OnProgressTick();
    ASSERT_TRUE(frame->RuleFrame()->Action(CRightRuleFrame::ID_EXPORT_RULE)->isEnabled());
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_EXPORT_RULE);
    ASSERT_TRUE(fs::exists(ruleFile.toStdString()));
    // The export's notice is shown from the event loop (here, before the frame closes).
    ASSERT_TRUE(Pump([&] { return boxes.Entries().size() > 1; }));
    ASSERT_EQ(boxes.Entries().size(), 2u);
    const std::wstring exported = boxes.Entries()[1].text;
    EXPECT_EQ(exported.rfind(L"规则 ", 0), 0u) << exported;
    EXPECT_NE(exported.find(L"导出的规则 已导出到 " + ruleFile.toStdWString()), std::wstring::npos)
        << exported;

    frame.reset();
    StartOffline();
    tree = &frame->RuleView()->Tree();
    item = RuleItem(*frame, L"我的加法");
    ASSERT_NE(item, nullptr);
    NameRule(QStringLiteral("changed"));
    boxes.SetAnswer(plat::IDNO);
    emit tree->itemClicked(item, 0);
    boxes.SetAnswer(plat::IDOK);
    EXPECT_EQ(Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE))->text(),
              QStringLiteral("我的加法"));
    ASSERT_EQ(boxes.Entries().size(), 3u);  // the question, and nothing more
    EXPECT_EQ(boxes.Entries()[2].text, L"该规则已修改，是否需要保存？");

    EXPECT_EQ(RuleItem(*frame, L"导出的规则"), nullptr);
    ImportRule();
    EXPECT_EQ(RuleItems(*frame).size(), rules + 2);
    ASSERT_NE(RuleItem(*frame, L"导出的规则"), nullptr);
    EXPECT_EQ(tree->CurRuleItem(), RuleItem(*frame, L"导出的规则"));
    ASSERT_EQ(boxes.Entries().size(), 4u);  // the rule shown was unchanged: no question
    EXPECT_EQ(boxes.Entries()[3].text, L"导入成功！");
}

// The first screen: the rule head alone, its panel hidden; expanded, the panel sits below the
// head's own controls at every window width, and the collapse button stays the control under
// its own centre. Rows that do not fit in the rule view are reached by scrolling it.
TEST_F(OfflineTest, TheRulePanelShowsBelowTheHeadOnlyWhenExpanded) {
    StartOffline();
    frame->show();
    QCoreApplication::processEvents();
    CRuleHead* head = Head();
    ASSERT_TRUE(head->RulesMapPtr() && head->RulesMapPtr()->count(RULE_INTEGER));
    QWidget* panel = head->RulesMapPtr()->at(RULE_INTEGER)->GetDlgEx();
    auto* collapse = head->findChild<QPushButton*>(QString::number(IDC_RH_COLLAPSE));
    ASSERT_TRUE(panel && collapse);
    const CRect own = head->GetDlgRect();  // collapsed: the head's own controls alone
    const QRect headRect(own.left, own.top, own.Width(), own.Height());
    // Every loaded rule's panel (the shown one and the hidden ones) is a child of the head too.
    auto isPanel = [&](QWidget* control) {
        for (const auto& entry : *head->RulesMapPtr())
            if (entry.second->GetDlgEx() == control)
                return true;
        return false;
    };
    for (QWidget* control : head->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control == panel || isPanel(control))
            continue;
        EXPECT_TRUE(headRect.contains(control->geometry())) << control->objectName().toStdString();
    }
    for (bool expanded : {false, true}) {
        if (expanded)
            collapse->click();
        for (int width = 800; width <= 1920; width += 160) {
            SCOPED_TRACE(std::to_string(width) + (expanded ? " expanded" : " collapsed"));
            frame->resize(width, 860);
            QCoreApplication::processEvents();
            EXPECT_EQ(panel->isVisible(), expanded);
            EXPECT_EQ(head->childAt(collapse->geometry().center()), collapse);
            if (expanded) {
                EXPECT_FALSE(headRect.intersects(panel->geometry()));
                EXPECT_GE(panel->y(), headRect.bottom() + 1);
            }
        }
    }

    // Rows beyond the view's height: the view scrolls to the last of them.
    QPushButton* add = AddOperationButton();
    ASSERT_NE(add, nullptr);
    for (int i = 0; i < 8; ++i)
        add->click();
    QCoreApplication::processEvents();
    CRightRuleView* view = frame->RuleFrame()->View();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    auto* bracket = panel->findChild<QPushButton*>(QStringLiteral("8106"));  // below the rows
    ASSERT_NE(bracket, nullptr);
    const QRect shown(bracket->mapTo(view->viewport(), QPoint(0, 0)), bracket->size());
    EXPECT_TRUE(view->viewport()->rect().contains(shown));
}

// What the teacher chose in the rule head survives a grade change and "保存规则": the head
// still shows it, the tree keeps the rule in the folders of its grade and class, and the rule
// shows them again in the next run.
TEST_F(OfflineTest, ChosenGradeClassTitleAndCountStayThroughASave) {
    StartOffline();
    auto* grade = Head()->findChild<QComboBox*>(QString::number(IDC_RH_GRADE));
    auto* term = Head()->findChild<QComboBox*>(QString::number(IDC_RH_CLASS));
    auto* count = Head()->findChild<QSpinBox*>(QString::number(IDC_RH_COUNT));
    ASSERT_TRUE(grade && term && count);
    NameRule(QStringLiteral("加法练习"));
    count->setValue(20);
    grade->setCurrentIndex(1);
    emit grade->activated(1);  // as a user's choice
    term->setCurrentIndex(0);
    auto shows = [&](const char* where) {
        SCOPED_TRACE(where);
        auto* title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
        EXPECT_EQ(Head()->findChild<QComboBox*>(QString::number(IDC_RH_GRADE))->currentText(),
                  QStringLiteral("[二年级]"));
        EXPECT_EQ(Head()->findChild<QComboBox*>(QString::number(IDC_RH_CLASS))->currentText(),
                  QStringLiteral("[上册]"));
        EXPECT_EQ(title->text(), QStringLiteral("加法练习"));
        EXPECT_EQ(Head()->findChild<QSpinBox*>(QString::number(IDC_RH_COUNT))->value(), 20);
    };
    shows("chosen");
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE);
    shows("saved");
    QTreeWidgetItem* item = RuleItem(*frame, L"加法练习");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(frame->RuleView()->Tree().GetFullRuleName(item), L"[二年级][上册]加法练习");

    frame.reset();
    StartOffline();
    item = RuleItem(*frame, L"加法练习");
    ASSERT_NE(item, nullptr);
    NameRule(QStringLiteral("changed"));
    boxes.SetAnswer(plat::IDNO);  // the change is dropped
    emit frame->RuleView()->Tree().itemClicked(item, 0);
    shows("next run");
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"该规则已修改，是否需要保存？");
}

// Leaving a changed rule asks first. Every loaded rule, shown as loaded, is left without a
// question; a changed one asks: Cancel stays (the tree marks the shown rule again), No drops
// the change and shows the clicked rule, Yes stores the rule as "保存规则" does and then shows
// the clicked rule, and Yes on a rule its own checks refuse stays on it.
TEST_F(OfflineTest, AChangedRuleAsksBeforeAnotherIsShown) {
    StartOffline();
    CIconCtreeCtrl& tree = frame->RuleView()->Tree();
    auto* title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
    ASSERT_NE(title, nullptr);
    const auto click = [&](QTreeWidgetItem* item) { ClickItem(tree, item); };
    const auto questions = [&] {
        size_t asked = 0;
        for (const auto& entry : boxes.Entries())
            asked += entry.text == L"该规则已修改，是否需要保存？";
        return asked;
    };
    QTreeWidgetItem* templates = tree._GetTmpltItem();
    ASSERT_TRUE(templates && templates->childCount() == 8);
    QTreeWidgetItem* integer = nullptr;
    QTreeWidgetItem* other = nullptr;
    for (int i = 0; i < templates->childCount(); ++i) {
        QTreeWidgetItem* item = templates->child(i);
        SCOPED_TRACE(CIconCtreeCtrl::ItemName(item));
        click(item);
        EXPECT_EQ(title->text(), QString::fromStdWString(CIconCtreeCtrl::ItemName(item)));
        EXPECT_EQ(questions(), 0u);
        (Head()->GetRuleGUIId() == RULE_INTEGER ? integer : other) = item;
    }
    ASSERT_TRUE(integer && other);

    click(integer);
    NameRule(QStringLiteral("[二年级]我的加法"));
    ASSERT_TRUE(frame->RuleView()->OnRuleArrived(Head()->GenerateStr(), 0));
    QTreeWidgetItem* mine = RuleItem(*frame, L"我的加法");
    ASSERT_NE(mine, nullptr);
    const QString otherName = QString::fromStdWString(CIconCtreeCtrl::ItemName(other));
    const size_t rules = RuleItems(*frame).size();

    NameRule(QStringLiteral("changed"));
    boxes.SetAnswer(plat::IDCANCEL);
    click(other);
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(title->text(), QStringLiteral("changed"));
    EXPECT_EQ(tree.currentItem(), mine);

    boxes.SetAnswer(plat::IDNO);
    click(other);
    EXPECT_EQ(questions(), 2u);
    EXPECT_EQ(title->text(), otherName);
    EXPECT_EQ(tree.currentItem(), other);
    click(mine);  // as stored: the dropped change never reached it
    EXPECT_EQ(title->text(), QStringLiteral("我的加法"));
    EXPECT_EQ(questions(), 2u);

    NameRule(QStringLiteral("我的减法"));  // the grade stays chosen
    boxes.SetAnswer(plat::IDYES);
    click(other);
    EXPECT_EQ(questions(), 3u);
    EXPECT_EQ(title->text(), otherName);
    EXPECT_EQ(tree.currentItem(), other);
    QTreeWidgetItem* saved = RuleItem(*frame, L"我的减法");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(RuleItems(*frame).size(), rules + 1);
    EXPECT_EQ(tree.GetFullRuleName(saved), L"[二年级]我的减法");

    // One step without an operation to take it: the integer rule's checks refuse it.
    click(saved);
    EXPECT_EQ(questions(), 3u);
    auto* steps = IntegerPanel()->findChild<QSpinBox*>(QStringLiteral("8098"));
    ASSERT_NE(steps, nullptr);
    steps->setValue(1);
    click(other);
    EXPECT_EQ(questions(), 4u);
    EXPECT_EQ(title->text(), QStringLiteral("我的减法"));
    EXPECT_EQ(tree.currentItem(), saved);
    EXPECT_EQ(steps->value(), 1);
    EXPECT_EQ(RuleItems(*frame).size(), rules + 1);

    // The other ways a rule takes the head's place ask the same: "导入规则" (on Cancel no file
    // is asked for) and a rule that a cell of the sheet loads.
    boxes.SetAnswer(plat::IDCANCEL);
    int dialogs = 0;
    plat::ModalRunnerStub files([&](QDialog&) {
        ++dialogs;
        return plat::IDCANCEL;
    });
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_IMPORT_RULE);
    std::string sheetRule;  // a rule of another kind
    for (const auto& [id, rule] : *Head()->RulesMapPtr())
        if (id != RULE_INTEGER && sheetRule.empty())
            sheetRule = rule->SettingsStr();
    ASSERT_FALSE(sheetRule.empty());
    BusSend<MSG_LOAD_RULE_STR>(GetTivolkPtr(), &sheetRule);
    EXPECT_EQ(questions(), 6u);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Head()->GetRuleGUIId(), RULE_INTEGER);
    EXPECT_EQ(title->text(), QStringLiteral("我的减法"));
    EXPECT_EQ(steps->value(), 1);
}

// Closing the window asks as leaving a rule does: Cancel keeps the window and the change, Yes
// stores the rule before the exit. A signal's close (SIGTERM, SIGINT, SIGHUP) never asks, not
// about the rule and not about an unsaved sheet.
TEST_F(OfflineTest, ClosingWithAChangedRuleAsksButASignalDoesNot) {
    const auto questions = [&] {
        size_t asked = 0;
        for (const auto& entry : boxes.Entries())
            asked += entry.text == L"该规则已修改，是否需要保存？";
        return asked;
    };
    StartOffline();
    frame->show();
    NameRule(QStringLiteral("[二年级]关闭前"));
    boxes.SetAnswer(plat::IDCANCEL);
    frame->close();
    EXPECT_EQ(questions(), 1u);
    EXPECT_FALSE(frame->Exited());
    EXPECT_TRUE(frame->isVisible());
    boxes.SetAnswer(plat::IDYES);
    frame->close();
    EXPECT_EQ(questions(), 2u);
    EXPECT_TRUE(frame->Exited());
    frame.reset();
    StartOffline();
    EXPECT_NE(RuleItem(*frame, L"关闭前"), nullptr);

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        frame.reset();
        StartOffline();
        frame->show();
        QPointer<CMainFrame> pointer(frame.get());
        TerminationSignals ending(&pointer);
        ASSERT_TRUE(ending.Installed());
        NameRule(QStringLiteral("changed"));
        CellDataOneSet generated;
        FillSet(generated, 3);
        BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &generated);
        const size_t before = boxes.Entries().size();
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(Pump([&] { return frame->Exited(); }));
        EXPECT_EQ(boxes.Entries().size(), before);
    }
}

// Answers the questions of the window's close by their texts and records every box: the
// changed rule's and the unsaved sheet's as set, the overwrite of a saved set No, every other
// question Yes.
class CloseAnswers final : public plat::iMessageBoxHandler {
public:
    static constexpr const wchar_t* kRuleQuestion = L"该规则已修改，是否需要保存？";
    static constexpr const wchar_t* kSheetQuestion = L"是否 保存 已生成的题目？";

    CloseAnswers() : previous_(plat::SetMessageBoxHandler(this)) {}
    ~CloseAnswers() { plat::SetMessageBoxHandler(previous_); }
    CloseAnswers(const CloseAnswers&) = delete;
    CloseAnswers& operator=(const CloseAnswers&) = delete;

    int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
        boxes.push_back({text, caption, type});
        if (text == kRuleQuestion)
            return rule;
        if (text == kSheetQuestion)
            return sheet;
        if (text.ends_with(L"是否确认覆盖？"))
            return overwrite;
        return plat::IDYES;
    }
    size_t Count(const std::wstring& text) const {
        return std::count_if(boxes.begin(), boxes.end(),
                             [&](const auto& box) { return box.text == text; });
    }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : boxes)
            texts.push_back(box.text);
        return texts;
    }

    int rule = plat::IDCANCEL;
    int sheet = plat::IDCANCEL;
    int overwrite = plat::IDNO;
    std::vector<plat::MessageBoxRecorder::Entry> boxes;

private:
    plat::iMessageBoxHandler* previous_;
};

// The naming of "保存题目": OK with the name, or Cancel without one.
struct SetNaming {
    std::optional<QString> name;
    int runs = 0;
    plat::ModalRunnerStub runner{[this](QDialog& dialog) {
        ++runs;
        if (!name)
            return plat::IDCANCEL;
        dynamic_cast<QInputDialog&>(dialog).setTextValue(*name);
        return plat::IDOK;
    }};
};

// Closing the window with a sheet of problems (generated, a cell edited) that was never kept
// asks whether to keep it with "保存题目": Yes names and stores the set, then the window
// closes; Yes whose naming is cancelled, whose name is taken and not overwritten or whose store
// fails keeps the window, and the sheet still counts as not kept (the next close asks again);
// No closes without storing; Cancel keeps the window, the sheet and the rule as they were.
TEST_F(OfflineTest, ClosingWithAnUnsavedSheetAsksWhetherToKeepIt) {
    struct Case {
        const char* name;
        int answer;
        std::optional<QString> naming;  // nullopt: the naming is cancelled
        bool storeFails;
        bool closes;
    };
    const QString taken = QStringLiteral("第一课");
    const QString fresh = QStringLiteral("第三课");
    // The case that stores the set comes last: the others find its name free.
    const Case cases[] = {
        {"yes, the naming cancelled", plat::IDYES, std::nullopt, false, false},
        {"yes, a taken name not overwritten", plat::IDYES, taken, false, false},
        {"yes, the store fails", plat::IDYES, fresh, true, false},
        {"cancel", plat::IDCANCEL, fresh, false, false},
        {"no", plat::IDNO, fresh, false, true},
        {"yes and a name", plat::IDYES, fresh, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.reset();
        StartOffline();
        frame->show();
        CLeftSubjectView* list = frame->SubjectView();
        if (!list->Sets().count(taken.toStdWString())) {
            ASSERT_TRUE(list->SaveSubject(
                problemset::StoredSetText(Page()->Generate_str(), taken.toStdWString())));
        }
        CellDataOneSet generated;
        FillSet(generated, 6);
        BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &generated);
        ASSERT_EQ(Page()->GetDataOSSize(), 1);
        Blocks()[0]->GetCell_OS(0)->SetText(L"9 ＋ 9 ＝", L"18");
        const std::string file = (home.Dir() / "data.db").string();
        if (c.storeFails)
            Refuse(file, kSubjectTable);  // data.db takes no set
        const std::string sheet = Page()->Generate_str();
        const std::string rule = Head()->SettingsStr();
        CloseAnswers answers;
        answers.sheet = c.answer;
        SetNaming naming;
        naming.name = c.naming;

        frame->close();
        ASSERT_FALSE(answers.boxes.empty());
        EXPECT_EQ(answers.boxes[0].text, L"是否 保存 已生成的题目？");
        EXPECT_EQ(answers.boxes[0].caption, L"保存确认!!");
        EXPECT_EQ(answers.boxes[0].type, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        EXPECT_EQ(answers.Count(CloseAnswers::kSheetQuestion), 1u);
        EXPECT_EQ(answers.Count(CloseAnswers::kRuleQuestion), 0u);
        EXPECT_EQ(naming.runs, c.answer == plat::IDYES ? 1 : 0);
        EXPECT_EQ(answers.Count(NotStoredText(CRightSubjectFrame::kNotStoredText,
                                              plat::WriteFailure::kRefused)),
                  c.storeFails ? 1u : 0u);
        EXPECT_EQ(answers.Count(L"[第一课] 是否确认覆盖？"), c.naming == taken ? 1u : 0u);
        EXPECT_EQ(frame->Exited(), c.closes);
        EXPECT_EQ(frame->isVisible(), !c.closes);
        const auto stored = list->Sets().find(fresh.toStdWString());
        const bool kept = c.answer == plat::IDYES && c.closes;
        EXPECT_EQ(stored != list->Sets().end(), kept);
        if (kept && stored != list->Sets().end()) {
            EXPECT_EQ(stored->second, problemset::StoredSetText(sheet, fresh.toStdWString()));
        }
        if (c.closes)
            continue;
        EXPECT_EQ(Page()->Generate_str(), sheet);
        EXPECT_EQ(Head()->SettingsStr(), rule);
        answers.sheet = plat::IDNO;
        frame->close();
        EXPECT_EQ(answers.Count(CloseAnswers::kSheetQuestion), 2u);
        EXPECT_TRUE(frame->Exited());
        if (c.storeFails) {
            frame.reset();
            Refuse(file, kSubjectTable, false);
        }
    }
    frame.reset();
    StartOffline();
    EXPECT_NE(SetItem(*frame->SubjectView(), fresh.toStdWString()), nullptr);
}

// A sheet just kept with "保存题目", or just opened from the saved sets, closes without a
// question; so does an empty sheet. Every change of its problems after it was kept (problems
// added with "增加题目", a cell edited, a cell deleted, a section added) makes it ask again.
TEST_F(OfflineTest, AKeptOrOpenedSheetClosesUnaskedUntilItChanges) {
    CloseAnswers answers;  // Cancel at the sheet's question keeps the window
    SetNaming naming;
    const auto sheetQuestions = [&] { return answers.Count(CloseAnswers::kSheetQuestion); };
    StartOffline();
    frame->show();
    frame->close();
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(frame->Exited());

    frame.reset();
    StartOffline();
    frame->show();
    CRightSubjectFrame* subject = frame->SubjectFrame();
    // Problems as an engine hands them on (into the active block), or as a new section.
    const auto add = [&](int cells, bool section) {
        CellDataOneSet set;
        FillSet(set, cells);
        if (section)
            Page()->AddNewSubjects(&set, nullptr);
        else
            BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    };
    int lessons = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"generated", [&] { add(6, false); }},
        {"problems added", [&] { add(3, false); }},
        {"a cell edited", [&] { Blocks()[0]->GetCell_OS(2)->SetText(L"7 ＋ 7 ＝", L"14"); }},
        {"a cell deleted", [&] { Blocks()[0]->DeleteCell_OS(Blocks()[0]->GetCell_OS(1), 0); }},
        {"a section added", [&] { add(4, true); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        const size_t asked = sheetQuestions();
        frame->close();
        EXPECT_EQ(sheetQuestions(), asked + 1);
        ASSERT_FALSE(frame->Exited());
        naming.name = QStringLiteral("第%1课").arg(++lessons);
        subject->RunCommand(CRightSubjectFrame::ID_SAVE_SET);
        ASSERT_NE(SetItem(*frame->SubjectView(), naming.name->toStdWString()), nullptr);
        QCoreApplication::processEvents();  // the kept sheet drawn: no change of its own
        EXPECT_TRUE(subject->ConfirmLeave());
        EXPECT_EQ(sheetQuestions(), asked + 1);
    }
    EXPECT_EQ(Page()->GetDataOSSize(), 2);
    answers.boxes.clear();
    frame->close();
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(frame->Exited());

    // A sheet generated and not kept, then a saved set opened over it (the clearing question
    // answered Yes).
    frame.reset();
    StartOffline();
    frame->show();
    add(6, false);
    QTreeWidgetItem* item = SetItem(*frame->SubjectView(), L"第2课");
    ASSERT_NE(item, nullptr);
    frame->SubjectView()->OnClickItem(item);
    ASSERT_EQ(answers.Texts(), std::vector<std::wstring>{L"是否 清空 已生成的题目？"});
    EXPECT_EQ(frame->SubjectFrame()->Title(), L"第2课");
    QCoreApplication::processEvents();
    answers.boxes.clear();
    frame->close();
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(frame->Exited());
}

// With a changed rule and an unsaved sheet the close asks about the rule first, then about the
// sheet; Cancel at either keeps the window, the rule and the sheet as they were.
TEST_F(OfflineTest, ClosingAsksAboutAChangedRuleBeforeTheSheet) {
    StartOffline();
    frame->show();
    NameRule(QStringLiteral("[二年级]关闭前"));
    CellDataOneSet generated;
    FillSet(generated, 5);
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &generated);
    const std::string sheet = Page()->Generate_str();
    const std::string rule = Head()->SettingsStr();
    CloseAnswers answers;
    const std::wstring kRule = CloseAnswers::kRuleQuestion;
    const std::wstring kSheet = CloseAnswers::kSheetQuestion;
    struct Case {
        int rule;
        int sheet;
        std::vector<std::wstring> asked;
        bool closes;
    };
    const Case cases[] = {
        {plat::IDCANCEL, plat::IDNO, {kRule}, false},
        {plat::IDNO, plat::IDCANCEL, {kRule, kSheet}, false},
        {plat::IDNO, plat::IDNO, {kRule, kSheet}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << " " << c.sheet);
        answers.rule = c.rule;
        answers.sheet = c.sheet;
        answers.boxes.clear();
        frame->close();
        EXPECT_EQ(answers.Texts(), c.asked);
        EXPECT_EQ(frame->Exited(), c.closes);
        if (c.closes)
            break;
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(Head()->SettingsStr(), rule);
        EXPECT_EQ(Page()->Generate_str(), sheet);
    }
}

// A stop from the system while a question is open (the one that closing the window with a
// changed rule asks, in a real box) ends the program as the window's close would, without
// anyone answering: the question ends as its Cancel would, so the rule is not stored; the
// frame closes once the question's loop has returned, and the exit sequence runs.
TEST_F(OfflineTest, ASignalEndsTheProgramWithAQuestionOpen) {
    StartOffline();
    frame->show();
    NameRule(QStringLiteral("[二年级]停止前"));
    QPointer<CMainFrame> pointer(frame.get());
    TerminationSignals ending(&pointer);
    ASSERT_TRUE(ending.Installed());
    plat::QtMessageBoxHandler shown;
    fs::remove_all(home.Dir() / "db.backup");

    // The depth of the event loops at each close of the window.
    class CloseDepths final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close)
                depths.push_back(QThread::currentThread()->loopLevel());
            return false;
        }
        std::vector<int> depths;
    } closes;
    frame->installEventFilter(&closes);

    // The program's own event loop; the user closes the window, and once the question is up
    // the system asks the program to stop. Nobody touches the box.
    QEventLoop program;
    QString asked;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && asked.isEmpty()) {
            asked = box->text();
            raise(SIGTERM);
        }
        if (frame->Exited() && !QApplication::activeModalWidget())
            program.quit();
    });
    watch.start(1);
    QTimer::singleShot(0, frame.get(), [&] { frame->close(); });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the program did not end";
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();  // ends every loop left, as a click would
        program.quit();
    });
    bound.start(20s);
    program.exec();
    watch.stop();
    EXPECT_EQ(asked.toStdWString(), L"该规则已修改，是否需要保存？");
    EXPECT_TRUE(frame->Exited());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(closes.depths, (std::vector<int>{1, 1})) << "the user's close, then the stop's";
    EXPECT_TRUE(fs::exists(home.Dir() / "db.backup" / "data.db"));
    frame.reset();
    StartOffline();
    EXPECT_EQ(RuleItem(*frame, L"停止前"), nullptr) << "a question ended by the stop is no Yes";
}

// A teacher's hour with a rule in a folder of the teacher's own ("二年级练习", which the grade
// box cannot hold): every way of saving the rule shown (保存规则, Yes at the question on a click
// and on closing) stores it in the item it was opened from; a save without change and a double
// click add nothing; importing its file into its folder adds nothing, and an import after the
// rule changed takes a free name; a changed built-in template is kept beside it as
// the teacher's under a free name, which later saves update. No folder ever holds two items
// of one name, and each item holds what was saved last.
TEST_F(OfflineTest, SavesUpdateTheRuleItemTheyCameFrom) {
    StartOffline();
    CIconCtreeCtrl* tree = &frame->RuleView()->Tree();
    auto* count = Head()->findChild<QSpinBox*>(QString::number(IDC_RH_COUNT));
    ASSERT_NE(count, nullptr);
    const auto save = [&] { frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE); };
    const auto click = [&](QTreeWidgetItem* item) { ClickItem(*tree, item); };
    const auto names = ItemNames;
    const auto wanted = [](QTreeWidgetItem* item) {
        RHData head;
        return item && ReadStoredHead(CIconCtreeCtrl::ItemKey(item), head) ? head.wanted.load()
                                                                           : -1;
    };
    const auto count_of = [&](QTreeWidgetItem* folder, const std::wstring& name) {
        const std::vector<std::wstring> list = names(folder);
        return std::count(list.begin(), list.end(), name);
    };
    // Every folder of the tree holds each name once, and the stored trees are the shown ones.
    const auto tidy = [&] {
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* folder) {
            std::vector<std::wstring> list = names(folder);
            std::sort(list.begin(), list.end());
            EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end())
                << CIconCtreeCtrl::ItemName(folder);
            for (int i = 0; i < folder->childCount(); ++i)
                if (CIconCtreeCtrl::IsFolder(folder->child(i)))
                    walk(folder->child(i));
        };
        walk(tree->RootItem());
        EXPECT_EQ(db_global::ReadGlobalData(CLeftRuleView::kBuiltInKey),
                  tree->_GenerateTree(CLeftRuleView::kBuiltInKey));
    };
    const std::wstring kRule = L"三步混合运算";
    QTreeWidgetItem* book = tree->_GetTmpltItem()->parent();
    const size_t startRules = RuleItems(*frame).size();

    // The teacher's folder, and the rule saved and dragged into it.
    QTreeWidgetItem* folder = tree->NewFolder(book);
    ASSERT_TRUE(tree->RenameItem(folder, L"二年级练习"));
    NameRule(QString::fromStdWString(kRule));
    count->setValue(12);
    save();
    QTreeWidgetItem* mine = RuleItem(*frame, kRule);
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(tree->MoveItem(mine, folder, -1));
    const auto onlyInFolder = [&](int expected, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(names(folder), std::vector<std::wstring>{kRule});
        EXPECT_EQ(count_of(book, kRule), 0);
        EXPECT_EQ(RuleItems(*frame).size(), startRules + 1);
        EXPECT_EQ(wanted(folder->child(0)), expected);
        tidy();
    };
    onlyInFolder(12, "placed");

    // Opened from the folder, changed, saved: the same item holds it.
    click(mine);
    EXPECT_EQ(Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE))->text(),
              QString::fromStdWString(kRule));
    count->setValue(9);
    save();
    onlyInFolder(9, "saved");
    const std::string nine = CIconCtreeCtrl::ItemKey(mine);
    save();
    onlyInFolder(9, "saved unchanged");
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(mine), nine);
    emit tree->itemDoubleClicked(mine, 0);
    onlyInFolder(9, "opened");
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(mine), nine);

    // Yes at the question on a click, and on closing.
    QTreeWidgetItem* templates = tree->_GetTmpltItem();
    count->setValue(7);
    boxes.SetAnswer(plat::IDYES);
    click(templates->child(0));
    onlyInFolder(7, "Yes on a click");
    click(mine);
    count->setValue(5);
    frame->close();
    ASSERT_TRUE(frame->Exited());
    frame.reset();
    StartOffline();
    tree = &frame->RuleView()->Tree();
    count = Head()->findChild<QSpinBox*>(QString::number(IDC_RH_COUNT));
    book = tree->_GetTmpltItem()->parent();
    templates = tree->_GetTmpltItem();
    folder = nullptr;
    for (int i = 0; i < book->childCount(); ++i)
        if (CIconCtreeCtrl::ItemName(book->child(i)) == L"二年级练习")
            folder = book->child(i);
    ASSERT_NE(folder, nullptr);
    onlyInFolder(5, "Yes on closing, next run");
    mine = folder->child(0);

    // The rule exported, then imported twice: into the folder it came from, where the same
    // rule stands already (no item is added). Changed there and imported once more: the file's
    // rule beside it.
    boxes.SetAnswer(plat::IDOK);
    const QString ruleFile = QString::fromStdString((temp.path() / "three.rule").string());
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(ruleFile);
        return plat::IDOK;
    });
    click(mine);
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_EXPORT_RULE);
    ASSERT_TRUE(fs::exists(ruleFile.toStdString()));
    for (int import = 0; import < 2; ++import)
        ImportRule();
    onlyInFolder(5, "imported twice");
    EXPECT_EQ(tree->CurRuleItem(), mine);
    count->setValue(3);
    save();
    EXPECT_EQ(wanted(mine), 3);
    ImportRule();
    EXPECT_EQ(count_of(book, kRule), 0);
    QTreeWidgetItem* second = tree->CurRuleItem();
    ASSERT_TRUE(second && second->parent() == folder);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(second), kRule + L"(2)");
    EXPECT_EQ(wanted(second), 5);
    EXPECT_EQ(names(folder), (std::vector<std::wstring>{kRule, kRule + L"(2)"}));
    EXPECT_EQ(wanted(mine), 3);
    tidy();

    // A built-in template changed and saved twice: kept beside the template under a free name,
    // then updated there; the template stays as it was.
    QTreeWidgetItem* integer = nullptr;
    for (int i = 0; i < templates->childCount(); ++i) {
        RHData head;
        if (ReadStoredHead(CIconCtreeCtrl::ItemKey(templates->child(i)), head) &&
            head.RULE_ID == RULE_INTEGER)
            integer = templates->child(i);
    }
    ASSERT_NE(integer, nullptr);
    const std::wstring templateName = CIconCtreeCtrl::ItemName(integer);
    const std::string templateKey = CIconCtreeCtrl::ItemKey(integer);
    const int templateCount = wanted(integer);
    click(integer);
    count->setValue(templateCount == 8 ? 6 : 8);
    save();
    count->setValue(4);
    save();
    EXPECT_EQ(templates->childCount(), 9);
    EXPECT_EQ(count_of(templates, templateName), 1);
    QTreeWidgetItem* copy = tree->CurRuleItem();
    ASSERT_TRUE(copy && copy->parent() == templates);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(copy), templateName + L"(2)");
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(copy));
    EXPECT_EQ(wanted(copy), 4);
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(integer), templateKey);
    EXPECT_EQ(wanted(integer), templateCount);
    emit tree->itemDoubleClicked(integer, 0);
    EXPECT_EQ(templates->childCount(), 9);
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(integer), templateKey);
    EXPECT_EQ(RuleItems(*frame).size(), startRules + 3);

    // A rule the sheet loads comes from no item: saved, it goes by its name and leaves the
    // item it was first saved from as it was.
    click(copy);
    std::string fromSheet = Head()->GenerateStr();
    BusSend<MSG_LOAD_RULE_STR>(GetTivolkPtr(), &fromSheet);
    count->setValue(2);
    save();
    EXPECT_EQ(wanted(copy), 4);
    EXPECT_EQ(count_of(book, templateName + L"(2)"), 1);
    EXPECT_EQ(RuleItems(*frame).size(), startRules + 4);
    tidy();
}

// A rule in a folder of the teacher's own below grade and term (一年级 / 上册 / 我的练习): the
// title box shows the item's name alone, with grade and term in their boxes; a save under a new
// title puts the rule into the same folder under the title typed, and saving it again keeps
// that name. A group typed at the start of the title is a folder below. The rule exported and
// imported into a fresh data folder lands in the same folders (made there) under its own name.
TEST_F(OfflineTest, ARuleKeepsItsFolderPathThroughSavesAndFiles) {
    StartOffline();
    CIconCtreeCtrl* tree = &frame->RuleView()->Tree();
    auto* grade = Head()->findChild<QComboBox*>(QString::number(IDC_RH_GRADE));
    auto* term = Head()->findChild<QComboBox*>(QString::number(IDC_RH_CLASS));
    auto* title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
    auto* count = Head()->findChild<QSpinBox*>(QString::number(IDC_RH_COUNT));
    ASSERT_TRUE(grade && term && title && count);
    const auto save = [&] { frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE); };
    const auto click = [&](QTreeWidgetItem* item) { ClickItem(*tree, item); };
    const auto names = ItemNames;
    const auto shows = [&](const QString& text) {
        EXPECT_EQ(grade->currentText(), QStringLiteral("[一年级]"));
        EXPECT_EQ(term->currentText(), QStringLiteral("[上册]"));
        EXPECT_EQ(title->text(), text);
    };
    // 加A saved with grade and term, then moved into the teacher's folder below them.
    grade->setCurrentIndex(0);
    emit grade->activated(0);  // as a user's choice
    term->setCurrentIndex(0);
    NameRule(QStringLiteral("加A"));
    save();
    QTreeWidgetItem* a = RuleItem(*frame, L"加A");
    ASSERT_NE(a, nullptr);
    QTreeWidgetItem* mine = tree->NewFolder(a->parent());
    ASSERT_TRUE(tree->RenameItem(mine, L"我的练习"));
    ASSERT_TRUE(tree->MoveItem(a, mine, -1));
    ASSERT_EQ(tree->GetFullRuleName(a), L"[一年级][上册][我的练习]加A");

    // Shown, retitled and saved: 加B beside 加A; shown and saved again: the same item.
    click(a);
    shows(QStringLiteral("加A"));
    title->setText(title->text().chopped(1) + QStringLiteral("B"));  // the last character
    save();
    EXPECT_EQ(names(mine), (std::vector<std::wstring>{L"加A", L"加B"}));
    QTreeWidgetItem* b = mine->child(1);
    click(b);
    shows(QStringLiteral("加B"));
    count->setValue(7);
    save();
    click(b);
    shows(QStringLiteral("加B"));
    EXPECT_EQ(names(mine), (std::vector<std::wstring>{L"加A", L"加B"}));
    NameRule(QStringLiteral("[复习]加C"));
    save();
    EXPECT_EQ(names(mine), (std::vector<std::wstring>{L"加A", L"加B", L"复习"}));
    QTreeWidgetItem* c = RuleItem(*frame, L"加C");
    EXPECT_EQ(c ? tree->GetFullRuleName(c) : L"", L"[一年级][上册][我的练习][复习]加C");
    EXPECT_TRUE(boxes.Entries().empty());

    // Exported with its whole path; imported where the rule stands, it is the item there.
    const QString ruleFile = QString::fromStdString((temp.path() / "b.rule").string());
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(ruleFile);
        return plat::IDOK;
    });
    click(b);
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_EXPORT_RULE);
    ASSERT_TRUE(Pump([&] { return !boxes.Entries().empty(); }));
    EXPECT_EQ(boxes.Entries()[0].text.rfind(L"规则 [一年级][上册][我的练习]加B 已导出到 ", 0), 0u)
        << boxes.Entries()[0].text;
    ImportRule();
    EXPECT_EQ(tree->CurRuleItem(), b);
    EXPECT_EQ(names(mine), (std::vector<std::wstring>{L"加A", L"加B", L"复习"}));

    // In a fresh data folder the folders are made.
    frame.reset();
    TempDir freshHome("varnel_program_fresh_");
    ScopedDataHome fresh(freshHome.path(), false);
    StartOffline();
    tree = &frame->RuleView()->Tree();
    grade = Head()->findChild<QComboBox*>(QString::number(IDC_RH_GRADE));
    term = Head()->findChild<QComboBox*>(QString::number(IDC_RH_CLASS));
    title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
    ASSERT_EQ(RuleItem(*frame, L"加B"), nullptr);
    ImportRule();
    QTreeWidgetItem* imported = tree->CurRuleItem();
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(tree->GetFullRuleName(imported), L"[一年级][上册][我的练习]加B");
    shows(QStringLiteral("加B"));
    EXPECT_EQ(boxes.Entries().back().text, L"导入成功！");
    frame.reset();  // while its data folder is the fresh one
}

// A rule file of the default rule, renamed, with `count` sub-rules of a kilobyte each, written
// by the rule files' own writer.
std::string LargeRuleFile(const std::string& ruleText, const std::wstring& name, size_t count) {
    serialize_utf8 rule;
    EXPECT_TRUE(rule.load(ruleText));
    EXPECT_TRUE(rule.find_child("RH") && rule.find_child("RH")->set_attr_w("RULE_NAME", name));
    std::vector<std::string> subs;
    for (size_t i = 0; i < count; ++i)
        subs.push_back("sub-rule " + std::to_string(i) + std::string(1000, 'p'));
    return EncryptRuleText(rule_export::Make(rule.generate(false), subs));
}

// The program's map store, whose batches stop once their first row is written, inside their
// transaction, until the import is asked to stop (as the program's close asks it) or, when
// given, letGo says so.
class HeldMapStore final : public iMapStore {
public:
    explicit HeldMapStore(iMapStore& store, std::function<bool()> letGo = {})
        : store_(store), letGo_(std::move(letGo)) {}
    std::string ReadMapData(const std::string& key) override { return store_.ReadMapData(key); }
    std::string SaveMapData(const std::string& text, plat::WriteFailure* unwritten) override {
        return store_.SaveMapData(text, unwritten);
    }
    void CountTouchedKey(const std::string& key) override { store_.CountTouchedKey(key); }
    MapBatch SaveMapDataAll(const std::vector<std::string>& texts, const GoOn& goOn) override {
        size_t rowsFrom = SIZE_MAX;  // the step of the batch's first row
        return store_.SaveMapDataAll(texts, [&](size_t done, size_t total) {
            if (rowsFrom == SIZE_MAX && done >= total / 2) {
                rowsFrom = done;
            } else if (rowsFrom != SIZE_MAX && done == rowsFrom + 1 && !held.exchange(true)) {
                EXPECT_TRUE(WaitFor([&] { return (letGo_ && letGo_()) || !goOn(done, total); }));
            }
            return goOn(done, total);
        });
    }
    std::atomic<bool> held{false};

private:
    iMapStore& store_;
    std::function<bool()> letGo_;
};

// A stop from the system while a large rule file is imported: the import is stopped inside its
// store's transaction and rolled back, the exit goes on as a close's does, and the run ends
// normally (no run marker); data.db holds none of the file's rows, and the next start lists no
// such rule.
TEST_F(OfflineTest, ASignalDuringAnImportEndsTheRunWithNothingOfItStored) {
    StartOffline();
    frame->show();
    const std::string file = (temp.path() / "large.rule").string();
    WriteWholeFile(file, LargeRuleFile(Head()->GenerateStr(), L"[二年级]信号前的导入", 2000));
    const std::string data = (home.Dir() / "data.db").string();
    const size_t rowsBefore = Rows(data, "map");
    QPointer<CMainFrame> pointer(frame.get());
    TerminationSignals ending(&pointer);
    ASSERT_TRUE(ending.Installed());
    HeldMapStore held(*frame->MapStore());
    g_pDbMap.store(&held);
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(file));
        return plat::IDOK;
    });
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_IMPORT_RULE);
    ASSERT_TRUE(frame->RuleFileCommands()->Importing());
    EXPECT_TRUE(Pump([&] { return held.held.load(); }));
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(Pump([&] { return frame->Exited(); }));
    g_pDbMap.store(frame->MapStore());
    EXPECT_FALSE(frame->RuleFileCommands()->Importing());
    EXPECT_TRUE(frame->ExitReport().backedUp);
    frame.reset();
    EXPECT_FALSE(fs::exists(home.Dir() / RunMarker::kFileName)) << "the run ended normally";
    EXPECT_EQ(Rows(data, "map"), rowsBefore);
    StartOffline();
    EXPECT_EQ(RuleItem(*frame, L"信号前的导入"), nullptr);
}

// The window stays usable while an import runs: a rule changed meanwhile is asked about
// before the imported one takes its place, and on Cancel it stays shown while the imported
// rule is placed in the tree.
TEST_F(OfflineTest, ARuleChangedDuringAnImportIsAskedAboutAtItsEnd) {
    StartOffline();
    const std::string file = (temp.path() / "meanwhile.rule").string();
    WriteWholeFile(file, LargeRuleFile(Head()->GenerateStr(), L"[二年级]导入时的改动", 3));
    std::atomic<bool> go{false};
    HeldMapStore held(*frame->MapStore(), [&] { return go.load(); });
    g_pDbMap.store(&held);
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(file));
        return plat::IDOK;
    });
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_IMPORT_RULE);
    EXPECT_TRUE(Pump([&] { return held.held.load(); }));
    NameRule(QStringLiteral("改动中"));
    boxes.SetAnswer(plat::IDCANCEL);
    go = true;
    EXPECT_TRUE(Pump([&] { return !frame->RuleFileCommands()->Importing(); }));
    g_pDbMap.store(frame->MapStore());
    ASSERT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(boxes.Entries()[0].text, L"该规则已修改，是否需要保存？");
    EXPECT_EQ(boxes.Entries()[1].text, L"导入成功！");
    EXPECT_EQ(Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE))->text(),
              QStringLiteral("改动中"));
    EXPECT_NE(RuleItem(*frame, L"导入时的改动"), nullptr);
}

// A write that data.db refuses, here the last sub-rule's (the table takes no longer value),
// keeps nothing of the import, in the file or in the program's map store, and the user learns
// what was not kept and why. Once the table takes it, the same file imports whole.
TEST_F(OfflineTest, AnImportWhoseLastWriteIsRefusedKeepsNothing) {
    StartOffline();
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(Head()->GenerateStr()));
    rule.find_child("RH")->set_attr_w("RULE_NAME", L"[二年级]拒绝的导入");
    // The table takes no value longer than the longest it holds, which the last sub-rule is.
    const std::string data = (home.Dir() / "data.db").string();
    size_t longest = 0;
    {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + data).c_str());
        ASSERT_TRUE(db && db->Open() && db->Prepare("SELECT max(length(value)) AS n FROM map") &&
                    db->Step() == nelvar::StepResult::kRow);
        const std::string n = db->Column("n").value_or("");  // "" for an empty table
        longest = std::max<size_t>(64, n.empty() ? 0 : std::stoul(n));
    }
    const std::vector<std::string> subs = {"the first sub-rule", "the second sub-rule",
                                           "the last sub-rule" + std::string(longest, 'l')};
    const std::string file = (temp.path() / "refused.rule").string();
    WriteWholeFile(file, EncryptRuleText(rule_export::Make(rule.generate(false), subs)));
    // The keys the texts take, from a store of another file.
    db_map scratch("SQLITE:" + (temp.path() / "scratch.db").string());
    const MapBatch keys = scratch.SaveMapDataAll(subs, {});
    ASSERT_EQ(keys.outcome, MapBatch::Outcome::kStored);
    const size_t rowsBefore = Rows(data, "map");
    {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + data).c_str());
        ASSERT_TRUE(db && db->Open());
        refused_writes::RefuseLonger(*db, tablestore::kMapTable, longest);
    }
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(file));
        return plat::IDOK;
    });
    ImportRule();
    ASSERT_EQ(boxes.Entries().size(), 1u);
    const std::wstring told = boxes.Entries()[0].text;
    EXPECT_EQ(told.rfind(L"导入失败：规则 [二年级]拒绝的导入 及其 3 个子规则都没有保存，" +
                             WriteFailureText(plat::WriteFailure::kRefused) + L"。",
                         0),
              0u)
        << told;
    EXPECT_NE(told.find(fs::path(file).wstring()), std::wstring::npos);
    EXPECT_EQ(Rows(data, "map"), rowsBefore);
    for (const std::string& key : keys.keys)
        EXPECT_EQ(frame->MapStore()->UseCount(key), -1) << "the store holds what data.db holds";
    EXPECT_EQ(RuleItem(*frame, L"拒绝的导入"), nullptr);

    {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + data).c_str());
        ASSERT_TRUE(db && db->Open());
        refused_writes::Allow(*db, tablestore::kMapTable);
    }
    ImportRule();
    EXPECT_EQ(boxes.Entries().back().text, L"导入成功！");
    EXPECT_NE(RuleItem(*frame, L"拒绝的导入"), nullptr);
    for (const std::string& key : keys.keys)
        EXPECT_GE(frame->MapStore()->UseCount(key), 1);
}

// With data.db's table "map" refusing new rows (as a full disk or a folder that cannot be
// written refuses them), 导入规则 of a valid rule file, a received rule and 保存规则 each say under
// their caption that the rule was not kept and why, show no success, hang nothing in the rule
// tree and leave data.db's rows as they were; the rule head keeps the rule it shows. Once data.db
// takes rows again, the same save keeps the rule.
TEST_F(OfflineTest, RulesDataDbRefusesAreToldAndNotKept) {
    StartOffline();
    const std::string file = (home.Dir() / "data.db").string();
    auto* title = Head()->findChild<QLineEdit*>(QString::number(IDC_RH_TITLE));
    ASSERT_NE(title, nullptr);
    // A rule file of a rule the tree does not hold, exported while data.db takes rows.
    const QString ruleFile = QString::fromStdString((temp.path() / "a.rule").string());
    plat::ModalRunnerStub files([&](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(ruleFile);
        return plat::IDOK;
    });
    NameRule(QStringLiteral("导入的"));
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_EXPORT_RULE);
    ASSERT_TRUE(Pump([&] { return !boxes.Entries().empty(); }));  // the export's notice
    NameRule(QStringLiteral("接收的"));
    const std::string receivedText = Head()->GenerateStr();
    ASSERT_FALSE(receivedText.empty());

    const std::vector<std::string> rows = RuleRows(file);
    const size_t items = RuleItems(*frame).size();
    Refuse(file, tablestore::kMapTable);
    // The question before the import replaces the changed rule: its changes may go; the
    // received rule is taken.
    struct Answers final : plat::iMessageBoxHandler {
        Answers() { previous = plat::SetMessageBoxHandler(this); }
        ~Answers() { plat::SetMessageBoxHandler(previous); }
        int Show(const std::wstring& text, const std::wstring& caption, unsigned type) override {
            shown.push_back({text, caption, type});
            if ((type & 0xF) == plat::MB_YESNOCANCEL)
                return plat::IDNO;
            return (type & 0xF) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
        }
        std::vector<plat::MessageBoxRecorder::Entry> shown;
        plat::iMessageBoxHandler* previous;
    } answers;
    const std::wstring why =
        NotStoredText(CLeftRuleView::kNotStoredText, plat::WriteFailure::kRefused);
    const auto notKept = [&](const char* what, const std::wstring& caption,
                             const std::wstring& text) {
        ASSERT_FALSE(answers.shown.empty()) << what;
        EXPECT_EQ(answers.shown.back().caption, caption) << what;
        EXPECT_EQ(answers.shown.back().text, text) << what;
        EXPECT_EQ(RuleItems(*frame).size(), items) << what;
        EXPECT_EQ(RuleRows(file), rows) << what;
    };

    ImportRule();  // its rows are in data.db already: the rule tree's row is refused
    notKept("import", L"导入规则", L"导入失败：" + why);
    EXPECT_EQ(RuleItem(*frame, L"导入的"), nullptr);

    auto node = std::make_unique<serialize_utf8>();
    ASSERT_TRUE(node->load(receivedText));
    const size_t told = answers.shown.size();
    ASSERT_NE(BusPost<MSG_RULE_RECEIVED>(GetTivolkPtr(), std::move(node)), 0);
    ASSERT_TRUE(Pump([&] { return answers.shown.size() == told + 2; }));  // asked, then told
    notKept("receipt", L"接收规则", L"接收失败：" + why);
    EXPECT_EQ(RuleItem(*frame, L"接收的"), nullptr);

    const QString typed = QStringLiteral("[一年级][上册]保存的");
    NameRule(typed);
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE);
    notKept("save", L"保存规则", why);
    EXPECT_EQ(RuleItem(*frame, L"保存的"), nullptr);
    EXPECT_EQ(title->text(), typed) << "the head keeps the rule";
    for (const plat::MessageBoxRecorder::Entry& box : answers.shown) {
        EXPECT_NE(box.text, L"导入成功！");
        EXPECT_NE(box.text, L"接收成功！");
    }

    Refuse(file, tablestore::kMapTable, false);
    const size_t before = answers.shown.size();
    frame->RuleFrame()->RunCommand(CRightRuleFrame::ID_SAVE_RULE);
    QTreeWidgetItem* saved = RuleItem(*frame, L"保存的");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(answers.shown.size(), before);
    CIconCtreeCtrl& tree = frame->RuleView()->Tree();
    const std::string treeKey = tree._GetTreeKey(saved);
    EXPECT_EQ(db_global::ReadGlobalData(treeKey), tree._GenerateTree(treeKey));
}

// A rule received from the service is read as a rule file is: one past a bound is refused with
// the bound it passed, the part named, and nothing is kept (a sub-rule of 1 MB and 1 byte was
// told as one that could not be read; one of more sub-rules than a rule holds was dropped
// without a word).
TEST_F(OfflineTest, AReceivedRulePastABoundIsToldWhichBound) {
    StartOffline();
    const std::string rule = Head()->GenerateStr();
    struct Case {
        const char* what;
        std::vector<std::string> subRules;
        std::wstring said;
    };
    const Case cases[] = {
        {"a sub-rule of 1 MB and 1 byte",
         {"a sub-rule text", std::string(rule_export::kMaxSubRule + 1, 'x')},
         L"子规则 SubRule_1 大于 1 MB"},
        {"a sub-rule of 7 bytes", {"7 bytes"}, L"子规则 SubRule_0 小于 8 字节"},
        {"more sub-rules than a rule holds",
         std::vector<std::string>(rule_export::kMaxSubRules + 1, "8 bytes."),
         L"子规则多于 3000 个，超出一个规则所能包含的数量"},
    };
    const size_t rules = RuleItems(*frame).size();
    const size_t rows = Rows((home.Dir() / "data.db").string(), "map");
    boxes.SetAnswer(plat::IDYES);
    for (const Case& c : cases) {
        serialize_utf8 exported;
        ASSERT_TRUE(exported.load(rule_export::Make(rule, c.subRules)));
        auto node = std::make_unique<serialize_utf8>("RULE");
        ASSERT_NE(node->add_child_copy(&exported), nullptr);
        const size_t before = boxes.Entries().size();
        ASSERT_NE(BusPost<MSG_RULE_RECEIVED>(GetTivolkPtr(), std::move(node)), 0);
        // Asked, then told.
        ASSERT_TRUE(Pump([&] { return boxes.Entries().size() >= before + 2; })) << c.what;
        EXPECT_EQ(boxes.Entries().back().text,
                  std::wstring(CMainFrame::kReceiveFailedText) + c.said + L"。")
            << c.what;
    }
    EXPECT_EQ(RuleItems(*frame).size(), rules);
    EXPECT_EQ(Rows((home.Dir() / "data.db").string(), "map"), rows);
}

// "规则设置" in the drop-down of "增加题目" shows the duplicate setting that the rule engines
// ask the shell for and stores what the user chose on OK; Cancel keeps it.
TEST_F(OfflineTest, TheRuleSettingsEditTheSettingTheEnginesAsk) {
    StartOffline();
    CRightRuleFrame* rules = frame->RuleFrame();
    QAction* setting = rules->Action(CRightRuleFrame::ID_RULE_SETTING);
    ASSERT_NE(setting, nullptr);
    ASSERT_NE(rules->Action(CRightRuleFrame::ID_ADD)->menu(), nullptr);
    EXPECT_EQ(rules->Action(CRightRuleFrame::ID_ADD)->menu()->actions(), QList{setting});
    EXPECT_EQ(setting->text(), QStringLiteral("规则设置"));
    rules->UpdateCommands();
    EXPECT_TRUE(setting->isEnabled());

    // As an engine asks, from its own thread: a bool that stays true when nobody answers.
    const auto engineAsks = [] {
        bool allowed = true;
        std::thread engine([&] {
            const std::string path = "RuleSettingData\\Gen\\Dup";
            BusDispatch<MSG_LOCAL_READ_BOOL>(GetTivolkPtr(), path.c_str(), &allowed);
        });
        engine.join();
        return allowed;
    };
    ASSERT_FALSE(engineAsks());  // never stored

    struct Step {
        bool check;
        bool ok;
        bool shown;     // the box as the dialog opens
        bool answered;  // the engines' answer afterwards
    };
    const Step steps[] = {{true, false, false, false},
                          {true, true, false, true},
                          {false, false, true, true},
                          {false, true, true, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "check " << step.check << " ok " << step.ok);
        std::vector<bool> shown;
        plat::ModalRunnerStub runner([&](QDialog& dialog) {
            EXPECT_EQ(ExchangeResourceHandle::Current(), L"Crindle.dll");
            auto& settings = dynamic_cast<CRuleSetting&>(dialog);
            shown.push_back(settings.DupBox()->isChecked());
            settings.DupBox()->setChecked(step.check);
            auto* buttons = settings.findChild<QDialogButtonBox*>();
            buttons->button(step.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            return settings.result();
        });
        setting->trigger();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], step.shown);
        EXPECT_EQ(engineAsks(), step.answered);
    }
}

// A rule the stand-in service pushes, taken by the user, is stored with its textbook's tree
// and listed; the user is told it was received.
TEST_F(ProgramTest, AReceivedRuleIsStoredAndListed) {
    boxes.SetAnswer(plat::IDYES);
    Start({"--push-rule"});
    ASSERT_TRUE(Pump([&] { return RuleItem(*frame, L"Pushed rule") != nullptr; }));
    QTreeWidgetItem* item = RuleItem(*frame, L"Pushed rule");
    RHData head;
    ASSERT_TRUE(ReadStoredHead(CIconCtreeCtrl::ItemKey(item), head));
    EXPECT_EQ(head.RULE_NAME, L"Pushed rule");
    CIconCtreeCtrl& tree = frame->RuleView()->Tree();
    const std::string treeKey = tree._GetTreeKey(item);
    EXPECT_EQ(db_global::ReadGlobalData(treeKey), tree._GenerateTree(treeKey));
    ASSERT_TRUE(Pump([&] { return boxes.Entries().size() == 2; }));
    EXPECT_EQ(boxes.Entries()[0].text, L"规则 Pushed rule 是否确认接收？");
    EXPECT_EQ(boxes.Entries()[1].text, L"接收成功！");
}

// "生成题目" over a sheet, with "是" to the clearing, for a run that gives no problem: the
// integer rule as it starts (no operation) and a request the service never answers. Once the
// run is over the sheet is back with its title and its questions/answers switch, under the
// run's notice. A run that gives problems (they come in one set at its end) replaces it.
TEST_F(ProgramTest, ARunWithoutProblemsGivesTheClearedSheetBack) {
    struct Case {
        const char* service;
        bool operation;  // the rule has an addition row
        std::wstring notice;
    };
    const Case cases[] = {
        {"--no-answer", true, ServiceMessages::kNoAnswerNotice},
        {nullptr, false, L"此规则最多只有0道不同的题目可生成!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service ? c.service : "no problem");
        frame.reset();
        Start(c.service ? std::vector<std::string>{c.service} : std::vector<std::string>{});
        if (c.operation)
            AddAdditionRow();
        CellDataOneSet sheet;
        for (int i = 0; i < 12; ++i) {
            CellBaseData cell;
            cell.SetText(std::to_wstring(i) + L" ＋ 1 ＝", std::to_wstring(i + 1));
            sheet.PushData_OS(cell);
        }
        Page()->AddNewSubjects(&sheet, nullptr);
        CRightSubjectFrame* subject = frame->SubjectFrame();
        subject->SetTitle(L"我的题目");
        QAction* show = subject->Action(CRightSubjectFrame::ID_SHOW_ANSWERS);
        subject->UpdateCommands(false);
        show->trigger();
        ASSERT_TRUE(show->isChecked());
        const std::string before = Page()->Generate_str();
        boxes.SetAnswer(plat::IDYES);
        const size_t shown = boxes.Entries().size();

        ClickGenerate();
        EXPECT_TRUE(Blocks().empty());
        EXPECT_NE(subject->Title(), L"我的题目");
        if (c.service) {
            ASSERT_TRUE(service->WaitForCount("unanswered 1 ", 1));
            now += 6;
        }
        ASSERT_TRUE(Pump([&] { return !Blocks().empty(); }));
        EXPECT_EQ(Page()->Generate_str(), before);
        EXPECT_EQ(subject->Title(), L"我的题目");
        EXPECT_TRUE(show->isChecked());
        EXPECT_EQ(show->text(), QStringLiteral("显示题目"));
        EXPECT_EQ(Page()->GetPageData().GetAllSet().GetShowTimu(), 0);
        ASSERT_TRUE(Pump([&] { return boxes.Entries().size() == shown + 2; }));
        EXPECT_EQ(boxes.Entries()[shown].text, L"是否 清空 已生成的题目？");
        EXPECT_EQ(boxes.Entries()[shown + 1].text, c.notice);
    }

    Arrivals arrivals;
    AddAdditionRow();
    ClickGenerate();
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    for (int tick = 0; tick < 3; ++tick)
        frame->OnProgressTick();
    ASSERT_EQ(arrivals.cells.size(), 1u);
    ASSERT_EQ(Blocks().size(), 1u);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), arrivals.cells[0]);
    EXPECT_GT(arrivals.cells[0], 0);
    EXPECT_NE(frame->SubjectFrame()->Title(), L"我的题目");
}

// "发送规则" is offered under "导出规则" only while Ctrl is held down and the service is ready.
// It sends the rule's export tree with the typed id once and tells the user; a cancel or a
// blank id sends nothing.
// "生成题目" with a rule that its check refuses (one step, but no operation to take it) leaves
// the sheet on screen and asks nothing; a rule that runs asks before it clears the page.
TEST_F(ProgramTest, ARefusedGenerationKeepsTheSheet) {
    Arrivals arrivals;
    Start();
    auto* steps = Head()->findChild<QSpinBox*>(QStringLiteral("8098"));  // the rule's
    ASSERT_NE(steps, nullptr);
    steps->setValue(1);
    CellDataOneSet sheet;
    for (int i = 0; i < 3; ++i) {
        CellBaseData cell;
        cell.SetText(std::to_wstring(i) + L" ＋ 1 ＝", std::to_wstring(i + 1));
        sheet.PushData_OS(cell);
    }
    Page()->AddNewSubjects(&sheet, nullptr);
    ASSERT_EQ(Blocks().size(), 1u);
    frame->SubjectFrame()->SetTitle(L"我的题目");
    boxes.SetAnswer(plat::IDYES);
    const std::wstring clearQuestion = L"是否 清空 已生成的题目？";
    auto asked = [&] {
        size_t n = 0;
        for (const auto& entry : boxes.Entries())
            n += entry.text == clearQuestion ? 1 : 0;
        return n;
    };

    ClickGenerate();
    EXPECT_EQ(asked(), 0u);
    ASSERT_EQ(Blocks().size(), 1u);
    EXPECT_EQ(Blocks()[0]->GetDataSize_OS(), 3);
    EXPECT_EQ(frame->SubjectFrame()->Title(), L"我的题目");
    EXPECT_EQ(frame->Services().Pending().Size(), 0u);

    AddAdditionRow();
    ClickGenerate();
    EXPECT_EQ(asked(), 1u);
    EXPECT_TRUE(Blocks().empty());
    ASSERT_TRUE(Pump([&] { return !arrivals.done.empty(); }));
    EXPECT_EQ(arrivals.sets.size(), 1u);  // the refused rule never reached the service
    EXPECT_EQ(Blocks().size(), 1u);
}

TEST_F(ProgramTest, ARuleIsSentToAnotherUserWithCtrlAndAReadyService) {
    Start();
    ASSERT_TRUE(service->WaitForCount("request 1 1251", 1));
    NameRule(QStringLiteral("[二年级]发送的规则"));
    CRightRuleFrame* rules = frame->RuleFrame();
    QAction* send = rules->Action(CRightRuleFrame::ID_SEND_RULE);
    ASSERT_NE(send, nullptr);
    QMenu* menu = rules->Action(CRightRuleFrame::ID_EXPORT_RULE)->menu();
    auto offered = [&] {
        emit menu->aboutToShow();
        return send->isVisible();
    };
    plat::InputStateStub keys;
    EXPECT_FALSE(offered());
    keys.Press(plat::VK_CONTROL);
    EXPECT_TRUE(offered());

    struct Case {
        QString id;
        int answer;
        const wchar_t* told;
    };
    const Case cases[] = {
        {QStringLiteral("user7"), plat::IDCANCEL, nullptr},
        {QString(), plat::IDOK, CRightRuleFrame::kNoUserIdText},
        {QStringLiteral(" \t "), plat::IDOK, CRightRuleFrame::kNoUserIdText},
        {QStringLiteral("user42"), plat::IDOK, CRightRuleFrame::kRuleSentText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const size_t shown = boxes.Entries().size();
        std::wstring resources;
        plat::ModalRunnerStub dialogs([&](QDialog& dialog) {
            resources = ExchangeResourceHandle::Current();
            dynamic_cast<CUsrIDDlg&>(dialog).IdEdit()->setText(c.id);
            return c.answer;
        });
        send->trigger();
        EXPECT_EQ(dialogs.Runs(), 1);
        EXPECT_EQ(resources, L"Crindle.dll");
        // A stray notice would be counted by the next case.
        if (!c.told)
            continue;
        ASSERT_TRUE(Pump([&] { return boxes.Entries().size() == shown + 1; }));
        EXPECT_EQ(boxes.Entries()[shown].text, c.told);
    }
    // Requests arrive in order: the last one is the only one. The service logs what it was
    // given after the request itself.
    ASSERT_TRUE(service->WaitForCount("shared 1 export user42", 1));
    EXPECT_EQ(service->Count("request 1 1264"), 1u);

    // Without a ready service the item is not offered and the command asks nothing.
    frame->Services().StopClient();
    EXPECT_FALSE(offered());
    plat::ModalRunnerStub dialogs([](QDialog&) { return plat::IDOK; });
    rules->RunCommand(CRightRuleFrame::ID_SEND_RULE);
    EXPECT_EQ(dialogs.Runs(), 0);
}

// The textbook list of a first start is written only where data.db holds no row of it: a row
// that is there, readable or not, stays as it is, and so does a database that cannot be read.
TEST_F(OfflineTest, TheBuiltInTextbookListIsWrittenOnlyWhenMissing) {
    using builtin_textbook::Seed;
    const char* key = CLeftRuleView::KEY_ALLJIAOCAI;
    ASSERT_NE(GetTivolkPtr(), nullptr);  // the rows' check digests
    const std::string file = (home.Dir() / "data.db").string();
    // The row's bytes as stored (a connection per look, so that none holds a lock).
    const auto open = [&] {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + file).c_str());
        return db && db->Open() ? std::move(db) : nullptr;
    };
    const auto row = [&] {
        auto db = open();
        if (!db ||
            !db->Prepare("SELECT value, crc FROM global WHERE name = ?",
                         {nelvar::Param::Text(key)}) ||
            db->Step() != nelvar::StepResult::kRow)
            return std::string("none");
        return db->Column("value").value_or("") + "|" + db->Column("crc").value_or("");
    };

    ASSERT_TRUE(MakeUserDataDir());  // as the program's start does
    EXPECT_EQ(builtin_textbook::SeedWhenMissing(), Seed::kWritten);
    EXPECT_EQ(db_global::ReadGlobalData(key), builtin_textbook::ListText());
    std::vector<JiaoCaiData> list;
    ASSERT_TRUE(JiaoCaiData::LoadStr(builtin_textbook::ListText(), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_key, CLeftRuleView::kBuiltInKey);
    EXPECT_EQ(list[0].m_type, SHOW_JiaoCaiType);

    const std::string mine = JiaoCaiData::SaveStr({{L"我的课本", "BOOK1", 3}});
    ASSERT_TRUE(db_global::SaveGlobalData(key, mine));
    EXPECT_EQ(builtin_textbook::SeedWhenMissing(), Seed::kPresent);
    EXPECT_EQ(db_global::ReadGlobalData(key), mine);

    // Rows that do not read: not whole blocks, a failed digest, a text that is no list.
    const std::pair<std::string, std::string> unreadable[] = {
        {"abc", std::string(32, 'A')}, {std::string(16, 'x'), std::string(32, '0')}};
    for (const auto& [value, crc] : unreadable) {
        auto db = open();
        ASSERT_TRUE(db && db->Exec("REPLACE INTO global (name,value,crc) VALUES(?, ?, ?)",
                                   {nelvar::Param::Text(key), nelvar::Param::Blob(value),
                                    nelvar::Param::Text(crc)}));
        const std::string before = row();
        EXPECT_EQ(builtin_textbook::SeedWhenMissing(), Seed::kPresent) << value;
        EXPECT_EQ(row(), before);
    }
    ASSERT_TRUE(db_global::SaveGlobalData(key, "not a textbook list"));
    const std::string noList = row();
    EXPECT_EQ(builtin_textbook::SeedWhenMissing(), Seed::kPresent);
    EXPECT_EQ(row(), noList);

    // A start over that row keeps it: the tree has no textbook, so a received rule the user
    // takes has no place, and the user is told.
    StartOffline();
    EXPECT_EQ(row(), noList);
    EXPECT_EQ(frame->RuleView()->Tree().RootItem()->childCount(), 0);
    boxes.SetAnswer(plat::IDYES);
    auto node = std::make_unique<serialize_utf8>();
    ASSERT_TRUE(node->load(Head()->GenerateStr()));
    ASSERT_NE(BusPost<MSG_RULE_RECEIVED>(GetTivolkPtr(), std::move(node)), 0);
    ASSERT_TRUE(Pump([&] { return boxes.Entries().size() == 2; }));
    EXPECT_EQ(boxes.Entries()[1].text,
              std::wstring(CMainFrame::kReceiveFailedText) + CMainFrame::kNotInTreeText + L"。");
    EXPECT_TRUE(RuleItems(*frame).empty());
    frame.reset();

    // A database that cannot be read is not written.
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, 'z'); }
    EXPECT_EQ(builtin_textbook::SeedWhenMissing(), Seed::kUnreadable);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'z'));
}

// The page-updated messages in the order they arrive.
class PageUpdates {
public:
    static constexpr const char* kMsgClassName = "PageUpdates";
    PageUpdates() {
        msg.Subscribe<MSG_PAGE_UPDATED, &PageUpdates::OnFirst>(this);
        msg.Subscribe<MSG_PAGE_UPDATED_2, &PageUpdates::OnSecond>(this);
    }
    ~PageUpdates() { msg.UnsubscribeAll(); }
    intptr_t OnFirst() {
        ids.push_back(MSG_PAGE_UPDATED);
        return 0;
    }
    intptr_t OnSecond() {
        ids.push_back(MSG_PAGE_UPDATED_2);
        return 0;
    }
    std::vector<unsigned> ids;

private:
    Msg<PageUpdates> msg;
};

// The section combiner's records reach the problem-set frame in either argument: a page text
// is loaded into blocks, a section's set is added to its block and the page is announced as
// updated (0x88028, then 0x88029).
TEST_F(OfflineTest, SectionRecordsArriveInEitherArgument) {
    StartOffline();
    PageUpdates updates;
    CellDataOneSet set;
    FillSet(set, 3);
    BusSend<MSG_SUBJECTS_READY>(GetTivolkPtr(), &set);
    ASSERT_EQ(Page()->GetDataOSSize(), 1);
    const std::string text = Page()->Generate_str();
    iTivolkProxy* bus = GetTivolkPtr();

    for (const bool inLparam : {false, true}) {
        SCOPED_TRACE(inLparam ? "lparam" : "wparam");
        std::vector<CellDataOneSet*> blocks;
        LoadSubjectsRecord load;
        load.text = &text;
        load.blocks = &blocks;
        const auto address = reinterpret_cast<uintptr_t>(&load);
        ASSERT_EQ(bus->SendViaHost(MSG_LOAD_SUBJECTS, inLparam ? 0 : address,
                                   inLparam ? static_cast<intptr_t>(address) : 0),
                  0);
        EXPECT_TRUE(load.loaded);
        ASSERT_FALSE(blocks.empty());

        CellDataOneSet section;
        FillSet(section, 2);
        SubRuleSubjectsRecord ready;
        ready.set = &section;
        ready.target = blocks.back();
        const int before = blocks.back()->GetDataSize_OS();
        const auto readyAddress = reinterpret_cast<uintptr_t>(&ready);
        updates.ids.clear();
        ASSERT_EQ(bus->SendViaHost(MSG_SUBRULE_SUBJECTS_READY, inLparam ? 0 : readyAddress,
                                   inLparam ? static_cast<intptr_t>(readyAddress) : 0),
                  0);
        EXPECT_TRUE(ready.done);
        EXPECT_EQ(blocks.back()->GetDataSize_OS(), before + 2);
        EXPECT_EQ(updates.ids, (std::vector<unsigned>{MSG_PAGE_UPDATED, MSG_PAGE_UPDATED_2}));
    }
}

// Each distinct diagnostic goes to the service once, one per tick.
TEST_F(ProgramTest, EachDiagnosticIsReportedOnce) {
    Start();
    const char* text = "[MainFrm.cpp::CMainFrame::OnCreate:206]-[Write2Register()]";
    for (int i = 0; i < 2; ++i)
        BusDispatch<MSG_DIAGNOSTIC_TEXT>(GetTivolkPtr(), text);
    for (int i = 0; i < 3; ++i)
        frame->OnIdleTick();
    EXPECT_TRUE(service->WaitForCount("request 1 1266", 1));
    frame->OnIdleTick();
    frame.reset();
    EXPECT_EQ(service->Count("request 1 1266"), 1u);
}

// A request the service does not answer expires after its limit, with its notice shown from
// the event loop once the table is unlocked, and nothing reaches the page.
TEST_F(ProgramTest, AnUnansweredRequestExpiresWithItsNotice) {
    Start({"--no-answer"});
    AddAdditionRow();
    ClickGenerate();
    ASSERT_TRUE(service->WaitForCount("unanswered 1 ", 1));
    frame->OnExpiryTick();
    now += 6;
    frame->OnExpiryTick();
    EXPECT_EQ(frame->Services().Pending().Size(), 0u);
    EXPECT_TRUE(boxes.Entries().empty());
    ASSERT_TRUE(Pump([&] { return boxes.Entries().size() == 1; }));
    EXPECT_EQ(boxes.Entries()[0].text, ServiceMessages::kNoAnswerNotice);
    EXPECT_EQ(Page()->GetDataOSSize(), 0);
    QAction* generate = frame->RuleFrame()->Action(CRightRuleFrame::ID_GENERATE);
    EXPECT_TRUE(Pump([&] { return generate->isEnabled(); }));
}

// The first start makes the user's data folder under XDG_DATA_HOME and keeps data.db there;
// start writes "path"; closing the window runs the exit sequence: the client is stopped, and
// a verified copy of data.db beside it is recorded as "backup".
TEST_F(ProgramTest, StartAndExitLeaveTheRegistryAndAVerifiedBackup) {
    ASSERT_FALSE(fs::exists(home.Dir()));
    Start();
    EXPECT_TRUE(fs::is_regular_file(home.Dir() / "data.db"));
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), ToUtf8(GetModuleDir()));
    ASSERT_FALSE(Head()->GenerateRhKey().empty());  // rows in table map
    frame->show();
    frame->close();
    EXPECT_TRUE(frame->Exited());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(frame->ExitReport().settingsSaved);
    EXPECT_TRUE(frame->ExitReport().backedUp);
    EXPECT_TRUE(frame->ExitReport().recorded);
    EXPECT_FALSE(frame->Services().Messages().ClientReady());
    EXPECT_TRUE(service->WaitForCount("closed 1", 1));
    const std::string copy = (home.Dir() / "db.backup" / "data.db").string();
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kBackup), copy);
    std::string error;
    EXPECT_TRUE(nelvar::IntegrityCheck(copy, &error)) << error;
    EXPECT_GE(Rows(copy, "map"), 2u);
}

// Runs of the program on a data folder whose data.db the test damages between them.
class DataDbAtStartTest : public OfflineTest {
protected:
    fs::path Db() const { return home.Dir() / "data.db"; }
    fs::path Copy(int number) const {
        return home.Dir() / ("data.db.damaged-" + std::to_string(number));
    }
    // One run: the start, what `during` does, the exit (on a full disk, where nothing can be
    // written, with `fullDiskAtExit`); whether the exit backed up.
    bool RunOnce(const std::function<void()>& during = {}, bool fullDiskAtExit = false) {
        StartOffline();
        if (during)
            during();
        frame->show();
        {
            std::optional<FullDisk> full;
            if (fullDiskAtExit)
                full.emplace();
            frame->close();
        }
        EXPECT_TRUE(frame->Exited());
        const bool backedUp = frame->ExitReport().backedUp;
        frame.reset();
        return backedUp;
    }
    // The messages about data.db since the last look.
    std::vector<std::wstring> Told() {
        std::vector<std::wstring> texts;
        const auto entries = boxes.Entries();
        for (size_t i = seen_; i < entries.size(); ++i)
            if (entries[i].text.find(L"data.db") != std::wstring::npos)
                texts.push_back(entries[i].text);
        seen_ = entries.size();
        return texts;
    }
    static bool Has(const std::wstring& text, const wchar_t* part) {
        return text.find(part) != std::wstring::npos;
    }
    // One bit of the stored value of the row of table "global" flipped: the row fails its check.
    static void DamageRow(nelvar::idb& file, const std::string& key) {
        ASSERT_TRUE(
            file.Prepare("SELECT value FROM global WHERE name = ?", {nelvar::Param::Text(key)}));
        ASSERT_EQ(file.Step(), nelvar::StepResult::kRow);
        std::string flipped = file.Column("value").value_or("");
        ASSERT_GE(flipped.size(), 8u);
        flipped[3] ^= 0x20;
        ASSERT_TRUE(file.Exec("UPDATE global SET value = ? WHERE name = ?",
                              {nelvar::Param::Blob(flipped), nelvar::Param::Text(key)}));
    }

private:
    size_t seen_ = 0;
};

// data.db lost between two runs: the next start begins on a copy of the backup that the last
// exit made, and says so once. A damaged row that nothing writes again is told once, taken out
// and put back from the backup, and the backups go on.
TEST_F(DataDbAtStartTest, ALostDataDbComesBackFromTheBackupAndDamageIsToldOnce) {
    const fs::path db = Db();
    const std::string key = "TEACHERS_ROW";
    const std::string value = "what the teacher keeps";
    ASSERT_TRUE(RunOnce([&] { ASSERT_TRUE(db_global::SaveGlobalData(key, value)); }));
    EXPECT_TRUE(Told().empty());

    fs::remove(db);
    EXPECT_TRUE(RunOnce([&] { EXPECT_EQ(db_global::ReadGlobalData(key), value); }));
    std::vector<std::wstring> texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kRestoredText), 0u) << ToUtf8(texts[0]);
    EXPECT_TRUE(RunOnce());
    EXPECT_TRUE(Told().empty());

    {
        auto file = nelvar::db_creator::create_db(("SQLITE:" + db.string()).c_str());
        ASSERT_TRUE(file && file->Open());
        DamageRow(*file, key);
    }
    EXPECT_FALSE(RunOnce([&] { EXPECT_EQ(db_global::ReadGlobalData(key), value); }));
    texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kDamagedText), 0u) << ToUtf8(texts[0]);
    EXPECT_NE(texts[0].find(DatabaseGuard::kTakenOutText), std::wstring::npos);
    EXPECT_TRUE(fs::is_regular_file(home.Dir() / "data.db.damaged-1"));
    for (int start = 0; start < 2; ++start) {
        EXPECT_TRUE(RunOnce()) << start;
        EXPECT_TRUE(Told().empty()) << start;
    }
    EXPECT_FALSE(fs::exists(home.Dir() / "data.db.damaged-2"));
}

// A damaged page of one table, a table made without row numbers, and a data.db whose tables hold
// no row: the start keeps every row that still reads (one newer than the backup among them) and
// mends what it can, or begins on the backup where nothing is stored; each is told once, and
// the backups go on.
TEST_F(DataDbAtStartTest, DamageCostsOnlyWhatDoesNotReadAndAnEmptyFileGivesWayToTheBackup) {
    const std::string key = "TEACHERS_ROW";
    const std::string value = "what the teacher keeps";
    const std::string newer = "a rule saved since the last exit";
    ASSERT_TRUE(RunOnce([&] {
        ASSERT_TRUE(db_global::SaveGlobalData(key, value));
        std::string error;
        ASSERT_TRUE(
            tablestore::OpenTable("SQLITE:" + Db().string(), tablestore::kSampleTable, &error))
            << error;
    }));
    EXPECT_TRUE(Told().empty());
    const auto reads = [&] {
        EXPECT_EQ(db_global::ReadGlobalData(key), value);
        EXPECT_EQ(db_global::ReadGlobalData("NEWER_RULE"), newer);
    };

    ASSERT_TRUE(db_global::SaveGlobalData("NEWER_RULE", newer));
    const size_t rows = Rows(Db().string(), "global");
    damaged_page::Damage(Db().string(), damaged_page::RootPage(Db().string(), "sample"));
    const std::string found = ReadWholeFile(Db());
    EXPECT_FALSE(RunOnce(reads));
    std::vector<std::wstring> texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kDamagedText), 0u) << ToUtf8(texts[0]);
    EXPECT_TRUE(Has(texts[0], DatabaseGuard::kTakenOutText)) << ToUtf8(texts[0]);
    EXPECT_FALSE(Has(texts[0], DatabaseGuard::kRestoredFromText)) << ToUtf8(texts[0]);
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_EQ(Rows(Db().string(), "global"), rows);
    EXPECT_TRUE(RunOnce(reads));
    EXPECT_TRUE(Told().empty());

    {
        auto file = nelvar::db_creator::create_db(("SQLITE:" + Db().string()).c_str());
        ASSERT_TRUE(file && file->Open());
        for (const char* statement :
             {"ALTER TABLE global RENAME TO old",
              "CREATE TABLE global (name TEXT PRIMARY KEY NOT NULL, value BLOB, crc TEXT) "
              "WITHOUT ROWID",
              "INSERT INTO global SELECT name, value, crc FROM old", "DROP TABLE old"})
            ASSERT_TRUE(file->Exec(statement)) << statement << ": " << file->LastError();
        DamageRow(*file, key);
    }
    EXPECT_FALSE(RunOnce(reads));
    texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kDamagedText), 0u) << ToUtf8(texts[0]);
    EXPECT_TRUE(Has(texts[0], DatabaseGuard::kPutBackText)) << ToUtf8(texts[0]);
    EXPECT_FALSE(Has(texts[0], DatabaseGuard::kMendFailedText)) << ToUtf8(texts[0]);
    EXPECT_TRUE(RunOnce(reads));
    EXPECT_TRUE(Told().empty());

    {
        auto file = nelvar::db_creator::create_db(("SQLITE:" + Db().string()).c_str());
        ASSERT_TRUE(file && file->Open());
        std::vector<std::string> tables;
        ASSERT_TRUE(file->Prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
        while (file->Step() == nelvar::StepResult::kRow)
            tables.push_back(file->Column("name").value_or(""));
        ASSERT_GE(tables.size(), 3u);
        for (const std::string& table : tables)
            ASSERT_TRUE(file->Exec("DELETE FROM \"" + table + "\"")) << file->LastError();
    }
    EXPECT_TRUE(RunOnce(reads));
    texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kRestoredText), 0u) << ToUtf8(texts[0]);
    EXPECT_TRUE(RunOnce(reads));
    EXPECT_TRUE(Told().empty());
    EXPECT_FALSE(fs::exists(Copy(3)));
}

// A rollback journal of another copy of data.db (two data folders put together), whose writer
// stopped while it rewrote table "global", copied in beside data.db: the start plays it back, and
// the table no longer reads to its end. A rule saved since the last exit, which reads only in
// data.db as found without that journal, stays with every other row; the start says so once,
// and the next exit backs it up.
TEST_F(DataDbAtStartTest, AJournalOfAnotherCopyCostsNoRuleSavedSinceTheLastExit) {
    const std::string key = "TEACHERS_ROW";
    const std::string value = "what the teacher keeps";
    const std::string newer = "a rule saved since the last exit";
    ASSERT_TRUE(RunOnce([&] { ASSERT_TRUE(db_global::SaveGlobalData(key, value)); }));
    EXPECT_TRUE(Told().empty());
    const fs::path backup = home.Dir() / "db.backup" / "data.db";
    ASSERT_TRUE(db_global::SaveGlobalData("NEWER_RULE", newer));
    const size_t rows = Rows(Db().string(), "global");
    LeaveForeignJournal(backup, temp.path() / "other.db", Db().string() + "-journal");
    const auto reads = [&] {
        EXPECT_EQ(db_global::ReadGlobalData(key), value);
        EXPECT_EQ(db_global::ReadGlobalData("NEWER_RULE"), newer);
    };

    EXPECT_FALSE(RunOnce(reads));
    std::vector<std::wstring> texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kDamagedText), 0u) << ToUtf8(texts[0]);
    EXPECT_TRUE(Has(texts[0], DatabaseGuard::kPlayedBackText)) << ToUtf8(texts[0]);
    EXPECT_TRUE(Has(texts[0], DatabaseGuard::kAsFoundText)) << ToUtf8(texts[0]);
    EXPECT_TRUE(fs::is_regular_file(Copy(1).string() + "-journal"));
    EXPECT_EQ(Rows(Db().string(), "global"), rows);
    EXPECT_TRUE(RunOnce(reads));
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(Rows(backup.string(), "global"), rows);
    EXPECT_FALSE(fs::exists(Copy(2)));
}

// An exit on a full disk writes neither the backup nor the note of why: the next start says once
// that the last run made no backup, with the date of the backup that stands; later starts say
// nothing of it.
TEST_F(DataDbAtStartTest, ABackupAFullDiskStoppedIsToldAtTheNextStart) {
    ASSERT_TRUE(RunOnce(
        [&] { ASSERT_TRUE(db_global::SaveGlobalData("TEACHERS_ROW", "what the teacher keeps")); }));
    const fs::path backup = home.Dir() / "db.backup" / "data.db";
    const std::string before = ReadWholeFile(backup);
    EXPECT_FALSE(RunOnce({}, true));
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(ReadWholeFile(backup), before);

    EXPECT_TRUE(RunOnce());
    std::vector<std::wstring> texts = Told();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(DatabaseGuard::kBackupUnknownText), 0u) << ToUtf8(texts[0]);
    EXPECT_TRUE(Has(texts[0], DatabaseGuard::kBackupTimeText)) << ToUtf8(texts[0]);
    EXPECT_TRUE(RunOnce());
    EXPECT_TRUE(Told().empty());
}

// data.db lost, and at the backup's place a link to a missing folder (db.backup itself, or
// db.backup/data.db): the start says that a link stands there, which it does not follow, rather
// than unreadable content, and begins on a fresh file; nothing is made where the link points.
TEST_F(DataDbAtStartTest, ALinkAtTheBackupsPlaceIsToldAsALink) {
    const fs::path missing = temp.path() / "missing";
    struct Case {
        const char* name;
        fs::path link;
        std::wstring told;
    };
    const Case cases[] = {
        {"db.backup", home.Dir() / "db.backup",
         DatabaseGuard::kNoBackupFolderText + std::wstring(DatabaseGuard::kLinkKind) +
             DatabaseGuard::kNoBackupFolderEndText},
        {"db.backup/data.db", home.Dir() / "db.backup" / "data.db",
         DatabaseGuard::kBackupNotAFileStartText + std::wstring(DatabaseGuard::kLinkKind) +
             DatabaseGuard::kBackupNotAFileEndText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunOnce([&] {
            ASSERT_TRUE(db_global::SaveGlobalData("TEACHERS_ROW", "what the teacher keeps"));
        }));
        Told();
        fs::remove_all(home.Dir() / "db.backup");
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(missing, c.link);
        fs::remove(Db());

        RunOnce([&] { EXPECT_EQ(db_global::ReadGlobalData("TEACHERS_ROW"), ""); });
        const std::vector<std::wstring> texts = Told();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.told + DatabaseGuard::kFreshText) << ToUtf8(texts[0]);
        EXPECT_FALSE(fs::exists(Copy(1)));
        EXPECT_FALSE(fs::exists(missing));
        fs::remove_all(home.Dir() / "db.backup");
    }
}

// A folder or a link at the name of a file SQLite keeps beside data.db (its journal, a
// write-ahead log, its shared memory) would fail every open of data.db, or be written through:
// the start moves it aside as it is and logs it. The run begins on data.db as it was, keeps no
// damaged copy, says nothing and backs up; nothing outside is touched.
TEST_F(OfflineTest, EntriesBesideDataDbThatAreNoFilesAreMovedAside) {
    const fs::path db = home.Dir() / "data.db";
    const std::string key = "TEACHERS_ROW";
    const std::string value = "what the teacher keeps";
    const fs::path outside = temp.path() / "outside.txt";
    WriteWholeFile(outside, "the user's");
    const auto run = [&](const std::function<void()>& during) {
        StartOffline();
        during();
        frame->show();
        frame->close();
        EXPECT_TRUE(frame->ExitReport().backedUp);
        frame.reset();
    };
    run([&] { ASSERT_TRUE(db_global::SaveGlobalData(key, value)); });
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        const fs::path entry = db.string() + suffix;
        fs::create_directory(entry);
        WriteWholeFile(entry / "inside", "kept");
        run([&] { EXPECT_EQ(db_global::ReadGlobalData(key), value); });
        fs::create_symlink(outside, entry);
        run([&] { EXPECT_EQ(db_global::ReadGlobalData(key), value); });
        EXPECT_EQ(ReadWholeFile(entry.string() + ".damaged/inside"), "kept");
        EXPECT_EQ(fs::read_symlink(entry.string() + ".damaged-2"), outside);
        EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    }
    EXPECT_TRUE(boxes.Entries().empty());
    EXPECT_FALSE(fs::exists(home.Dir() / "data.db.damaged-1"));
    EXPECT_EQ(ReadWholeFile(outside), "the user's");
}

// Without the service the status line says it is connecting and "生成题目" stays grey, even
// for a rule that could run.
TEST_F(OfflineTest, WithoutTheServiceTheStatusSaysConnectingAndGenerateStaysGrey) {
    StartOffline();
    AddAdditionRow();
    for (int tick = 0; tick < 10; ++tick)
        frame->OnProgressTick();
    EXPECT_EQ(frame->ConnectionText().toStdWString(), CMainFrame::kConnectingText);
    EXPECT_FALSE(frame->RuleFrame()->Action(CRightRuleFrame::ID_GENERATE)->isEnabled());
    EXPECT_TRUE(Head()->CanRuleNew()) << "the rule itself could run";
}

// The run marker: made in the data folder, beside the lock, while the frame lives and gone with
// it; one left by a run that did not end warns, and the program starts all the same.
TEST_F(OfflineTest, TheRunMarkerLivesWithTheFrameAndAStaleOneWarns) {
    const fs::path marker = home.Dir() / RunMarker::kFileName;
    StartOffline();
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(boxes.Entries().empty());
    frame.reset();
    EXPECT_FALSE(fs::exists(marker));

    WriteWholeFile(marker, "");  // as a killed program leaves it
    StartOffline();
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, RunMarker::kStaleText);
    EXPECT_NE(frame->RuleFrame(), nullptr) << "the program starts";
    frame.reset();
    EXPECT_FALSE(fs::exists(marker));
}

// How often part occurs in text.
size_t Occurrences(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::wstring::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text without the places it names (folders, files): what is left is the user's words.
std::wstring WithoutPlaces(std::wstring text, const std::vector<std::wstring>& places) {
    for (const std::wstring& place : places) {
        for (size_t at; !place.empty() && (at = text.find(place)) != std::wstring::npos;)
            text.erase(at, place.size());
    }
    return text;
}

constexpr const wchar_t* kLatin = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A data folder the program cannot keep its data in is told at the start, in one box, in the
// user's words: the folder named once, data.db only where it is data.db the user may not write,
// and a folder on the way to the data folder where that is what refused; one that cannot be made
// (a file where it should be, a file on the way to it), one the user may not write, one whose
// data.db the user may not write. Neither the run marker,
// which cannot be made there either, nor the check of data.db, which finds no data.db where no
// folder is, adds a box of its own; the program starts all the same.
TEST_F(OfflineTest, TheStartNamesADataFolderItCannotWrite) {
    StartOffline();  // a data.db as the program leaves it
    frame.reset();
    const fs::path folder = home.Dir();
    const fs::path moved = temp.path() / "kept";
    const fs::path database = folder / "data.db";
    const fs::path file = temp.path() / "a file";
    WriteWholeFile(file, "x");
    const auto dataHome = [](const fs::path& path) { setenv("XDG_DATA_HOME", path.c_str(), 1); };
    const std::wstring notWritable = WriteFailureReason(plat::WriteFailure::kNotWritable) + L"。";
    struct Case {
        const char* what;
        bool needsUser;  // root writes anyway
        std::function<void()> block, unblock;
        const wchar_t* text;
        std::wstring why;
        std::vector<std::wstring> places;  // beside the folder
    };
    const Case cases[] = {
        {"a file where the folder should be",
         false,
         [&] {
             fs::rename(folder, moved);
             WriteWholeFile(folder, "x");
         },
         [&] {
             fs::remove(folder);
             fs::rename(moved, folder);
         },
         CMainFrame::kNoDataFolderText,
         L"它" + std::wstring(CMainFrame::kNotAFolderText),
         {}},
        {"a file on the way to the folder",
         false,
         [&] { dataHome(file / "deeper"); },
         [&] { dataHome(temp.path()); },
         CMainFrame::kNoDataFolderText,
         CMainFrame::kAboveText + file.wstring() + L" " + CMainFrame::kNotAFolderText,
         {file.wstring()}},
        {"a folder the user may not write",
         true,
         [&] { chmod(folder.c_str(), 0500); },
         [&] { chmod(folder.c_str(), 0700); },
         CMainFrame::kDataFolderNotWritableText,
         notWritable,
         {}},
        {"a data.db the user may not write",
         true,
         [&] { chmod(database.c_str(), 0400); },
         [&] { chmod(database.c_str(), 0600); },
         CMainFrame::kDataDbNotWritableText,
         notWritable,
         {L"data.db"}},
    };
    for (const Case& c : cases) {
        if (c.needsUser && geteuid() == 0)
            continue;
        c.block();
        const std::wstring shown = Utf8ToWide(UserDataDir());
        const size_t before = boxes.Entries().size();
        StartOffline();
        EXPECT_NE(frame->RuleFrame(), nullptr) << c.what << ": the program starts";
        frame.reset();
        c.unblock();
        EXPECT_EQ(boxes.Entries().size(), before + 1) << c.what;
        if (boxes.Entries().size() <= before)
            continue;
        const std::wstring text = boxes.Entries().back().text;
        EXPECT_EQ(text, c.text + shown + L"\n" + c.why) << c.what;
        EXPECT_EQ(Occurrences(text, shown), 1u) << c.what;
        EXPECT_EQ(Occurrences(text, L"data.db"), c.text == CMainFrame::kDataDbNotWritableText)
            << c.what;
        std::vector<std::wstring> places = c.places;
        places.insert(places.begin(), shown);
        EXPECT_EQ(WithoutPlaces(text, places).find_first_of(kLatin), std::wstring::npos) << c.what;
    }
}

// What stands at data.db's name and is no regular file is the check of data.db's: it is moved
// aside, never written through, and data.db is made from its backup. The start said first that
// the data folder could not be written when data.db was a link to nowhere (the check of the
// folder followed the link), then that the link was moved aside: only what is true is said now,
// for a link to nowhere, a link to a file the user may not write and a folder.
TEST_F(OfflineTest, AnEntryAtDataDbThatIsNoFileIsToldOnlyAsTheCheckOfDataDbFindsIt) {
    const fs::path db = home.Dir() / "data.db";
    const std::string key = "TEACHERS_ROW";
    const std::string value = "what the teacher keeps";
    StartOffline();
    ASSERT_TRUE(db_global::SaveGlobalData(key, value));
    frame->show();
    frame->close();
    ASSERT_TRUE(frame->ExitReport().backedUp);
    frame.reset();
    const fs::path readOnly = temp.path() / "read-only";
    WriteWholeFile(readOnly, "the user's");
    chmod(readOnly.c_str(), 0400);
    struct Case {
        const char* what;
        bool needsUser;  // root writes a read-only file anyway
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a link to nowhere", false, [&] { fs::create_symlink(temp.path() / "nowhere", db); }},
        {"a link to a file the user may not write", true,
         [&] { fs::create_symlink(readOnly, db); }},
        {"a folder", false, [&] { fs::create_directory(db); }},
    };
    for (const Case& c : cases) {
        if (c.needsUser && geteuid() == 0)
            continue;
        fs::remove(db);  // its backup holds it
        c.make();
        const size_t before = boxes.Entries().size();
        StartOffline();
        EXPECT_EQ(db_global::ReadGlobalData(key), value) << c.what << ": made from the backup";
        frame.reset();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(db))) << c.what;
        EXPECT_EQ(boxes.Entries().size(), before + 1) << c.what;
        if (boxes.Entries().size() <= before)
            continue;
        EXPECT_EQ(boxes.Entries().back().text.rfind(DatabaseGuard::kNotAFileText, 0), 0u)
            << c.what << ": " << ToUtf8(boxes.Entries().back().text);
    }
    EXPECT_EQ(ReadWholeFile(readOnly), "the user's");
}

// The main window comes back where and as large as the last run left it (the first start and
// a stored value that is no geometry give a maximised window); the splitters start with the
// layout's proportions every time, whatever the user made of them, and keep them as the
// window grows.
TEST_F(OfflineTest, TheWindowKeepsItsGeometryAndTheLayoutItsProportions) {
    const auto expectProportions = [&](const char* when) {
        auto* split = qobject_cast<QSplitter*>(frame->centralWidget());
        auto* right = qobject_cast<QSplitter*>(frame->RuleFrame()->parentWidget());
        ASSERT_TRUE(split && right) << when;
        const QList<int> across = split->sizes();
        const QList<int> down = right->sizes();
        const int w = across[0] + across[1];
        const int h = down[0] + down[1];
        EXPECT_NEAR(across[0], w / 4, 2) << when;
        EXPECT_NEAR(down[0], h * 24 / 100, 2) << when;
    };
    StartOffline();
    frame->ShowAtStart();
    EXPECT_TRUE(frame->isMaximized()) << "the first start";
    expectProportions("maximised");
    frame->showNormal();
    frame->setGeometry(60, 40, 700, 500);
    qobject_cast<QSplitter*>(frame->centralWidget())->setSizes({400, 300});
    const QRect placed = frame->geometry();
    frame->close();
    frame.reset();

    StartOffline();
    frame->ShowAtStart();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), placed);
    expectProportions("restored");
    frame->resize(760, 560);
    QCoreApplication::processEvents();
    expectProportions("grown");
    frame.reset();

    for (const std::string& stored : {std::string("not a geometry"), std::string(5000, 'A')}) {
        ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kGeometry, stored));
        StartOffline();
        frame->ShowAtStart();
        EXPECT_TRUE(frame->isMaximized()) << stored.size();
        frame.reset();
    }
}

// The user's toolbars: a right click on the menu bar offers "自定义...", whose dialog makes,
// names and deletes toolbars and places the program's own commands on them in the user's
// order; the toolbar's "自定义..." and a right click on any toolbar open it too, and Cancel
// changes nothing; the next start makes the toolbar again, where the user had put it.
TEST_F(OfflineTest, UserToolbarsAreCustomisedAndMadeAgainAtStart) {
    StartOffline();
    UserToolbarHost* host = frame->UserToolbars();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->Set().Toolbars().empty());
    const UserToolbarSet& set = host->Set();
    EXPECT_EQ(set.Offered().front(), CMainFrame::ID_APP_EXIT);
    for (int id : {int(CMainFrame::ID_VIEW_STATUS_BAR), int(CMainFrame::ID_APP_ABOUT),
                   int(CRightRuleFrame::ID_GENERATE), int(CRightRuleFrame::ID_RULE_SETTING),
                   int(CRightRuleFrame::ID_IMPORT_RULE), int(CRightSubjectFrame::ID_SAVE_SET),
                   int(CRightSubjectFrame::ID_PRINT_SETTINGS)})
        EXPECT_TRUE(set.IsOffered(id)) << id;
    EXPECT_FALSE(set.IsOffered(CRightRuleFrame::ID_SEND_RULE));  // only with Ctrl, in its menu
    EXPECT_FALSE(set.IsOffered(CMainFrame::ID_CUSTOMIZE));

    const auto rightClick = [](QWidget* widget) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &event);
    };
    plat::MenuRecorder menus(CMainFrame::ID_CUSTOMIZE);
    {
        plat::ModalRunnerStub runner([&](QDialog& dialog) {
            auto& customize = dynamic_cast<CToolbarCustomizeDlg&>(dialog);
            const auto button = [&](const char* name) {
                auto* found = customize.findChild<QPushButton*>(QLatin1String(name));
                EXPECT_NE(found, nullptr) << name;
                return found;
            };
            const auto click = [&](const char* name) {
                QPushButton* found = button(name);
                EXPECT_TRUE(found && found->isEnabled()) << name;
                if (found && found->isEnabled())
                    found->click();
            };
            click("new");
            click("new");
            EXPECT_EQ(customize.SelectedToolbar(), 1);
            click("delete");
            customize.SelectToolbar(0);
            auto* name = customize.findChild<QLineEdit*>(QStringLiteral("name"));
            name->setText(QStringLiteral("a\tb"));
            EXPECT_FALSE(button("rename")->isEnabled());
            name->setText(QStringLiteral(" 常用 "));
            click("rename");
            for (int id : {int(CRightSubjectFrame::ID_SAVE_SET), int(CRightRuleFrame::ID_GENERATE),
                           int(CMainFrame::ID_APP_ABOUT), int(CRightRuleFrame::ID_EXPORT_RULE)}) {
                EXPECT_TRUE(customize.ChooseCommand(id));
                click("add");  // after the one selected, which is the one added last
            }
            EXPECT_TRUE(customize.ChooseCommand(CRightRuleFrame::ID_GENERATE));
            EXPECT_FALSE(button("add")->isEnabled()) << "already placed";
            click("up");
            click("up");
            click("down");
            // save, generate, export, about: the last one goes.
            auto* placed = customize.findChild<QListWidget*>(QStringLiteral("placed"));
            placed->setCurrentRow(3);
            click("remove");
            return plat::IDOK;
        });
        rightClick(frame->menuBar());
        EXPECT_EQ(runner.Runs(), 1);
    }
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0], (plat::MenuItems{{CMainFrame::ID_CUSTOMIZE, L"自定义..."}}));

    QToolBar* bar = host->Bar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(host->Bar(1), nullptr);
    const auto expectContents = [&](QToolBar* toolbar) {
        EXPECT_EQ(toolbar->objectName(), QStringLiteral("UserToolbar-0"));
        EXPECT_EQ(toolbar->windowTitle(), QStringLiteral("常用"));
        const QList<QAction*> actions = toolbar->actions();
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(actions[0], frame->SubjectFrame()->Action(CRightSubjectFrame::ID_SAVE_SET));
        EXPECT_EQ(actions[1], frame->RuleFrame()->Action(CRightRuleFrame::ID_GENERATE));
        EXPECT_EQ(actions[2], frame->RuleFrame()->Action(CRightRuleFrame::ID_EXPORT_RULE));
        EXPECT_TRUE(actions[3]->isSeparator());
        EXPECT_EQ(actions[4], frame->UserToolbars()->CustomizeAction());
        EXPECT_EQ(actions[4]->data().toInt(), CMainFrame::ID_CUSTOMIZE);
        EXPECT_EQ(actions[4]->text(), QStringLiteral("自定义..."));
    };
    expectContents(bar);
    EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
    UserToolbarSet stored(set.Offered());
    EXPECT_EQ(stored.Load().loaded, 1);
    EXPECT_EQ(stored.Toolbars(), set.Toolbars());

    // Its own button and a right click on any toolbar open the dialog; Cancel keeps all.
    {
        plat::ModalRunnerStub runner([](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("delete"))->click();
            return plat::IDCANCEL;
        });
        host->CustomizeAction()->trigger();
        rightClick(frame->RuleFrame()->ToolBar());
        rightClick(frame->SubjectFrame()->ToolBar());
        rightClick(bar);
        EXPECT_EQ(runner.Runs(), 4);
    }
    EXPECT_EQ(menus.menus.size(), 4u);
    expectContents(bar);

    // Put on the left, it is there again at the next start.
    frame->addToolBar(Qt::LeftToolBarArea, bar);
    frame.reset();
    EXPECT_FALSE(StoredPlacement().isEmpty());
    StartOffline();
    bar = frame->UserToolbars()->Bar(0);
    ASSERT_NE(bar, nullptr);
    expectContents(bar);
    EXPECT_EQ(frame->toolBarArea(bar), Qt::LeftToolBarArea);

    // Deleted through its own button, the toolbar goes once the click is over.
    {
        plat::ModalRunnerStub runner([](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("delete"))->click();
            return plat::IDOK;
        });
        auto* own = qobject_cast<QToolButton*>(
            bar->widgetForAction(frame->UserToolbars()->CustomizeAction()));
        ASSERT_NE(own, nullptr);
        own->click();
        EXPECT_EQ(runner.Runs(), 1);
    }
    QPointer<QToolBar> gone(bar);
    EXPECT_EQ(frame->UserToolbars()->Bar(0), nullptr);
    EXPECT_FALSE(gone.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the loop does
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(frame->UserToolbars()->Set().Toolbars().empty());
    UserToolbarSet none(frame->UserToolbars()->Set().Offered());
    EXPECT_EQ(none.Load().loaded, 0);
}

// At start a stored toolbar that breaks a rule is left out and the others are made; a stored
// placement that is not the window's own shape is not read (the window's reading would loop
// over its counts), and the toolbars stay where new ones go.
TEST_F(OfflineTest, HostileStoredToolbarsAreLeftOutAtStart) {
    {
        QSettings settings(QString::fromStdString(ShellRegistry::FileName()), QSettings::IniFormat);
        settings.beginGroup(QString::fromWCharArray(UserToolbarSet::kProfileKey));
        settings.setValue(QStringLiteral("UserToolbar-2/Name"), QStringLiteral("好"));
        settings.setValue(QStringLiteral("UserToolbar-2/Commands"), QStringLiteral("32771 57664"));
        settings.setValue(QStringLiteral("UserToolbar-3/Name"), QStringLiteral("坏"));
        settings.setValue(QStringLiteral("UserToolbar-3/Commands"), QStringLiteral("32771 99999"));
        // The window's header, no docked windows, then 2^31 - 1 toolbar lines.
        QByteArray state = QByteArray::fromHex(
            "000000ff00000001fd0000000000000000000000000000000400000004000000080000000"
            "8fc7fffffff");
        settings.setValue(QStringLiteral("ToolbarState"), state);
    }
    StartOffline();
    UserToolbarHost* host = frame->UserToolbars();
    ASSERT_NE(host->Bar(2), nullptr);
    EXPECT_EQ(host->Bar(3), nullptr);
    EXPECT_EQ(host->Bar(2)->actions().size(), 4);
    EXPECT_EQ(host->Bar(2)->actions()[1]->data().toInt(), CMainFrame::ID_APP_ABOUT);
    EXPECT_EQ(frame->toolBarArea(host->Bar(2)), Qt::TopToolBarArea);
}

// A stored placement that floats a toolbar larger than the screen and off it (a window of
// that size would take a backing store of that size at every start) is fitted to the screen
// before the window applies it: the toolbar floats within the screen.
TEST_F(OfflineTest, AFloatingToolbarStartsWithinTheScreen) {
    UserToolbarSet set({CMainFrame::ID_APP_ABOUT});
    ASSERT_EQ(set.Add(L"浮动"), 0);
    ASSERT_TRUE(set.Save());
    QByteArray state;
    {
        // As a window saves a toolbar floating at 3000 x 3000, shown.
        QMainWindow window;
        auto* bar = new QToolBar(&window);
        bar->setObjectName(QStringLiteral("UserToolbar-0"));
        window.addToolBar(Qt::TopToolBarArea, bar);
        bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        bar->setGeometry(5000, 4000, 3000, 3000);
        state = window.saveState(UserToolbarSet::kPlacementVersion);
        const QByteArray name = QByteArray::fromHex("0055007300650072");  // "User" in UTF-16
        const qsizetype flags = state.indexOf(name) + 2 * bar->objectName().size();
        ASSERT_GT(flags, 2 * bar->objectName().size());
        state[flags] = 1;
    }
    {
        QSettings settings(QString::fromStdString(ShellRegistry::FileName()), QSettings::IniFormat);
        settings.beginGroup(QString::fromWCharArray(UserToolbarSet::kProfileKey));
        settings.setValue(QStringLiteral("ToolbarState"), state);
    }
    StartOffline();
    QToolBar* bar = frame->UserToolbars()->Bar(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isFloating());
    EXPECT_TRUE(bar->isVisible());
    const QRect screen = bar->screen()->availableVirtualGeometry();
    EXPECT_TRUE(screen.contains(bar->geometry()))
        << bar->geometry().x() << "," << bar->geometry().y() << " " << bar->geometry().width()
        << " x " << bar->geometry().height();
}

// A window saves the lines it has, those without toolbars too (a break at the end of an area
// makes one, and so does a stored line whose toolbars are gone), and a toolbar the placement
// does not name gets a line of its own: a placement of ten lines, one of them empty, came back
// as eleven, which the next start refused. What the window saves comes back at the next
// start, and a start and an exit leave the stored placement as it was.
TEST_F(OfflineTest, TheWindowsOwnPlacementComesBackAndStaysSo) {
    UserToolbarSet set({CMainFrame::ID_APP_ABOUT});
    for (int i = 0; i < UserToolbarSet::kMaxToolbars; ++i)
        ASSERT_EQ(set.Add(L"栏" + std::to_wstring(i)), i);
    ASSERT_TRUE(set.Save());
    {
        // As a window saves toolbars 1 to 9 on lines of their own on the left, and a break
        // after them.
        QMainWindow window;
        for (int i = 1; i < UserToolbarSet::kMaxToolbars; ++i) {
            auto* bar = new QToolBar(&window);
            bar->setObjectName(QStringLiteral("UserToolbar-%1").arg(i));
            window.addToolBar(Qt::LeftToolBarArea, bar);
            window.addToolBarBreak(Qt::LeftToolBarArea);
        }
        QSettings settings(QString::fromStdString(ShellRegistry::FileName()), QSettings::IniFormat);
        settings.beginGroup(QString::fromWCharArray(UserToolbarSet::kProfileKey));
        settings.setValue(QStringLiteral("ToolbarState"),
                          window.saveState(UserToolbarSet::kPlacementVersion));
    }
    const auto expectPlaces = [this] {
        UserToolbarHost* host = frame->UserToolbars();
        EXPECT_EQ(frame->toolBarArea(host->Bar(0)), Qt::TopToolBarArea);
        for (int i = 1; i < UserToolbarSet::kMaxToolbars; ++i) {
            EXPECT_EQ(frame->toolBarArea(host->Bar(i)), Qt::LeftToolBarArea) << i;
            EXPECT_EQ(frame->toolBarBreak(host->Bar(i)), i > 1) << i;
        }
    };
    StartOffline();
    expectPlaces();
    frame.reset();
    const QByteArray stored = StoredPlacement();
    ASSERT_FALSE(stored.isEmpty());

    StartOffline();
    expectPlaces();
    frame.reset();
    EXPECT_EQ(StoredPlacement(), stored);
}

// The settings file as a start finds it, before anything reads it, with a user toolbar "mine"
// stored in it.
class SettingsAtStartTest : public OfflineTest {
protected:
    static std::string Mine() {
        return "[Quorvex%U8F6F%U4EF6]\nUserToolbar-0\\Commands=" +
               std::to_string(CMainFrame::ID_APP_ABOUT) + "\nUserToolbar-0\\Name=mine\n";
    }
    // The user's file (ShellRegistry::FileName() names a stand-in while one lives).
    const fs::path& File() const { return file_; }
    bool MineShown() {
        const QToolBar* bar = frame->UserToolbars()->Bar(0);
        return bar && bar->windowTitle() == QStringLiteral("mine");
    }

private:
    const fs::path file_ = ShellRegistry::FileName();
};

// A value for Qt's data stream, which the program never writes, ended every start: a list
// nested 25,000 deep overflowed the stack, a region claiming 2^31 - 1 rectangles held the
// start for minutes. Made small here: each file is set aside before anything reads it, the
// user is told, and the program starts with its defaults.
TEST_F(SettingsAtStartTest, ValuesForQtsDataStreamAreSetAside) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a nested list as the placement",
         Mine() + "ToolbarState=" + NestedListVariant(1000) + "\n"},
        {"a region of many rectangles",
         "[General]\nregion=" + RegionVariant(100000) + "\n" + Mine()},
    };
    const std::string kept = File().string() + ".damaged";
    for (const auto& c : cases) {
        WriteWholeFile(File(), c.text);
        ShellRegistry::CheckAtStart();
        StartOffline();
        EXPECT_FALSE(MineShown()) << c.what;
        frame.reset();
        EXPECT_EQ(ReadWholeFile(kept), c.text) << c.what;
        fs::remove(kept);
    }
    ASSERT_EQ(boxes.Entries().size(), 2u);
    for (const auto& box : boxes.Entries())
        EXPECT_NE(box.text.find(fs::path(kept).wstring()), std::wstring::npos);
}

// What the program writes, its next start takes. A file just within the start's bounds came
// back from the exit beyond them, written so by QSettings: one of 262,144 bytes got a
// "[General]" line; one of 64 groups of 15-part names and 1,010 keys (203 KB) came back as
// 443 KB, each group written as its first part with the rest before each of its keys. The
// next start set it aside, and the toolbar "mine" with it. A save keeps the program's own.
TEST_F(SettingsAtStartTest, TheProgramsOwnSaveComesBackAtTheNextStart) {
    std::string deep;
    for (int g = 0; g < 63; ++g) {
        std::string group = "g" + std::to_string(g);
        for (int part = 1; part < 15; ++part)
            group += "/" + std::string(16, static_cast<char>('a' + part));
        group.resize(plat::kMaxSettingsNameBytes, 'p');
        deep += "[" + group + "]\n";
        for (int k = 0; k < 16; ++k)
            deep.append("k").append(std::to_string(k)).append(180, 'k').append("=1\n");
    }
    std::string full = "k=\n" + Mine();
    full.insert(2, plat::kMaxSettingsBytes - full.size(), 'v');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {{"a file of the largest size", full}, {"many deep groups", deep + Mine()}};
    for (const auto& c : cases) {
        WriteWholeFile(File(), c.text);
        ASSERT_EQ(plat::SettingsTextFault(c.text), "") << c.what;
        ShellRegistry::CheckAtStart();
        StartOffline();
        EXPECT_TRUE(MineShown()) << c.what;
        frame.reset();
        const std::string written = ReadWholeFile(File());
        EXPECT_EQ(plat::SettingsTextFault(written), "") << c.what;
        EXPECT_LT(written.size(), 4096u) << c.what << ": the program's own keys";

        ShellRegistry::CheckAtStart();
        EXPECT_TRUE(fs::exists(File())) << c.what;
        StartOffline();
        EXPECT_TRUE(MineShown()) << c.what;
        frame.reset();
    }
    EXPECT_TRUE(boxes.Entries().empty());
}

// A refused file that cannot be set aside (a folder the user may not write; every name beside
// it taken) ended the start with a request to move it, which a teacher on a locked profile
// cannot do. The program starts with its defaults, neither reads nor writes that file, and
// says so; the run's settings live until it ends.
TEST_F(SettingsAtStartTest, ARefusedFileThatCannotBeSetAsideIsLeftAlone) {
    const std::string text = Mine() + std::string(plat::kMaxSettingsBytes, '\n');
    const std::vector<BlockedAside> cases = WaysToBlockAside(File());
    size_t told = 0;
    for (const auto& c : cases) {
        if (c.needsUser && geteuid() == 0)
            continue;  // root writes anyway
        WriteWholeFile(File(), text);
        SetModified(File(), 1000000000);
        c.block();
        fs::path standIn;
        {
            const auto run = ShellRegistry::CheckAtStart();
            ASSERT_TRUE(run) << c.what;
            standIn = ShellRegistry::FileName();
            StartOffline();
            EXPECT_FALSE(MineShown()) << c.what;
            frame.reset();
            EXPECT_TRUE(fs::exists(standIn)) << c.what << ": the run's settings";
        }
        EXPECT_FALSE(fs::exists(standIn.parent_path())) << c.what;
        c.unblock();
        EXPECT_EQ(ReadWholeFile(File()), text) << c.what;
        EXPECT_EQ(ModifiedAt(File()), 1000000000) << c.what;
        ASSERT_EQ(boxes.Entries().size(), ++told) << c.what;
        EXPECT_NE(boxes.Entries().back().text.find(File().wstring()), std::wstring::npos);
    }
}

// A settings file that could not be written lost the window's layout and the user's toolbars
// at every exit without a word. The first save of a run that fails tells the user, naming the
// file (at start, before anything is changed in vain); the others of the run are logged only.
// Here the file's folder is a file, which stops root too.
TEST_F(OfflineTest, ASettingsFileThatCannotBeWrittenIsToldOnceARun) {
    const fs::path file = ShellRegistry::FileName();
    const fs::path folder = file.parent_path();
    const std::wstring told = std::wstring(SettingsSaves::kNotSavedText) + file.wstring() +
                              SettingsSaves::kNotSavedEndText;
    const auto block = [&] {
        fs::remove_all(folder);
        WriteWholeFile(folder, "not a folder");
    };
    const auto customize = [&] {
        plat::ModalRunnerStub runner([](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("new"))->click();
            return plat::IDOK;
        });
        EXPECT_TRUE(frame->UserToolbars()->Customize());
    };

    block();
    {
        CapturingLog log;
        StartOffline();
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text, told);
        EXPECT_EQ(boxes.Entries()[0].type, plat::MB_OK | plat::MB_ICONWARNING);
        customize();
        frame.reset();
        EXPECT_EQ(boxes.Entries().size(), 1u);
        // The program folder, the toolbars, the window's geometry and the toolbars' placement.
        EXPECT_EQ(log.CountContaining("cannot be written: "), 4u);
    }

    // Writable at start, blocked later: the toolbars' save tells, the exit's are logged only.
    fs::remove(folder);
    StartOffline();
    EXPECT_EQ(boxes.Entries().size(), 1u);
    block();
    customize();
    ASSERT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(boxes.Entries()[1].text, told);
    frame.reset();
    EXPECT_EQ(boxes.Entries().size(), 2u);

    // A file that can be written tells nothing.
    fs::remove(folder);
    StartOffline();
    customize();
    frame.reset();
    EXPECT_EQ(boxes.Entries().size(), 2u);
    UserToolbarSet stored(std::vector<int>{CMainFrame::ID_APP_ABOUT});
    EXPECT_EQ(stored.Load().loaded, 1) << "the toolbar made is kept";
}

// A second start in the same data folder finds the first, has its window shown maximised and
// says that the program runs; a start with another data folder never meets it. A start whose
// first program holds the lock but cannot be reached (no channel, a folder in the socket's
// place, a socket file nobody listens on) says so all the same, and the log says why.
TEST_F(ProgramTest, ASecondStartShowsTheFirstWindow) {
    Start();
    QPointer<CMainFrame> pointer(frame.get());
    std::unique_ptr<SingleInstance> first;
    ASSERT_TRUE(StartProgramInstance(first, &pointer));
    EXPECT_TRUE(fs::exists(home.Dir() / SingleInstance::kLockFileName));
    frame->hide();
    std::unique_ptr<SingleInstance> later;
    EXPECT_FALSE(StartProgramInstance(later, &pointer));
    EXPECT_EQ(later, nullptr);
    EXPECT_TRUE(Pump([&] { return frame->isVisible() && frame->isMaximized(); }));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, kAlreadyRunningText);

    {
        TempDir otherHome("varnel_program_other_");
        ScopedDataHome other(otherHome.path(), false);
        std::unique_ptr<SingleInstance> elsewhere;
        EXPECT_TRUE(StartProgramInstance(elsewhere, &pointer));
        EXPECT_TRUE(fs::exists(other.Dir() / SingleInstance::kLockFileName));
    }

    first.reset();
    const fs::path socketFile = home.Dir() / SingleInstance::kSocketName;
    ASSERT_FALSE(fs::exists(socketFile));
    const int held = ::open((home.Dir() / SingleInstance::kLockFileName).c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);  // a first start that does not listen
    const auto socketOfNobody = [&] {
        fs::remove(socketFile);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    const std::vector<std::pair<std::function<void()>, std::string>> channels = {
        {[] {}, "\"" + std::string(SingleInstance::kSocketName) + "\" cannot be found"},
        {[&] { fs::create_directory(socketFile); }, "is not a socket of this user"},
        {socketOfNobody, "cannot be reached: Connection refused"},
    };
    CapturingLog log;
    for (size_t i = 0; i < channels.size(); ++i) {
        SCOPED_TRACE(channels[i].second);
        channels[i].first();
        std::unique_ptr<SingleInstance> unreached;
        EXPECT_FALSE(StartProgramInstance(unreached, &pointer));
        ASSERT_EQ(boxes.Entries().size(), i + 2);
        EXPECT_EQ(boxes.Entries().back().text, kAlreadyRunningText);
        EXPECT_EQ(log.CountContaining("cannot be asked to show itself: "), i + 1);
        EXPECT_EQ(log.CountContaining(channels[i].second), 1u);
    }
    ::close(held);
}

// What stands at the lock's and the socket's names and is not what the program makes there (a
// folder, a link, a pipe) would let two runs write one data.db: the first start moves it aside
// as it is, so the lock holds, and a second start on the same data folder shows the first
// window and says that the program runs.
TEST_F(OfflineTest, EntriesAtTheLocksAndSocketsNamesNeverLetTwoStartsRun) {
    StartOffline();
    QPointer<CMainFrame> pointer(frame.get());
    const fs::path outside = temp.path() / "outside.txt";
    WriteWholeFile(outside, "the user's");
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> kinds = {
        {"a folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             WriteWholeFile(at / "inside", "kept");
         }},
        {"a link", [&](const fs::path& at) { fs::create_symlink(outside, at); }},
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    };
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].first);
        for (const char* name : {SingleInstance::kLockFileName, SingleInstance::kSocketName}) {
            fs::remove(home.Dir() / name);
            kinds[i].second(home.Dir() / name);
        }
        std::unique_ptr<SingleInstance> first;
        ASSERT_TRUE(StartProgramInstance(first, &pointer));
        EXPECT_TRUE(
            fs::is_regular_file(fs::symlink_status(home.Dir() / SingleInstance::kLockFileName)));
        frame->hide();
        std::unique_ptr<SingleInstance> later;
        EXPECT_FALSE(StartProgramInstance(later, &pointer));
        EXPECT_TRUE(Pump([&] { return frame->isVisible(); }));
        ASSERT_EQ(boxes.Entries().size(), i + 1);
        EXPECT_EQ(boxes.Entries().back().text, kAlreadyRunningText);
        first.reset();
        for (const char* name : {SingleInstance::kLockFileName, SingleInstance::kSocketName}) {
            const fs::path aside = home.Dir() / (std::string(name) + ".damaged");
            EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << name;
            if (i == 0) {
                EXPECT_EQ(ReadWholeFile(aside / "inside"), "kept") << name;
            }
            fs::remove_all(aside);
        }
    }
    EXPECT_EQ(ReadWholeFile(outside), "the user's");
}

// The program Varnel as a process of its own: a copy in the folder beside links to the modules
// it loads, with its settings (config/), data (data/) and standard error (output.txt) there,
// connected to the service at the port. Later runs in the same folder find what earlier ones
// left. fileSizeLimit (bytes, 0 for none) is the process's RLIMIT_FSIZE, as `ulimit -f` sets it,
// and SIGXFSZ is as the system sets it.
class ProgramRun {
public:
    ProgramRun(const fs::path& dir, uint16_t port, rlim_t fileSizeLimit = 0)
        : output_((dir / "output.txt").string()) {
        fs::copy_file(fs::path(VARNEL_BIN_DIR) / "Varnel", dir / "Varnel",
                      fs::copy_options::skip_existing);
        for (const char* name :
             {"libTivolk.so", "libFossan.so", "libTalvery.so", "libKaldur.so", "fonts.conf"}) {
            if (!fs::exists(fs::symlink_status(dir / name)))
                fs::create_symlink(fs::path(VARNEL_BIN_DIR) / name, dir / name);
        }
        const std::string program = (dir / "Varnel").string();
        const std::string portOption = "--port=" + std::to_string(port);
        const std::string config = (dir / "config").string();
        const std::string data = (dir / "data").string();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            freopen(output_.c_str(), "w", stderr);
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (fileSizeLimit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
            execl(program.c_str(), program.c_str(), portOption.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ProgramRun() {
        if (pid_ > 0 && status_ == -1)
            Wait(0s);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the program's end, at most the limit (then it is killed); its wait status.
    int Wait(std::chrono::seconds limit = 30s) {
        const auto end = Clock::now() + limit;
        while (waitpid(pid_, &status_, WNOHANG) == 0) {
            if (Clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status_, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        return status_;
    }
    // What it wrote to standard error.
    std::string Output() const {
        std::ifstream in(output_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// The text of every log file in the folder.
std::string LogText(const fs::path& folder) {
    std::string text;
    std::error_code noLog;
    for (const auto& entry : fs::recursive_directory_iterator(folder, noLog)) {
        std::ifstream in(entry.path());
        text.append((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return text;
}

// The program itself, with every plug-in of its folder loaded, connected to the service: once
// its window closes (SIGTERM closes it as the user would) it ends by itself, with exit code 0
// (a sanitizer report would change it), no thread left to outlast its stop wait (the log
// names every one abandoned) and a verified backup beside it.
TEST(Program, EndsCleanlyWhenItsWindowCloses) {
    TempDir folder("varnel_run_");
    const fs::path dir = folder.path();
    ServiceProcess service;
    ASSERT_NE(service.Port(), 0);
    ProgramRun run(dir, service.Port());
    ASSERT_GT(run.Pid(), 0);
    const bool up = service.WaitForCount("request 1 1251", 1);
    kill(run.Pid(), SIGTERM);
    const int status = run.Wait();
    ASSERT_TRUE(up);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string error;
    const fs::path kept = dir / "data" / "Varnel";
    EXPECT_EQ(LogText(kept / "log").find("abandoned"), std::string::npos);
    EXPECT_TRUE(nelvar::IntegrityCheck((kept / "db.backup" / "data.db").string(), &error)) << error;
    EXPECT_TRUE(fs::is_directory(kept / "log"));
    for (const char* name : {"data.db", "db.backup", "log"})
        EXPECT_FALSE(fs::exists(dir / name)) << name << " is not in the program folder";
    EXPECT_FALSE(fs::exists(dir / RunMarker::kFileName));
    EXPECT_FALSE(fs::exists(kept / RunMarker::kFileName)) << "the run ended normally";
    EXPECT_FALSE(fs::exists(dir / SingleInstance::kLockFileName));
    EXPECT_TRUE(fs::exists(kept / SingleInstance::kLockFileName));
    if (HasFailure())
        std::cerr << run.Output();
}

// Under a file size limit (ulimit -f) smaller than data.db, the exit's backup cannot be
// written: the write fails, not the program, which ends normally (exit code 0, no run marker),
// leaves nothing of the copy in db.backup/ and keeps the earlier backup. The next start says
// why (it is logged right before its box) and makes the backup.
TEST(Program, AFileSizeLimitFailsTheBackupNotTheProgram) {
    TempDir folder("varnel_run_");
    const fs::path dir = folder.path();
    const fs::path kept = dir / "data" / "Varnel";
    const fs::path backup = kept / "db.backup" / "data.db";
    ServiceProcess service;
    ASSERT_NE(service.Port(), 0);
    int started = 0;
    // One run, ended by SIGTERM once it has asked the service (each run is the service's next
    // peer); its wait status.
    const auto runOnce = [&](rlim_t limit) {
        ProgramRun run(dir, service.Port(), limit);
        const bool up = service.WaitForCount("request " + std::to_string(++started) + " 1251", 1);
        kill(run.Pid(), SIGTERM);
        const int status = run.Wait();
        EXPECT_TRUE(up);
        if (!up || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::cerr << run.Output() << LogText(kept / "log");
        return status;
    };
    const int first = runOnce(0);
    ASSERT_TRUE(WIFEXITED(first) && WEXITSTATUS(first) == 0) << first;
    const std::string earlier = ReadWholeFile(backup);
    // data.db as a teacher's grows: beyond the limit (free pages, which a copy holds too).
    const rlim_t limit = 40 * 1024;
    {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + (kept / "data.db").string()).c_str());
        ASSERT_TRUE(db && db->Open());
        ASSERT_TRUE(db->Exec("CREATE TABLE filler (x BLOB)"));
        ASSERT_TRUE(db->Exec("INSERT INTO filler VALUES (zeroblob(200000))"));
        ASSERT_TRUE(db->Exec("DROP TABLE filler"));
    }
    ASSERT_GT(fs::file_size(kept / "data.db"), 2 * limit);

    const int limited = runOnce(limit);
    EXPECT_TRUE(WIFEXITED(limited) && WEXITSTATUS(limited) == 0)
        << (WIFSIGNALED(limited) ? strsignal(WTERMSIG(limited)) : "") << " " << limited;
    EXPECT_FALSE(fs::exists(kept / RunMarker::kFileName)) << "the run ended normally";
    std::vector<std::string> inBackup;
    for (const auto& entry : fs::directory_iterator(kept / "db.backup"))
        inBackup.push_back(entry.path().filename().string());
    EXPECT_EQ(inBackup, std::vector<std::string>{"data.db"});
    EXPECT_EQ(ReadWholeFile(backup), earlier);

    // The next start's box waits for an answer; its text is in the log before it opens.
    const std::string said = WideToUtf8(DatabaseGuard::kBackupFailedText +
                                        std::wstring(DatabaseGuard::kBackupSizeLimitText));
    {
        ProgramRun run(dir, service.Port());
        const bool told =
            WaitFor([&] { return LogText(kept / "log").find(said) != std::string::npos; });
        kill(run.Pid(), SIGTERM);
        const int status = run.Wait();
        EXPECT_TRUE(told) << run.Output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(LogText(kept / "log").find("left by an earlier run"), std::string::npos);
    std::string error;
    EXPECT_TRUE(nelvar::IntegrityCheck(backup.string(), &error)) << error;
    EXPECT_NE(ReadWholeFile(backup), earlier) << "the backup is made again";
}

// A stop from the system while a box is open ends the program as its window's close would,
// without anyone closing the box: here the warning about a run that did not end normally,
// shown while the window is being built (so the stop comes before the window exists and is
// kept until it does). The program ends with exit code 0, a verified backup and no marker.
TEST(Program, EndsOnASignalWhileABoxIsOpen) {
    TempDir folder("varnel_run_");
    const fs::path dir = folder.path();
    const fs::path kept = dir / "data" / "Varnel";
    fs::create_directories(kept);
    fs::permissions(kept, fs::perms::owner_all);
    std::ofstream(kept / RunMarker::kFileName).put('x');
    ServiceProcess service;
    ASSERT_NE(service.Port(), 0);
    ProgramRun run(dir, service.Port());
    ASSERT_GT(run.Pid(), 0);
    // The warning is logged right before its box opens.
    const bool warned = WaitFor(
        [&] { return LogText(kept / "log").find("left by an earlier run") != std::string::npos; });
    kill(run.Pid(), SIGTERM);
    const int status = run.Wait();
    ASSERT_TRUE(warned);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string error;
    EXPECT_TRUE(nelvar::IntegrityCheck((kept / "db.backup" / "data.db").string(), &error)) << error;
    EXPECT_FALSE(fs::exists(kept / RunMarker::kFileName));
    if (HasFailure())
        std::cerr << run.Output();
}

// A write past the file size limit fails (and is told or logged as a failure where it is
// made); it never ends the program with the user's work, as the system's default for SIGXFSZ
// would. Here the log files of the day already have the limit's size: the program's first log
// line goes past it.
TEST(Program, GoesOnPastTheFileSizeLimit) {
    TempDir folder("varnel_run_");
    const fs::path dir = folder.path();
    const fs::path log = dir / "data" / "Varnel" / "log";
    fs::create_directories(log);
    constexpr rlim_t kLimit = rlim_t{64} << 20;
    const std::time_t now = std::time(nullptr);
    for (const std::time_t when : {now, now + 24 * 3600}) {
        std::tm local{};
        localtime_r(&when, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y%m%d", &local);
        for (const char* level : {"Info", "Debug", "Error"}) {
            const fs::path file = log / (std::string(day) + "_" + level + ".log");
            std::ofstream(file).put('x');
            fs::resize_file(file, kLimit);  // sparse: no disk is used
        }
    }
    ServiceProcess service;
    ASSERT_NE(service.Port(), 0);
    ProgramRun run(dir, service.Port(), kLimit);
    ASSERT_GT(run.Pid(), 0);
    const bool up = service.WaitForCount("request 1 1251", 1);
    kill(run.Pid(), SIGTERM);
    const int status = run.Wait();
    EXPECT_TRUE(up);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (HasFailure())
        std::cerr << run.Output();
}

}  // namespace
