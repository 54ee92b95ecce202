/*
 * Runs the game's event and frame loop on X11: each turn drains the queued events, redraws a
 * visible dialog, runs one frame and presents it when asked to. A single dispatcher turns X events
 * into input state, window sizes and the flag that ends the loop. Modal dialogs and the splash
 * screen use a smaller pump, which handles dialog events, closing and exposure and discards the
 * rest, so keys pressed in the game window meanwhile do not reach the game.
 */
#include "runner/main_loop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

#include "builtins/platform_functions.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/memory_manager.h"
#include "core/save_area.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/vertex_batch.h"
#include "input/io_state.h"
#include "input/io_x11.h"
#include "platform/linux_window.h"
#include "run/run_frame.h"

bool SplashActive = false;
// Ends the modal pump even while a dialog is still visible.
bool ErrorAbort = false;
bool WindowHasFocus = false;

namespace {

constexpr KeySym kKeyF11 = 0xFFC8;
constexpr int kSplashFrames = 180;

bool IsDeleteMessage(const XEvent& event) {
    // A window manager's close request arrives as a client message with the protocol atom in its
    // first data word.
    return event.type == ClientMessage &&
           static_cast<unsigned long>(event.xclient.data.l[0]) == Window_GetDeleteAtom();
}

bool IsDialogEvent(const XEvent& event) {
    // The test for 0 keeps an event that carries no window from matching when there is no dialog.
    return Window_GetDialogWindow() != 0 && event.xany.window == Window_GetDialogWindow();
}

void RefreshPointer() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned buttons = 0;
    // The query fails when the pointer is on another screen; the last known position is then kept.
    if (XQueryPointer(Window_GetDisplay(), Window_GetGameWindow(), &root, &child, &rootX, &rootY, &x, &y,
                      &buttons)) {
        IO_WindowMouseX = x;
        IO_WindowMouseY = y;
    }
}

// X buttons 2 and 3 trade places; 6 and 7 (the horizontal wheel) are dropped.
int EngineButton(unsigned xButton) {
    switch (xButton) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 2;
        case 4:
            return 4;
        case 5:
            return 5;
        case 8:
            return 8;
        case 9:
            return 9;
        default:
            return 0;
    }
}

void LookUp(XKeyEvent* key, KeySym* keysym, uint32_t* character) {
    // Room for one byte only; a key without text yields character 0. The unsigned cast below keeps
    // codes above 127 positive, so byte 0xE9 becomes 233.
    char text[1] = {0};
    int count = XLookupString(key, text, 1, keysym, nullptr);
    *character = count > 0 ? static_cast<unsigned char>(text[0]) : 0;
}

// The release half of an auto-repeat pair, with its press still queued: both are dropped.
bool TakeAutoRepeatPress(const XEvent& release) {
    Display* display = Window_GetDisplay();
    // XPeekEvent blocks on an empty queue, so the queue is checked first; this mode also reads
    // what has already arrived on the connection.
    if (XEventsQueued(display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    // Auto-repeat gives the release and the following press the same time and keycode. A real
    // second press differs in time and stays queued.
    if (next.type != KeyPress || next.xkey.time != release.xkey.time ||
        next.xkey.keycode != release.xkey.keycode)
        return false;
    XNextEvent(display, &next);
    return true;
}

void PresentIfDoubleBuffered() {
    // Swaps on every call; any condition, such as PresentFrame, is tested by the caller.
    Window_SwapBuffers();
}

}  // namespace

void Runner_DispatchEvent(XEvent* event) {
    // Dialog events stop here even when no handler is installed, so they never count as game
    // input.
    if (IsDialogEvent(*event)) {
        if (g_DialogWindowHandleEvent) g_DialogWindowHandleEvent(event);
        return;
    }
    KeySym keysym = 0;
    uint32_t character = 0;
    switch (event->type) {
        case KeyPress:
            LookUp(&event->xkey, &keysym, &character);
            IO_X11KeyDown(static_cast<uint32_t>(keysym), character, event->xkey.keycode);
            IO_CharInput(character);
            // The input state has already received the key, so the game sees F11 as well as the
            // window toggling.
            if (keysym == kKeyF11 && (g_WindowFlags & 0x80)) Window_SetFullscreen(!Window_IsFullscreen());
            break;
        case KeyRelease:
            if (TakeAutoRepeatPress(*event)) break;
            LookUp(&event->xkey, &keysym, &character);
            IO_X11KeyUp(static_cast<uint32_t>(keysym), character, event->xkey.keycode);
            break;
        case ButtonPress:
        case ButtonRelease: {
            // The position is updated before the button is mapped, so even a dropped button moves
            // the mouse.
            IO_WindowMouseX = event->xbutton.x;
            IO_WindowMouseY = event->xbutton.y;
            int button = EngineButton(event->xbutton.button);
            if (button == 0) break;
            if (event->type == ButtonPress)
                IO_X11ButtonDown(button);
            else
                IO_X11ButtonUp(button);
            break;
        }
        case MotionNotify:
            IO_WindowMouseX = event->xmotion.x;
            IO_WindowMouseY = event->xmotion.y;
            break;
        case FocusIn:
            WindowHasFocus = true;
            break;
        case FocusOut: {
            WindowHasFocus = false;
            Window focus = 0;
            int revert = 0;
            // FocusOut also comes from a keyboard grab that leaves the focus where it was, so the
            // server is asked and a pause is registered only when another window holds the focus.
            XGetInputFocus(Window_GetDisplay(), &focus, &revert);
            if (focus != Window_GetGameWindow()) PauseEvent_Register();
            break;
        }
        case Expose:
            // The count tells how many Expose events still follow; a series of 2, 1, 0 repaints
            // once, at the last.
            if (event->xexpose.count != 0) break;
            RefreshPointer();
            Run_Frame();
            PresentIfDoubleBuffered();
            break;
        case ConfigureNotify: {
            const XConfigureEvent& configure = event->xconfigure;
            if (configure.window != Window_GetGameWindow()) break;
            // Moving the window sends this event too; comparing with the last configured size lets
            // only real size changes through.
            if (configure.width == g_ConfiguredWidth && configure.height == g_ConfiguredHeight) break;
            g_ConfiguredWidth = configure.width;
            g_ConfiguredHeight = configure.height;
            DeviceWidth = g_ClientWidth = RealDeviceWidth = configure.width;
            DeviceHeight = g_ClientHeight = RealDeviceHeight = configure.height;
            DebugConsole().Output("Window Size w=%d h=%d\n", configure.width, configure.height);
            FullscreenChangePending = false;
            break;
        }
        case ClientMessage:
            if (IsDeleteMessage(*event)) {
                DebugConsole().Output("Window closed\n");
                GameRunning = false;
            }
            break;
        default:
            break;
    }
}

void Runner_MainLoop() {
    Display* display = Window_GetDisplay();
    while (GameRunning) {
        // The queue is emptied before the frame, so the frame works with the latest input.
        // GameRunning is tested only at the top, so Run_Frame is still called in the turn that
        // handles a close request.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Runner_DispatchEvent(&event);
        }
        if (g_DialogWindowIsVisible && g_DialogWindowIsVisible() && g_DialogWindowRedraw)
            g_DialogWindowRedraw();
        Run_Frame();
        if (PresentFrame) PresentIfDoubleBuffered();
    }
}

