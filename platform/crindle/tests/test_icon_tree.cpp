// The rule tree control's stored text and the textbook list's text: round trips, and stored
// texts from outside refused whole; the pictures of the icon strip and the samples' tool tips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolTip>
#include <functional>
#include <map>
#include <set>

#include "platform/crindle/CIconCtreeCtrl.h"
#include "platform/crindle/JiaoCaiData.h"
#include "platform/crindle/RuleTreeEdit.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/PopupMenu.h"

namespace {

const std::string kKeyA(32, 'A');
const std::string kKeyB(32, 'B');

TEST(JiaoCaiList, RoundTripsAndKeepsWhatWasReadBeforeABadLine) {
    const std::vector<JiaoCaiData> list = {{L"内置", "00000000000000000000", SHOW_JiaoCaiType},
                                           {L"二年级\t上", "BOOK2", 3}};
    const std::string text = JiaoCaiData::SaveStr(list);
    EXPECT_EQ(text,
              "1\t00000000000000000000\t\xE5\x86\x85\xE7\xBD\xAE\n3\tBOOK2\t\xE4\xBA\x8C"
              "\xE5\xB9\xB4\xE7\xBA\xA7 \xE4\xB8\x8A\n");
    std::vector<JiaoCaiData> read;
    ASSERT_TRUE(JiaoCaiData::LoadStr(text, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].m_name, L"二年级 上");
    EXPECT_EQ(read[1].m_key, "BOOK2");
    EXPECT_EQ(read[1].m_type, 3);

    for (const std::string bad :
         {"x\tK\tname", "1\tbad key\tname", "1\t\tname", "1\tK", "-1\tK\tname", "1\tK\tna\tme"}) {
        EXPECT_FALSE(JiaoCaiData::LoadStr("2\tFIRST\tok\n" + bad + "\n3\tLAST\tok", read)) << bad;
        ASSERT_EQ(read.size(), 1u) << bad;
        EXPECT_EQ(read[0].m_key, "FIRST");
    }
    EXPECT_TRUE(JiaoCaiData::LoadStr("", read));
    EXPECT_TRUE(read.empty());
}

class IconTree : public ::testing::Test {
protected:
    // A textbook with a folder (open), a nested folder, rule items with sub-rules.
    std::string Sample() {
        CIconCtreeCtrl tree;
        EXPECT_TRUE(tree._LoadTree("", 3, "BOOK", L"课本"));
        QTreeWidgetItem* book = tree._GetActiveTree();
        QTreeWidgetItem* unit = tree.AddFolder(L"第一单元", CIconCtreeCtrl::kFolderUser, book);
        QTreeWidgetItem* lesson = tree.AddFolder(L"第1课", 6, unit);
        EXPECT_TRUE(tree.AddDataItem(L"加法", kKeyA, true, lesson, {kKeyB}));
        EXPECT_TRUE(tree.AddDataItem(L"减法", kKeyB, false, book));
        unit->setExpanded(true);
        return tree._GenerateTree("BOOK");
    }
};

TEST_F(IconTree, AStoredTreeLoadsBackAsItWas) {
    const std::string text = Sample();
    CIconCtreeCtrl tree;
    ASSERT_TRUE(tree._LoadTree(text, 3, "BOOK", L"ignored"));
    EXPECT_EQ(tree._GenerateTree("BOOK"), text);
    EXPECT_EQ(tree._GenerateTree("OTHER"), "");

    std::vector<QTreeWidgetItem*> rules;
    tree.ForEachRuleItem([&](QTreeWidgetItem* item) { rules.push_back(item); });
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(rules[0]), kKeyA);
    EXPECT_EQ(CIconCtreeCtrl::SubKeys(rules[0]), std::vector<std::string>{kKeyB});
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(rules[0]));
    EXPECT_FALSE(CIconCtreeCtrl::ItemFlag(rules[1]));
    EXPECT_EQ(tree.GetFullRuleName(rules[0]), L"[第一单元][第1课]加法");
    EXPECT_EQ(tree._GetTreeKey(rules[0]), "BOOK");
    EXPECT_EQ(tree.TextbookOf(rules[0])->text(0).toStdWString(), L"课本");

    // The open state comes back with LoadDirOpenStatus.
    QTreeWidgetItem* unit = tree.TextbookOf(rules[0])->child(0);
    EXPECT_FALSE(unit->isExpanded());
    tree.LoadDirOpenStatus(tree.RootItem());
    EXPECT_TRUE(unit->isExpanded());
    EXPECT_FALSE(unit->child(0)->isExpanded());

    // The same key in a folder gives the item that is there.
    EXPECT_EQ(tree.AddDataItem(L"again", kKeyA, true, rules[0]->parent()), rules[0]);
    EXPECT_EQ(tree.AddDataItem(L"bad", "bad key", true, rules[0]->parent()), nullptr);
    EXPECT_EQ(tree.AddDataItem(L"on a rule", kKeyA, true, rules[0]), nullptr);
}

