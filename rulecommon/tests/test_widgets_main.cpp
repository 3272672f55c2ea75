#include "testsupport/WidgetEnvironment.h"

namespace {
::testing::Environment* const g_widgets =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);
}
