// Drawing the room each frame: the application surface, Pre-Draw, each visible view (or the room
// once), Post-Draw, the copy of the application surface into the window, the GUI events in the
// GUI projection and the cursor sprite. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/graphics_view.h"
#include "gfx/matrix.h"

// Subtypes of the Draw event type (8).
enum DrawEventNumber : int32_t {
    kDrawEventDraw = 0,
    kDrawEventGui = 64,
    kDrawEventBegin = 72,
    kDrawEventEnd = 73,
    kDrawEventGuiBegin = 74,
    kDrawEventGuiEnd = 75,
    kDrawEventPre = 76,
    kDrawEventPost = 77,
};

// One frame's drawing; nothing without a current room.
void DrawRoom();
// The room into the current viewport and view: clear, Draw Begin, the layers (or the legacy
// pass), Draw End. `rect` is the view bounds.
void DrawTheRoom(const ViewBounds& rect);

// The application surface's id and flags are gfx's (gfx/surface.h); the room drawing creates,
// resizes and frees it each frame.

// Copies a surface into the window rectangle, letterboxed when keeping the aspect ratio; with
// `reset_states` the render states are off for the copy and re-applied after. False when nothing
// was drawn (no texture, or an empty surface).
bool Room_DrawApplicationSurface(int32_t surface, int x, int y, int w, int h, bool keep_aspect,
                                 bool reset_states);

// The whole window with the GUI projection, view and bounds; Room_InstallHooks gives it to the
// surface stack (gfx/hooks.h), which re-applies it while g_DrawingGUI is on.
void Room_SetGuiProjectionNow();
// The GUI view matrix and bounds again, as display_set_gui_size does inside the GUI events.
void Room_ApplyGuiView();

struct GuiView {
    Matrix4x4 view;
    Matrix4x4 inverse;
    float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};
GuiView Room_ComputeGuiView();
// Window positions to GUI positions, as the last GUI projection set it.
extern Matrix4x4 g_GuiInverseMatrix;

// The GUI settings of display_set_gui_size and display_set_gui_maximise. A size of -1 (or 0)
// follows the application surface; an offset of kGuiOffsetNotGiven counts as 0.
constexpr double kGuiOffsetNotGiven = 2147483648.0;
struct GuiSettings {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float scaleX = 1, scaleY = 1;
    double offsetX = kGuiOffsetNotGiven, offsetY = kGuiOffsetNotGiven;
};
extern GuiSettings g_GuiSettings;
void Display_SetGuiSize(int32_t width, int32_t height);
void Display_SetGuiMaximise(float scale_x, float scale_y, double offset_x, double offset_y);

// The cursor sprite's frame, one more per drawn frame.
extern int32_t g_CursorFrame;

// The view being drawn (0 outside the views loop).
extern int32_t View_CurrentIndex;
