/*
 * Opens the X display, creates the game window with its GLX context and a second window for
 * dialogs, and tears them down again. Handles and mode live in the single g_window record, while
 * the sizes are plain globals. CreateDesktopWindow has to run first; until then the calls that
 * need X find a null display and return. A new window size travels in two steps: Window_SetSize
 * stores it as pending and asks for a display reset, then Window_TakePendingSize makes it current.
 * Fullscreen is a request to the window manager, so the flag kept here records what was asked for.
 */
#include "platform/linux_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/xf86vmode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/save_area.h"
#include "platform/hooks.h"

int32_t DeviceWidth = 0, DeviceHeight = 0;
int32_t g_ClientWidth = 0, g_ClientHeight = 0;
int32_t g_WindowWidth = 0, g_WindowHeight = 0;
int32_t RealDeviceWidth = 0, RealDeviceHeight = 0;
// Window_SetSize clamps its values to at least 1, so a real request can't be mistaken for the -1
// that marks no request.
int32_t g_NewWindowWidth = -1, g_NewWindowHeight = -1;
int32_t g_ConfiguredWidth = 0, g_ConfiguredHeight = 0;
bool FullscreenChangePending = false;
// Decided by the visual that CreateWindows obtains; Window_SwapBuffers does nothing while it is
// false.
bool DoubleBuffered = false;
bool PresentFrame = true;
bool DrawClearOption = false;
uint8_t g_WindowVisible = 1;

// To take effect this must be installed before CreateDesktopWindow, which calls it once the
// dialog's X window exists.
void (*g_DialogWindowCreate)(unsigned long window) = nullptr;
void (*g_DialogWindowDestroy)() = nullptr;
void (*g_DialogWindowHandleEvent)(_XEvent* event) = nullptr;
bool (*g_DialogWindowIsVisible)() = nullptr;
void (*g_DialogWindowRedraw)() = nullptr;

namespace {

// A zero or null handle means the resource doesn't exist. Window_Destroy tests the handles for
// that before freeing, then assigns a fresh WindowState so that a later CreateDesktopWindow starts
// from these defaults.
struct WindowState {
    Display* display = nullptr;
    Window window = 0;
    Window dialog = 0;
    GLXContext context = nullptr;
    Colormap colormap = 0;
    Atom deleteAtom = 0;
    // Size and origin of the CRTC that ReadFirstCrtc picked. With several monitors this is one of
    // them and not the whole X screen, so centring and size limits work within that monitor.
    int displayWidth = 0, displayHeight = 0;
    int crtcX = 0, crtcY = 0;
    // These values stay in force when the server reports no physical size.
    float dpiX = 96.0f, dpiY = 96.0f;
    // May exceed the window: CreateDesktopWindow stores the requested size here before it limits
    // the window to the display.
    int renderWidth = 0, renderHeight = 0;
    bool fullscreen = false;
    std::string caption;
    // The constant last applied. Window_SetCursor compares against it to avoid needless cursor
    // changes.
    int cursor = 0;
    uint32_t colour = 0;
    int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    // Kept from first use until Window_Destroy, whereas fontCursor is freed and remade as the
    // shape changes.
    Cursor blankCursor = 0;
    Cursor fontCursor = 0;
};

WindowState g_window;

// A window without this flag is held at one size through equal minimum and maximum hints, so code
// that resizes it has to change the hints as well.
bool Resizable() {
    return (g_WindowFlags & 0x40) != 0;
}

// Equal limits tell the window manager that the user can't resize the window. The call replaces
// the whole hint property, so it also drops the maximum-only hint that Window_SetFullscreen
// installs.
void SetFixedSizeHints(int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(g_window.display, g_window.window, hints);
    XFree(hints);
    // The window manager reads them at once, not at the next event pump.
    XFlush(g_window.display);
}

// The first CRTC of the screen, or the whole screen when RandR reports none.
void ReadFirstCrtc(Display* display) {
    // The whole screen is filled in first, so each early return below leaves usable values.
    int screen = DefaultScreen(display);
    g_window.crtcX = 0;
    g_window.crtcY = 0;
    g_window.displayWidth = DisplayWidth(display, screen);
    g_window.displayHeight = DisplayHeight(display, screen);
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return;
    // Reads the configuration the server already holds, without the slow probing of outputs that
    // XRRGetScreenResources may cause.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, RootWindow(display, screen));
    if (!resources) return;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc) continue;
        // A disabled CRTC reports a size of 0 x 0. If the first is disabled and the second is 1920
        // x 1080 at x = 1920, the loop passes the first and stores origin 1920 and width 1920.
        bool used = crtc->width > 0 && crtc->height > 0;
        if (used) {
            g_window.crtcX = crtc->x;
            g_window.crtcY = crtc->y;
            g_window.displayWidth = static_cast<int>(crtc->width);
            g_window.displayHeight = static_cast<int>(crtc->height);
        }
        XRRFreeCrtcInfo(crtc);
        // The test comes after the free so that the CRTC record is released on the last pass too.
        if (used) break;
    }
    XRRFreeScreenResources(resources);
}

