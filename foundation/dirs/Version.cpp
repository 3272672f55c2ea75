// The program's version, compiled into every deliverable.
#include "foundation/dirs/Version.h"

const char* VarnelVersion() {
    return VARNEL_VERSION_STR;
}
