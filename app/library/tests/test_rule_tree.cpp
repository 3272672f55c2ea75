// The rule tree view: first start, folder icons, rules arriving by import, receipt and save,
// the trees kept in table "global" from one run to the next, the start-up clean-up, the
// project's icon strip and a saved rule's sample shown by the tree.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "app/library/LeftRuleView.h"
#include "app/library/RuleFiles.h"
#include "app/library/RuleIconStrip.h"
#include "app/library/tests/LibraryTest.h"
#include "app/shell/ReceivedRule.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "page/paint/BmpDc.h"
#include "platform/base/Utf8Codec.h"
#include "rulecommon/engine/RuleIds.h"
#include "services/tablestore/Tables.h"
#include "services/tablestore/WriteFailureText.h"
#include "services/tablestore/db_global.h"
#include "testsupport/PumpEvents.h"
#include "testsupport/RefusedWrites.h"
#include "testsupport/WaitFor.h"

namespace {

const std::string kBuiltIn = "00000000000000000000";

class RuleTree : public LibraryTest {
protected:
    RuleTree() {
        rules[RULE_INTEGER] = &rule;
        g_pRulesMap.store(&rules);
        hooks.loadRuleHeadKey = [this](const std::string& key, const std::wstring& name) {
            shown.push_back({key, name});
            return true;
        };
        hooks.cleanUp.purgeMap = [this](const std::function<bool()>&) {
            map.Purge();
            return true;
        };
        hooks.cleanUp.purgeSamples = [this](const std::function<bool()>&) {
            samples.Purge();
            return true;
        };
    }

    void StoreTextbooks(const std::vector<JiaoCaiData>& list) {
        ASSERT_TRUE(
            db_global::SaveGlobalData(CLeftRuleView::KEY_ALLJIAOCAI, JiaoCaiData::SaveStr(list)));
    }
    // A run of the program: a new view, loaded, its clean-up waited for.
    std::unique_ptr<CLeftRuleView> Start() {
        auto view = std::make_unique<CLeftRuleView>(hooks);
        view->OnInitialUpdate();
        EXPECT_TRUE(WaitFor([&] { return view->CleanUpDone(); }));
        return view;
    }
    static std::vector<std::wstring> Names(QTreeWidgetItem* folder) {
        std::vector<std::wstring> names;
        for (int i = 0; folder && i < folder->childCount(); ++i)
            names.push_back(CIconCtreeCtrl::ItemName(folder->child(i)));
        return names;
    }

    FakeRule rule{RULE_INTEGER, MakeRuleText(RULE_INTEGER, L"Sums", "default")};
    RulesMap rules;
    RuleViewHooks hooks;
    std::vector<std::pair<std::string, std::wstring>> shown;
};

TEST_F(RuleTree, AFirstStartShowsTheRootOnly) {
    plat::MessageBoxRecorder boxes;
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(tree.RootItem()), L"[运算规则集合]");
    EXPECT_EQ(tree.RootItem()->childCount(), 0);
    EXPECT_TRUE(view->Textbooks().empty());
    // With no textbook a rule has no place: nothing is stored, no success is shown, and the
    // import says why it failed.
    EXPECT_FALSE(view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"Mine", "x"), 1));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, std::wstring(L"导入失败：") + CLeftRuleView::kNotInTreeText);
    EXPECT_EQ(boxes.Entries()[0].caption, L"导入规则");
    EXPECT_EQ(view->LastCleanUp(), CleanUpResult::kPurged);
}

TEST_F(RuleTree, FolderIconsAnswerTheirPairsAndUnknownTypesReport) {
    auto view = std::make_unique<CLeftRuleView>(hooks);
    const std::pair<int, int> icons[] = {{1, 0x150015}, {2, 0x10001},  {3, 0x1C001D}, {5, 0x90009},
                                         {6, 0x1A001B}, {7, 0x160017}, {8, 0x180019}};
    for (const auto& [type, packed] : icons) {
        int out = -1;
        bus.Dispatch(MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON, reinterpret_cast<uintptr_t>(&out), type);
        EXPECT_EQ(out, packed) << type;
    }
    for (int type : {0, 4, 9, 10, 1000}) {
        int out = -1;
        bus.Dispatch(MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON, reinterpret_cast<uintptr_t>(&out), type);
        EXPECT_EQ(out, -1) << type;
    }
    EXPECT_EQ(
        bus.DiagnosticsWith("[LeftRuleView::CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON:"),
        5u);
    EXPECT_EQ(bus.DiagnosticsWith("-[!(1)]"), 5u);
    // The tree's folders show their icons.
    StoreTextbooks({{L"Book", "BOOK", 3}});
    view->LoadAllJiaoCai();
    EXPECT_EQ(CIconCtreeCtrl::ItemIcon(view->Tree().RootItem(), true), 21);
    EXPECT_EQ(CIconCtreeCtrl::ItemIcon(view->Tree()._GetActiveTree()), 1);
}

