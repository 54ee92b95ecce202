/*
 * Gives each hook pointer a captureless lambda as its starting value, so a call made before the
 * owner installs the real function still lands on valid code. Queries answer false, null, 0, -1 or
 * the missing-layer value, and actions do nothing. The pointers are plain mutable globals, so
 * installing a hook is an assignment that later calls pick up at once. Three defaults do compute
 * an answer: the room-to-screen point, the application surface's rectangle and the mouse position.
 */
#include "draw/hooks.h"

#include "input/io_state.h"
#include "platform/linux_window.h"

void (*Draw_RoomToScreen)(float, float, int32_t*, int32_t*) = [](float x, float y, int32_t* sx, int32_t* sy) {
    *sx = static_cast<int32_t>(x);
    *sy = static_cast<int32_t>(y);
};
// The size pointers are ignored, so a caller has to test the result before it reads them.
bool (*Draw_CurrentRoomSize)(int32_t*, int32_t*) = [](int32_t*, int32_t*) { return false; };
bool (*Draw_CurrentRoomSpeed)(int32_t*) = [](int32_t*) { return false; };
void (*Draw_AppSurfaceRect)(int32_t*, int32_t*, int32_t*, int32_t*) = [](int32_t* left, int32_t* top,
                                                                         int32_t* right, int32_t* bottom) {
    *left = *top = 0;
    *right = Window_GetWidth();
    *bottom = Window_GetHeight();
};
// The return type is spelled out because a bare nullptr would make the lambda return
// std::nullptr_t, which does not convert to this pointer type.
CSequence* (*Sprite_LoadSequence)(const GameDataImage&, uint32_t, float*, float*, std::string*) =
    [](const GameDataImage&, uint32_t, float*, float*, std::string*) -> CSequence* { return nullptr; };
void (*Sprite_FreeSequence)(CSequence*) = [](CSequence*) {};
bool (*Sprite_SequenceInfo)(const CSequence*, SpriteSequenceInfo*) =
    [](const CSequence*, SpriteSequenceInfo*) { return false; };
const CPath* (*Draw_FindPath)(int32_t) = [](int32_t) -> const CPath* { return nullptr; };
void (*Draw_DrawPath)(const CPath*, bool, float, float) = [](const CPath*, bool, float, float) {};
bool (*Draw_InstancePose)(CInstance*, const CSprite*, SpritePose*) = [](CInstance*, const CSprite*,
                                                                        SpritePose*) { return false; };
// Writes both outputs even without a room, unlike the queries that return false; the view
// arguments play no part.
void (*Draw_MouseInRoom)(bool, int, int32_t*, int32_t*) = [](bool, int, int32_t* x, int32_t* y) {
    *x = IO_GetRawMouseX(0);
    *y = IO_GetRawMouseY(0);
};
void (*Sprite_InvalidateInstanceBounds)(int32_t) = [](int32_t) {};
bool (*Sprite_HttpGet)(const char*, SpriteHttpCompletion, SpriteHttpCleanup, void*) =
    [](const char*, SpriteHttpCompletion, SpriteHttpCleanup, void*) { return false; };
bool (*Sprite_ReadHttpReply)(const HTTP_REQ_CONTEXT*, SpriteHttpReply*) =
    [](const HTTP_REQ_CONTEXT*, SpriteHttpReply*) { return false; };
int32_t (*Sprite_CreateImageLoadedMap)(const char*, int32_t, int32_t,
                                       int32_t) = [](const char*, int32_t, int32_t, int32_t) { return -1; };
int32_t (*Particle_AddElementAtDepth)(int32_t, int32_t) = [](int32_t, int32_t) { return -1; };
int32_t (*Particle_AddElementToLayer)(int32_t, int32_t) = [](int32_t, int32_t) { return -1; };
ParticleLayerPlace (*Particle_FindTargetLayer)(int32_t) = [](int32_t) { return kParticleLayerMissing; };
int32_t (*Particle_FindTargetLayerByName)(const char*) = [](const char*) { return -1; };
int32_t (*Particle_FpsVariable)() = [] { return 0; };
// The struct is not filled, so a freshly made one keeps its own defaults, such as layerId -1.
bool (*Particle_GetElementLayer)(int32_t, ParticleElementLayer*) = [](int32_t, ParticleElementLayer*) {
    return false;
};
void (*Particle_RemoveElement)(int32_t) = [](int32_t) {};
int32_t (*Particle_FindOrAddNamedLayer)(const char*, int32_t) = [](const char*, int32_t) { return -1; };

void (*Skeleton_PerformEvent)(CInstance*, int32_t, int32_t) = [](CInstance*, int32_t, int32_t) {};
void (*Skeleton_SetEventData)(int32_t) = [](int32_t) {};
bool (*Skeleton_RoomSpeed)(int32_t*) = [](int32_t*) { return false; };
CInstance* (*Skeleton_FindInstance)(int32_t) = [](int32_t) -> CInstance* { return nullptr; };
void (*Skeleton_SetImageIndex)(CInstance*, float) = [](CInstance*, float) {};
