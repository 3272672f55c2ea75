// The rows of the unit conversion rule: a row's node ("ROW", as the rule's settings hold it)
// loaded, written and read again; and a row's text form (the problems' text of a row) parsed
// and written.
//
// Input: one byte, then the rest. With bit 0 of the byte clear the rest is a row's node text;
// with it set the rest is a row's text form (UTF-8).
//
// Round trip (node form): a row that loads writes a text that loads again and writes the same
// text. The text form's parser takes what it can and diagnoses the rest: it is parsed and its
// row written, without a round trip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Input.h"
#include "fuzz/Scratch.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"

namespace {

bool Load(const std::string& text, UnitConvCoreRow& row) {
    serialize_utf8 node;
    return node.load(text) && row.Load(&node);
}

std::string Written(const UnitConvCoreRow& row) {
    serialize_utf8 node("ROW");
    row.Generate(&node);
    return node.generate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    fuzz::Input input(data, size);
    const bool textForm = input.Byte() & 1;
    const std::string rest = input.Rest();
    UnitConvCoreRow row;
    if (textForm) {
        row.LoadFromStr(FromUtf8(rest));
        row.ToString(false);
        row.ToString(true);
        row.ValueText();
        return 0;
    }
    if (!Load(rest, row))
        return 0;
    const std::string text = Written(row);
    UnitConvCoreRow again;
    if (!Load(text, again))
        fuzz::Fault("unit_row", "a loaded row's text does not load again");
    if (const std::string second = Written(again); second != text)
        fuzz::Fault("unit_row", "a row read back from its text writes another text, " +
                                    fuzz::Difference(text, second));
    return 0;
}
