/*
 * Sends the shared number notice, keeping PluginBus.h out of the header.
 */
#include "rulerows/lumdar/LumdarControls.h"

#include "rulecommon/plugin/PluginBus.h"

namespace lumdar {

void NoticeFaultyNumbers() {
    SendUserNotice(kFaultyNumbers);
}

}  // namespace lumdar
