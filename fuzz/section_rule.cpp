// The section combiner's text with the map store it reads: loaded as its engine loads it (Init:
// the sections and their instances' heads from the store, then the skeleton of the result
// page). A sheet of sections does not run headless (its run loads the skeleton into the result
// page first), and its record writes no text of its own, so there are no steps and no round
// trip; Init does not run the group combiner either (the target hands it no factory map).
//
// Input: "FUZZ" { "RULE", "E" {K, T}, ... } (StoredRule.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzBus.h"
#include "fuzz/Scratch.h"
#include "fuzz/StoredRule.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/harvo/engine/PGEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::StoreScope scope;
    serialize_utf8 root;
    serialize_utf8* rule = fuzz::ReadStoredRule(bytes, root, scope.store);
    if (!rule)
        return 0;
    auto* engine = new PGEngine(&fuzz::TheBus());
    if (engine->Init(rule)) {
        // A section holds no more instances than a group takes.
        for (const PGSection& section : engine->RunData().m_vecSections) {
            if (section.rows.size() > PGCore::kMaxInstances)
                fuzz::Fault("section_rule", "a section of " + std::to_string(section.rows.size()) +
                                                " instances loaded");
        }
    }
    iEngine::Destroy(engine);
    return 0;
}
