// Rule files with import: a file's bytes deciphered and imported as the import command does,
// the sub-rules stored in a map store of the target's own.
//
// Input: one byte, then the rest. With bit 0 of the byte set the rest is an export text that
// the target first writes as a rule file (EncryptRuleText), else the rest is a file's bytes.
//
// Round trip: an import that succeeds is written again as a rule file of the same export
// tree (the main rule and the stored sub-rules in order, as the exporter writes them); that
// file imports to the same main rule and the same sub-rules.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/library/RuleFiles.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Input.h"
#include "fuzz/Scratch.h"
#include "testsupport/FakeStores.h"

namespace {

// The file's main rule and the texts stored on its import (key -> text); false when the
// import refused the file.
bool Import(const std::string& file, std::string* main, std::map<std::string, std::string>* stored,
            std::vector<std::string>* order) {
    FakeMapStore store;
    g_pDbMap.store(&store);
    std::wstring failure;
    const bool ok = RuleFiles::ImportExport(DecryptRuleText(file), main, &failure);
    g_pDbMap.store(nullptr);
    for (const auto& [key, entry] : store.Entries())
        (*stored)[key] = entry.text;
    if (order) {
        // The sub-rules in the file's order, as the importer checked them.
        serialize_utf8 root;
        root.load(DecryptRuleText(file));
        if (root.get_name() == "ExportRule")
            for (size_t i = 0;; ++i) {
                const serialize_utf8* node = root.find_child("SubRule_" + std::to_string(i));
                if (!node)
                    break;
                order->push_back(OwnBase64Decode(node->get_attr("data")));
            }
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    fuzz::Input input(data, size);
    const bool plain = input.Byte() & 1;
    const std::string rest = input.Rest();
    const std::string file = plain ? EncryptRuleText(rest) : rest;
    // The import command refuses a file that is empty or not whole blocks before reading it.
    if (file.empty() || file.size() % 8 != 0)
        return 0;

    std::string main;
    std::map<std::string, std::string> stored;
    std::vector<std::string> subs;
    if (!Import(file, &main, &stored, &subs))
        return 0;

    // The export tree of what was imported, written as the exporter writes it.
    serialize_utf8 root("ExportRule");
    root.add_child("MainRule")->set_attr("data", OwnBase64Encode(main));
    for (size_t i = 0; i < subs.size(); ++i)
        root.add_child("SubRule_" + std::to_string(i))->set_attr("data", OwnBase64Encode(subs[i]));
    std::string again;
    std::map<std::string, std::string> storedAgain;
    if (!Import(EncryptRuleText(root.generate(true)), &again, &storedAgain, nullptr))
        fuzz::Fault("rule_file", "an imported rule written as a rule file again is refused");
    if (again != main || storedAgain != stored)
        fuzz::Fault("rule_file", "an imported rule written as a rule file again reads otherwise");
    return 0;
}