// A new rule item never takes a name its folder holds (a folder's name counts too); a rule
// item takes a new key where it stands, keeping its name, flag and sub-rules.
TEST_F(IconTree, NewRuleItemsTakeFreeNamesAndKeysChangeInPlace) {
    CIconCtreeCtrl tree;
    ASSERT_TRUE(tree._LoadTree(Sample(), 3, "BOOK", L""));
    QTreeWidgetItem* unit = tree._GetActiveTree()->child(0);
    QTreeWidgetItem* lesson = unit->child(0);
    const std::string kKeyC(32, 'C');
    const std::string kKeyD(32, 'D');
    QTreeWidgetItem* second = tree.AddDataItem(L"加法", kKeyB, true, lesson);
    QTreeWidgetItem* third = tree.AddDataItem(L"加法", kKeyC, true, lesson);
    QTreeWidgetItem* beside = tree.AddDataItem(L"第1课", kKeyC, true, unit);
    ASSERT_TRUE(second && third && beside);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(second), L"加法(2)");
    EXPECT_EQ(CIconCtreeCtrl::ItemName(third), L"加法(3)");
    EXPECT_EQ(CIconCtreeCtrl::ItemName(beside), L"第1课(2)");
    EXPECT_EQ(tree.AddDataItem(L"加法", kKeyC, true, lesson), third);  // held already

    QTreeWidgetItem* first = lesson->child(0);
    tree.SetCurRuleItem(first);
    ASSERT_TRUE(tree.SetItemKey(first, kKeyD));
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(first), kKeyD);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(first), L"加法");
    EXPECT_EQ(CIconCtreeCtrl::SubKeys(first), std::vector<std::string>{kKeyB});
    EXPECT_TRUE(CIconCtreeCtrl::ItemFlag(first));
    EXPECT_EQ(lesson->indexOfChild(first), 0);
    EXPECT_EQ(tree.CurRuleItem(), first);
    EXPECT_FALSE(tree.SetItemKey(first, "bad key"));
    EXPECT_FALSE(tree.SetItemKey(lesson, kKeyD));
    CIconCtreeCtrl other;
    EXPECT_FALSE(other.SetItemKey(first, kKeyD));
    EXPECT_EQ(CIconCtreeCtrl::ItemKey(first), kKeyD);
}

TEST_F(IconTree, TheBuiltInTextbookGetsItsTemplateFolder) {
    CIconCtreeCtrl tree;
    ASSERT_TRUE(tree._LoadTree("", SHOW_JiaoCaiType, "00000000000000000000", L"内置"));
    QTreeWidgetItem* folder = tree._GetTmpltItem();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(tree.AddDataItem(L"Sums", kKeyA, false, folder));
    std::set<std::wstring> names;
    tree.GetAllTmpltRuleNames(names);
    EXPECT_EQ(names, std::set<std::wstring>{L"Sums"});
    // Stored and read again, the template folder is not doubled.
    const std::string text = tree._GenerateTree("00000000000000000000");
    CIconCtreeCtrl again;
    ASSERT_TRUE(again._LoadTree(text, SHOW_JiaoCaiType, "00000000000000000000", L""));
    EXPECT_EQ(again._GenerateTree("00000000000000000000"), text);
}

TEST_F(IconTree, RefusedTextsAddNothing) {
    // Folders nested deeper than the limit; each closes with "]}".
    std::string deep = R"({"name":"n","key":"BOOK","items":[)";
    for (int i = 0; i < 40; ++i)
        deep += R"({"folder":"f","ftype":8,"items":[)";
    for (int i = 0; i < 40; ++i)
        deep += "]}";
    deep += "]}";
    const std::string texts[] = {
        "not json",
        R"([1,2])",
        R"({"name":"n","key":"OTHER","items":[]})",
        R"({"name":"n","key":"BOOK","items":[{"rule":"r","key":"bad key"}]})",
        R"({"name":"n","key":"BOOK","items":[{"rule":"r","key":"K","sub":["a b"]}]})",
        R"({"name":"n","key":"BOOK","items":[{"what":"r"}]})",
        R"({"name":"n","key":"BOOK","items":[{"folder":"f","ftype":2}]})",
        R"({"name":"n","key":"BOOK","items":{"rule":"r"}})",
        deep,
    };
    for (const std::string& text : texts) {
        CIconCtreeCtrl tree;
        EXPECT_FALSE(tree._LoadTree(text, 3, "BOOK", L"n")) << text.substr(0, 80);
        EXPECT_EQ(tree.topLevelItemCount(), 0) << text.substr(0, 80);
    }
}

