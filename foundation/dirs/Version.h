#pragma once

// "major.minor.build.revision" of this build.
const char* VarnelVersion();
