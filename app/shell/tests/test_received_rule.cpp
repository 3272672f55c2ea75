// A rule shared through the service: its name, the question to the user and the export that
// the importer gets, for each shape the service may send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/ReceivedRule.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleExport.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"

namespace {

// Builds a rule as a RULE node with two children: RH, filled from an RHData with id 1 and the
// given name, and CORE. An empty name is allowed, and one test uses it for a rule that must be
// turned down. The acceptance test compares this text as a whole with what comes back, so it has
// to survive the trip unchanged.
std::string RuleText(const std::wstring& name) {
    RHData head;
    head.RULE_ID = 1;
    head.RULE_NAME = name;
    serialize_utf8 root("RULE");
    head.Generate(root.add_child("RH"));
    root.add_child("CORE")->set_attr("CORE", "1042");
    return root.generate(false);
}

// Packs rule texts the way RecordingImporter unpacks them: each one Base64-encoded in a "data"
// attribute, sub-rules under names numbered from 0 without gaps.
std::string ExportText(const std::string& mainRule, const std::vector<std::string>& subRules) {
    serialize_utf8 root("ExportRule");
    root.add_child("MainRule")->set_attr("data", OwnBase64Encode(mainRule));
    for (size_t i = 0; i < subRules.size(); ++i)
        root.add_child("SubRule_" + std::to_string(i))
            ->set_attr("data", OwnBase64Encode(subRules[i]));
    return root.generate(true);
}

// Records what it is asked to import; the export must carry a main rule.
class RecordingImporter final : public iRuleImporter {
public:
    bool ImportRuleExport(const std::string& exportText, std::string* mainRuleText) override {
        // Recorded before any check, so a call that is then refused still counts in texts.
        texts.push_back(exportText);
        serialize_utf8 root;
        if (!root.load(exportText) || root.get_name() != "ExportRule")
            return false;
        const serialize_utf8* main = root.find_child("MainRule");
        if (!main)
            return false;
        *mainRuleText = OwnBase64Decode(main->get_attr("data"));
        // Stops at the first number that is absent: with two sub-rules it reads SubRule_0 and
        // SubRule_1 and ends at SubRule_2. A gap in the numbering would hide whatever follows it.
        for (int i = 0; const serialize_utf8* sub = root.find_child("SubRule_" + std::to_string(i));
             ++i)
            subRules.push_back(OwnBase64Decode(sub->get_attr("data")));
        return true;
    }
    std::vector<std::string> texts;
    std::vector<std::string> subRules;
};

serialize_utf8 Node(const std::string& text) {
    serialize_utf8 node;
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value; a
    // text that fails to load marks the test failed, yet the node is still returned.
    EXPECT_TRUE(node.load(text));
    return node;
}

TEST(ReceivedRule, EveryShapeReachesTheImporterAsAnExport) {
    const std::string rule = RuleText(L"[2]加法练习");
    struct Case {
        const char* what;
        std::string node;
        std::vector<std::string> subRules;
    };
    serialize_utf8 wrapped("RULE");
    const serialize_utf8 inner = Node(ExportText(rule, {"sub 0", "sub 1"}));
    wrapped.add_child_copy(&inner);
    // More sub-rules than a rule file may hold: the importer refuses them and says so, so the
    // user is asked, not left without a word.
    const std::vector<std::string> tooMany(rule_export::kMaxSubRules + 1, "8 bytes.");
    serialize_utf8 wrappedTooMany("RULE");
    const serialize_utf8 innerTooMany = Node(ExportText(rule, tooMany));
    wrappedTooMany.add_child_copy(&innerTooMany);
    const Case cases[] = {
        {"a rule text under RULE, as the service sends it", rule, {}},
        {"an export", ExportText(rule, {"sub 0"}), {"sub 0"}},
        {"an export under RULE", wrapped.generate(false), {"sub 0", "sub 1"}},
        {"an export of more sub-rules than a rule holds", ExportText(rule, tooMany), tooMany},
        {"such an export under RULE", wrappedTooMany.generate(false), tooMany},
    };
    // Name, returned text and question are the same for every shape; only the expected sub-rules
    // differ. The recorder and importer are new in each round, so the counts of one are per case.
    for (const Case& c : cases) {
        plat::MessageBoxRecorder boxes(plat::IDYES);
        RecordingImporter importer;
        serialize_utf8 node = Node(c.node);
        EXPECT_EQ(ReceivedRuleName(node), L"[2]加法练习") << c.what;
        // The importer takes nothing but an ExportRule root, so the bare rule and the exports
        // under RULE pass only if they reach it as a plain export.
        EXPECT_EQ(AcceptReceivedRule(node, importer), rule) << c.what;
        ASSERT_EQ(importer.texts.size(), 1u) << c.what;
        EXPECT_EQ(importer.subRules, c.subRules) << c.what;
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text, L"规则 [2]加法练习 是否确认接收？");
        EXPECT_EQ(boxes.Entries()[0].caption, L"接收出题规则!");
        EXPECT_EQ(boxes.Entries()[0].type, static_cast<unsigned>(plat::MB_YESNO));
    }
}

TEST(ReceivedRule, NothingIsStoredWithoutYesOrWithoutARule) {
    const std::string rule = RuleText(L"Sums");
    {
        plat::MessageBoxRecorder boxes(plat::IDNO);
        RecordingImporter importer;
        // Answering No still shows the one question, but the importer is never called and the
        // result is empty.
        EXPECT_EQ(AcceptReceivedRule(Node(rule), importer), "");
        EXPECT_TRUE(importer.texts.empty());
        EXPECT_EQ(boxes.Entries().size(), 1u);
    }
    // Not asked at all: a rule without a name, a node of another shape, a rule without core.
    serialize_utf8 noCore("RULE");
    noCore.add_child("RH")->set_attr("RULE_ID", "1");
    const std::string unusable[] = {RuleText(L""),
                                    Node("\xFE\xFE"
                                         "HEAD\xFF\xFE\xFF\xFF")
                                        .generate(),
                                    noCore.generate(), ExportText("not a rule", {})};
    for (const std::string& text : unusable) {
        // The recorder would answer Yes, so a question asked by mistake would show up in its
        // entries and could go on to an import.
        plat::MessageBoxRecorder boxes(plat::IDYES);
        RecordingImporter importer;
        serialize_utf8 node = Node(text);
        EXPECT_EQ(ReceivedRuleName(node), L"");
        EXPECT_EQ(AcceptReceivedRule(node, importer), "");
        EXPECT_TRUE(importer.texts.empty());
        EXPECT_TRUE(boxes.Entries().empty());
    }
}

}  // namespace
