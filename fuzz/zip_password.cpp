// Zip archives read with the password their seeds were written with.
#include "fuzz/ZipInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReplayZip(data, size, fuzz::kZipPassword);
    return 0;
}
