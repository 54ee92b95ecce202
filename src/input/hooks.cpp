/*
 * Lets input call services it does not link to, through function pointers that owners replace.
 * Each pointer is initialised with a constant address, so it is callable even from static
 * constructors that run before any owner installs its function. The defaults fit together:
 * creation answers -1 or null, and the functions taking such ids accept them and do nothing.
 */
#include "input/hooks.h"

namespace {

// The arguments are never read, so any list of triples is accepted.
int NoMap(int, ...) {
    return -1;
}

void DropEvent(int, int) {}

int Linux() {
    return kPlatformLinux;
}

bool NoMapToAdd(int, const char*, double) {
    return false;
}

void NoMapToDestroy(int) {}

// Non-zero, so it can serve as a divisor when pixels are turned into inches.
float DefaultDPI() {
    return 96.0f;
}

// The view is ignored, so room differences equal raw pixel differences.
void WindowIsRoom(int, int32_t x, int32_t y, int32_t* room_x, int32_t* room_y) {
    *room_x = x;
    *room_y = y;
}

int NoView(int32_t, int32_t) {
    return -1;
}

void WindowIsGUI(int32_t x, int32_t y, int32_t* gui_x, int32_t* gui_y) {
    *gui_x = x;
    *gui_y = y;
}

int NoGestureObjects() {
    return 0;
}

// Leaves the list as it was; it does not clear it.
void NothingToGather(int, int32_t, int32_t, std::vector<int32_t>*) {}

void NothingToDispatch(const GestureDispatch*, int) {}

// With this and NoBufferToGet, InputRecorder::Record stops with a console line before it changes
// any field.
int32_t NoBuffer(int32_t, int32_t, int32_t) {
    return -1;
}

IBuffer* NoBufferToGet(int32_t) {
    return nullptr;
}

void NoBufferToFree(int32_t) {}

void* NoVertices(int, int) {
    return nullptr;
}

// Writes all four outputs, so a caller may pass uninitialised variables.
void NoRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = *top = *right = *bottom = 0;
}

void NoSize(int32_t* width, int32_t* height) {
    *width = *height = 0;
}

bool NoWindowDraw() {
    return false;
}

void NoWindowDrawEnd() {}

}  // namespace

int (*Input_CreateMapWithPairs)(int n, ...) = NoMap;
void (*Input_PostMapEvent)(int map_id, int kind) = DropEvent;
int (*Input_GetPlatformType)() = Linux;
bool (*Input_MapAddReal)(int map_id, const char* key, double real) = NoMapToAdd;
void (*Input_DestroyMap)(int map_id) = NoMapToDestroy;
float (*Input_GetDPIX)() = DefaultDPI;
float (*Input_GetDPIY)() = DefaultDPI;
void (*Input_WindowToRoom)(int view, int32_t x, int32_t y, int32_t* room_x, int32_t* room_y) = WindowIsRoom;
int (*Input_FindViewAtPoint)(int32_t x, int32_t y) = NoView;
void (*Input_WindowToGUI)(int32_t x, int32_t y, int32_t* gui_x, int32_t* gui_y) = WindowIsGUI;
int (*Input_GestureObjectCount)() = NoGestureObjects;
void (*Input_GatherGestureInstances)(int subtype, int32_t room_x, int32_t room_y,
                                     std::vector<int32_t>* ids) = NothingToGather;
void (*Input_DispatchGestureEvents)(const GestureDispatch* events, int count) = NothingToDispatch;
int32_t (*Input_BufferCreate)(int32_t size, int32_t kind, int32_t alignment) = NoBuffer;
IBuffer* (*Input_BufferGet)(int32_t id) = NoBufferToGet;
void (*Input_BufferFree)(int32_t id) = NoBufferToFree;
void* (*Input_ReserveVertices)(int primitive, int count) = NoVertices;
void (*Input_GetAppSurfaceRect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = NoRect;
void (*Input_GetGuiSize)(int32_t* width, int32_t* height) = NoSize;
void (*Input_GetClientSize)(int32_t* width, int32_t* height) = NoSize;
bool (*Input_BeginWindowDraw)() = NoWindowDraw;
void (*Input_EndWindowDraw)() = NoWindowDrawEnd;
