// Rule head records: a head read from any node text (the "RH" of a rule text, or the node
// itself) either fails to load or writes itself back whole, reading back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "testsupport/StubTivolk.h"

namespace {

// Loads as the rule texts do: a broken fraction fails the load instead of throwing.
bool LoadHead(RHData& head, serialize_utf8* node) {
    try {
        return head.Load(node, 0);
    } catch (int) {
        return false;
    }
}

StubTivolk g_service;  // the diagnostics of the records go nowhere

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetTivolkPtr(&g_service);
    const std::string text(reinterpret_cast<const char*>(data), size);
    RHData fromRule;
    LoadRuleHead(text, fromRule);

    serialize_utf8 root;
    root.load(text);
    serialize_utf8* node = root.get_name() == "RULE" ? root.find_child("RH") : &root;
    RHData head;
    if (!node || !LoadHead(head, node))
        return 0;
    serialize_utf8 written("RH");
    head.Generate(&written);  // a loaded head never throws here
    serialize_utf8 reread;
    RHData back;
    if (!reread.load(written.generate()) || !LoadHead(back, &reread) ||
        back.COREMD6 != head.COREMD6 || back.RULE_ID != head.RULE_ID ||
        back.RULE_NAME != head.RULE_NAME || back.wanted != head.wanted || back.V != head.V ||
        back.TT.GetText() != head.TT.GetText())
        std::abort();
    head.GetTTKey();
    return 0;
}