// The icon is optional: a missing file, a failed decode or an oversized image leaves the window
// without one and start-up goes on.
void SetIcon() {
    size_t size = 0;
    char* file = LoadSave_ReadBundleFile("icon.png", &size);
    if (!file) return;
    int width = 0, height = 0;
    uint32_t* pixels = Window_DecodeIcon(file, size, &width, &height);
    // Freed before the result is tested, so a failed decode doesn't leak the file.
    MemoryManager::Free(file);
    if (!pixels) return;
    DebugConsole().Output("Icon: w=%d h=%d\n", width, height);
    // The property must fit one request: its words plus the request's own six.
    long most = XExtendedMaxRequestSize(g_window.display);
    // The extended size is 0 when the server lacks big requests; the ordinary limit applies then.
    // Both count units of four bytes, the same unit as words.
    if (most == 0) most = XMaxRequestSize(g_window.display);
    // Two leading words hold the width and height, followed by one per pixel: a 64 x 64 icon takes
    // 4098 words, or 4104 with the request's own.
    long words = 2 + static_cast<long>(width) * height;
    if (words + 6 > most) {
        DebugConsole().Output("Icon: %d x %d is too large for the window icon, skipped\n", width, height);
        Window_FreeIcon(pixels);
        return;
    }
    // Format 32 properties travel as longs.
    std::vector<unsigned long> data(static_cast<size_t>(words));
    data[0] = static_cast<unsigned long>(width);
    data[1] = static_cast<unsigned long>(height);
    // The icon wants 0xAARRGGBB; the decoder gives red in the low byte.
    for (long i = 0; i + 2 < words; ++i) {
        const uint32_t p = pixels[i];
        // Alpha and green stay in place while red and blue change ends. For 0xFF332211 the three
        // terms are 0xFF002200, 0x33 and 0x110000, which give 0xFF112233.
        data[i + 2] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    }
    Window_FreeIcon(pixels);
    Atom icon = XInternAtom(g_window.display, "_NET_WM_ICON", False);
    // The length counts elements, not bytes. Xlib takes one long for each and sends its low 32
    // bits, so data must not become an array of 32-bit integers where long is 64 bits.
    XChangeProperty(g_window.display, g_window.window, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(words));
}

// The empty 8 x 8 cursor, made on first use.
Cursor BlankCursor() {
    if (!g_window.blankCursor) {
        static const char kEmpty[8] = {};
        // The bitmap serves as both shape and mask. A mask without set bits draws no pixel, so the
        // colour passed below has no visible effect.
        Pixmap bitmap = XCreateBitmapFromData(g_window.display, g_window.window, kEmpty, 8, 8);
        XColor black{};
        g_window.blankCursor = XCreatePixmapCursor(g_window.display, bitmap, bitmap, &black, &black, 0, 0);
        // The server keeps what the cursor needs, so the bitmap can go at once.
        XFreePixmap(g_window.display, bitmap);
    }
    return g_window.blankCursor;
}

// Asks the window manager to add or remove the fullscreen state, following the EWMH convention.
// The message goes to the root window with the substructure masks because that is where the window
// manager listens. XSync only makes sure that the server has received it; the window may change
// size later, or not at all.
void SendFullscreenMessage(bool on) {
    Display* display = g_window.display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = g_window.window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    // 1 adds the state and 0 removes it.
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    // The message has room for a second state to change together with the first; 0 means there is
    // none.
    event.xclient.data.l[2] = 0;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display, False);
}

