#include "app/shell/ReceivedRule.h"

#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"

namespace {

// A rule text itself (a head and a core), which stands for an export of it alone.
bool IsRuleText(const serialize_utf8& node) {
    return node.get_name() == "RULE" && node.find_child("RH") && node.find_child("CORE");
}

// The export tree the node is or holds (its child "ExportRule"); null when it is none.
const serialize_utf8* ExportNode(const serialize_utf8& node) {
    if (node.get_name() == "ExportRule")
        return &node;
    return node.get_name() == "RULE" ? node.find_child("ExportRule") : nullptr;
}

// The export tree that the node holds or stands for, as text; "" when it holds neither.
std::string ExportText(const serialize_utf8& node) {
    if (IsRuleText(node))
        return rule_export::Make(node.generate(false), {});
    const serialize_utf8* root = ExportNode(node);
    return root ? root->generate(false) : std::string();
}

// The main rule text the node carries, read from the node itself (the importer checks the
// export's bounds and says which one it passes); "" when it has none.
std::string MainRuleOf(const serialize_utf8& node) {
    if (IsRuleText(node))
        return node.generate(false);
    const serialize_utf8* root = ExportNode(node);
    const serialize_utf8* main = root ? root->find_child("MainRule") : nullptr;
    return main ? OwnBase64Decode(main->get_attr("data")) : std::string();
}

}  // namespace

std::wstring ReceivedRuleName(const serialize_utf8& node) {
    return GetRuleNameOfText(MainRuleOf(node));
}

std::string ReceivedRuleExport(const serialize_utf8& node) {
    return ReceivedRuleName(node).empty() ? std::string() : ExportText(node);
}

std::string AcceptReceivedRule(const serialize_utf8& node, iRuleImporter& importer) {
    const std::string exportText = ReceivedRuleExport(node);
    if (exportText.empty())
        return std::string();
    const std::wstring name = ReceivedRuleName(node);
    const std::wstring question = L"规则 " + name + L" 是否确认接收？";
    if (plat::MessageBox(question, L"接收出题规则!", plat::MB_YESNO) != plat::IDYES)
        return std::string();
    std::string mainRule;
    if (!importer.ImportRuleExport(exportText, &mainRule))
        return std::string();
    return mainRule;
}
