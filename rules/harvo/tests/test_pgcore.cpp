// The section combiner's settings record: sections read from a sheet's page tree (names,
// counts held to 1..200, instances from the map store, gaps, at most 12 instances a section),
// the skeleton for the result page, and the group text of a section.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "rules/harvo/core/PGCore.h"
#include "rules/harvo/tests/SheetTestSupport.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/NoticeRecorder.h"
#include "testsupport/StoredRuleInput.h"

namespace {

serialize_utf8* CoreOf(serialize_utf8& rule, const std::string& text) {
    EXPECT_TRUE(rule.load(text));
    return rule.find_child("CORE");
}

TEST(PGCore, SectionsKeepNamesCountsAndTheInstancesTheStoreHolds) {
    StoreScope scope;
    const std::string a = StoreInstance(1, L"sums");
    const std::string b = StoreInstance(2, L"remainders");
    const std::string missing = "00000000000000000000000000000000";
    serialize_utf8 rule;
    PGCore core;
    ASSERT_TRUE(core.Load(CoreOf(rule, SheetText({{L"first", L"12", {a, missing, b}},
                                                  {L"second", L"5", {}},
                                                  {L"low", L"0", {a}},
                                                  {L"high", L"500", {b}},
                                                  {L"junk", L"x9", {}}}))));
    ASSERT_EQ(core.m_vecSections.size(), 5u);
    const struct {
        std::wstring name;
        int wanted;
        std::vector<std::wstring> rows;
    } expected[] = {
        {L"first", 12, {L"sums", L"remainders"}},  // the missing instance is left out
        {L"second", 5, {}},
        {L"low", 1, {L"sums"}},
        {L"high", 200, {L"remainders"}},
        {L"junk", 1, {}},
    };
    for (size_t i = 0; i < 5; ++i) {
        const PGSection& section = core.m_vecSections[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(section.head.RULE_ID, 1000);
        EXPECT_EQ(section.head.RULE_NAME, expected[i].name);
        EXPECT_EQ(section.head.wanted.load(), expected[i].wanted);
        std::vector<std::wstring> rows;
        for (const RHData& row : section.rows)
            rows.push_back(row.RULE_NAME);
        EXPECT_EQ(rows, expected[i].rows);
    }
}

TEST(PGCore, GapsEndSectionsAndInstances) {
    StoreScope scope;
    const std::string a = StoreInstance(1, L"a");
    serialize_utf8 rule;
    serialize_utf8* core =
        CoreOf(rule, SheetText({{L"s0", L"3", {a, a, a}}, {L"s1", L"3", {a}}, {L"s2", L"3", {a}}}));
    serialize_utf8* subject = core->find_child("SUBJECT");
    delete subject->unlink_child(subject->find_child("DATAOS_1"));
    serialize_utf8* first = subject->find_child("DATAOS_0");
    delete first->unlink_child(first->find_child("CELL_1"));
    PGCore loaded;
    ASSERT_TRUE(loaded.Load(core));
    ASSERT_EQ(loaded.m_vecSections.size(), 1u) << "DATAOS_2 lies past the gap";
    EXPECT_EQ(loaded.m_vecSections[0].rows.size(), 1u) << "CELL_2 lies past the gap";
}

TEST(PGCore, RefusedNodesChangeNothing) {
    StoreScope scope;
    serialize_utf8 rule;
    PGCore core;
    ASSERT_TRUE(core.Load(CoreOf(rule, SheetText({{L"kept", L"4", {}}}))));
    std::vector<SectionSpec> many(PGCore::kMaxSections + 1, SectionSpec{L"s", L"1", {}});
    serialize_utf8 other, noSubject, tooMany;
    serialize_utf8* wrongType = CoreOf(other, SheetText({{L"x", L"1", {}}}));
    wrongType->set_attr("CORE", "3030");
    serialize_utf8* bare = CoreOf(noSubject, SheetText({}));
    bare->remove_children("SUBJECT");
    for (serialize_utf8* node : {wrongType, bare, CoreOf(tooMany, SheetText(many)),
                                 static_cast<serialize_utf8*>(nullptr)}) {
        EXPECT_FALSE(core.Load(node));
        ASSERT_EQ(core.m_vecSections.size(), 1u);
        EXPECT_EQ(core.m_vecSections[0].head.RULE_NAME, L"kept");
    }
}

// A section runs as a group, which holds at most 12 rows: a sheet with a section of more
// instance cells is refused with a notice naming the section, while the keys it depends on are
// still read whole (LoadAnyInstances, for the map store's clean-up).
TEST(PGCore, ASectionOfMoreThanTwelveInstancesIsRefusedWithANotice) {
    NoticeRecorder bus;
    SetTivolkPtr(&bus);
    StoreScope scope;
    const std::string a = StoreInstance(1, L"a");
    const struct {
        size_t instances;
        bool loads;
    } cases[] = {{12, true}, {13, false}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instances);
        bus.notices.clear();
        serialize_utf8 rule;
        serialize_utf8* node =
            CoreOf(rule, SheetText({{L"small", L"3", {a}},
                                    {L"\u6EE1", L"5", std::vector<std::string>(c.instances, a)}}));
        PGCore core;
        EXPECT_EQ(core.Load(node), c.loads);
        EXPECT_EQ(core.m_vecSections.size(), c.loads ? 2u : 0u);
        PGCore keys;
        ASSERT_TRUE(keys.LoadAnyInstances(node));
        ASSERT_EQ(keys.m_vecSections.size(), 2u);
        EXPECT_EQ(keys.m_vecSections[1].rows.size(), c.instances);
        // One notice, from Load alone.
        EXPECT_EQ(bus.notices, c.loads
                                   ? std::vector<std::wstring>{}
                                   : std::vector<std::wstring>{TooManyInstancesNotice(L"\u6EE1")});
    }
    SetTivolkPtr(nullptr);
}

// The skeleton: titles become ordinary title cells whose answer side reads name + " [答案]",
// and the instance cells are gone; the node itself is changed.
TEST(PGCore, SkeletonHoldsTheTitlesAlone) {
    StoreScope scope;
    const std::string a = StoreInstance(1, L"a");
    serialize_utf8 rule;
    serialize_utf8* node =
        CoreOf(rule, SheetText({{L"Sums", L"12", {a, a}}, {L"Rest", L"5", {a}}}));
    PGCore core;
    ASSERT_TRUE(core.BuildSkeleton(node));
    serialize_utf8 skeleton;
    ASSERT_TRUE(skeleton.load(core.m_strSkeleton));
    EXPECT_EQ(skeleton.get_name(), "SUBJECT");
    ASSERT_EQ(skeleton.children().size(), 2u);
    const wchar_t* names[] = {L"Sums", L"Rest"};
    for (int n = 0; n < 2; ++n) {
        serialize_utf8* block = skeleton.find_child("DATAOS_" + std::to_string(n));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->children().size(), 1u) << "the title alone";
        serialize_utf8* title = block->find_child("M_TITLEDATA");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->get_attr_w("TM"), names[n]);
        EXPECT_EQ(title->get_attr_w("DA"), std::wstring(names[n]) + L" [\u7B54\u6848]");
        EXPECT_EQ(title->get_attr_w("TPN"), L"TitleCellTemplete");
    }
    EXPECT_EQ(node->find_child("SUBJECT")->generate(), core.m_strSkeleton);

    serialize_utf8 empty;
    EXPECT_FALSE(core.BuildSkeleton(CoreOf(empty, SheetText({}))));
    EXPECT_FALSE(core.BuildSkeleton(nullptr));
}