// Expects g_window.display, the caption and the size globals to be set. The order matters: the
// visual decides the context, colormap and both windows, the game window must exist before its
// icon and hints, and the context must be current before the swap interval is set.
void CreateWindows(int width, int height) {
    Display* display = g_window.display;
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    std::printf("Win #1");
    std::fflush(stdout);
    Window_SetCaption(g_window.caption.c_str(), false);

    int vmMajor = 0, vmMinor = 0, opcode = 0, firstEvent = 0, firstError = 0;
    // Only the log uses this probe. The version is asked for only if the server has the extension,
    // and the mode lines are freed as soon as they arrive.
    if (XQueryExtension(display, "XFree86-VidModeExtension", &opcode, &firstEvent, &firstError) &&
        XF86VidModeQueryVersion(display, &vmMajor, &vmMinor)) {
        DebugConsole().Output("XF86VidModeExtension-Version %d.%d\n", vmMajor, vmMinor);
        int count = 0;
        XF86VidModeModeInfo** modes = nullptr;
        if (XF86VidModeGetAllModeLines(display, screen, &count, &modes)) XFree(modes);
    }

    int doubleAttributes[] = {GLX_RGBA,
                              GLX_DOUBLEBUFFER,
                              GLX_RED_SIZE,
                              4,
                              GLX_GREEN_SIZE,
                              4,
                              GLX_BLUE_SIZE,
                              4,
                              GLX_DEPTH_SIZE,
                              24,
                              GLX_STENCIL_SIZE,
                              8,
                              None};
    // The fallback leaves out GLX_DOUBLEBUFFER, which limits the search to single-buffered
    // visuals, and asks for less depth and no stencil.
    int singleAttributes[] = {GLX_RGBA,       GLX_RED_SIZE, 4,   GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                              GLX_DEPTH_SIZE, 16,           None};
    XVisualInfo* visual = glXChooseVisual(display, screen, doubleAttributes);
    if (visual) {
        DebugConsole().Output("Got Doublebuffered Visual!\n");
        DoubleBuffered = true;
    } else {
        visual = glXChooseVisual(display, screen, singleAttributes);
        DebugConsole().Output("Only Singlebuffered Visual!\n");
        DoubleBuffered = false;
    }
    if (!visual) {
        std::fputs("No usable GLX visual\n", stderr);
        std::exit(1);
    }
    int glxMajor = 0, glxMinor = 0;
    glXQueryVersion(display, &glxMajor, &glxMinor);
    DebugConsole().Output("glX-Version %d.%d\n", glxMajor, glxMinor);

    // True requests direct rendering where possible; the glXIsDirect test further down logs what
    // was obtained.
    g_window.context = glXCreateContext(display, visual, nullptr, True);
    g_window.colormap = XCreateColormap(display, root, visual->visual, AllocNone);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    // The border pixel and colormap must be given explicitly: when the visual's depth differs from
    // the root's, inheriting them makes XCreateWindow fail with BadMatch.
    attributes.border_pixel = 0;
    attributes.colormap = g_window.colormap;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
    unsigned long mask = CWBackPixel | CWBorderPixel | CWColormap | CWEventMask;
    g_window.window =
        XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      visual->depth, InputOutput, visual->visual, mask, &attributes);
    // With this protocol registered, closing the window arrives as a client message. Without it
    // the window manager may simply cut the connection and end the process.
    g_window.deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, g_window.window, &g_window.deleteAtom, 1);
    DebugConsole().Output("Creating window of width %d, height %d\n", width, height);
    XSetStandardProperties(display, g_window.window, g_window.caption.c_str(), g_window.caption.c_str(), None,
                           nullptr, 0, nullptr);
    SetIcon();

    XMapRaised(display, g_window.window);
    ReadFirstCrtc(display);
    DebugConsole().Output("sw=%d wh=%d\n", g_window.displayWidth, g_window.displayHeight);
    // Uses g_WindowWidth and g_WindowHeight, which CreateDesktopWindow has already set, and the
    // CRTC rectangle just read. The window was created at 0, 0.
    Window_Centre();

    glXMakeCurrent(display, g_window.window, g_window.context);
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // Gives the configured size a real value before the first ConfigureNotify has been handled.
    XGetGeometry(display, g_window.window, &rootReturn, &x, &y, &w, &h, &border, &depth);
    g_ConfiguredWidth = static_cast<int32_t>(w);
    g_ConfiguredHeight = static_cast<int32_t>(h);
    std::printf("Depth %d\n", static_cast<int>(depth));
    std::fflush(stdout);
    DebugConsole().Output(glXIsDirect(display, g_window.context) ? "Congrats, you have Direct Rendering!\n"
                                                                 : "Sorry, no Direct Rendering possible!\n");

    // Three bits of g_WindowFlags matter here: bit 0 starts in fullscreen, bit 1 turns vsync on
    // and 0x40 makes the window resizable. A value of 0x43 sets all three.
    bool startFullscreen = (g_WindowFlags & 1) != 0;
    if (startFullscreen) {
        DebugConsole().Output("Setting dimensions to %d by %d\n", g_window.displayWidth,
                              g_window.displayHeight);
        // Only the device size takes the display's dimensions. The window size keeps its windowed
        // value, which Window_SetFullscreen needs on the way back.
        DeviceWidth = g_window.displayWidth;
        DeviceHeight = g_window.displayHeight;
    } else if (!Resizable()) {
        // Skipped for a fullscreen start, where a fixed size would hold the window back from
        // filling the screen.
        SetFixedSizeHints(width, height);
    }
    Window_SetVSync((g_WindowFlags >> 1) & 1);
    if (DoubleBuffered) DebugConsole().Output("DOUBLE BUFFERED\n");

    XSetWindowAttributes dialogAttributes = attributes;
    // Shares the game window's visual, colormap and event mask. It isn't mapped here, so it stays
    // hidden after creation unless the dialog hook shows it.
    g_window.dialog = XCreateWindow(display, root, (width - 480) / 2, (height - 240) / 2, 480, 240, 0,
                                    visual->depth, InputOutput, visual->visual, mask, &dialogAttributes);
    XSetStandardProperties(display, g_window.dialog, g_window.caption.c_str(), g_window.caption.c_str(), None,
                           nullptr, 0, nullptr);
    XSetWMProtocols(display, g_window.dialog, &g_window.deleteAtom, 1);
    // Marks the dialog as belonging to the game window, which window managers use to keep it above
    // that window.
    XSetTransientForHint(display, g_window.dialog, g_window.window);
    // Both windows needed the visual's depth and pointer, so it can't be freed any earlier.
    XFree(visual);
    if (g_DialogWindowCreate) g_DialogWindowCreate(g_window.dialog);

    // Comes last because the request concerns a mapped window, and because the device size and
    // dialog are then already in place.
    if (startFullscreen) {
        Window_SetFullscreen(true);
        DebugConsole().Output("DeviceWidth/h %d by %d\n", DeviceWidth, DeviceHeight);
        DebugConsole().Output("ClientWidth/h %d by %d\n", g_ClientWidth, g_ClientHeight);
        DebugConsole().Output("RealDeviceWidth/h %d by %d\n", RealDeviceWidth, RealDeviceHeight);
        DebugConsole().Output("WindowWidth/h %d by %d\n", g_WindowWidth, g_WindowHeight);
    }
    XFlush(display);
}

}  // namespace

