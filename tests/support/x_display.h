// Connections of the tests to the test X server.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

namespace tessel_test {

// Opens the display named by DISPLAY. A loaded server can refuse a connection for a moment while
// many test programs connect at once, so this tries again for up to five seconds; null after that.
Display* OpenTestDisplay();

// Closing a window's connection unloads the GL driver and the cursor library, whose own
// allocations the leak checker then cannot attribute: this keeps them loaded, and one connection
// that has asked GLX for its version open, for the whole program. Null without a display.
Display* KeepGLDriverLoaded();

// An Xvfb of the test's own, named by DISPLAY while it lives. Tests that take the server's focus
// or act as its window manager use one, so they cannot disturb suites that share the test server.
class PrivateXServer {
public:
    // `screen` as Xvfb's "-screen 0" takes it.
    explicit PrivateXServer(const std::string& screen = "640x480x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
    std::string old_display_;
};

}  // namespace tessel_test
