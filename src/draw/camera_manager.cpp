/*
 * Owns the cameras in a growing array of slots where a camera's id is its slot index. New cameras,
 * from a view entry or a clone, all come from CreateCamera, and the pointers handed out stay good
 * until Reset deletes them.
 */
#include "draw/camera_manager.h"

#include <algorithm>
#include <vector>

namespace {

struct CameraSlots {
    std::vector<CCamera*> slots;
    // Where the search for a free slot begins; the slot itself may be taken.
    int32_t firstFree = 0;
    int32_t lastCreated = -1;
};

CameraSlots& Cameras() {
    static CameraSlots cameras;
    return cameras;
}

}  // namespace

CCamera* CCameraManager::CreateCamera() {
    CameraSlots& c = Cameras();
    if (c.slots.empty()) c.slots.resize(16, nullptr);
    size_t slot = static_cast<size_t>(c.firstFree);
    while (slot < c.slots.size() && c.slots[slot]) ++slot;
    // Doubles, or grows just far enough when the search began past the end: 16 slots and a start
    // of 40 give 41.
    if (slot >= c.slots.size()) c.slots.resize(std::max(c.slots.size() * 2, slot + 1), nullptr);
    auto* camera = new CCamera;
    camera->m_id = static_cast<int32_t>(slot);
    c.slots[slot] = camera;
    c.lastCreated = camera->m_id;
    return camera;
}

// The entry's visible flag and port rectangle are not carried over to the camera.
CCamera* CCameraManager::CreateCameraFromView(const RoomViewEntry& entry) {
    CCamera* camera = CreateCamera();
    camera->m_viewX = static_cast<float>(entry.viewX);
    camera->m_viewY = static_cast<float>(entry.viewY);
    camera->m_viewWidth = static_cast<float>(entry.viewWidth);
    camera->m_viewHeight = static_cast<float>(entry.viewHeight);
    camera->m_speedX = static_cast<float>(entry.speedH);
    camera->m_speedY = static_cast<float>(entry.speedV);
    camera->m_borderX = static_cast<float>(entry.borderH);
    camera->m_borderY = static_cast<float>(entry.borderV);
    camera->m_targetObject = entry.objectFollowed;
    return camera;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    const CameraSlots& c = Cameras();
    if (id < 0 || static_cast<size_t>(id) >= c.slots.size()) return nullptr;
    return c.slots[static_cast<size_t>(id)];
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    const CCamera copy = *source;
    CCamera* camera = CreateCamera();
    // The copy below overwrites the id too, so the new slot's id is saved and put back.
    const int32_t own_id = camera->m_id;
    *camera = copy;
    camera->m_id = own_id;
    return camera;
}

int32_t CCameraManager::LastCreatedSlot() {
    return Cameras().lastCreated;
}

int32_t CCameraManager::FirstSlotForNewCameras() {
    return Cameras().firstFree;
}

void CCameraManager::SetFirstSlotForNewCameras(int32_t slot) {
    Cameras().firstFree = slot < 0 ? 0 : slot;
}

void CCameraManager::Reset() {
    CameraSlots& c = Cameras();
    for (CCamera* camera : c.slots) delete camera;
    // Also returns lastCreated to -1.
    c = CameraSlots{};
}
