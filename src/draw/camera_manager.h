// Cameras and the camera manager: the slot array of cameras by id and the first slot from which a
// new camera's free slot is searched.
// Interim: only what room loading needs (a camera built from a room's view entry, the lookup by
// id and the first slot for new cameras), until the cameras issue brings the camera state,
// matrices, scripts and the camera built-ins.
#pragma once

#include <cstdint>

// A view entry of a ROOM record, as read from the game data.
struct RoomViewEntry {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    int32_t portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    int32_t borderH = 0, borderV = 0, speedH = 0, speedV = 0;
    int32_t objectFollowed = -1;
};

class CCamera {
public:
    int32_t GetID() const { return m_id; }

    int32_t m_id = -1;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0, m_viewAngle = 0;
    float m_speedX = -1, m_speedY = -1, m_borderX = 0, m_borderY = 0;
    int32_t m_targetObject = -1;
};

class CCameraManager {
public:
    // A camera in the first free slot from the first slot for new cameras on (the slot array
    // doubles when full).
    static CCamera* CreateCamera();
    // A new camera with the entry's view rectangle, speeds, borders and followed object.
    static CCamera* CreateCameraFromView(const RoomViewEntry& entry);
    static CCamera* GetCamera(int32_t id);
    // A new camera copying the one with `id`; null when the id names no camera.
    static CCamera* CloneCamera(int32_t id);
    // The slot of the camera created last; -1 before any.
    static int32_t LastCreatedSlot();
    static int32_t FirstSlotForNewCameras();
    static void SetFirstSlotForNewCameras(int32_t slot);
    // Frees every camera; the first slot goes back to 0.
    static void Reset();
};