void CreateDesktopWindow(int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("Cannot open X Display\n", stderr);
        std::exit(1);
    }
    g_window.display = display;
    std::printf("display=%p\n", static_cast<void*>(display));
    std::fflush(stdout);

    int screen = DefaultScreen(display);
    int pixelsX = DisplayWidth(display, screen), pixelsY = DisplayHeight(display, screen);
    int millimetresX = DisplayWidthMM(display, screen), millimetresY = DisplayHeightMM(display, screen);
    DebugConsole().Output("Display Size(Pixels): %d,%d\n", pixelsX, pixelsY);
    // 0.03937008 converts millimetres to inches: 1920 pixels over 508 mm are 20 inches, giving 96
    // dpi. The test also prevents a division by zero when the server reports no size.
    if (millimetresX > 0) g_window.dpiX = pixelsX / (millimetresX * 0.03937008f);
    if (millimetresY > 0) g_window.dpiY = pixelsY / (millimetresY * 0.03937008f);
    ReadFirstCrtc(display);

    // X refuses a window of size 0 with an error that would end the process.
    width = std::max(width, 1);
    height = std::max(height, 1);
    g_window.renderWidth = width;
    g_window.renderHeight = height;
    // A request for 2560 x 1440 on a 1920 x 1080 display gives a 1920 x 1080 window, while the
    // render size stays 2560 x 1440.
    int w = std::min(width, g_window.displayWidth);
    int h = std::min(height, g_window.displayHeight);
    RealDeviceWidth = g_ClientWidth = g_WindowWidth = DeviceWidth = w;
    RealDeviceHeight = g_ClientHeight = g_WindowHeight = DeviceHeight = h;
    DebugConsole().Output("CreateDesktopWindow %d,%d\n", w, h);

    const std::string& caption = RunnerOptions.displayName;
    // A display name in the runner options takes precedence over the game's own.
    g_window.caption = !caption.empty() ? caption : std::string(Game_GetDisplayName());
    CreateWindows(w, h);
}