TEST_F(RuleTree, ImportedReceivedAndSavedRulesArePlacedStoredAndShown) {
    StoreTextbooks({{L"内置", kBuiltIn, SHOW_JiaoCaiType}, {L"Book", "BOOK", 3}});
    plat::MessageBoxRecorder boxes(plat::IDYES);
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    // The default rule of the loaded rule stands in the template folder, and the built-in tree
    // is stored.
    QTreeWidgetItem* templates = tree._GetTmpltItem();
    ASSERT_TRUE(templates);
    EXPECT_EQ(Names(templates), std::vector<std::wstring>{L"Sums"});
    EXPECT_EQ(view->TemplateNames(), std::set<std::wstring>{L"Sums"});
    EXPECT_EQ(db_global::ReadGlobalData(kBuiltIn), tree._GenerateTree(kBuiltIn));

    // Import (kind 1): into the active textbook, in the folder of the name's grade, selected,
    // current, stored, shown with its grade.
    tree.setCurrentItem(tree.RootItem()->child(1));
    const std::string mine = MakeRuleText(RULE_INTEGER, L"[二年级]Mine", "mine");
    ASSERT_TRUE(view->OnRuleArrived(mine, 1));
    QTreeWidgetItem* book = tree.RootItem()->child(1);
    ASSERT_EQ(Names(book), std::vector<std::wstring>{L"二年级"});
    QTreeWidgetItem* grade = book->child(0);
    EXPECT_EQ(CIconCtreeCtrl::FolderTypeOf(grade), CIconCtreeCtrl::kFolderUser);
    ASSERT_EQ(Names(grade), std::vector<std::wstring>{L"Mine"});
    QTreeWidgetItem* item = grade->child(0);
    EXPECT_EQ(tree.currentItem(), item);
    EXPECT_EQ(tree.CurRuleItem(), item);
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(item));
    const std::string key = CIconCtreeCtrl::ItemKey(item);
    RHData head;
    ASSERT_TRUE(ReadStoredHead(key, head));
    EXPECT_EQ(head.RULE_NAME, L"Mine");
    EXPECT_EQ(db_global::ReadGlobalData("BOOK"), tree._GenerateTree("BOOK"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::pair<std::string, std::wstring>{key, L"[二年级]Mine"}));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"导入成功！");

    // Receipt (kind 2) through the received-rule handling: a rule named like a template rule
    // goes to the template folder, as the teacher's own rule (flag set), not a fixed one, under
    // a name the folder does not hold.
    serialize_utf8 received;
    ASSERT_TRUE(received.load(MakeRuleText(RULE_INTEGER, L"Sums", "sent to me")));
    RuleFiles files(nullptr, nullptr);
    const std::string mainRule = AcceptReceivedRule(received, files);
    ASSERT_FALSE(mainRule.empty());
    ASSERT_TRUE(view->OnRuleArrived(mainRule, 2));
    EXPECT_EQ(Names(templates), (std::vector<std::wstring>{L"Sums", L"Sums(2)"}));
    EXPECT_FALSE(CIconCtreeCtrl::ItemFlag(templates->child(0)));
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(templates->child(1)));
    EXPECT_EQ(boxes.Entries().back().text, L"接收成功！");

    // Save (kind 0) of the rule shown from its item, unchanged: no message, the same item.
    const size_t boxCount = boxes.Entries().size();
    tree.setCurrentItem(item);
    view->ShowRule(item);
    ASSERT_TRUE(view->OnRuleArrived(mine, 0));
    EXPECT_EQ(tree.CurRuleItem(), item);
    EXPECT_EQ(book->childCount(), 1);
    EXPECT_EQ(grade->childCount(), 1);
    EXPECT_EQ(boxes.Entries().size(), boxCount);

    // Saved under other grades and classes: new rules, in folders of the textbook (found or
    // made); a template rule's name with a grade is the teacher's own rule, kept with its
    // grade; every group is a folder, and the head is shown grade and class only.
    struct Saved {
        std::wstring name;
        std::vector<std::wstring> path;  // folders below the textbook, then the item
        std::wstring shownName;
    };
    const std::vector<Saved> saves = {
        {L"[二年级][上册]Mine", {L"二年级", L"上册", L"Mine"}, L"[二年级][上册]Mine"},
        {L"[二年级]Sums", {L"二年级", L"Sums"}, L"[二年级]Sums"},
        {L"[二年级][上册][x]Mine", {L"二年级", L"上册", L"x", L"Mine"}, L"[二年级][上册]Mine"},
        {L"[][上册]Mine", {L"上册", L"Mine"}, L"[上册]Mine"},
    };
    for (size_t i = 0; i < saves.size(); ++i) {
        const Saved& save = saves[i];
        SCOPED_TRACE(std::string(QString::fromStdWString(save.name).toUtf8()));
        shown.clear();
        const std::string core = "saved " + std::to_string(i);
        ASSERT_TRUE(view->OnRuleArrived(MakeRuleText(RULE_INTEGER, save.name, core), 0));
        QTreeWidgetItem* at = tree.CurRuleItem();
        ASSERT_NE(at, nullptr);
        std::vector<std::wstring> path;
        for (QTreeWidgetItem* up = at; up && up != book; up = up->parent())
            path.insert(path.begin(), CIconCtreeCtrl::ItemName(up));
        EXPECT_EQ(path, save.path);
        EXPECT_EQ(tree.TextbookOf(at), book);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].second, save.shownName);
    }
    EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"二年级", L"上册"}));
    EXPECT_EQ(Names(grade), (std::vector<std::wstring>{L"Mine", L"上册", L"Sums"}));
    EXPECT_EQ(Names(templates), (std::vector<std::wstring>{L"Sums", L"Sums(2)"}));
    EXPECT_EQ(db_global::ReadGlobalData("BOOK"), tree._GenerateTree("BOOK"));

    // A text without a readable head adds nothing; nor does a name whose groups make no
    // folder path, which a save is told as such. The user learns that they failed.
    const std::wstring notInTree = std::wstring(L"导入失败：") + CLeftRuleView::kNotInTreeText;
    EXPECT_FALSE(view->OnRuleArrived("not a rule", 1));
    ASSERT_EQ(boxes.Entries().size(), boxCount + 1);
    EXPECT_EQ(boxes.Entries().back().text, notInTree);
    const std::string bracketed = MakeRuleText(RULE_INTEGER, L"[二年级][a[b]Mine", "bad");
    const std::string bookBefore = tree._GenerateTree("BOOK");
    EXPECT_FALSE(view->OnRuleArrived(bracketed, 1));
    ASSERT_EQ(boxes.Entries().size(), boxCount + 2);
    EXPECT_EQ(boxes.Entries().back().text, notInTree);
    EXPECT_FALSE(view->OnRuleArrived(bracketed, 0));
    ASSERT_EQ(boxes.Entries().size(), boxCount + 3);
    EXPECT_EQ(boxes.Entries().back().text, CLeftRuleView::kNoFolderPathText);
    EXPECT_EQ(tree._GenerateTree("BOOK"), bookBefore);

    // The next run shows the same trees.
    const std::string builtInText = tree._GenerateTree(kBuiltIn);
    const std::string bookText = tree._GenerateTree("BOOK");
    view.reset();
    auto next = Start();
    EXPECT_EQ(next->Tree()._GenerateTree(kBuiltIn), builtInText);
    EXPECT_EQ(next->Tree()._GenerateTree("BOOK"), bookText);

    // Opening a rule item shows it and, without a stored sample, asks for a generation.
    int generations = 0;
    hooks.generate = [&] { ++generations; };
    auto third = Start();
    shown.clear();
    QTreeWidgetItem* stored = third->Tree().RootItem()->child(1)->child(0)->child(0);
    bus.Dispatch(MSG_CLEFT_RULE_VIEW_OPEN_RULE, reinterpret_cast<uintptr_t>(stored), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::pair<std::string, std::wstring>{key, L"[二年级]Mine"}));
    EXPECT_EQ(generations, 1);
    samples.Add(GetRuleTTKey(key));
    bus.Dispatch(MSG_CLEFT_RULE_VIEW_OPEN_RULE, reinterpret_cast<uintptr_t>(stored), 0);
    EXPECT_EQ(generations, 1);
}

