// The rule tree control's stored text and the textbook list's text: round trips, and stored
// texts from outside refused whole; the pictures of the icon strip and the samples' tool tips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QToolTip>

#include "platform/crindle/CIconCtreeCtrl.h"
#include "platform/crindle/JiaoCaiData.h"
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

TEST_F(IconTree, UserItemsAreRenamedAndDeletedAfterTheQuestion) {
    struct Owner : iIconTreeOwner {
        void OnTreeChanged(const std::string& key) override { changed.push_back(key); }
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

    // The menus: a fixed rule can only be opened, a user folder edited; the root has none.
    plat::MenuRecorder menus;
    tree.OnContextMenu(tree.RootItem(), 0, 0);
    tree.OnContextMenu(fixed, 0, 0);
    tree.OnContextMenu(book->child(0), 0, 0);
    ASSERT_EQ(menus.menus.size(), 2u);
    auto ids = [](const plat::MenuItems& items) {
        std::vector<int> out;
        for (const plat::MenuItem& item : items)
            out.push_back(item.id);
        return out;
    };
    EXPECT_EQ(ids(menus.menus[0]), std::vector<int>{CIconCtreeCtrl::kCmdOpenRule});
    EXPECT_EQ(ids(menus.menus[1]),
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
        void OnTreeChanged(const std::string&) override {}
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

}  // namespace
