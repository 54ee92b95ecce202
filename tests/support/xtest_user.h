// A player's devices, made by the XTest extension on the test display: pointer motion, keys and
// mouse buttons reach the game window through the X server as real input does.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <utility>

#include "support/x_display.h"

namespace tessel_test {

class XTestUser {
public:
    XTestUser() : display_(OpenTestDisplay()) {}
    ~XTestUser() {
        if (display_) XCloseDisplay(display_);
    }
    XTestUser(const XTestUser&) = delete;
    XTestUser& operator=(const XTestUser&) = delete;

    // Null when the display could not be opened.
    Display* display() const { return display_; }
    bool HasExtension() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }

    // Each of these is sent and waited for, one event at a time, as a player's devices send them.
    void MovePointer(unsigned long window, int x, int y) {
        int root_x = 0, root_y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
        XSync(display_, False);
    }
    void Key(KeySym keysym, bool down) {
        QueueKey(keysym, down);
        XSync(display_, False);
    }
    void Button(bool down) {
        QueueButton(down);
        XSync(display_, False);
    }
    // The keys in order, each sent on its own (true presses, false releases).
    void Keys(std::initializer_list<std::pair<KeySym, bool>> keys) {
        for (const auto& [keysym, down] : keys) Key(keysym, down);
    }

    // Queued until Flush, so several events can arrive in one batch.
    void QueueKey(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
    }
    void QueueButton(bool down) { XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime); }
    void Flush() { XFlush(display_); }

private:
    Display* display_;
};

}  // namespace tessel_test
