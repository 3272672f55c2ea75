#pragma once
// The form of a fuzz input that carries a rule node with the map-store texts it reads (the
// group and section combiners' targets; their kept inputs are replayed by the module tests):
//
//   "FUZZ" { "RULE" { "RH", "CORE" }, "E" { "K" key, "T" text }, ... }
//
// where each text is written in the rule files' base64 (OwnBase64.h): a stored node text holds
// bytes that a value may not.
#include <map>
#include <string>

#include "foundation/codec/OwnBase64.h"
#include "foundation/tree/serialize_utf8.h"

// The input of a rule text and stored texts (key -> text); "" when the rule text does not read.
inline std::string StoredRuleInput(const std::string& ruleText,
                                   const std::map<std::string, std::string>& stored) {
    serialize_utf8 rule;
    if (!rule.load(ruleText))
        return std::string();
    serialize_utf8 root("FUZZ");
    root.add_child_copy(&rule);
    for (const auto& [key, text] : stored) {
        serialize_utf8* entry = root.add_child("E");
        entry->set_attr("K", key);
        entry->set_attr("T", OwnBase64Encode(text));
    }
    return root.generate();
}

// Reads an input into root: the "RULE" node, or null when the input is not of the form; the
// stored texts by key (a later entry of a key replaces an earlier one).
inline serialize_utf8* ReadStoredRuleInput(const std::string& bytes, serialize_utf8& root,
                                           std::map<std::string, std::string>& stored) {
    if (!root.load(bytes) || root.get_name() != "FUZZ")
        return nullptr;
    for (const serialize_utf8* child : root.children()) {
        if (child->get_name() == "E")
            stored[child->get_attr("K")] = OwnBase64Decode(child->get_attr("T"));
    }
    return root.find_child("RULE");
}
