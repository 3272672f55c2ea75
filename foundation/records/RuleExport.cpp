/*
 * Packs a main rule and its sub-rules into a tree of base64 attributes, and takes such a tree
 * apart again under size bounds. Reading goes from FileText, which deciphers bytes to text,
 * through LoadTree, which builds the tree under a node cap, to Read, which finds, measures and
 * decodes the parts. The pointers that SubRuleNodes and CodedData return point into the caller's
 * tree, so it must outlive them unchanged. Read reports a bad part in the fields of Parts and
 * keeps nullopt for a tree of the wrong shape.
 */
#include "foundation/records/RuleExport.h"

#include <charconv>
#include <string_view>

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"

namespace rule_export {

namespace {

constexpr std::string_view kSubRulePrefix = "SubRule_";

std::string SubRuleName(size_t index) {
    return std::string(kSubRulePrefix) + std::to_string(index);
}

// The number n of a name "SubRule_n" (n as std::to_string writes it); nullopt for another name.
std::optional<size_t> SubRuleIndex(std::string_view name) {
    // substr cuts a shorter name without throwing, so it just compares unequal; past this test the
    // name is long enough for the substr below.
    if (name.substr(0, kSubRulePrefix.size()) != kSubRulePrefix)
        return std::nullopt;
    const std::string_view digits = name.substr(kSubRulePrefix.size());
    size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Overflow sets error, and the end test refuses "SubRule_1x". Refusing a leading zero leaves
    // one spelling per number, so "SubRule_01" cannot take the place of "SubRule_1".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    return index;
}

}  // namespace

std::string Make(const std::string& mainRule, const std::vector<std::string>& subRules) {
    serialize_utf8 root("ExportRule");
    serialize_utf8* main = root.add_child("MainRule");
    if (!main || !main->set_attr("data", OwnBase64Encode(mainRule)))
        return std::string();
    for (size_t i = 0; i < subRules.size(); ++i) {
        serialize_utf8* sub = root.add_child(SubRuleName(i));
        if (!sub || !sub->set_attr("data", OwnBase64Encode(subRules[i])))
            return std::string();
    }
    return root.generate(true);
}

bool LoadTree(const std::string& text, serialize_utf8& root, bool* tooMany) {
    return root.load(text, kMaxExportNodes, tooMany);
}

std::vector<const serialize_utf8*> SubRuleNodes(const serialize_utf8& root) {
    // One slot per child is enough for a numbering without gaps, so a huge number in a name is
    // dropped instead of sizing the table. With MainRule, SubRule_0 and SubRule_2 there are three
    // slots; 0 and 2 are filled, the count stops at 1, and only SubRule_0 is returned.
    std::vector<const serialize_utf8*> numbered(root.children().size(), nullptr);
    for (const serialize_utf8* child : root.children()) {
        const std::optional<size_t> index = SubRuleIndex(child->get_name());
        if (index && *index < numbered.size() && !numbered[*index])
            numbered[*index] = child;
    }
    size_t count = 0;
    while (count < numbered.size() && numbered[count])
        ++count;
    numbered.resize(count);
    return numbered;
}

const std::string* CodedData(const serialize_utf8& node) {
    for (const serialize_utf8::Pair& pair : node.attrs()) {
        if (pair.first == "data")
            return &pair.second;
    }
    return nullptr;
}

std::optional<Parts> Read(const serialize_utf8& root, const GoOn& goOn) {
    if (root.get_name() != "ExportRule")
        return std::nullopt;
    const serialize_utf8* main = root.find_child("MainRule");
    if (!main)
        return std::nullopt;
    Parts parts;
    const std::string* mainCoded = CodedData(*main);
    parts.mainTooLarge = mainCoded && mainCoded->size() > kMaxCodedMainRule;
    if (parts.mainTooLarge)
        return parts;  // refused whole: no sub-rule is decoded
    if (mainCoded)
        parts.mainRule = OwnBase64Decode(*mainCoded);
    const std::vector<const serialize_utf8*> subs = SubRuleNodes(root);
    std::vector<const std::string*> coded(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        coded[i] = CodedData(*subs[i]);
        if (coded[i] && coded[i]->size() > kMaxCodedSubRule) {
            parts.badSubRule = i;
            parts.badSubRuleFault = PartFault::kTooLarge;
            return parts;
        }
    }
    parts.subRules.reserve(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        if (goOn && !goOn(i, subs.size())) {
            parts.stopped = true;
            return parts;
        }
        // The decoded size still needs its upper test: a coded text of the greatest length,
        // 1398104, can decode to 1048578 bytes, two above kMaxSubRule. An empty coded text ends as
        // kTooSmall, not kUnreadable.
        std::string sub = coded[i] ? OwnBase64Decode(*coded[i]) : std::string();
        // An empty coded text is an empty sub-rule; any other that gives nothing does not read.
        const PartFault fault = !coded[i] || (sub.empty() && !coded[i]->empty())
                                    ? PartFault::kUnreadable
                                : sub.size() < kMinSubRule ? PartFault::kTooSmall
                                : sub.size() > kMaxSubRule ? PartFault::kTooLarge
                                                           : PartFault::kNone;
        if (fault != PartFault::kNone) {
            parts.badSubRule = i;
            parts.badSubRuleFault = fault;
            return parts;
        }
        parts.subRules.push_back(std::move(sub));
    }
    return parts;
}

std::optional<std::string> FileText(const std::string& bytes,
                                    const std::function<bool()>& stopped) {
    // Empty input needs its own test, since 0 % 8 is 0.
    if (bytes.empty() || bytes.size() % Blowfish::kBlockSize != 0 || bytes.size() > kMaxFileBytes)
        return std::nullopt;
    std::string text = DecryptRuleText(bytes, stopped);
    // The deciphered text is not examined for a sign of a stop, so stopped is asked again and must
    // keep answering true once it has.
    if (stopped && stopped())
        return std::nullopt;
    return text;
}

}  // namespace rule_export