// A rule that arrives (a save, an import, a receipt) is kept only once data.db took its rows in
// table "map" and its tree in table "global". When either is refused nothing is hung in the
// tree (a new item and the folders made for it go again, an updated item takes its old key
// back), no success is shown, the user reads what was not kept and why under the kind's
// caption, the rule head keeps what it showed (nothing is shown anew) and data.db holds what it
// held. An import from a rule file is told once. Once writes work again, the same arrivals are
// kept.
TEST_F(RuleTree, ArrivalsThatDataDbRefusesAreNotKeptAndAreTold) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    plat::MessageBoxRecorder boxes(plat::IDOK);
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    const std::string mine = MakeRuleText(RULE_INTEGER, L"[二年级]Mine", "mine");
    ASSERT_TRUE(view->OnRuleArrived(mine, 1));
    QTreeWidgetItem* item = tree.CurRuleItem();
    ASSERT_NE(item, nullptr);
    const std::string key = CIconCtreeCtrl::ItemKey(item);
    ASSERT_EQ(view->ShownItem(), item);

    // The rule file of an import, chosen by the user.
    struct Chooser final : iRuleFileChooser {
        std::string ChooseSavePath(const std::wstring&) override { return std::string(); }
        std::string ChooseOpenPath() override { return path; }
        std::string path;
    };
    auto owned = std::make_unique<Chooser>();
    Chooser* chooser = owned.get();
    bool imported = false;  // what the rule tree answered the import's rule
    RuleFiles files(std::move(owned), [&](const std::string& text, int kind) {
        imported = view->OnRuleArrived(text, kind);
        return imported;
    });
    const auto ruleFile = [&](const std::wstring& name) {
        chooser->path = (temp.path() / "a.rule").string();
        WriteWholeFile(chooser->path, EncryptRuleText(rule_export::Make(
                                          MakeRuleText(RULE_INTEGER, name, "file"), {})));
    };

    struct Arrival {
        const char* what;
        int kind;
        std::function<bool()> arrive;
    };
    const Arrival arrivals[] = {
        {"a save of the shown rule, changed", 0,
         [&] {
             return view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"[二年级]Mine", "new"), 0);
         }},
        {"a save of a new rule", 0,
         [&] { return view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"[三年级]New", "new"), 0); }},
        {"an import", 1,
         [&] {
             ruleFile(L"[三年级][上册]Imported");
             imported = false;
             EXPECT_TRUE(files.ImportCommand());
             EXPECT_TRUE(PumpEvents([&] { return !files.Importing(); }));
             return imported;
         }},
        {"a receipt", 2,
         [&] { return view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"Received", "sent"), 2); }},
    };
    const wchar_t* const captions[] = {L"保存规则", L"导入规则", L"接收规则"};
    const wchar_t* const leads[] = {L"", L"导入失败：", L"接收失败："};
    const std::string stored = db_global::ReadGlobalData("BOOK");
    ASSERT_EQ(stored, tree._GenerateTree("BOOK"));
    const auto rows = [&] {
        std::map<std::string, std::string> all;
        auto db = Db();
        EXPECT_TRUE(db->Prepare("SELECT name, value FROM global"));
        while (db->Step() == nelvar::StepResult::kRow)
            all[*db->Column("name")] = *db->Column("value");
        return all;
    };
    const std::map<std::string, std::string> before = rows();
    const size_t setUp = boxes.Entries().size();
    for (const plat::WriteFailure refused :
         {plat::WriteFailure::kDiskFull, plat::WriteFailure::kRefused}) {
        // A full disk refuses the rule's rows in table "map"; the table "global" refuses the
        // tree.
        const bool treeRefused = refused == plat::WriteFailure::kRefused;
        if (treeRefused)
            refused_writes::Refuse(*Db(), tablestore::kGlobalTable);
        map.unwritten = treeRefused ? plat::WriteFailure::kNone : refused;
        for (const Arrival& arrival : arrivals) {
            SCOPED_TRACE(std::string(arrival.what) + (treeRefused ? ", tree" : ", rows"));
            const size_t told = boxes.Entries().size();
            const size_t shownBefore = shown.size();
            EXPECT_FALSE(arrival.arrive());
            ASSERT_EQ(boxes.Entries().size(), told + 1);
            EXPECT_EQ(boxes.Entries().back().caption, captions[arrival.kind]);
            // The import stores the rule's rows itself: it tells what it could not store.
            const std::wstring text =
                arrival.kind == 1 && !treeRefused
                    ? L"导入失败：规则 [三年级][上册]Imported 没有保存，" +
                          WriteFailureText(refused) + L"。\n" + Utf8ToWide(chooser->path)
                    : leads[arrival.kind] + NotStoredText(CLeftRuleView::kNotStoredText, refused);
            EXPECT_EQ(boxes.Entries().back().text, text);
            EXPECT_EQ(tree._GenerateTree("BOOK"), stored);
            EXPECT_EQ(CIconCtreeCtrl::ItemKey(item), key);
            EXPECT_EQ(tree.CurRuleItem(), item);
            EXPECT_EQ(view->ShownItem(), item);
            EXPECT_EQ(shown.size(), shownBefore) << "the head keeps its rule";
            EXPECT_EQ(rows(), before);
            tree.ForEachRuleItem([&](QTreeWidgetItem* rule) {
                EXPECT_EQ(map.Unwritten().count(CIconCtreeCtrl::ItemKey(rule)), 0u);
            });
        }
        if (treeRefused)
            refused_writes::Allow(*Db(), tablestore::kGlobalTable);
    }
    for (size_t i = setUp; i < boxes.Entries().size(); ++i) {
        EXPECT_NE(boxes.Entries()[i].text, L"导入成功！");
        EXPECT_NE(boxes.Entries()[i].text, L"接收成功！");
    }

    // Writes work again: every arrival is kept, with the tree stored and the rule shown.
    map.unwritten = plat::WriteFailure::kNone;
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.what);
        EXPECT_TRUE(arrival.arrive());
        EXPECT_EQ(db_global::ReadGlobalData("BOOK"), tree._GenerateTree("BOOK"));
        EXPECT_EQ(shown.back().first, CIconCtreeCtrl::ItemKey(tree.CurRuleItem()));
    }
    EXPECT_NE(CIconCtreeCtrl::ItemKey(item), key);
    EXPECT_EQ(boxes.Entries().back().text, L"接收成功！");
    EXPECT_TRUE(map.Unwritten().empty());
}