// Folder paths are found or made, and never nest deeper than a stored tree may: the deepest
// folder FolderPath makes (with a rule in it) loads back, one level more is refused and makes
// nothing.
TEST_F(IconTree, FolderPathsStayWithinWhatAStoredTreeHolds) {
    CIconCtreeCtrl tree;
    ASSERT_TRUE(tree._LoadTree(Sample(), 3, "BOOK", L""));
    QTreeWidgetItem* book = tree._GetActiveTree();
    QTreeWidgetItem* unit = book->child(0);
    EXPECT_EQ(tree.FolderPath(book, {L"第一单元", L"", L"第1课"}), unit->child(0));
    EXPECT_EQ(tree.FolderPath(book, {}), book);
    EXPECT_EQ(tree.FolderPath(book->child(1), {L"x"}), nullptr);  // a rule item

    std::vector<std::wstring> names(CIconCtreeCtrl::kMaxDepth - 2, L"f");
    QTreeWidgetItem* deep = tree.FolderPath(unit, names);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(CIconCtreeCtrl::FolderNames(deep).size() + 1, size_t(CIconCtreeCtrl::kMaxDepth - 1));
    ASSERT_TRUE(tree.AddDataItem(L"deep", kKeyA, true, deep));
    const std::string text = tree._GenerateTree("BOOK");
    EXPECT_EQ(tree.FolderPath(deep, {L"g"}), nullptr);
    EXPECT_NE(tree.FolderPath(unit, {L"f", L"g"}), nullptr);  // found, then made
    EXPECT_EQ(tree.FolderPath(book, std::vector<std::wstring>(CIconCtreeCtrl::kMaxDepth, L"h")),
              nullptr);
    EXPECT_EQ(book->childCount(), 2);
    EXPECT_EQ(deep->childCount(), 1);
    CIconCtreeCtrl again;
    ASSERT_TRUE(again._LoadTree(text, 3, "BOOK", L""));
    EXPECT_EQ(again._GenerateTree("BOOK"), text);
}

TEST_F(IconTree, UserItemsAreRenamedAndDeletedAfterTheQuestion) {
    struct Owner : iIconTreeOwner {
        bool OnTreeChanged(const std::string& key, std::wstring*) override {
            changed.push_back(key);
            return true;
        }
        bool GetFolderIcon(int, int*) override { return false; }
        bool GetRuleItemIcon(const std::string&, int*, std::vector<int>*) override { return false; }
        void OnShowRule(QTreeWidgetItem*) override {}
        void OnOpenRule(QTreeWidgetItem*) override {}
        QImage GetRuleSample(const std::string&) override { return {}; }
        std::vector<std::string> changed;
    } owner;
    CIconCtreeCtrl tree;
    ASSERT_TRUE(tree._LoadTree(Sample(), 3, "BOOK", L""));
    tree.SetOwner(&owner);
    QTreeWidgetItem* book = tree._GetActiveTree();
    QTreeWidgetItem* fixed = book->child(1);
    EXPECT_FALSE(tree.RenameItem(fixed, L"x"));  // a template rule stays as it is

    // The menus: the root expands and collapses the tree, a fixed rule can only be opened, a
    // user folder edited.
    plat::MenuRecorder menus;
    tree.OnContextMenu(tree.RootItem(), 0, 0);
    tree.OnContextMenu(fixed, 0, 0);
    tree.OnContextMenu(book->child(0), 0, 0);
    ASSERT_EQ(menus.menus.size(), 3u);
    auto ids = [](const plat::MenuItems& items) {
        std::vector<int> out;
        for (const plat::MenuItem& item : items)
            out.push_back(item.id);
        return out;
    };
    EXPECT_EQ(ids(menus.menus[0]),
              (std::vector<int>{CIconCtreeCtrl::kCmdExpandAll, CIconCtreeCtrl::kCmdCollapseAll}));
    EXPECT_EQ(ids(menus.menus[1]), std::vector<int>{CIconCtreeCtrl::kCmdOpenRule});
    EXPECT_EQ(ids(menus.menus[2]),
              (std::vector<int>{CIconCtreeCtrl::kCmdNewFolder, CIconCtreeCtrl::kCmdRename,
                                CIconCtreeCtrl::kCmdDelete}));

    QTreeWidgetItem* folder = tree.NewFolder(book);
    ASSERT_TRUE(folder);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(folder), L"新建文件夹");
    EXPECT_TRUE(tree.RenameItem(folder, L"练习"));
    EXPECT_EQ(owner.changed.size(), 2u);

    plat::MessageBoxRecorder boxes(plat::IDNO);
    EXPECT_FALSE(tree.DeleteItem(folder));
    EXPECT_EQ(book->childCount(), 3);
    boxes.SetAnswer(plat::IDYES);
    EXPECT_TRUE(tree.DeleteItem(folder));
    EXPECT_EQ(book->childCount(), 2);
    EXPECT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(owner.changed, std::vector<std::string>(3, "BOOK"));
    EXPECT_EQ(tree._GenerateTree("BOOK").find("\xE7\xBB\x83"), std::string::npos);  // 练
}

