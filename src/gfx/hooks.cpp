/*
 * Gives gfx's upward calls working defaults, so code may call through these pointers before
 * another folder has installed its own functions. Each default is a lambda without captures or a
 * plain function, so the pointers are set by constant initialisation and are already valid while
 * other files' globals are being constructed.
 */
#include "gfx/hooks.h"

void (*Room_SetGuiProjection)() = [] {};
// The state is left unwritten here, so a caller may read it only after a true answer.
bool (*Surface_SaveActiveCamera)(SurfaceCameraState*) = [](SurfaceCameraState*) { return false; };
bool (*Surface_RestoreActiveCamera)(const SurfaceCameraState&) = [](const SurfaceCameraState&) {
    return false;
};
bool (*Surface_SetupDefaultCamera)(float, float, float, float, float) = [](float, float, float, float,
                                                                           float) { return false; };
bool (*TiledDraw_ActiveCamera)(bool*) = [](bool*) { return false; };

IBuffer* (*Gfx_BufferGet)(int32_t) = [](int32_t) -> IBuffer* { return nullptr; };
int32_t (*Gfx_BufferCreate)(int32_t, int32_t, int32_t) = [](int32_t, int32_t, int32_t) {
    return int32_t{-1};
};
void (*Gfx_BufferFree)(int32_t) = [](int32_t) {};
void (*Gfx_DsLock)() = [] {};
void (*Gfx_DsUnlock)() = [] {};
int32_t (*Gfx_MapCreate)() = [] { return int32_t{-1}; };
bool (*Gfx_MapAddReal)(int32_t, const char*, double) = [](int32_t, const char*, double) { return false; };
bool (*Gfx_MapForEach)(int32_t, void (*)(void*, const RValue&, const RValue&), void*) =
    [](int32_t, void (*)(void*, const RValue&, const RValue&), void*) { return false; };

namespace {

// Drops the format and its arguments without formatting them.
void NoLogEvent(int, const char*, ...) {}

}  // namespace

void (*DebugOverlay_Init)() = [] {};
void (*DebugOverlay_BeginFrame)() = [] {};
void (*DebugOverlay_EndFrame)() = [] {};
void (*DebugOverlay_BeginMarker)(uint32_t, const char*) = [](uint32_t, const char*) {};
void (*DebugOverlay_EndMarker)() = [] {};
bool (*Debug_EventLogActive)() = [] { return false; };
void (*Debug_LogEvent)(int, const char*, ...) = NoLogEvent;
