#include "app/shell/ReceivedRule.h"

#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"

namespace {

// The export tree that the node holds or stands for, as text; "" when it holds neither.
std::string ExportText(const serialize_utf8& node) {
    if (node.get_name() == "ExportRule")
        return node.generate(false);
    if (node.get_name() != "RULE")
        return std::string();
    if (node.find_child("RH") && node.find_child("CORE"))
        return rule_export::Make(node.generate(false), {});
    if (const serialize_utf8* inner = node.find_child("ExportRule"))
        return inner->generate(false);
    return std::string();
}

// The main rule text the node carries, read from the node itself (the importer checks the
// export's bounds and says which one it passes); "" when it has none.
std::string MainRuleOf(const serialize_utf8& node) {
    if (node.get_name() == "RULE" && node.find_child("RH") && node.find_child("CORE"))
        return node.generate(false);
    const serialize_utf8* root = node.get_name() == "ExportRule" ? &node
                                 : node.get_name() == "RULE"     ? node.find_child("ExportRule")
                                                                 : nullptr;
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