// Folders and rule items show their tiles of the strip (the owner names them); resting on a rule
// item with a sample shows the sample as the tool tip, scaled down when wide; a folder and a rule
// without a sample keep the tree's own tip.
TEST_F(IconTree, TilesOfTheStripAndTheSampleAsToolTip) {
    struct Owner : iIconTreeOwner {
        bool OnTreeChanged(const std::string&, std::wstring*) override { return true; }
        bool GetFolderIcon(int, int* packed) override {
            *packed = 24 | (25 << 16);
            return true;
        }
        bool GetRuleItemIcon(const std::string& key, int* icon, std::vector<int>*) override {
            *icon = key == kKeyA ? 4 : 39;
            return true;
        }
        void OnShowRule(QTreeWidgetItem*) override {}
        void OnOpenRule(QTreeWidgetItem*) override {}
        QImage GetRuleSample(const std::string& key) override {
            asked.push_back(key);
            if (key != kKeyA)
                return {};
            QImage sample(1000, 300, QImage::Format_RGB32);
            sample.fill(Qt::blue);
            return sample;
        }
        std::vector<std::string> asked;
    } owner;
    QImage strip(200, 80, QImage::Format_RGB32);
    strip.fill(Qt::white);
    CIconCtreeCtrl tree;
    tree.SetOwner(&owner);
    tree.SetIcons(strip);
    tree.resize(300, 300);
    ASSERT_TRUE(tree._LoadTree(Sample(), 3, "BOOK", L""));
    tree.expandAll();
    QTreeWidgetItem* book = tree._GetActiveTree();
    QTreeWidgetItem* unit = book->child(0);
    QTreeWidgetItem* rule = unit->child(0)->child(0);
    QTreeWidgetItem* other = book->child(1);
    EXPECT_FALSE(unit->icon(0).isNull());
    EXPECT_EQ(CIconCtreeCtrl::ItemIcon(unit), 24);
    EXPECT_EQ(CIconCtreeCtrl::ItemIcon(unit, true), 25);
    EXPECT_EQ(CIconCtreeCtrl::ItemIcon(rule), 4);
    EXPECT_FALSE(rule->icon(0).isNull());

    EXPECT_TRUE(tree.RuleSample(unit).isNull());
    EXPECT_TRUE(owner.asked.empty()) << "folders have no sample";
    EXPECT_EQ(tree.RuleSample(rule).size(), QSize(1000, 300));
    EXPECT_TRUE(tree.RuleSample(other).isNull());
    EXPECT_TRUE(tree.RuleSample(nullptr).isNull());

    // The tip holds the picture, no wider than the tip's width.
    const QString tip = CIconCtreeCtrl::SampleToolTip(tree.RuleSample(rule));
    const QString head = QStringLiteral("<img src=\"data:image/png;base64,");
    ASSERT_TRUE(tip.startsWith(head));
    const QByteArray png = QByteArray::fromBase64(tip.mid(head.size()).chopped(2).toLatin1());
    const QImage shown = QImage::fromData(png, "PNG");
    EXPECT_EQ(shown.size(), QSize(CIconCtreeCtrl::kSampleTipWidth, 144));
    EXPECT_TRUE(CIconCtreeCtrl::SampleToolTip(QImage()).isEmpty());

    // Resting the pointer on the rule item shows it.
    tree.show();
    tree.scrollToItem(rule);
    const QPoint at = tree.visualItemRect(rule).center();
    QHelpEvent event(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
    EXPECT_EQ(QToolTip::text(), tip);
    QToolTip::hideText();
}

// Who may rename and move what, and where to: the user's own items only, into folders that take
// items, never into themselves, never onto a name the folder holds.
TEST(RuleTreeEdit, OnlyTheUsersOwnItemsChangeAndNamesStayApartInAFolder) {
    using namespace rule_tree_edit;
    const Node userRule{false, 0, true}, fixedRule{false, 0, false};
    const Node userFolder{true, kFolderUser, false}, templates{true, kFolderTemplate, false};
    const Node textbook{true, kFolderTextbook, false}, root{true, kFolderRoot, false};
    const Node otherFolder{true, 6, false};
    const std::vector<std::wstring> others = {L"Sums", L"练习"};
    struct Rename {
        Node item;
        std::wstring name;
        Verdict verdict;
    };
    const Rename renames[] = {
        {userRule, L"Mine", Verdict::kAllowed},      {userFolder, L"Mine", Verdict::kAllowed},
        {userRule, L"Sums", Verdict::kNameTaken},    {userFolder, L"练习", Verdict::kNameTaken},
        {userRule, L" \u3000", Verdict::kEmptyName}, {userRule, L"", Verdict::kEmptyName},
        {userFolder, L"二[上]", Verdict::kBracket},  {userRule, L"a]b", Verdict::kBracket},
        {fixedRule, L"Mine", Verdict::kFixed},       {templates, L"Mine", Verdict::kFixed},
        {textbook, L"Mine", Verdict::kFixed},        {root, L"Mine", Verdict::kFixed},
        {otherFolder, L"Mine", Verdict::kFixed},
    };
    for (const Rename& rename : renames)
        EXPECT_EQ(CheckRename(rename.item, rename.name, others), rename.verdict)
            << rename.item.folder << " " << rename.item.folderType;
    struct Move {
        Node item;
        Node target;
        bool inside;
        std::wstring name;
        Verdict verdict;
    };
    const Move moves[] = {
        {userRule, textbook, false, L"Mine", Verdict::kAllowed},
        {userRule, templates, false, L"Mine", Verdict::kAllowed},
        {userFolder, userFolder, false, L"Mine", Verdict::kAllowed},
        {userFolder, templates, false, L"Mine", Verdict::kAllowed},
        {userRule, userFolder, false, L"Sums", Verdict::kNameTaken},
        {userFolder, userFolder, true, L"Mine", Verdict::kIntoItself},
        {fixedRule, textbook, false, L"Mine", Verdict::kFixed},
        {userRule, root, false, L"Mine", Verdict::kNoFolder},
        {userRule, otherFolder, false, L"Mine", Verdict::kNoFolder},
        {userRule, userRule, false, L"Mine", Verdict::kNoFolder},
    };
    for (const Move& move : moves)
        EXPECT_EQ(CheckMove(move.item, move.target, move.inside, move.name, others), move.verdict)
            << move.target.folderType;
    // Only a taken name is told; the others change nothing without a word.
    EXPECT_EQ(RefusalText(Verdict::kNameTaken, L"Sums", L"规则模板"),
              L"[规则模板] 中已有名为 [Sums] 的规则或文件夹，请换一个名称或位置。");
    EXPECT_EQ(RefusalText(Verdict::kBracket, L"a]b", L"x"),
              L"名称中不能含有“[”或“]”，请换一个名称。");
    for (Verdict quiet : {Verdict::kAllowed, Verdict::kFixed, Verdict::kEmptyName,
                          Verdict::kNoFolder, Verdict::kIntoItself})
        EXPECT_EQ(RefusalText(quiet, L"Sums", L"x"), L"");
    EXPECT_EQ(FreeName(L"新建文件夹", {}), L"新建文件夹");
    EXPECT_EQ(FreeName(L"新建文件夹", {L"新建文件夹", L"新建文件夹(2)"}), L"新建文件夹(3)");
}

// Two textbooks: "A" with a user folder, a rule in it and a fixed rule; "B" with a rule of the
// same name as A's and a folder. The owner keeps the trees it is handed, and refuses the
// textbooks named in refused as a full disk would.
class TreeEdits : public ::testing::Test {
protected:
    struct Owner : iIconTreeOwner {
        bool OnTreeChanged(const std::string& key, std::wstring* why) override {
            changed.push_back(key);
            if (refused.count(key)) {
                *why = L"磁盘空间已满";
                return false;
            }
            if (tree)
                stored[key] = tree->_GenerateTree(key);
            return true;
        }
        bool GetFolderIcon(int, int*) override { return false; }
        bool GetRuleItemIcon(const std::string&, int*, std::vector<int>*) override { return false; }
        void OnShowRule(QTreeWidgetItem*) override {}
        void OnOpenRule(QTreeWidgetItem*) override {}
        QImage GetRuleSample(const std::string&) override { return {}; }
        std::vector<std::string> changed;
        std::set<std::string> refused;
        std::map<std::string, std::string> stored;
        const CIconCtreeCtrl* tree = nullptr;
    };

    TreeEdits() {
        EXPECT_TRUE(tree._LoadTree("", 3, "A", L"A"));
        EXPECT_TRUE(tree._LoadTree("", 3, "B", L"B"));
        a = tree.RootItem()->child(0);
        b = tree.RootItem()->child(1);
        unit = tree.AddFolder(L"单元", CIconCtreeCtrl::kFolderUser, a);
        sums = tree.AddDataItem(L"Sums", kKeyA, true, unit);
        fixed = tree.AddDataItem(L"Fixed", kKeyB, false, a);
        EXPECT_TRUE(tree.AddDataItem(L"Sums", kKeyB, true, b));
        bFolder = tree.AddFolder(L"练习", CIconCtreeCtrl::kFolderUser, b);
        tree.SetOwner(&owner);
    }
    static std::vector<std::wstring> Names(QTreeWidgetItem* folder) {
        std::vector<std::wstring> names;
        for (int i = 0; i < folder->childCount(); ++i)
            names.push_back(CIconCtreeCtrl::ItemName(folder->child(i)));
        return names;
    }

    // The drag events reach the control only from a drag under way; tests hand them over.
    struct Tree : CIconCtreeCtrl {
        using CIconCtreeCtrl::dragMoveEvent;
        using CIconCtreeCtrl::dropEvent;
    };

    Owner owner;
    Tree tree;
    QTreeWidgetItem *a, *b, *unit, *sums, *fixed, *bFolder;
};

TEST_F(TreeEdits, MovesAreRefusedOnATakenNameAndHandBothTextbooksOver) {
    plat::MessageBoxRecorder boxes;
    const std::string storedA = tree._GenerateTree("A");
    const std::string storedB = tree._GenerateTree("B");
    // Refused: a name B holds (told), the fixed rule, a folder into itself, the root.
    EXPECT_FALSE(tree.MoveItem(sums, b, -1));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text,
              L"[B] 中已有名为 [Sums] 的规则或文件夹，请换一个名称或位置。");
    EXPECT_FALSE(tree.MoveItem(fixed, b, -1));
    EXPECT_FALSE(tree.MoveItem(unit, unit, -1));
    EXPECT_FALSE(tree.MoveItem(a, b, -1));
    EXPECT_FALSE(tree.MoveItem(unit, tree.RootItem(), -1));
    EXPECT_EQ(boxes.Entries().size(), 1u);
    EXPECT_TRUE(owner.changed.empty());
    EXPECT_EQ(tree._GenerateTree("A"), storedA);
    EXPECT_EQ(tree._GenerateTree("B"), storedB);

    // Within a textbook: before the fixed rule, then back at the end; one tree handed over.
    ASSERT_TRUE(tree.MoveItem(sums, a, 1));
    EXPECT_EQ(Names(a), (std::vector<std::wstring>{L"单元", L"Sums", L"Fixed"}));
    ASSERT_TRUE(tree.MoveItem(sums, a, 3));
    EXPECT_EQ(Names(a), (std::vector<std::wstring>{L"单元", L"Fixed", L"Sums"}));
    EXPECT_EQ(owner.changed, (std::vector<std::string>{"A", "A"}));

    // Between textbooks: a folder with its rule, into B's folder; both trees handed over (the
    // one it enters first), the moved folder's open state kept.
    owner.changed.clear();
    ASSERT_TRUE(tree.MoveItem(sums, unit, 0));
    tree.expandItem(unit);
    owner.changed.clear();
    ASSERT_TRUE(tree.MoveItem(unit, bFolder, -1));
    EXPECT_EQ(owner.changed, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(unit->parent(), bFolder);
    EXPECT_TRUE(unit->isExpanded());
    EXPECT_EQ(tree._GetTreeKey(sums), "B");
    EXPECT_EQ(tree.GetFullRuleName(sums), L"[练习][单元]Sums");
    EXPECT_EQ(Names(a), std::vector<std::wstring>{L"Fixed"});
    CIconCtreeCtrl again;
    ASSERT_TRUE(again._LoadTree(tree._GenerateTree("B"), 3, "B", L"B"));
    std::vector<std::wstring> rules;
    again.ForEachRuleItem(
        [&](QTreeWidgetItem* item) { rules.push_back(again.GetFullRuleName(item)); });
    EXPECT_EQ(rules, (std::vector<std::wstring>{L"Sums", L"[练习][单元]Sums"}));
}

// The root's menu opens or closes every folder and stores the textbooks so; the template folder's
// menu makes folders in it.
TEST_F(TreeEdits, TheRootAndTheTemplateFolderHaveTheirMenus) {
    ASSERT_TRUE(tree._LoadTree("", SHOW_JiaoCaiType, "00000000000000000000", L"内置"));
    QTreeWidgetItem* templates = tree._GetTmpltItem();
    plat::MenuRecorder menus(CIconCtreeCtrl::kCmdNewFolder);
    tree.OnContextMenu(templates, 0, 0);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0], (plat::MenuItems{{CIconCtreeCtrl::kCmdNewFolder, L"新建文件夹"}}));
    ASSERT_EQ(templates->childCount(), 1);
    EXPECT_EQ(CIconCtreeCtrl::FolderTypeOf(templates->child(0)), CIconCtreeCtrl::kFolderUser);

    owner.changed.clear();
    menus.SetAnswer(CIconCtreeCtrl::kCmdExpandAll);
    tree.OnContextMenu(tree.RootItem(), 0, 0);
    EXPECT_EQ(menus.menus[1], (plat::MenuItems{{CIconCtreeCtrl::kCmdExpandAll, L"全部展开"},
                                               {CIconCtreeCtrl::kCmdCollapseAll, L"全部折叠"}}));
    EXPECT_TRUE(unit->isExpanded() && templates->isExpanded() && b->isExpanded());
    EXPECT_EQ(owner.changed, (std::vector<std::string>{"A", "B", "00000000000000000000"}));
    menus.SetAnswer(CIconCtreeCtrl::kCmdCollapseAll);
    tree.OnContextMenu(tree.RootItem(), 0, 0);
    EXPECT_FALSE(unit->isExpanded() || a->isExpanded() || templates->isExpanded());
    EXPECT_TRUE(tree.RootItem()->isExpanded());
    // Stored closed: a new start keeps them closed.
    CIconCtreeCtrl again;
    ASSERT_TRUE(again._LoadTree(tree._GenerateTree("A"), 3, "A", L"A"));
    again.LoadDirOpenStatus(again.RootItem());
    EXPECT_FALSE(again.RootItem()->child(0)->isExpanded());
}

