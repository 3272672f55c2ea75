#include "foundation/records/RuleExport.h"

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"

namespace rule_export {

namespace {

std::string SubRuleName(size_t index) {
    return "SubRule_" + std::to_string(index);
}

}  // namespace

std::string Make(const std::string& mainRule, const std::vector<std::string>& subRules) {
    serialize_utf8 root("ExportRule");
    root.add_child("MainRule")->set_attr("data", OwnBase64Encode(mainRule));
    for (size_t i = 0; i < subRules.size(); ++i)
        root.add_child(SubRuleName(i))->set_attr("data", OwnBase64Encode(subRules[i]));
    return root.generate(true);
}

std::optional<Parts> Read(const serialize_utf8& root) {
    if (root.get_name() != "ExportRule")
        return std::nullopt;
    const serialize_utf8* main = root.find_child("MainRule");
    if (!main)
        return std::nullopt;
    Parts parts;
    parts.mainRule = OwnBase64Decode(main->get_attr("data"));
    for (size_t i = 0;; ++i) {
        const serialize_utf8* node = root.find_child(SubRuleName(i));
        if (!node)
            break;
        std::string sub = OwnBase64Decode(node->get_attr("data"));
        if (sub.size() < kMinSubRule || sub.size() > kMaxSubRule) {
            parts.badSubRule = i;
            break;
        }
        parts.subRules.push_back(std::move(sub));
    }
    return parts;
}

std::optional<std::string> FileText(const std::string& bytes) {
    if (bytes.empty() || bytes.size() % Blowfish::kBlockSize != 0 || bytes.size() > kMaxFileBytes)
        return std::nullopt;
    return DecryptRuleText(bytes);
}

}  // namespace rule_export