// An edit of the tree that data.db refuses (a new folder, a rename, a move, a deletion) is
// undone, and the user reads what was not done with data.db's reason; data.db holds what it
// held.
TEST_F(RuleTree, TreeEditsDataDbRefusesAreUndoneAndTold) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    plat::MessageBoxRecorder boxes(plat::IDYES);
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    ASSERT_TRUE(view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"[二年级]Mine", "mine"), 1));
    QTreeWidgetItem* item = tree.CurRuleItem();
    QTreeWidgetItem* book = tree._GetActiveTree();
    tree.expandAll();
    const std::string stored = db_global::ReadGlobalData("BOOK");
    ASSERT_EQ(stored, tree._GenerateTree("BOOK"));
    refused_writes::Refuse(*Db(), tablestore::kGlobalTable);
    const std::wstring why = L"，" + WriteFailureText(plat::WriteFailure::kRefused) + L"。";
    struct Edit {
        std::function<bool()> edit;
        std::wstring caption, text;
    };
    const Edit edits[] = {
        {[&] { return tree.NewFolder(book) != nullptr; }, L"新建文件夹", L"文件夹没有建立" + why},
        {[&] { return tree.RenameItem(item, L"Yours"); }, L"重命名", L"[Mine] 没有改名" + why},
        {[&] { return tree.MoveItem(item, book, -1); }, L"移动", L"[Mine] 没有移动" + why},
        {[&] { return tree.DeleteItem(item); }, L"删除", L"[Mine] 没有删除" + why},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(QString::fromStdWString(edit.caption).toUtf8()));
        EXPECT_FALSE(edit.edit());
        ASSERT_FALSE(boxes.Entries().empty());
        EXPECT_EQ(boxes.Entries().back().caption, edit.caption);
        EXPECT_EQ(boxes.Entries().back().text, edit.text);
        EXPECT_EQ(tree._GenerateTree("BOOK"), stored);
        EXPECT_EQ(db_global::ReadGlobalData("BOOK"), stored);
    }
    EXPECT_EQ(tree.CurRuleItem(), item);
    refused_writes::Allow(*Db(), tablestore::kGlobalTable);
    EXPECT_TRUE(tree.DeleteItem(item));
    EXPECT_EQ(db_global::ReadGlobalData("BOOK"), tree._GenerateTree("BOOK"));
}