void Window_ProcessModalEvents() {
    Display* display = Window_GetDisplay();
    if (!display) return;
    bool done = false;
    // Blocks until the dialog is hidden. Without a visible dialog it makes one pass and returns,
    // which is how the splash loop uses it.
    while ((GameRunning || SplashActive) && !done && !ErrorAbort) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (IsDialogEvent(event)) {
                if (g_DialogWindowHandleEvent) g_DialogWindowHandleEvent(&event);
            } else if (IsDeleteMessage(event)) {
                DebugConsole().Output("Window closed\n");
                GameRunning = false;
            } else if (event.type == Expose && event.xexpose.count == 0) {
                // No game frame runs while a dialog is modal; exposure is answered by a buffer
                // swap alone.
                RefreshPointer();
                PresentIfDoubleBuffered();
            }
        }
        if (g_DialogWindowIsVisible && g_DialogWindowIsVisible()) {
            if (g_DialogWindowRedraw) g_DialogWindowRedraw();
        } else {
            done = true;
        }
        PresentIfDoubleBuffered();
    }
}

namespace {

char* g_splashData = nullptr;
size_t g_splashSize = 0;
GLTexture* g_splashTexture = nullptr;

// Opaque black, then the image stretched over the whole area as two white triangles.
void DrawSplashQuad(GLTexture* texture, int width, int height) {
    Graphics_Clear(0xFF000000u, 0, 7, 1.0f);
    Graphics_SetViewport(0, 0, width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Graphics_SetViewArea(0, 0, w, h, 0);
    auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6));
    const float z = g_GraphicsDepth;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // The fields are texture u and v, colour, then x, y and z: v[2] maps image corner (1, 1) to
    // (w, h). Corners (0, 0) and (w, h) appear twice because the two triangles share that
    // diagonal.
    v[0] = {0, 0, kWhite, 0, 0, z};
    v[1] = {1, 0, kWhite, w, 0, z};
    v[2] = {1, 1, kWhite, w, h, z};
    v[3] = {1, 1, kWhite, w, h, z};
    v[4] = {0, 1, kWhite, 0, h, z};
    v[5] = {0, 0, kWhite, 0, 0, z};
}

// One splash frame; a negative argument frees the image data.
void DrawSplash(int frame) {
    if (frame < 0) {
        MemoryManager::Free(g_splashData);
        g_splashData = nullptr;
        g_splashSize = 0;
        return;
    }
    // Only the first frame reads the file and makes the texture; later frames draw the same one.
    // The texture is released by Runner_ShowSplash, not by the negative call.
    if (!g_splashData) {
        g_splashData = LoadSave_ReadBundleFile("splash.png", &g_splashSize);
        if (!g_splashData) {
            std::fputs("Unable to load the splash file\n", stderr);
            std::exit(1);
        }
        g_splashTexture = CreateTextureFromImageData(g_splashData, g_splashSize);
    }
    DrawSplashQuad(g_splashTexture, DeviceWidth, DeviceHeight);
}

}  // namespace

void Runner_ShowSplash() {
    // A missing image just skips the splash; the exit in DrawSplash is left for a file that exists
    // but cannot be read.
    if (HeadlessMode || !LoadSave_BundleFileExists("splash.png")) return;
    // Must be set before the loop, because the modal pump does nothing while both this and
    // GameRunning are false.
    SplashActive = true;
    for (int frame = 0; frame < kSplashFrames; ++frame) {
        Start_Frame();
        DrawSplash(frame);
        End_Frame(true);
        if (PresentFrame) PresentIfDoubleBuffered();
        Window_ProcessModalEvents();
    }
    DrawSplash(-1);
    if (g_splashTexture) FreeTexture(g_splashTexture);
    g_splashTexture = nullptr;
    SplashActive = false;
}
