// The node tree's text form: any bytes read as a tree, which writes and copies itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/tree/serialize_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    serialize_utf8 node;
    node.load(text);
    node.generate(true);
    serialize_utf8 copies("copies");
    copies.add_child_copy(&node);
    return 0;
}