// A folder of the teacher's own, stored by an earlier build with two rules of one name: they
// load as they are. A save of the rule shown from one of them updates that item where it stands
// (the head cannot show the folder, so the rule comes back without it); the other stays as it
// was. A rule saved while no item shows it, and imported ones, go by their names under names
// their folder does not hold; an import of what a folder holds already adds nothing.
TEST_F(RuleTree, ASaveUpdatesTheItemItWasOpenedFromAndArrivalsTakeFreeNames) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    auto ruleText = [](const std::wstring& name, const std::string& core) {
        return MakeRuleText(RULE_INTEGER, name, core);
    };
    auto keyOf = [](const std::string& text) {
        serialize_utf8 root;
        return root.load(text) ? SaveRuleTreeToMap(&root) : std::string();
    };
    const std::string twelve = keyOf(ruleText(L"Three", "12"));
    {
        CIconCtreeCtrl old;
        ASSERT_TRUE(old._LoadTree("", 3, "BOOK", L"Book"));
        QTreeWidgetItem* folder =
            old.AddFolder(L"练习", CIconCtreeCtrl::kFolderUser, old._GetActiveTree());
        for (const std::string& key : {twelve, std::string("EARLIER")}) {
            QTreeWidgetItem* item = old.AddDataItem(L"", key, true, folder);
            ASSERT_TRUE(item);
            item->setText(0, "Three");  // as an earlier build stored it
        }
        ASSERT_TRUE(db_global::SaveGlobalData("BOOK", old._GenerateTree("BOOK")));
    }
    hooks.shownRuleName = [] { return std::wstring(L"Three"); };
    plat::MessageBoxRecorder boxes(plat::IDOK);
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    QTreeWidgetItem* book = tree._GetActiveTree();
    ASSERT_EQ(Names(book), std::vector<std::wstring>{L"练习"});
    QTreeWidgetItem* folder = book->child(0);
    ASSERT_EQ(Names(folder), (std::vector<std::wstring>{L"Three", L"Three"}));
    QTreeWidgetItem* first = folder->child(0);

    tree.setCurrentItem(first);
    view->ShowRule(first);
    ASSERT_EQ(shown.back().second, L"[练习]Three");
    const std::string nine = keyOf(ruleText(L"Three", "9"));
    for (int save = 0; save < 2; ++save) {  // changed, then again unchanged
        SCOPED_TRACE(save);
        ASSERT_TRUE(view->OnRuleArrived(ruleText(L"Three", "9"), 0));
        EXPECT_EQ(tree.CurRuleItem(), first);
        EXPECT_EQ(Names(book), std::vector<std::wstring>{L"练习"});
        EXPECT_EQ(Names(folder), (std::vector<std::wstring>{L"Three", L"Three"}));
        EXPECT_EQ(CIconCtreeCtrl::ItemKey(first), nine);
        EXPECT_EQ(CIconCtreeCtrl::ItemKey(folder->child(1)), "EARLIER");
        EXPECT_EQ(db_global::ReadGlobalData("BOOK"), tree._GenerateTree("BOOK"));
    }

    // The head loaded a rule from elsewhere: a save goes by the rule's name.
    view->ForgetShownItem();
    EXPECT_EQ(view->ShownItem(), nullptr);
    ASSERT_TRUE(view->OnRuleArrived(ruleText(L"Three", "7"), 0));
    ASSERT_TRUE(view->OnRuleArrived(ruleText(L"Three", "5"), 1));
    ASSERT_TRUE(view->OnRuleArrived(ruleText(L"Three", "5"), 1));
    EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"练习", L"Three", L"Three(2)"}));
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(book->child(2)), keyOf(ruleText(L"Three", "5")));
    EXPECT_EQ(tree.CurRuleItem(), book->child(2));
    EXPECT_EQ(Names(folder), (std::vector<std::wstring>{L"Three", L"Three"}));
    EXPECT_EQ(db_global::ReadGlobalData("BOOK"), tree._GenerateTree("BOOK"));

    // A save of a rule item removed in the meantime goes by the name too.
    view->ShowRule(folder->child(1));
    delete folder->child(1);
    EXPECT_EQ(view->ShownItem(), nullptr);
    ASSERT_TRUE(view->OnRuleArrived(ruleText(L"Three", "3"), 0));
    EXPECT_EQ(Names(book),
              (std::vector<std::wstring>{L"练习", L"Three", L"Three(2)", L"Three(3)"}));
}

// Earlier builds named the teacher's rules with groups: a save from a rule in 一年级/上册/我的练习
// made "[我的练习]加B" there, an import of "[一年级][上册][我的练习]加D" made "[我的练习]加D" in
// 一年级/上册. Loaded, such items go where their groups say under the rest of their names, and
// the tree is stored so; fixed items and names that make no folder path stay as they are. A
// rule shown from there leaves the program (ExportName) with its whole path.
TEST_F(RuleTree, RulesNamedWithGroupsByEarlierBuildsArePlacedByThem) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    {
        CIconCtreeCtrl old;
        ASSERT_TRUE(old._LoadTree("", 3, "BOOK", L"Book"));
        QTreeWidgetItem* term = old.FolderPath(old._GetActiveTree(), {L"一年级", L"上册"});
        QTreeWidgetItem* mine = old.AddFolder(L"我的练习", CIconCtreeCtrl::kFolderUser, term);
        const std::vector<std::tuple<QTreeWidgetItem*, std::string, bool, const char*>> items = {
            {mine, "KA", true, "加A"},
            {mine, "KB", true, "[我的练习]加B"},
            {mine, "KC", true, "[我的练习][我的练习]加C"},
            {mine, "KA2", true, "[我的练习]加A"},
            {mine, "KX", true, "[a[b]x"},
            {mine, "KF", false, "[我的练习]fixed"},
            {term, "KD", true, "[我的练习]加D"},
        };
        for (const auto& [folder, key, flag, name] : items) {
            QTreeWidgetItem* item = old.AddDataItem(L"", key, flag, folder, {"SUB"});
            ASSERT_TRUE(item);
            item->setText(0, QString::fromUtf8(name));  // as an earlier build stored it
        }
        ASSERT_TRUE(db_global::SaveGlobalData("BOOK", old._GenerateTree("BOOK")));
    }
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    QTreeWidgetItem* term = tree.FolderPath(tree._GetActiveTree(), {L"一年级", L"上册"});
    ASSERT_EQ(Names(term), std::vector<std::wstring>{L"我的练习"});
    QTreeWidgetItem* mine = term->child(0);
    EXPECT_EQ(Names(mine), (std::vector<std::wstring>{L"加A", L"[a[b]x", L"[我的练习]fixed", L"加B",
                                                      L"加C", L"加A(2)", L"加D"}));
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(mine->child(5)), "KA2");
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(mine->child(6)), "KD");
    EXPECT_EQ(CIconCtreeCtrl::SubKeys(mine->child(6)), std::vector<std::string>{"SUB"});
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(mine->child(6)));
    const std::string stored = db_global::ReadGlobalData("BOOK");
    EXPECT_EQ(stored, tree._GenerateTree("BOOK"));
    view.reset();
    view = Start();
    EXPECT_EQ(view->Tree()._GenerateTree("BOOK"), stored);

    QTreeWidgetItem* b = view->Tree()._GetActiveTree()->child(0)->child(0)->child(0)->child(3);
    view->ShowRule(b);
    ASSERT_EQ(shown.back().second, L"[一年级][上册]加B");
    EXPECT_EQ(view->ExportName(L"[一年级][上册]加B"), L"[一年级][上册][我的练习]加B");
    EXPECT_EQ(view->ExportName(L"[一年级][上册][复习]新"), L"[一年级][上册][我的练习][复习]新");
    EXPECT_EQ(view->ExportName(L"[二年级]新"), L"[二年级]新");
}