// F2 edits the current item's name in place when it is the user's; the name the editor gives
// goes through the same checks as a rename; a new folder never takes a name the folder holds.
TEST_F(TreeEdits, F2RenamesInPlaceAndATakenNameIsRefused) {
    plat::MessageBoxRecorder boxes;
    tree.resize(300, 300);
    tree.show();
    tree.expandAll();
    owner.changed.clear();
    auto rename = [&](QTreeWidgetItem* item, const QString& name) {
        tree.setCurrentItem(item);
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&tree, &f2);
        auto* editor = tree.findChild<QLineEdit*>();
        if (!editor)
            return false;
        editor->setText(name);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();  // the editor commits from a queued call
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
        return true;
    };
    EXPECT_FALSE(rename(fixed, "x")) << "a fixed rule opens no editor";
    EXPECT_FALSE(rename(a, "x")) << "nor does a textbook";
    ASSERT_TRUE(rename(sums, "Other"));
    EXPECT_EQ(CIconCtreeCtrl::ItemName(sums), L"Other");
    EXPECT_EQ(owner.changed, std::vector<std::string>{"A"});
    EXPECT_TRUE(boxes.Entries().empty());

    ASSERT_TRUE(rename(unit, "Fixed"));
    EXPECT_EQ(CIconCtreeCtrl::ItemName(unit), L"单元");
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text,
              L"[A] 中已有名为 [Fixed] 的规则或文件夹，请换一个名称或位置。");
    EXPECT_EQ(owner.changed.size(), 1u);

    QTreeWidgetItem* first = tree.NewFolder(b);
    QTreeWidgetItem* second = tree.NewFolder(b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(CIconCtreeCtrl::ItemName(first), L"新建文件夹");
    EXPECT_EQ(CIconCtreeCtrl::ItemName(second), L"新建文件夹(2)");
}

