// The camera manager: the single owner of every camera. Ids are slots of a growable array; lookups
// go through the slot found last and the nine cameras the current room uses (the default camera
// and one per view). It keeps the active camera and the instance camera scripts run as, clones and
// creates cameras for rooms, cleans up at room end and writes all cameras into the saved game.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "room/camera.h"

class CInstance;
class IBuffer;

// A view entry of a ROOM record, as read from the game data.
struct RoomViewEntry {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    int32_t portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    int32_t borderH = 0, borderV = 0, speedH = 0, speedV = 0;
    int32_t objectFollowed = -1;
};

class CCameraManager {
public:
    // A blank camera in the first free slot from the search start on; when there is none the
    // array doubles and the camera takes the first new slot.
    static CCamera* CreateCamera();
    static CCamera* GetCamera(int32_t id);
    // The slot holding the camera with this id, or -1.
    static int32_t FindIndex(int32_t id);
    static CCamera* GetActiveCamera();
    static void SetActiveCamera(int32_t id);
    static void DestroyCamera(int32_t id);
    // Stores a camera under an id (-1: a free slot), growing the array for an id past its end and
    // destroying a camera already there. False when nothing was stored (a negative id other than
    // -1): the camera then still belongs to the caller.
    static bool AddCamera(CCamera* camera, int32_t id);
    // A new camera with the source's view, follow settings, scripts, matrices and keep flag,
    // marked as a clone; null when no camera has that id.
    static CCamera* CloneCamera(int32_t id);
    // A new camera built (orthographic) from a room's view entry; null for none.
    static CCamera* CreateFromRoomView(const RoomViewEntry* view);
    // Room loading's name for CreateFromRoomView.
    static CCamera* CreateCameraFromView(const RoomViewEntry& view) { return CreateFromRoomView(&view); }
    // The default camera and the current room's view cameras; nothing without a current room.
    static void RefreshViewCameras();
    // Makes the script instance if there is none, then refreshes the view cameras.
    static void RoomStart();
    // Lets the script instance go, destroys the clones not kept and forgets the view cameras.
    static void RoomEnd();
    // Destroys every camera; the capacity stays.
    static void DestroyAll();
    // The saved-game block: capacity, then per slot a present flag and the camera's fields.
    static void Save(IBuffer* buffer);
    // Replaces every camera with the block's; false (nothing changed) when the block is not sound.
    static bool Load(IBuffer* buffer);
    // Load in two steps, for a saved game that replaces the cameras only once all of it has read:
    // the block read and checked into `staged` (false when it is not sound; nothing changes), then
    // every camera replaced by the staged ones.
    static bool ReadSaved(IBuffer* buffer, std::vector<std::unique_ptr<CCamera>>* staged);
    static void InstallSaved(std::vector<std::unique_ptr<CCamera>>* staged);

    // The instance camera scripts run as; null outside rooms.
    static CInstance* ScriptInstance();
    static int32_t Capacity();
    // The slot found or created last; -1 for none.
    static int32_t LastCreatedSlot();
    // Where the search for a free slot starts (room loading sets it past the rooms' cameras).
    static int32_t FirstSlotForNewCameras();
    static void SetFirstSlotForNewCameras(int32_t slot);
    // The clean-up at program exit: every camera destroyed and the manager back to its start.
    static void Reset();
};