// The project's strip has a drawing on every tile that a rule kind, a folder type or a rule item
// names, and nothing on the others; the tree shows the tiles.
TEST_F(RuleTree, TheProjectsStripDrawsEveryNamedTile) {
    const QImage* strip = RuleIconStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->size(),
              QSize(kRuleIconColumns * kRuleIconTile, kRuleIconRows * kRuleIconTile));
    std::set<int> named = {20, 30, 39};  // the current rule, the user's rule, a template rule
    for (int tile :
         {ICON_NONE, ICON_MARK_EQUATION, ICON_INTEGER, ICON_REMAINDER, ICON_COMPARE, ICON_FORMULA,
          ICON_GROUP_COMBINER, ICON_SECTION_COMBINER, ICON_UNIT_CONVERSION, ICON_MARK_FILL_UNKNOWN,
          ICON_MARK_COLUMN, ICON_MARK_COLUMN_FILL, ICON_MARK_FILL_DIGITS, ICON_SUDOKU})
        named.insert(tile);
    for (int type = 0; type < 12; ++type) {
        int packed = 0;
        if (CLeftRuleView::FolderIcon(type, &packed)) {
            named.insert(packed & 0xFFFF);
            named.insert(packed >> 16);
        }
    }
    for (int tile = 0; tile < kRuleIconColumns * kRuleIconRows; ++tile) {
        const QImage image =
            strip->copy((tile % kRuleIconColumns) * kRuleIconTile,
                        (tile / kRuleIconColumns) * kRuleIconTile, kRuleIconTile, kRuleIconTile);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        if (named.count(tile)) {
            EXPECT_GT(drawn, 20) << "tile " << tile;
        } else {
            EXPECT_EQ(drawn, 0) << "tile " << tile;
        }
    }
    EXPECT_EQ(RuleIconStrip(), strip) << "drawn once, kept for the process";

    StoreTextbooks({{L"内置", kBuiltIn, SHOW_JiaoCaiType}});
    auto view = Start();
    EXPECT_FALSE(view->Tree().RootItem()->icon(0).isNull());
    QTreeWidgetItem* templates = view->Tree()._GetTmpltItem();
    ASSERT_TRUE(templates && templates->childCount() == 1);
    EXPECT_FALSE(templates->icon(0).isNull());
    EXPECT_EQ(CIconCtreeCtrl::ItemIcon(templates->child(0)), ICON_INTEGER) << "the rule's own";
    EXPECT_FALSE(templates->child(0)->icon(0).isNull());
}

// Resting on a saved rule asks for its sample on the bus with the rule's key and two pictures;
// the question picture the hook drew reaches the tree. A hook that draws nothing: no sample.
TEST_F(RuleTree, ASavedRulesSampleReachesTheTree) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    std::vector<std::string> asked;
    hooks.sampleImage = [&](const std::string* key, BmpDcArray* pictures) -> intptr_t {
        asked.push_back(*key);
        EXPECT_EQ(pictures->Size(), 2u);
        for (size_t side = 0; side < pictures->Size(); ++side) {
            BmpDc* picture = pictures->At(side);
            EXPECT_TRUE(picture->Create(0, 0, 120, 60));
            picture->GetImage()->fill(side == 0 ? Qt::blue : Qt::red);
        }
        return 1;
    };
    auto view = Start();
    ASSERT_TRUE(view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"Mine", "mine"), 0));
    QTreeWidgetItem* item = view->Tree().CurRuleItem();
    ASSERT_NE(item, nullptr);
    const QImage sample = view->Tree().RuleSample(item);
    ASSERT_EQ(asked, std::vector<std::string>{CIconCtreeCtrl::ItemKey(item)});
    ASSERT_EQ(sample.size(), QSize(120, 60));
    EXPECT_EQ(sample.pixelColor(60, 30), QColor(Qt::blue)) << "the question picture";
    EXPECT_TRUE(view->Tree().RuleSample(item->parent()).isNull()) << "a folder has none";

    hooks.sampleImage = [](const std::string*, BmpDcArray*) -> intptr_t { return 0; };
    auto refusing = std::make_unique<CLeftRuleView>(hooks);
    view.reset();
    refusing->OnInitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return refusing->CleanUpDone(); }));
    QTreeWidgetItem* again = refusing->Tree().RootItem()->child(0)->child(0);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(refusing->Tree().RuleSample(again).isNull());
}