// Resources go before the connection they belong to. The final resets make a second call return at
// the null display and let CreateDesktopWindow run again.
void Window_Destroy() {
    Display* display = g_window.display;
    if (!display) return;
    if (g_window.context) {
        // The context is detached first, because GLX puts off destroying one that is still
        // current.
        if (!glXMakeCurrent(display, None, nullptr))
            DebugConsole().Output("Could not release drawing context.\n");
        glXDestroyContext(display, g_window.context);
    }
    // True also discards the queued events, so none is left that names a window about to be
    // destroyed.
    XSync(display, True);
    // The hook runs while the dialog window and the display still exist, so it can release what it
    // made on them.
    if (g_DialogWindowDestroy) g_DialogWindowDestroy();
    if (g_window.fontCursor) XFreeCursor(display, g_window.fontCursor);
    if (g_window.blankCursor) XFreeCursor(display, g_window.blankCursor);
    if (g_window.dialog) XDestroyWindow(display, g_window.dialog);
    if (g_window.window) XDestroyWindow(display, g_window.window);
    if (g_window.colormap) XFreeColormap(display, g_window.colormap);
    XCloseDisplay(display);
    g_window = WindowState();
    DeviceWidth = DeviceHeight = g_ClientWidth = g_ClientHeight = 0;
    g_WindowWidth = g_WindowHeight = RealDeviceWidth = RealDeviceHeight = 0;
    g_NewWindowWidth = g_NewWindowHeight = -1;
    g_ConfiguredWidth = g_ConfiguredHeight = 0;
    FullscreenChangePending = false;
    DoubleBuffered = false;
}

_XDisplay* Window_GetDisplay() {
    return g_window.display;
}

unsigned long Window_GetGameWindow() {
    return g_window.window;
}

unsigned long Window_GetDialogWindow() {
    return g_window.dialog;
}

// One atom serves both windows; the window field of the message tells which one is being closed.
unsigned long Window_GetDeleteAtom() {
    return g_window.deleteAtom;
}

void Window_MakeCurrent() {
    if (g_window.display && g_window.context)
        glXMakeCurrent(g_window.display, g_window.window, g_window.context);
}

// With a single-buffered visual the drawing goes straight to the window and there is nothing to
// swap.
void Window_SwapBuffers() {
    if (g_window.display && DoubleBuffered) glXSwapBuffers(g_window.display, g_window.window);
}

// Does nothing when the requested mode is already recorded, so repeating the request for the
// window manager takes Window_ReapplyMode.
void Window_SetFullscreen(bool on) {
    if (!g_window.display || on == g_window.fullscreen) return;
    DebugConsole().Output("Set Fullscreen %d\n", on ? 1 : 0);
    FullscreenChangePending = true;
    g_window.fullscreen = on;
    Display* display = g_window.display;
    // A fixed-size window carries equal minimum and maximum hints, which could stop the window
    // manager from enlarging it. They give way to a maximum of the root window's size before the
    // message is sent.
    if (!Resizable() && on) {
        XWindowAttributes root{};
        XGetWindowAttributes(display, DefaultRootWindow(display), &root);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMaxSize;
        hints->max_width = root.width;
        hints->max_height = root.height;
        XSetWMNormalHints(display, g_window.window, hints);
        XFree(hints);
    }
    SendFullscreenMessage(on);
    // The fixed size returns only after the request to leave, using the window size, which going
    // fullscreen didn't alter.
    if (!Resizable() && !on) SetFixedSizeHints(g_WindowWidth, g_WindowHeight);
}

