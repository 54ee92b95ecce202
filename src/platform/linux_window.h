// The game's X11 window with its GLX context, the dialog window beside it, and the window-size
// state that rendering, views and input read.
#pragma once

#include <cstdint>

struct _XDisplay;
union _XEvent;

// Window sizes: the drawable, the client area, the windowed-mode size, the size at creation and
// after each configure, and the pending size of Window_SetSize (-1 when none).
extern int32_t DeviceWidth, DeviceHeight;
extern int32_t g_ClientWidth, g_ClientHeight;
extern int32_t g_WindowWidth, g_WindowHeight;
extern int32_t RealDeviceWidth, RealDeviceHeight;
extern int32_t g_NewWindowWidth, g_NewWindowHeight;
// The last size a ConfigureNotify (or the window geometry) reported.
extern int32_t g_ConfiguredWidth, g_ConfiguredHeight;
extern bool FullscreenChangePending;
extern bool DoubleBuffered;
// Whether the main loop presents the frame just drawn (set by the end of the GPU frame).
extern bool PresentFrame;

// The dialog window object of the modal dialogs installs these; null: no dialog.
extern void (*g_DialogWindowCreate)(unsigned long window);
extern void (*g_DialogWindowDestroy)();
extern void (*g_DialogWindowHandleEvent)(_XEvent* event);
extern bool (*g_DialogWindowIsVisible)();
extern void (*g_DialogWindowRedraw)();

// Opens the display (none: "Cannot open X Display" on standard error, exit 1) and creates both
// windows and the context. Sizes below 1 become 1.
void CreateDesktopWindow(int width, int height);
void Window_Destroy();

_XDisplay* Window_GetDisplay();
unsigned long Window_GetGameWindow();
unsigned long Window_GetDialogWindow();
unsigned long Window_GetDeleteAtom();
void Window_MakeCurrent();
void Window_SwapBuffers();

void Window_SetFullscreen(bool on);
bool Window_IsFullscreen();
void Window_SetCaption(const char* text, bool apply);
const char* Window_GetCaption();
void Window_SetCursor(int constant);
int Window_GetCursor();
void Window_Centre();
void Window_SetPosition(int x, int y);
void Window_SetSize(int w, int h);
// Position, then size as Window_SetSize.
void Window_SetRectangle(int x, int y, int w, int h);
// The window's origin on the screen; 0 without a window.
int Window_GetX();
int Window_GetY();
// The pointer moved to window or screen coordinates, only while the window has the focus.
void Window_WarpMouse(int x, int y);
void Display_WarpMouse(int x, int y);
// The pointer on the screen; 0 without a window.
int Display_GetMouseX();
int Display_GetMouseY();
// Kept with alpha 255 and read back as its low 24 bits (0 at start); nothing draws with it here.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// The window keeps no list of visible rectangles on this platform.
int Window_GetVisibleRectCount();
// Stored for the scripts; nothing applies them on this platform.
void Window_SetMinWidth(int value);
void Window_SetMaxWidth(int value);
void Window_SetMinHeight(int value);
void Window_SetMaxHeight(int value);
// Always 1 here: nothing hides the window.
extern uint8_t g_WindowVisible;
int Window_GetRenderWidth();
int Window_GetRenderHeight();
// The room drawing sets the render size to the application surface's when it creates it.
void Window_SetRenderSize(int width, int height);
int Display_GetWidth();
int Display_GetHeight();
float Platform_GetDPIX();
float Platform_GetDPIY();
void Window_SetVSync(int on);
// The graphics reset's steps (gfx/graphics_core.h): a pending size (window_set_size) becomes the
// render, client and window size (false when none is pending); the device and client sizes of a
// new screen (the display's in fullscreen), with the cursor hidden again; the window put back into
// its mode, the fullscreen message or centred at its size.
bool Window_TakePendingSize();
void Window_SetScreenSize(int width, int height);
void Window_ReapplyMode();
// The client area in pixels.
int Window_GetWidth();
int Window_GetHeight();
// The window size as last set.
void Window_Size(int* width, int* height);
// Called by the back end at the end of every frame: notes whether a room change is pending.
void Window_EndOfFrame();
// Clear by drawing a quad instead of glClear.
extern bool DrawClearOption;