TEST_F(RuleTree, TheCleanUpKeepsEveryRowASavedRuleStillUses) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    const std::string extra = map.SaveMapData("a text the rule's settings use");
    rule.extraKeys = {extra};
    const std::string unused = map.SaveMapData("a text nobody uses any more");
    std::string loadedKey, unloadedKey, unloadedCore;
    {
        auto view = Start();
        view->Tree().setCurrentItem(view->Tree()._GetActiveTree());
        QTreeWidgetItem* loaded =
            view->AddRuleItem(MakeRuleText(RULE_INTEGER, L"Loaded", "l"), true);
        ASSERT_TRUE(loaded);
        loadedKey = CIconCtreeCtrl::ItemKey(loaded);
        view->SaveTreeByKey("BOOK");
    }
    const std::string loadedSample = GetRuleTTKey(loadedKey);
    ASSERT_FALSE(loadedSample.empty());
    samples.Add(loadedSample);
    samples.Add("ORPHAN-SAMPLE");

    // Every rule loaded: the unused row and the orphan sample go, the rest stays.
    map.ResetCounts();
    {
        auto view = Start();
        EXPECT_EQ(view->LastCleanUp(), CleanUpResult::kPurged);
    }
    RHData head;
    ASSERT_TRUE(ReadStoredHead(loadedKey, head));
    EXPECT_TRUE(map.Has(loadedKey));
    EXPECT_TRUE(map.Has(head.COREMD6));
    EXPECT_TRUE(map.Has(extra));
    EXPECT_FALSE(map.Has(unused));
    EXPECT_TRUE(samples.Has(loadedSample));
    EXPECT_FALSE(samples.Has("ORPHAN-SAMPLE"));

    // A saved rule whose plug-in is not loaded in this run: no row of table map is deleted.
    const std::string unused2 = map.SaveMapData("another text nobody uses");
    {
        auto view = Start();
        view->Tree().setCurrentItem(view->Tree()._GetActiveTree());
        QTreeWidgetItem* item = view->AddRuleItem(MakeRuleText(99, L"Unloaded", "u"), true);
        ASSERT_TRUE(item);
        unloadedKey = CIconCtreeCtrl::ItemKey(item);
        view->SaveTreeByKey("BOOK");
    }
    ASSERT_TRUE(ReadStoredHead(unloadedKey, head));
    unloadedCore = head.COREMD6;
    map.ResetCounts();
    bus.ClearDiagnostics();
    {
        auto view = Start();
        EXPECT_EQ(view->LastCleanUp(), CleanUpResult::kMapKept);
    }
    for (const std::string& key : {loadedKey, extra, unloadedKey, unloadedCore, unused2})
        EXPECT_TRUE(map.Has(key)) << key;
    EXPECT_EQ(bus.DiagnosticsWith("plug-in is not loaded"), 1u);

    // A clean-up stopped early deletes nothing.
    map.ResetCounts();
    bool purged = false;
    const PurgeRows purge = [&](const std::function<bool()>&) { return purged = true; };
    CleanUpStores stores{purge, purge};
    EXPECT_EQ(RunRuleCleanUp({{loadedKey, {}}}, stores, [] { return true; }),
              CleanUpResult::kStopped);
    EXPECT_FALSE(purged);
}

// The tables' deletions get the clean-up's stop: one stopped ends the clean-up there (the
// samples are not deleted after a stopped map), one refused by data.db is no clean-up done.
TEST_F(RuleTree, TheCleanUpsDeletionsAnswerToItsStop) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    std::string key;
    {
        auto view = Start();
        view->Tree().setCurrentItem(view->Tree()._GetActiveTree());
        QTreeWidgetItem* item = view->AddRuleItem(MakeRuleText(RULE_INTEGER, L"R", "r"), true);
        ASSERT_TRUE(item);
        key = CIconCtreeCtrl::ItemKey(item);
    }
    enum class End { kDone, kStopped, kRefused };
    struct Case {
        End map;
        End samples;
        CleanUpResult result;
        bool samplesAsked;
    };
    const Case cases[] = {
        {End::kDone, End::kDone, CleanUpResult::kPurged, true},
        {End::kStopped, End::kDone, CleanUpResult::kStopped, false},
        {End::kDone, End::kStopped, CleanUpResult::kStopped, true},
        {End::kRefused, End::kDone, CleanUpResult::kFailed, true},
        {End::kDone, End::kRefused, CleanUpResult::kFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        bool stop = false;
        std::vector<std::string> asked;
        const auto table = [&](const char* name, End end) -> PurgeRows {
            return [&, name, end](const std::function<bool()>& stopRequested) {
                asked.push_back(name);
                EXPECT_FALSE(stopRequested()) << name;
                stop = end == End::kStopped;  // the program closes meanwhile
                EXPECT_EQ(stopRequested(), stop) << name << ": the clean-up's own stop";
                return end == End::kDone;
            };
        };
        const CleanUpStores stores{table("map", c.map), table("samples", c.samples)};
        EXPECT_EQ(RunRuleCleanUp({{key, {}}}, stores, [&] { return stop; }), c.result);
        EXPECT_EQ(asked.size(), c.samplesAsked ? 2u : 1u);
    }
}

// Closing the view while the clean-up deletes rows ends it at once: the deletion sees the stop
// and the thread ends within the stop wait, never abandoned with the stores it uses.
TEST_F(RuleTree, ClosingTheViewStopsTheCleanUpWhileItDeletes) {
    std::atomic<bool> deleting{false};
    std::atomic<bool> sawStop{false};
    hooks.cleanUp.purgeMap = [&](const std::function<bool()>& stopRequested) {
        deleting = true;
        while (!stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = true;
        return false;
    };
    auto view = std::make_unique<CLeftRuleView>(hooks);
    view->OnInitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return deleting.load(); }));
    EXPECT_FALSE(view->CleanUpDone());
    EXPECT_TRUE(view->StopCleanUp()) << "ended, not abandoned";
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(view->CleanUpDone());
    EXPECT_EQ(view->LastCleanUp(), CleanUpResult::kStopped);
}

TEST_F(RuleTree, APendingPickIsAnsweredWithTheClickedRuleOrCancelled) {
    StoreTextbooks({{L"Book", "BOOK", 3}});
    auto view = Start();
    view->Tree().setCurrentItem(view->Tree()._GetActiveTree());
    QTreeWidgetItem* item = view->AddRuleItem(MakeRuleText(RULE_INTEGER, L"Picked", "p"), true);
    ASSERT_NE(item, nullptr);
    const std::string key = CIconCtreeCtrl::ItemKey(item);
    shown.clear();
    using Pick = std::pair<unsigned int, std::string>;

    EXPECT_EQ(view->f_MSG_PICK_RULE_INSTANCE(MSG_IDLE), -1);  // not a combiner's answer id
    EXPECT_FALSE(view->PickPending());
    ASSERT_EQ(view->f_MSG_PICK_RULE_INSTANCE(MSG_GRP_ADD_INSTANCE), 0);
    emit view->Tree().itemClicked(item, 0);
    EXPECT_TRUE(shown.empty());  // answered, not shown
    EXPECT_FALSE(view->PickPending());

    // A new request gives up the pending one; Escape cancels; no pick, no answer.
    view->f_MSG_PICK_RULE_INSTANCE(MSG_GRP_ADD_INSTANCE);
    view->f_MSG_PICK_RULE_INSTANCE(MSG_PG_ADD_INSTANCE);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view->Tree(), &escape);
    EXPECT_FALSE(view->AnswerPick(item));
    EXPECT_EQ(bus.picks, (std::vector<Pick>{{MSG_GRP_ADD_INSTANCE, key},
                                            {MSG_GRP_ADD_INSTANCE, "(none)"},
                                            {MSG_PG_ADD_INSTANCE, "(none)"}}));
    emit view->Tree().itemClicked(item, 0);  // no pick: the rule is shown again
    EXPECT_EQ(shown.size(), 1u);
}

