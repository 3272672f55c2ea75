/*
 * Holds one process-wide link pointer, unowned and null until one is installed.
 */
#include "page/model/TempleteLink.h"

namespace {
iTempleteLink* g_link = nullptr;  // user-interface thread only
}

iTempleteLink* InstalledTempleteLink() {
    return g_link;
}

void InstallTempleteLink(iTempleteLink* link) {
    g_link = link;
}
