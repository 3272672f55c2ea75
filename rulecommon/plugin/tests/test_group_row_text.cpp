/*
 * Checks the text form of a group's rows on nodes built in memory. The first test writes twice
 * into one node and reads the keys back; the second offers nodes that miss one condition of a
 * group and expects no rows from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/GroupRowText.h"

namespace {

// Written rows replace the node's old ones; without a map store every key is "".
TEST(GroupRowText, WriteReplacesTheRowsAndReadGivesOneKeyPerRow) {
    serialize_utf8 core("CORE");
    WriteGroupRows(&core, std::vector<RHData>(3));
    // Fewer rows than the first time: had the old ones stayed, the count below would be 5 instead
    // of 2.
    WriteGroupRows(&core, std::vector<RHData>(2));
    EXPECT_EQ(core.get_value(), "3030");
    std::vector<serialize_utf8*> rows;
    ASSERT_TRUE(GroupRowNodes(&core, rows));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(ReadGroupRowKeys(&core), (std::vector<std::string>{"", ""}));
    int advances = 0;
    for (serialize_utf8* child : core.children())
        advances += child->get_name() == "ADVANCE" ? 1 : 0;
    EXPECT_EQ(advances, 1);
    EXPECT_EQ(core.children().back()->get_name(), "ADVANCE");

    WriteGroupRows(nullptr, std::vector<RHData>(1));  // nothing to write into
    // The vector still holds the two rows read above, so this also checks that a refusal empties
    // it.
    EXPECT_FALSE(GroupRowNodes(nullptr, rows));
    EXPECT_TRUE(rows.empty());
}

// Only a "CORE" of value 3030 with an "ADVANCE" child is a group's.
TEST(GroupRowText, OtherNodesHoldNoRows) {
    struct Case {
        const char* name;
        const char* value;
        bool advance;
    } const cases[] = {
        {"CORE", "3031", true},
        {"CORE", "", true},
        {"RULE", "3030", true},
        {"CORE", "3030", false},
    };
    // Each case breaks a single condition, and each node gets a "ROW" child, so an empty result
    // can only come from the refusal.
    for (const Case& c : cases) {
        serialize_utf8 core(c.name);
        // A node's value is the attribute that bears the node's own name, as WriteGroupRows sets
        // it.
        core.set_attr(c.name, c.value);
        core.add_child("ROW")->set_attr("RK", "k");
        if (c.advance)
            core.add_child("ADVANCE");
        std::vector<serialize_utf8*> rows;
        EXPECT_FALSE(GroupRowNodes(&core, rows)) << c.name << " " << c.value;
        EXPECT_TRUE(rows.empty());
        EXPECT_TRUE(ReadGroupRowKeys(&core).empty());
    }
}

}  // namespace