// In the template folder the built-in default rule stays as it is, while a teacher's rule saved
// under a template rule's name is renamed, moved to another textbook and deleted, each change
// stored at once with every tree it touched. Deleting leaves the stored rows: the next start's
// clean-up finds nothing using them and deletes them.
TEST_F(RuleTree, TeachersRulesInTheTemplateFolderAreTidiedAndStoredAtOnce) {
    StoreTextbooks({{L"内置", kBuiltIn, SHOW_JiaoCaiType}, {L"Book", "BOOK", 3}});
    plat::MessageBoxRecorder boxes(plat::IDYES);
    auto view = Start();
    CIconCtreeCtrl& tree = view->Tree();
    QTreeWidgetItem* templates = tree._GetTmpltItem();
    QTreeWidgetItem* book = tree.RootItem()->child(1);
    ASSERT_TRUE(templates && templates->childCount() == 1);
    QTreeWidgetItem* builtIn = templates->child(0);
    ASSERT_TRUE(view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"Sums", "the teacher's"), 0));
    ASSERT_EQ(templates->childCount(), 2);
    QTreeWidgetItem* mine = templates->child(1);
    tree.setCurrentItem(book);
    ASSERT_TRUE(view->OnRuleArrived(MakeRuleText(RULE_INTEGER, L"Taken", "taken"), 0));
    auto stored = [&](const std::string& key) {
        return db_global::ReadGlobalData(key) == tree._GenerateTree(key);
    };

    EXPECT_FALSE(tree.RenameItem(builtIn, L"x"));
    EXPECT_FALSE(tree.MoveItem(builtIn, book, -1));
    EXPECT_FALSE(tree.DeleteItem(builtIn));
    EXPECT_EQ(CIconCtreeCtrl::ItemName(builtIn), L"Sums");

    ASSERT_TRUE(tree.RenameItem(mine, L"Mine"));
    EXPECT_TRUE(stored(kBuiltIn));
    ASSERT_TRUE(tree.MoveItem(mine, book, -1));
    EXPECT_EQ(Names(templates), std::vector<std::wstring>{L"Sums"});
    EXPECT_EQ(Names(book), (std::vector<std::wstring>{L"Taken", L"Mine"}));
    EXPECT_TRUE(stored(kBuiltIn));
    EXPECT_TRUE(stored("BOOK"));

    // A name the textbook holds is refused with a message; nothing is stored anew.
    const std::string bookText = db_global::ReadGlobalData("BOOK");
    const size_t boxCount = boxes.Entries().size();
    EXPECT_FALSE(tree.RenameItem(mine, L"Taken"));
    ASSERT_EQ(boxes.Entries().size(), boxCount + 1);
    EXPECT_EQ(boxes.Entries().back().text,
              L"[Book] 中已有名为 [Taken] 的规则或文件夹，请换一个名称或位置。");
    EXPECT_EQ(db_global::ReadGlobalData("BOOK"), bookText);

    const std::string key = CIconCtreeCtrl::ItemKey(mine);
    RHData head;
    ASSERT_TRUE(ReadStoredHead(key, head));
    ASSERT_TRUE(tree.DeleteItem(mine));
    EXPECT_EQ(Names(book), std::vector<std::wstring>{L"Taken"});
    EXPECT_TRUE(stored("BOOK"));
    EXPECT_TRUE(map.Has(key));
    EXPECT_TRUE(map.Has(head.COREMD6));

    view.reset();
    map.ResetCounts();
    auto next = Start();
    EXPECT_EQ(next->LastCleanUp(), CleanUpResult::kPurged);
    EXPECT_FALSE(map.Has(key));
    EXPECT_FALSE(map.Has(head.COREMD6));
    EXPECT_EQ(Names(next->Tree()._GetTmpltItem()), std::vector<std::wstring>{L"Sums"});
}

// A built-in tree stored while teachers' rules in the template folder lost their flag: the
// first rule of each name stays the fixed default, later ones of that name are the teacher's
// again, and the tree is stored so.
TEST_F(RuleTree, TeachersRulesStoredWithoutTheirFlagGetItBack) {
    StoreTextbooks({{L"内置", kBuiltIn, SHOW_JiaoCaiType}});
    {
        CIconCtreeCtrl old;
        ASSERT_TRUE(old._LoadTree("", SHOW_JiaoCaiType, kBuiltIn, L"内置"));
        QTreeWidgetItem* folder = old._GetTmpltItem();
        for (const char* key : {"DEFAULT", "TEACHERS", "OTHER"}) {
            QTreeWidgetItem* item = old.AddDataItem(L"", key, false, folder);
            ASSERT_TRUE(item);
            item->setText(0, std::string(key) == "OTHER" ? "Other" : "Sums");  // as stored then
        }
        ASSERT_TRUE(db_global::SaveGlobalData(kBuiltIn, old._GenerateTree(kBuiltIn)));
    }
    auto view = Start();
    QTreeWidgetItem* folder = view->Tree()._GetTmpltItem();
    ASSERT_EQ(Names(folder), (std::vector<std::wstring>{L"Sums", L"Sums", L"Other"}));
    EXPECT_FALSE(CIconCtreeCtrl::ItemFlag(folder->child(0)));
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(folder->child(1)));
    EXPECT_FALSE(CIconCtreeCtrl::ItemFlag(folder->child(2)));
    EXPECT_EQ(db_global::ReadGlobalData(kBuiltIn), view->Tree()._GenerateTree(kBuiltIn));
}

}  // namespace