bool Window_IsFullscreen() {
    return g_window.fullscreen;
}

// A null text becomes an empty caption. Only the game window is renamed here, and only if it
// exists.
void Window_SetCaption(const char* text, bool /*apply*/) {
    g_window.caption = text ? text : "";
    if (g_window.display && g_window.window)
        XStoreName(g_window.display, g_window.window, g_window.caption.c_str());
}

// The pointer refers to the stored string and is good until the next caption change or
// Window_Destroy.
const char* Window_GetCaption() {
    return g_window.caption.c_str();
}

void Window_SetCursor(int constant) {
    // Applied before the range test, so with the option off even an out-of-range constant hides
    // the cursor.
    if (!g_GameOptions.flags[kOptionFlagShowCursor]) constant = -1;
    if (!g_window.display || !g_window.window || constant < -22 || constant > 0) return;
    if (constant == g_window.cursor) return;
    // Indexed by the negated constant, which the range test keeps within 0 to 22: -4 reads entry
    // 4, shape 152. The entry for -1 goes unused because that value selects the blank cursor.
    static const unsigned kShapes[23] = {68, 68, 68, 30, 152, 68, 120, 116, 120, 108, 114, 150,
                                         58, 0,  0,  0,  0,   0,  0,   150, 92,  58,  120};
    Display* display = g_window.display;
    // The window may still be showing this cursor. The server keeps it alive until XDefineCursor
    // below replaces it, and only the handle is given up here.
    if (g_window.fontCursor) {
        XFreeCursor(display, g_window.fontCursor);
        g_window.fontCursor = 0;
    }
    if (constant == -1) {
        XDefineCursor(display, g_window.window, BlankCursor());
    } else {
        g_window.fontCursor = XCreateFontCursor(display, kShapes[-constant]);
        XDefineCursor(display, g_window.window, g_window.fontCursor);
    }
    g_window.cursor = constant;
}

int Window_GetCursor() {
    return g_window.cursor;
}

// Centres within the chosen CRTC: an 800 x 600 window on a 1920 x 1080 monitor at 1920, 0 goes to
// 1920 + 560 = 2480 and 240.
void Window_Centre() {
    if (!g_window.display) return;
    // A window larger than the CRTC keeps its origin on the CRTC.
    int x = std::max(g_window.crtcX, g_window.crtcX + (g_window.displayWidth - g_WindowWidth) / 2);
    int y = std::max(g_window.crtcY, g_window.crtcY + (g_window.displayHeight - g_WindowHeight) / 2);
    DebugConsole().Output("WindowCentre: %d,%d\n", x, y);
    XMoveWindow(g_window.display, g_window.window, x, y);
}

void Window_SetPosition(int x, int y) {
    if (!g_window.display || g_window.fullscreen) return;
    XMoveWindow(g_window.display, g_window.window, x, y);
}

// The size globals don't change here, since they follow when Window_TakePendingSize runs. Until
// then Window_Size still reports the old size. In fullscreen the call is ignored.
void Window_SetSize(int w, int h) {
    if (!g_window.display || g_window.fullscreen) return;
    // Besides the size X would refuse, this keeps a width of -1 from reading as no pending size.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w != g_WindowWidth || h != g_WindowHeight) {
        g_NewWindowWidth = w;
        g_NewWindowHeight = h;
        Window_RequestDisplayReset();
    }
    // The hints move first, or a window manager that honours them would hold the window to its old
    // fixed size.
    if (!Resizable()) SetFixedSizeHints(w, h);
    XWindowChanges changes{};
    changes.width = w;
    changes.height = h;
    // Sent even when the size is unchanged, which lets Window_ReapplyMode impose the current size
    // again.
    XConfigureWindow(g_window.display, g_window.window, CWWidth | CWHeight, &changes);
}

