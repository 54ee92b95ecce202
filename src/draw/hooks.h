// What the drawing built-ins ask of the floors above them. Each pointer has a default that answers
// as the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/game_data_reader.h"

class CInstance;
class CPath;
class CSequence;
class CSprite;
struct HTTP_REQ_CONTEXT;
struct SpritePose;

// Owner: rooms (Room_InstallHooks), the window mapping and the room drawing.
// A room point to an application-surface pixel through the view being drawn; by default the point
// itself, truncated.
extern void (*Draw_RoomToScreen)(float x, float y, int32_t* sx, int32_t* sy);
// The current room's size; false (nothing written) when there is no room.
extern bool (*Draw_CurrentRoomSize)(int32_t* width, int32_t* height);
// The current room's speed in steps per second; false (nothing written) when there is no room.
extern bool (*Draw_CurrentRoomSpeed)(int32_t* speed);
// The application surface's rectangle in the window; by default the whole window.
extern void (*Draw_AppSurfaceRect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// The mouse of device 0 in room coordinates: through view `view` when `oneView`, else through the
// view under it. By default (no room) the window position.
extern void (*Draw_MouseInRoom)(bool oneView, int view, int32_t* x, int32_t* y);

// Owner: rooms (Room_InstallHooks), the particle systems' layer elements, all in the current
// room. By default there is no room: nothing is added (-1), found (false) or removed.
// A new particle-system element holding the system, on the first dynamic layer at `depth` (made
// when missing), instantiated; its element id.
extern int32_t (*Particle_AddElementAtDepth)(int32_t system_id, int32_t depth);
// A new element on the current room's layer `layer_id`, instantiated; -1 when there is none.
extern int32_t (*Particle_AddElementToLayer)(int32_t system_id, int32_t layer_id);
// Where the layer built-ins' target room holds layer `layer_id`.
enum ParticleLayerPlace : int32_t {
    kParticleLayerMissing = 0,
    kParticleLayerInCurrentRoom = 1,
    kParticleLayerInOtherRoom = 2
};
extern ParticleLayerPlace (*Particle_FindTargetLayer)(int32_t layer_id);
// The id of the target room's layer of that name (ASCII case ignored); -1 when there is none.
extern int32_t (*Particle_FindTargetLayerByName)(const char* name);
// The layer holding an element of the current room.
struct ParticleElementLayer {
    int32_t layerId = -1;
    int32_t depth = 0;
    bool dynamic = false;
    const char* name = nullptr;  // valid until the layer changes
};
extern bool (*Particle_GetElementLayer)(int32_t element_id, ParticleElementLayer* layer);
// Takes the element off the current room; a dynamic layer left empty goes with it.
extern void (*Particle_RemoveElement)(int32_t element_id);
// The current room's layer of that name (ASCII case ignored), made at `depth` when missing; its id.
extern int32_t (*Particle_FindOrAddNamedLayer)(const char* name, int32_t depth);

// Owner: sequences (Seq_InstallHooks).
// A sprite's sequence from the sequence record at a file offset, with the origin it gives the
// sprite; null (origin untouched) when none can be made, and the sprite then has no sequence. A
// record that does not hold sets `error` ("<TAG>: <what> at offset 0x…") and fails the sprite.
extern CSequence* (*Sprite_LoadSequence)(const GameDataImage& image, uint32_t record, float* x_origin,
                                         float* y_origin, std::string* error);
// Frees a sequence Sprite_LoadSequence made.
extern void (*Sprite_FreeSequence)(CSequence* sequence);
// What sprite_get_info shows of a sprite's sequence: its playback speed and speed type, the
// messages of its message keyframes (keyframe position and text, keyframes in order) and the
// keyframes of its sprite-frame track (position and frame shown). False (nothing written) by
// default.
struct SpriteSequenceInfo {
    float speed = -1;
    int32_t speedType = -1;
    bool hasMessages = false;
    std::vector<std::pair<float, std::string>> messages;
    bool hasFrames = false;
    std::vector<std::pair<float, int32_t>> frames;
};
extern bool (*Sprite_SequenceInfo)(const CSequence* sequence, SpriteSequenceInfo* info);

// Owner: the run loop (Run_InstallHooks), its instances and paths.
// The frames counted over the last second, as the `fps` variable gives them; 0 by default.
extern int32_t (*Particle_FpsVariable)();
// Fills what drawing `drawn` (null: no sprite in particular) for the instance reads of it; false
// (nothing written) by default, and then there is no instance to draw.
extern bool (*Draw_InstancePose)(CInstance* instance, const CSprite* drawn, SpritePose* pose);
// Path `index`; null when there is none (always, by default).
extern const CPath* (*Draw_FindPath)(int32_t index);
// Draws the path where it lies when `absolute`, else moved to start at x, y.
extern void (*Draw_DrawPath)(const CPath* path, bool absolute, float x, float y);

// Every instance, active or deactivated, whose sprite is `sprite_index` gets its bounding box
// marked for recomputation and its collision entry updated; nothing without a room (always, by
// default).
extern void (*Sprite_InvalidateInstanceBounds)(int32_t sprite_index);

// Owner: networking (Net_InstallHooks), the image downloads of run-time sprites.
using SpriteHttpCompletion = int32_t (*)(HTTP_REQ_CONTEXT* record, void* user_data, int32_t* map_id);
using SpriteHttpCleanup = void (*)(HTTP_REQ_CONTEXT* record);
// Starts an HTTP GET whose completion runs on the main thread; false (nothing started, nothing
// called) by default.
extern bool (*Sprite_HttpGet)(const char* url, SpriteHttpCompletion completion, SpriteHttpCleanup cleanup,
                              void* user_data);
// What a finished request holds.
struct SpriteHttpReply {
    const char* url = nullptr;
    int32_t httpStatus = 0;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    void* userData = nullptr;
};
// Fills `reply` from the record; false (reply untouched) for a null record and by default.
extern bool (*Sprite_ReadHttpReply)(const HTTP_REQ_CONTEXT* record, SpriteHttpReply* reply);
// The image-loaded map: "filename", "id", "http_status" and "status"; -1 (no map) by default.
extern int32_t (*Sprite_CreateImageLoadedMap)(const char* url, int32_t sprite_index, int32_t http_status,
                                              int32_t status);

// Owner: the run loop (Run_InstallHooks), what skeleton instances raise and read.
// Runs an event of the instance (itself as other); nothing by default.
extern void (*Skeleton_PerformEvent)(CInstance* instance, int32_t type, int32_t number);
// What scripts read as event_data: the map of the animation event being delivered, -1 after it;
// nothing by default.
extern void (*Skeleton_SetEventData)(int32_t map_id);
// The current room's speed; false (nothing written) when there is no room (always, by default).
extern bool (*Skeleton_RoomSpeed)(int32_t* speed);
// The instance of that id in the instance-id map; null when none (always, by default).
extern CInstance* (*Skeleton_FindInstance)(int32_t id);
// Sets the instance's image_index; nothing by default.
extern void (*Skeleton_SetImageIndex)(CInstance* instance, float index);
