#pragma once
// A rule shared through the service (MSG_RULE_RECEIVED, posted by ServiceMessages): the user is
// asked whether to take it, and a rule taken is stored by the rule importer.
//
// Shapes accepted: the service sends the node "RULE". Its content is either a rule text (the
// children "RH" and "CORE") or a rule export (a child "ExportRule" with "MainRule" and
// "SubRule_%d", as rule files hold it); a node named "ExportRule" is taken as an export too.
// Either way the importer is handed an export text: a rule text becomes the export's
// "MainRule" (without sub-rules), so a received rule text is stored like an imported one.
// The name is read from the node itself: an export past the bounds of one (more sub-rules than
// rule_export::kMaxSubRules) is asked about all the same, and the importer refuses it and says
// which bound it passes.
#include <string>

class serialize_utf8;

// The rule importer's operation: reads an export text ("ExportRule"), stores its sub-rules
// and gives the main rule text; false when the text is not an export. The rule files of the
// shell implement it.
class iRuleImporter {
public:
    virtual bool ImportRuleExport(const std::string& exportText, std::string* mainRuleText) = 0;

protected:
    ~iRuleImporter() = default;
};

// The received node as an export text; "" for a node of neither shape or whose rule has no
// name.
std::string ReceivedRuleExport(const serialize_utf8& node);
// The rule's name; empty when the node is not a usable rule.
std::wstring ReceivedRuleName(const serialize_utf8& node);

// The handling of MSG_RULE_RECEIVED (UI thread): asks "规则 %s 是否确认接收？" under the
// caption "接收出题规则!" (yes/no, through the platform's message box) and, on yes, hands the
// export to the importer. Returns the main rule text that the rule tree adds; "" when the
// node is not a usable rule, the user said no or the importer refused it.
std::string AcceptReceivedRule(const serialize_utf8& node, iRuleImporter& importer);
