// Kept apart: Xlib's macros (Bool, None, Status) clash with the game code's names.
#include <X11/Xlib.h>

#include <utility>

#include "platform/linux_window.h"

namespace game_test {

std::pair<int, int> ClientSizeFromServer() {
    Display* display = Window_GetDisplay();
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, Window_GetGameWindow(), &attributes);
    return {attributes.width, attributes.height};
}

}  // namespace game_test
