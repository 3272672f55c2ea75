// Zip archives without a password.
#include "fuzz/ZipInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReplayZip(data, size, nullptr);
    return 0;
}