// A section's group text names each row by the key of its stored head record; the keys read
// back in row order, and the keys a sheet depends on are counted.
TEST(PGCore, GroupTextOfASectionAndTheKeysItUses) {
    StoreScope scope;
    const std::string a = StoreInstance(1, L"a", "A0000000000000000000000000000000");
    const std::string b = StoreInstance(3, L"b", "B0000000000000000000000000000000", false);
    serialize_utf8 rule;
    PGCore core;
    ASSERT_TRUE(core.Load(CoreOf(rule, SheetText({{L"s", L"7", {b, a}}}))));
    serialize_utf8 group("CORE");
    core.m_vecSections[0].WriteGroupCore(&group);
    EXPECT_EQ(group.get_value(), "3030");
    ASSERT_EQ(group.children().size(), 3u);
    EXPECT_EQ(group.children().back()->get_name(), "ADVANCE");
    EXPECT_EQ(ReadGroupRowKeys(&group), (std::vector<std::string>{b, a}));
    RHData unchecked;
    ASSERT_TRUE(ReadStoredHead(ReadGroupRowKeys(&group)[0], unchecked));
    EXPECT_FALSE(unchecked.V) << "an unchecked instance stays unchecked";

    group.remove_children("ADVANCE");
    EXPECT_TRUE(ReadGroupRowKeys(&group).empty());
    EXPECT_TRUE(ReadGroupRowKeys(nullptr).empty());

    std::set<std::string> keys;
    scope.store.ResetCounts();
    core.TouchKeys(keys);
    EXPECT_EQ(keys, (std::set<std::string>{a, b, "A0000000000000000000000000000000",
                                           "B0000000000000000000000000000000"}));
    EXPECT_GT(scope.store.Entries()[a].uses, 0);
}

}  // namespace

// The sheet kept under fuzz/regressions/section_rule/ with the map store it reads, as the
// writers make it: a section of 13 instances, refused at load. Such a section once loaded and
// ran as a group that took only 12 of them.
TEST(PGCore, TheKeptSheetOfThirteenInstancesIsRefused) {
    NoticeRecorder bus;
    SetTivolkPtr(&bus);
    std::string made;
    {
        StoreScope scope;
        const std::string a = StoreInstance(1, L"a");
        std::map<std::string, std::string> stored;
        for (const auto& [key, entry] : scope.store.Entries())
            stored[key] = entry.text;
        made = StoredRuleInput(SheetText({{L"\u6EE1", L"5", std::vector<std::string>(13, a)}}),
                               stored);
    }
    const char* kept = "thirteen-instances.txt";
    ExpectKeptInput("section_rule", kept, made);

    StoreScope scope;
    serialize_utf8 root;
    std::map<std::string, std::string> stored;
    serialize_utf8* rule = ReadStoredRuleInput(KeptInputs("section_rule")[kept], root, stored);
    ASSERT_NE(rule, nullptr);
    for (const auto& [key, text] : stored)
        ASSERT_EQ(scope.store.SaveMapData(text), key);
    PGCore core;
    EXPECT_FALSE(core.Load(rule->find_child("CORE")));
    EXPECT_TRUE(core.m_vecSections.empty());
    EXPECT_EQ(bus.notices, std::vector<std::wstring>{TooManyInstancesNotice(L"\u6EE1")});
    PGCore keys;
    ASSERT_TRUE(keys.LoadAnyInstances(rule->find_child("CORE")));
    ASSERT_EQ(keys.m_vecSections.size(), 1u);
    EXPECT_EQ(keys.m_vecSections[0].rows.size(), 13u);  // every instance's head is in the store
    SetTivolkPtr(nullptr);
}
