// Connections of the tests to the test X server.
#pragma once

#include <X11/Xlib.h>

namespace tessel_test {

// Opens the display named by DISPLAY. A loaded server can refuse a connection for a moment while
// many test programs connect at once, so this tries again for up to five seconds; null after that.
Display* OpenTestDisplay();

}  // namespace tessel_test