// A drop moves the item its data names (the data the control's model gives for a drag); data
// from another control is refused, and so is a place the item may not go, already while it is
// dragged over.
TEST_F(TreeEdits, ADropMovesTheDraggedItem) {
    plat::MessageBoxRecorder boxes;
    tree.resize(300, 400);
    tree.show();
    tree.expandAll();
    owner.changed.clear();
    auto dragData = [](CIconCtreeCtrl& from, QTreeWidgetItem* item) {
        std::vector<int> path;
        for (QTreeWidgetItem* up = item; up; up = up->parent())
            path.insert(path.begin(), up->parent() ? up->parent()->indexOfChild(up)
                                                   : from.indexOfTopLevelItem(up));
        QModelIndex index;
        for (int row : path)
            index = from.model()->index(row, 0, index);
        return std::unique_ptr<QMimeData>(from.model()->mimeData({index}));
    };
    auto over = [&](const QMimeData* data, QTreeWidgetItem* on) {
        QDragMoveEvent event(tree.visualItemRect(on).center(), Qt::MoveAction, data, Qt::LeftButton,
                             Qt::NoModifier);
        tree.dragMoveEvent(&event);
        return event.isAccepted();
    };
    auto drop = [&](const QMimeData* data, QTreeWidgetItem* on) {
        QDropEvent event(tree.visualItemRect(on).center(), Qt::MoveAction, data, Qt::LeftButton,
                         Qt::NoModifier);
        tree.dropEvent(&event);
        return event.isAccepted();
    };
    EXPECT_EQ(dragData(tree, fixed), nullptr) << "a fixed rule is not dragged";
    const auto data = dragData(tree, unit);
    ASSERT_NE(data, nullptr);

    CIconCtreeCtrl other;
    ASSERT_TRUE(other._LoadTree("", 3, "A", L"A"));
    other.AddFolder(L"单元", CIconCtreeCtrl::kFolderUser, other.RootItem()->child(0));
    const auto foreign = dragData(other, other.RootItem()->child(0)->child(0));
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(over(foreign.get(), bFolder));
    EXPECT_FALSE(drop(foreign.get(), bFolder));
    EXPECT_FALSE(over(data.get(), sums)) << "into itself";
    EXPECT_FALSE(drop(data.get(), sums));
    EXPECT_EQ(unit->parent(), a);
    EXPECT_TRUE(owner.changed.empty());

    EXPECT_TRUE(over(data.get(), bFolder));
    EXPECT_TRUE(drop(data.get(), bFolder));
    EXPECT_EQ(unit->parent(), bFolder);
    EXPECT_EQ(owner.changed, (std::vector<std::string>{"B", "A"}));
}