void Window_SetRectangle(int x, int y, int w, int h) {
    Window_SetPosition(x, y);
    Window_SetSize(w, h);
}

namespace {

// Translates the window's corner to root coordinates. Window managers usually place the window
// inside a frame, so its own x and y would be relative to that frame.
bool WindowOrigin(int* x, int* y) {
    if (!g_window.display || !g_window.window) return false;
    Window child = 0;
    return XTranslateCoordinates(g_window.display, g_window.window, DefaultRootWindow(g_window.display), 0, 0,
                                 x, y, &child) != 0;
}

// Also false when the pointer is on another X screen, and the callers then return 0.
bool PointerOnScreen(int* x, int* y) {
    if (!g_window.display || !g_window.window) return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(g_window.display, DefaultRootWindow(g_window.display), &root, &child, x, y, &wx, &wy,
                         &mask) != 0;
}

// True only for the game window itself; focus on the dialog counts as no focus.
bool HasFocus() {
    if (!g_window.display || !g_window.window) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_window.display, &focus, &revert);
    return focus == g_window.window;
}

// The focus test also covers a missing display or window, so nothing past it needs to check again.
void WarpPointer(Window to, int x, int y) {
    if (!HasFocus()) return;
    XWarpPointer(g_window.display, None, to, 0, 0, 0, 0, x, y);
    XFlush(g_window.display);
}

}  // namespace

int Window_GetX() {
    int x = 0, y = 0;
    return WindowOrigin(&x, &y) ? x : 0;
}

int Window_GetY() {
    int x = 0, y = 0;
    return WindowOrigin(&x, &y) ? y : 0;
}

void Window_WarpMouse(int x, int y) {
    WarpPointer(g_window.window, x, y);
}

void Display_WarpMouse(int x, int y) {
    // The display is tested here because DefaultRootWindow reads it before WarpPointer gets the
    // chance to check.
    if (g_window.display) WarpPointer(DefaultRootWindow(g_window.display), x, y);
}

int Display_GetMouseX() {
    int x = 0, y = 0;
    return PointerOnScreen(&x, &y) ? x : 0;
}

int Display_GetMouseY() {
    int x = 0, y = 0;
    return PointerOnScreen(&x, &y) ? y : 0;
}

void Window_SetColour(uint32_t colour) {
    g_window.colour = colour | 0xFF000000u;
}

uint32_t Window_GetColour() {
    return g_window.colour & 0xFFFFFFu;
}

int Window_GetVisibleRectCount() {
    return 0;
}

void Window_SetMinWidth(int value) {
    g_window.minWidth = value;
}

void Window_SetMaxWidth(int value) {
    g_window.maxWidth = value;
}

void Window_SetMinHeight(int value) {
    g_window.minHeight = value;
}

void Window_SetMaxHeight(int value) {
    g_window.maxHeight = value;
}

int Window_GetRenderWidth() {
    return g_window.renderWidth;
}

int Window_GetRenderHeight() {
    return g_window.renderHeight;
}

// Window_TakePendingSize overwrites this size too, so a value set before a pending resize is taken
// up doesn't last.
void Window_SetRenderSize(int width, int height) {
    g_window.renderWidth = width;
    g_window.renderHeight = height;
}

int Display_GetWidth() {
    return g_window.displayWidth;
}

int Display_GetHeight() {
    return g_window.displayHeight;
}

float Platform_GetDPIX() {
    return g_window.dpiX;
}

float Platform_GetDPIY() {
    return g_window.dpiY;
}

