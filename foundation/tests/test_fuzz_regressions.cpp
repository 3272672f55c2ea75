// Inputs that once broke a reader of the foundation, kept under fuzz/regressions/<target>/ by
// the fuzz targets' names, each replayed through its reader.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/RecordingTivolk.h"

namespace {

class FuzzRegressions : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override { SetTivolkPtr(nullptr); }

    RecordingTivolk service_;
};

// Loads a head as the rule texts do: a broken fraction fails the load instead of throwing.
bool LoadHead(RHData& head, serialize_utf8& node) {
    try {
        return head.Load(&node, 0);
    } catch (int) {
        return false;
    }
}

}  // namespace

// A head loads only when it can be written back whole: what it writes reads back the same.
TEST_F(FuzzRegressions, RuleHeads) {
    const std::map<std::string, bool> loads = {
        {"coremd6-frame-byte.rh", false},  // "COREMD6" holding 0xFE
    };
    const auto inputs = KeptInputs("rule_head");
    EXPECT_EQ(inputs.size(), loads.size());
    for (const auto& [name, text] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_EQ(loads.count(name), 1u) << "a kept input without its expected result";
        serialize_utf8 node;
        node.load(text);
        RHData head;
        ASSERT_EQ(LoadHead(head, node), loads.at(name));
        if (!loads.at(name))
            continue;
        serialize_utf8 written("RH");
        ASSERT_NO_THROW(head.Generate(&written));
        serialize_utf8 reread;
        ASSERT_TRUE(reread.load(written.generate()));
        RHData back;
        ASSERT_TRUE(LoadHead(back, reread));
        EXPECT_EQ(back.COREMD6, head.COREMD6);
        EXPECT_EQ(back.RULE_ID, head.RULE_ID);
        EXPECT_EQ(back.RULE_NAME, head.RULE_NAME);
        EXPECT_EQ(back.wanted, head.wanted);
        EXPECT_EQ(back.V, head.V);
    }
}

// Every value of a kept node text is offered to the writer as a name: what the writer takes
// (as a pair's name, a child's name or a node's own name) the reader gives back, so a name it
// would change or drop is refused.
TEST_F(FuzzRegressions, NodeTextNamesTheWriterTakesReadBack) {
    const std::map<std::string, size_t> refused = {
        {"leading-blank-names.txt", 4},  // " x", "\tA", "\nN", "  "
        {"noise-name.txt", 1},           // "_@!"
    };
    const auto inputs = KeptInputs("node_text");
    EXPECT_EQ(inputs.size(), refused.size());
    for (const auto& [file, text] : inputs) {
        SCOPED_TRACE(file);
        ASSERT_EQ(refused.count(file), 1u) << "a kept input without its expected result";
        serialize_utf8 input;
        ASSERT_TRUE(input.load(text));
        serialize_utf8 written("W");
        size_t refusals = 0;
        for (size_t i = 1; i < input.attrs().size(); ++i) {
            const std::string& name = input.attrs()[i].second;
            const bool asPair = written.set_attr(name, std::to_string(i));
            serialize_utf8* child = written.add_child(name);
            if (child)
                child->set_attr("I", std::to_string(i));
            serialize_utf8 renamed("R");
            const bool asName = renamed.set_name(name);
            EXPECT_EQ(asPair, child != nullptr);
            EXPECT_EQ(asPair, asName);
            refusals += asPair ? 0 : 1;
        }
        EXPECT_EQ(refusals, refused.at(file));
        serialize_utf8 back;
        ASSERT_TRUE(back.load(written.generate(true)));
        EXPECT_EQ(back.generate(), written.generate());
        for (size_t i = 1; i < input.attrs().size(); ++i) {
            const std::string& name = input.attrs()[i].second;
            if (!serialize_utf8::is_writable_name(name))
                continue;
            EXPECT_EQ(back.get_attr(name), std::to_string(i));
            ASSERT_NE(back.find_child(name), nullptr);
            EXPECT_EQ(back.find_child(name)->get_attr("I"), std::to_string(i));
        }
    }
}

// Readers without kept inputs yet: whatever is put there must read without a fault.
TEST_F(FuzzRegressions, NodeTextsBase64AndCipherInputs) {
    for (const auto& [name, text] : KeptInputs("node_text")) {
        SCOPED_TRACE(name);
        serialize_utf8 node;
        node.load(text);
        node.generate(true);
    }
    for (const auto& [name, text] : KeptInputs("own_base64")) {
        SCOPED_TRACE(name);
        EXPECT_LE(OwnBase64Decode(text).size(), text.size());
    }
    for (const auto& [name, text] : KeptInputs("cipher")) {
        SCOPED_TRACE(name);
        try {
            EXPECT_LE(DecryptRuleText(text).size(), text.size());
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Length must be 8 times");
        }
    }
}