// An edit whose textbook the owner could not store is undone, and the user is told what was not
// done and the owner's reason: the tree shows what is stored. A move that was stored into the
// textbook it entered but not out of the one it left goes back, and the entered one is stored
// again as it was; a deletion is stored before the item goes. Once stores work, so do edits.
TEST_F(TreeEdits, AnEditThatIsNotStoredIsUndoneAndTold) {
    plat::MessageBoxRecorder boxes(plat::IDYES);
    owner.tree = &tree;
    const std::string storedA = tree._GenerateTree("A");
    const std::string storedB = tree._GenerateTree("B");
    owner.stored = {{"A", storedA}, {"B", storedB}};
    struct Case {
        const char* what;
        std::string refused;
        std::function<bool()> edit;
        std::wstring caption, text;
    };
    const Case cases[] = {
        {"a new folder", "A", [&] { return tree.NewFolder(unit) != nullptr; }, L"新建文件夹",
         L"文件夹没有建立，磁盘空间已满。"},
        {"a rename", "A", [&] { return tree.RenameItem(sums, L"Other"); }, L"重命名",
         L"[Sums] 没有改名，磁盘空间已满。"},
        {"a deletion", "A", [&] { return tree.DeleteItem(unit); }, L"删除",
         L"[单元] 没有删除，磁盘空间已满。"},
        {"a move in a textbook", "A", [&] { return tree.MoveItem(sums, a, -1); }, L"移动",
         L"[Sums] 没有移动，磁盘空间已满。"},
        {"a move into a textbook", "B", [&] { return tree.MoveItem(unit, bFolder, 0); }, L"移动",
         L"[单元] 没有移动，磁盘空间已满。"},
        {"a move out of a textbook", "A", [&] { return tree.MoveItem(unit, bFolder, 0); }, L"移动",
         L"[单元] 没有移动，磁盘空间已满。"},
    };
    for (const Case& c : cases) {
        owner.refused = {c.refused};
        EXPECT_FALSE(c.edit()) << c.what;
        ASSERT_FALSE(boxes.Entries().empty());
        EXPECT_EQ(boxes.Entries().back().caption, c.caption) << c.what;
        EXPECT_EQ(boxes.Entries().back().text, c.text) << c.what;
        EXPECT_EQ(tree._GenerateTree("A"), storedA) << c.what;
        EXPECT_EQ(tree._GenerateTree("B"), storedB) << c.what;
        EXPECT_EQ(owner.stored["A"], storedA) << c.what;
        EXPECT_EQ(owner.stored["B"], storedB) << c.what;
    }
    EXPECT_EQ(unit->parent(), a);
    EXPECT_EQ(sums->parent(), unit);

    owner.refused.clear();
    const size_t told = boxes.Entries().size();
    ASSERT_TRUE(tree.MoveItem(unit, bFolder, 0));
    ASSERT_TRUE(tree.RenameItem(sums, L"Other"));
    EXPECT_EQ(owner.stored["A"], tree._GenerateTree("A"));
    EXPECT_EQ(owner.stored["B"], tree._GenerateTree("B"));
    EXPECT_NE(owner.stored["B"], storedB);
    EXPECT_EQ(boxes.Entries().size(), told);
}

}  // namespace