// Tries the EXT, SGI and MESA extensions in turn and stops at the first that offers its function.
// The latter two take no window and act on the current context, so one has to be current by now.
void Window_SetVSync(int on) {
    Display* display = g_window.display;
    if (!display || !g_window.window) return;
    DebugConsole().Output("sync = %d\n", on);
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions) extensions = "";
    DebugConsole().Output("**** GLX Extensions ***\n%s\n", extensions);
    // Matches whole names only. Searching for GLX_EXT_swap_control finds it inside
    // GLX_EXT_swap_control_tear, but the next character is an underscore, so the search moves on.
    auto has = [extensions](const char* name) {
        size_t length = std::strlen(name);
        for (const char* p = std::strstr(extensions, name); p; p = std::strstr(p + 1, name)) {
            // The start of the string is tested first so that p[-1] never reads in front of it.
            bool starts = p == extensions || p[-1] == ' ';
            bool ends = p[length] == ' ' || p[length] == '\0';
            if (starts && ends) return true;
        }
        return false;
    };
    // A non-null address doesn't prove support, since GLX may return one for functions the driver
    // lacks. That is why each use checks the extension string first.
    auto find = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };

    DebugConsole().Output("Checking for GLX_EXT_swap_control\n");
    if (has("GLX_EXT_swap_control")) {
        if (auto swap = reinterpret_cast<void (*)(Display*, GLXDrawable, int)>(find("glXSwapIntervalEXT"))) {
            swap(display, g_window.window, on);
            DebugConsole().Output("Vsync: GLX_EXT\n");
            return;
        }
    }
    DebugConsole().Output("Checking for GLX_SGI_swap_control\n");
    // The SGI function rejects an interval of 0, so it can only switch vsync on.
    if (on == 1 && has("GLX_SGI_swap_control")) {
        if (auto swap = reinterpret_cast<int (*)(int)>(find("glXSwapIntervalSGI"))) {
            swap(on);
            DebugConsole().Output("Vsync: GLX_SGI\n");
            return;
        }
    }
    DebugConsole().Output("Checking for GLX_MESA_swap_control\n");
    if (has("GLX_MESA_swap_control")) {
        if (auto swap = reinterpret_cast<int (*)(unsigned)>(find("glXSwapIntervalMESA"))) {
            swap(static_cast<unsigned>(on));
            DebugConsole().Output("Vsync: GLX_MESA\n");
            return;
        }
    }
    DebugConsole().Output("Sync to vblank: Unable to switch on\n");
}

// Consumes the request: both values return to -1, so a second call returns false until
// Window_SetSize stores a new size. The device size isn't touched here.
bool Window_TakePendingSize() {
    if (g_NewWindowWidth == -1 || g_NewWindowHeight == -1) return false;
    g_window.renderWidth = g_ClientWidth = g_WindowWidth = g_NewWindowWidth;
    g_window.renderHeight = g_ClientHeight = g_WindowHeight = g_NewWindowHeight;
    g_NewWindowWidth = g_NewWindowHeight = -1;
    return true;
}

void Window_ReapplyMode() {
    if (!g_window.display) return;
    if (g_window.fullscreen) {
        // Sent directly, because Window_SetFullscreen would return early with the mode already
        // recorded.
        SendFullscreenMessage(true);
    } else {
        Window_Centre();
        // The size passed equals the current one, so no further display reset is requested and the
        // reset can't trigger itself again.
        Window_SetSize(g_WindowWidth, g_WindowHeight);
    }
}

void Window_SetScreenSize(int width, int height) {
    if (g_window.display) BlankCursor();
    // In fullscreen the arguments are ignored in favour of the display's size. The window size is
    // left alone in both cases.
    if (g_window.fullscreen) {
        DeviceWidth = g_window.displayWidth;
        DeviceHeight = g_window.displayHeight;
    } else {
        DeviceWidth = width;
        DeviceHeight = height;
    }
    DebugConsole().Output(
        "This is where it would have set them fullscreen= %d, they are %d,%d    displaywidth/h %d,%d\n",
        g_window.fullscreen ? 1 : 0, DeviceWidth, DeviceHeight, g_window.displayWidth,
        g_window.displayHeight);
    g_ClientWidth = DeviceWidth;
    g_ClientHeight = DeviceHeight;
}

int Window_GetWidth() {
    return g_ClientWidth;
}

int Window_GetHeight() {
    return g_ClientHeight;
}

// Either pointer may be null when only one value is wanted.
void Window_Size(int* width, int* height) {
    if (width) *width = g_WindowWidth;
    if (height) *height = g_WindowHeight;
}

// Room 0 is a valid request, so a RequestedRoom of 0 or more turns presenting off for this frame.
void Window_EndOfFrame() {
    // A negative requested room is none, or a pending game end, restart or load.
    PresentFrame = RequestedRoom < 0;
}
