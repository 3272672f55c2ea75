// The unit configuration "UnitConvCFG": the stored text read as the unit conversion rule reads
// it (root "SU", the unit set's Load), written and read again.
//
// Input: the stored text.
//
// Round trip: a configuration that loads writes a text that loads again and writes the same
// text (no series or unit changes its place or values on a load).
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Scratch.h"
#include "rulerows/unitrows/SetUnit.h"

namespace {

bool Load(const std::string& text, SetUnit& units) {
    serialize_utf8 root;
    return root.load(text) && root.get_name() == "SU" && units.Load(&root);
}

std::string Written(const SetUnit& units) {
    serialize_utf8 root("SU");
    units.Generate(&root);
    return root.generate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    SetUnit units;
    if (!Load(std::string(reinterpret_cast<const char*>(data), size), units))
        return 0;
    const std::string text = Written(units);
    SetUnit again;
    if (!Load(text, again))
        fuzz::Fault("unit_config", "a loaded configuration's text does not load again");
    if (const std::string second = Written(again); second != text)
        fuzz::Fault("unit_config", "a configuration read back from its text writes another text, " +
                                       fuzz::Difference(text, second));
    return 0;
}
