// Inputs that once broke a reader of the foundation, kept under fuzz/regressions/<target>/ by
// the fuzz targets' names, each replayed through its reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/OwnBase64.h"
#include "foundation/RHData.h"
#include "foundation/RuleText.h"
#include "foundation/TivolkBinding.h"
#include "foundation/serialize_utf8.h"
#include "testsupport/RecordingTivolk.h"

namespace fs = std::filesystem;

namespace {

// The kept inputs of a target by file name; none when it has no folder.
std::map<std::string, std::string> KeptInputs(const char* target) {
    std::map<std::string, std::string> inputs;
    const fs::path folder = fs::path(VARNEL_SOURCE_DIR) / "fuzz" / "regressions" / target;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        std::ifstream in(item.path(), std::ios::binary);
        inputs[item.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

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
