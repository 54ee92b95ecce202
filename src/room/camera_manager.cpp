/*
 * Owns the cameras in one array of slots and finds them by id, with a cached slot and a short list
 * of the cameras used by the current room in front of the full search. New cameras take the first
 * free slot and use its index as their id. Each removal goes through DestroySlot, which clears the
 * manager's other pointers before the delete. RoomStart creates the instance kept for scripts and
 * resolves the room's cameras; RoomEnd undoes both and drops clones not marked to be kept. Loading
 * reads the whole saved block into a staging list before it replaces the live cameras.
 */
#include "room/camera_manager.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/buffer.h"
#include "core/conversions.h"
#include "core/function_object.h"
#include "core/gc_collector.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

constexpr int kViewCameraCount = 9;  // the default camera, then one per room view

// The slot array owns its cameras; active and viewCameras merely point into the same set and have
// to be cleared when a camera goes. lastHit is -1 or a valid index, which holds because the array
// never shrinks except when Reset replaces the whole state.
struct CameraManagerState {
    CCamera* active = nullptr;
    CInstance* scriptInstance = nullptr;
    // Starts with one null slot, not empty, because growth is by doubling and twice zero would
    // stay zero.
    std::vector<CCamera*> cameras = std::vector<CCamera*>(1, nullptr);  // its size is the capacity
    CCamera* viewCameras[kViewCameraCount] = {};
    // Searches for a free slot begin here, so lower slots are left for cameras added under an
    // explicit id.
    int32_t searchStart = 0;
    int32_t lastHit = -1;
};

CameraManagerState& Manager() {
    static CameraManagerState state;
    return state;
}

int32_t SlotCount(const CameraManagerState& m) {
    return static_cast<int32_t>(m.cameras.size());
}

// The first null slot from the search start on; else the array doubles and the first new slot
// is taken.
int32_t TakeFreeSlot(CameraManagerState& m) {
    // With 8 slots, a search start of 5 and slots 5 to 7 in use, the loop finds nothing: the array
    // grows to 16 and slot 8 is returned. The slot is still null on return, and the caller fills
    // it.
    for (int32_t slot = std::max(m.searchStart, 0); slot < SlotCount(m); ++slot)
        if (!m.cameras[static_cast<size_t>(slot)]) return slot;
    const int32_t slot = SlotCount(m);
    m.cameras.resize(m.cameras.size() * 2, nullptr);
    return slot;
}

// Forgets every reference the manager keeps to a camera that is about to go.
void Forget(CameraManagerState& m, const CCamera* camera) {
    // Runs before the delete, while the pointer is still valid. The same camera may be the default
    // and serve several views, so the loop goes through the whole list.
    if (m.active == camera) m.active = nullptr;
    for (CCamera*& view : m.viewCameras)
        if (view == camera) view = nullptr;
}

void DestroySlot(CameraManagerState& m, int32_t slot) {
    // A reference to the slot itself, so the null written below empties the array entry and not a
    // local copy.
    CCamera*& camera = m.cameras[static_cast<size_t>(slot)];
    if (!camera) return;
    Forget(m, camera);
    delete camera;
    camera = nullptr;
    // Keeps the cache from naming an empty slot.
    if (m.lastHit == slot) m.lastHit = -1;
}

void DestroyCameras(CameraManagerState& m) {
    // Empties the slots but keeps the capacity and the search start.
    for (int32_t slot = 0; slot < SlotCount(m); ++slot) DestroySlot(m, slot);
    m.active = nullptr;
    m.lastHit = -1;
    for (CCamera*& view : m.viewCameras) view = nullptr;
}

// Unpinned: with the collector on it is garbage now and the collector frees it.
void ReleaseScriptInstance(CameraManagerState& m) {
    if (!m.scriptInstance) return;
    // Unpinned before it may be freed, so the global object container never holds a dead instance.
    GC_RemoveGlobalObject(m.scriptInstance);
    if (!GC_State().enabled) {
        // Freed here, so no remembered set may name it afterwards.
        GC_RemoveFromRememberedSets(m.scriptInstance);
        m.scriptInstance->Release(true);
    }
    m.scriptInstance = nullptr;
}

// Searches the slot array and not viewCameras, so RefreshViewCameras can't resolve an id from the
// list it is rebuilding. A hit also moves the cached slot.
CCamera* CameraById(int32_t id) {
    const int32_t slot = CCameraManager::FindIndex(id);
    return slot < 0 ? nullptr : Manager().cameras[static_cast<size_t>(slot)];
}

// A saved script: its index, or -1 for a method (methods are not saved).
int32_t SavedScript(const RValue& script) {
    // A camera with no script holds -1 as well, so after a load a method and no script look the
    // same.
    if (script.Kind() == kValueStruct) return -1;
    return RValue_ToInt32(&script);
}

void WriteS32(IBuffer* buffer, int32_t value) {
    // Values pass through a double, which holds each int32 exactly.
    buffer->Write(kBufferS32, RValue_Real(value));
}
void WriteF32(IBuffer* buffer, float value) {
    buffer->Write(kBufferF32, RValue_Real(value));
}
void WriteMatrix(IBuffer* buffer, const Matrix4x4& m) {
    // Row by row, the order BlockReader::Matrix reads them back in.
    for (const auto& row : m.m)
        for (float element : row) WriteF32(buffer, element);
}

// Reads of a saved block: each one is checked against the bytes left, and the first failure
// sticks.
class BlockReader {
public:
    // The buffer is borrowed and has to outlive the reader; reading moves its position.
    explicit BlockReader(IBuffer* buffer) : m_buffer(buffer) {}

    int64_t BytesLeft() const { return static_cast<int64_t>(m_buffer->size) - m_buffer->position; }
    bool Ok() const { return m_ok; }

    // After a failure both readers return 0, so a caller may read a run of values and test Ok once
    // at the end.
    int32_t S32() { return static_cast<int32_t>(Next(kBufferS32)); }
    float F32() { return static_cast<float>(Next(kBufferF32)); }
    void Matrix(Matrix4x4* m) {
        for (auto& row : m->m)
            for (float& element : row) element = F32();
    }

private:
    double Next(int32_t type) {
        // Both types read here take 4 bytes. Once a read has failed, the later ones leave the
        // buffer position alone.
        if (!m_ok || BytesLeft() < 4) {
            m_ok = false;
            return 0;
        }
        RValue value = RValue_Real(0);
        if (m_buffer->Read(type, &value) != 0) m_ok = false;
        // Taken before the value is freed.
        const double result = m_ok ? RValue_NumericPayload(&value) : 0;
        RValue_Free(&value);
        return result;
    }

    IBuffer* m_buffer;
    bool m_ok = true;
};

// The bytes of one saved camera: id, six matrices, nine floats, target, three scripts, two flags.
constexpr int64_t kSavedCameraBytes = 4 * (1 + 6 * 16 + 9 + 1 + 3 + 2);

void SetSavedScript(RValue* slot, int32_t index) {
    // The old value is released before it is overwritten. An index is a plain number, so it needs
    // none of the proxy handling a method does.
    RValue_Free(slot);
    *slot = RValue_Real(index);
}

}  // namespace

CCamera* CCameraManager::CreateCamera() {
    CameraManagerState& m = Manager();
    const int32_t slot = TakeFreeSlot(m);
    auto* camera = new CCamera;
    // Id and slot index are the same number, which lets the id serve as a position in AddCamera
    // and in saved data.
    camera->m_id = slot;
    m.cameras[static_cast<size_t>(slot)] = camera;
    m.lastHit = slot;
    return camera;
}

// Tries the cached slot, then the room's cameras, then all slots. A hit among the room's cameras
// leaves the cache as it was.
CCamera* CCameraManager::GetCamera(int32_t id) {
    CameraManagerState& m = Manager();
    if (m.lastHit != -1) {
        CCamera* camera = m.cameras[static_cast<size_t>(m.lastHit)];
        if (camera && camera->m_id == id) return camera;
    }
    for (CCamera* camera : m.viewCameras)
        if (camera && camera->m_id == id) return camera;
    // Stops here because -1 means no camera, which spares a search of the whole array.
    if (id == -1) return nullptr;
    return CameraById(id);
}

int32_t CCameraManager::FindIndex(int32_t id) {
    CameraManagerState& m = Manager();
    if (m.lastHit != -1) {
        const CCamera* camera = m.cameras[static_cast<size_t>(m.lastHit)];
        if (camera && camera->m_id == id) return m.lastHit;
    }
    // Compares the stored ids instead of indexing with id, so a negative or too large id simply
    // finds nothing.
    for (int32_t slot = 0; slot < SlotCount(m); ++slot) {
        const CCamera* camera = m.cameras[static_cast<size_t>(slot)];
        if (camera && camera->m_id == id) {
            m.lastHit = slot;
            return slot;
        }
    }
    return -1;
}

CCamera* CCameraManager::GetActiveCamera() {
    return Manager().active;
}

void CCameraManager::SetActiveCamera(int32_t id) {
    // An unknown id, -1 included, clears the active camera.
    Manager().active = GetCamera(id);
}

void CCameraManager::DestroyCamera(int32_t id) {
    if (id == -1) return;
    const int32_t slot = FindIndex(id);
    if (slot < 0) return;
    DestroySlot(Manager(), slot);
    // Forget has already nulled the entries for this camera; the refresh resolves the room's ids
    // again from what is left.
    RefreshViewCameras();
}

// Takes ownership when it returns true; on false the caller still owns the camera. With id -1 it
// picks a free slot, otherwise it uses exactly the given one.
bool CCameraManager::AddCamera(CCamera* camera, int32_t id) {
    if (!camera) return false;
    CameraManagerState& m = Manager();
    if (id == -1) {
        const int32_t slot = TakeFreeSlot(m);
        m.cameras[static_cast<size_t>(slot)] = camera;
        camera->m_id = slot;
        m.lastHit = slot;
        return true;
    }
    if (id >= SlotCount(m)) {
        const int64_t doubled = int64_t{SlotCount(m)} * 2;
        // With 8 slots, id 9 is below 16 and gives 16 slots; id 40 isn't and gives 56. The 64-bit
        // sums keep a large id from overflowing.
        m.cameras.resize(static_cast<size_t>(id < doubled ? doubled : int64_t{id} + 16), nullptr);
    }
    // Refuses negative ids; the resize above has already made room for large ones.
    if (id < 0 || id >= SlotCount(m)) return false;
    const bool replaced = m.cameras[static_cast<size_t>(id)] != nullptr;
    // The previous camera under this id is deleted, so pointers to it held elsewhere become
    // invalid.
    DestroySlot(m, id);
    m.cameras[static_cast<size_t>(id)] = camera;
    camera->m_id = id;
    // Destroying the old camera nulled the view entries that pointed to it; the refresh makes them
    // point to the new one.
    if (replaced) RefreshViewCameras();
    return true;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    const CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    // May enlarge the slot array, but source stays valid because the array holds pointers and the
    // cameras themselves don't move.
    CCamera* clone = CreateCamera();
    clone->m_viewX = source->m_viewX;
    clone->m_viewY = source->m_viewY;
    clone->m_viewWidth = source->m_viewWidth;
    clone->m_viewHeight = source->m_viewHeight;
    clone->m_speedX = source->m_speedX;
    clone->m_speedY = source->m_speedY;
    clone->m_borderX = source->m_borderX;
    clone->m_borderY = source->m_borderY;
    clone->m_angle = source->m_angle;
    clone->m_targetObject = source->m_targetObject;
    // Through the setters, so that a method gets the clone's own proxy.
    clone->SetBeginScript(source->m_beginScript);
    clone->SetEndScript(source->m_endScript);
    clone->SetUpdateScript(source->m_updateScript);
    // The setters recompute the product, the inverses and the orthographic flag, so those aren't
    // copied. The product is right for both matrices after the second call.
    clone->SetViewMat(source->m_view);
    clone->SetProjMat(source->m_projection);
    // Marks the camera for removal in RoomEnd, unless the keep flag copied from the source is set.
    clone->m_clone = true;
    clone->m_keep = source->m_keep;
    return clone;
}

// Converts a room's stored view settings to a camera of its own; a null entry gives no camera. The
// fields are written directly, so the rebuild at the end is what makes the matrices match them.
CCamera* CCameraManager::CreateFromRoomView(const RoomViewEntry* view) {
    if (!view) return nullptr;
    CCamera* camera = CreateCamera();
    camera->m_viewX = static_cast<float>(view->viewX);
    camera->m_viewY = static_cast<float>(view->viewY);
    camera->m_viewWidth = static_cast<float>(view->viewWidth);
    camera->m_viewHeight = static_cast<float>(view->viewHeight);
    camera->m_speedX = static_cast<float>(view->speedH);
    camera->m_speedY = static_cast<float>(view->speedV);
    camera->m_borderX = static_cast<float>(view->borderH);
    camera->m_borderY = static_cast<float>(view->borderV);
    camera->m_angle = 0;
    camera->m_targetObject = view->objectFollowed;
    camera->RebuildAtViewCentre();
    return camera;
}

void CCameraManager::RefreshViewCameras() {
    // Without a room there are no views to resolve, so the list stays as it is.
    if (!Run_Room) return;
    CameraManagerState& m = Manager();
    const int32_t default_id = Room_GetDefaultCameraID();
    m.viewCameras[0] = default_id == -1 ? nullptr : CameraById(default_id);
    // Entry 0 is the default camera, so room view 3 lands in entry 4. A missing view or an id of
    // -1 gives null.
    for (int i = 0; i < 8; ++i) {
        const RoomView* view = Run_Room->m_views[i];
        const int32_t id = view ? view->cameraId : -1;
        m.viewCameras[i + 1] = id == -1 ? nullptr : CameraById(id);
    }
}

void CCameraManager::RoomStart() {
    CameraManagerState& m = Manager();
    // Reuses an instance that is still there, so repeated starts don't leave a second pinned one
    // behind.
    if (!m.scriptInstance) {
        m.scriptInstance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
        // No script value refers to it: pinned, or a collection would free it under the manager.
        GC_AddGlobalObject(m.scriptInstance);
    }
    RefreshViewCameras();
}

void CCameraManager::RoomEnd() {
    CameraManagerState& m = Manager();
    ReleaseScriptInstance(m);
    // Starts at the search start, so clones in lower slots survive the room's end.
    for (int32_t slot = std::max(m.searchStart, 0); slot < SlotCount(m); ++slot) {
        const CCamera* camera = m.cameras[static_cast<size_t>(slot)];
        if (camera && camera->m_clone && !camera->m_keep) DestroySlot(m, slot);
    }
    // These entries belong to the room that ends; the next RoomStart fills them again.
    for (CCamera*& view : m.viewCameras) view = nullptr;
}

void CCameraManager::DestroyAll() {
    CameraManagerState& m = Manager();
    DestroyCameras(m);
    if (m.scriptInstance) GC_RemoveGlobalObject(m.scriptInstance);  // the collector's from now on
    m.scriptInstance = nullptr;
}

void CCameraManager::Save(IBuffer* buffer) {
    const CameraManagerState& m = Manager();
    // The capacity is written, not the number of cameras. Each slot then has a flag, and an empty
    // slot is just that flag.
    WriteS32(buffer, SlotCount(m));
    for (const CCamera* camera : m.cameras) {
        WriteS32(buffer, camera ? 1 : 0);
        if (!camera) continue;
        WriteS32(buffer, camera->m_id);
        for (const Matrix4x4* matrix :
             {&camera->m_projection, &camera->m_view, &camera->m_viewProjection, &camera->m_inverseProjection,
              &camera->m_inverseView, &camera->m_inverseViewProjection})
            WriteMatrix(buffer, *matrix);
        for (float value :
             {camera->m_viewX, camera->m_viewY, camera->m_viewWidth, camera->m_viewHeight, camera->m_speedX,
              camera->m_speedY, camera->m_borderX, camera->m_borderY, camera->m_angle})
            WriteF32(buffer, value);
        WriteS32(buffer, camera->m_targetObject);
        // A method comes out as -1 here, so a camera that used one has no script after loading.
        WriteS32(buffer, SavedScript(camera->m_beginScript));
        WriteS32(buffer, SavedScript(camera->m_endScript));
        WriteS32(buffer, SavedScript(camera->m_updateScript));
        WriteS32(buffer, camera->m_orthographic ? 1 : 0);
        WriteS32(buffer, camera->m_viewDirty ? 1 : 0);
    }
}

bool CCameraManager::Load(IBuffer* buffer) {
    // The whole block is read and checked before anything of the running game changes.
    std::vector<std::unique_ptr<CCamera>> staged;
    // On failure the staged cameras are freed and the live ones are untouched, though the buffer
    // position may have moved.
    if (!ReadSaved(buffer, &staged)) return false;
    InstallSaved(&staged);
    return true;
}

bool CCameraManager::ReadSaved(IBuffer* buffer, std::vector<std::unique_ptr<CCamera>>* out) {
    BlockReader in(buffer);
    const int32_t count = in.S32();
    // Each slot takes at least its 4-byte flag, so 40 remaining bytes allow a count of at most 10.
    // This bounds the allocation below before a damaged count can make it huge.
    if (!in.Ok() || count < 0 || count > in.BytesLeft() / 4) return false;
    std::vector<std::unique_ptr<CCamera>> staged;
    std::vector<bool> taken(static_cast<size_t>(count), false);
    for (int32_t slot = 0; slot < count; ++slot) {
        const int32_t present = in.S32();
        if (!in.Ok()) return false;
        if (!present) continue;
        // Checks for a whole camera before one is allocated.
        if (in.BytesLeft() < kSavedCameraBytes) return false;
        auto camera = std::make_unique<CCamera>();
        const int32_t id = in.S32();
        // Ids have to be unique and below the count: with a count of 4, an id of 4 or a second 2
        // rejects the block. InstallSaved relies on this to put each camera in a slot of its own.
        if (id < 0 || id >= count || taken[static_cast<size_t>(id)]) return false;
        taken[static_cast<size_t>(id)] = true;
        camera->m_id = id;
        for (Matrix4x4* matrix :
             {&camera->m_projection, &camera->m_view, &camera->m_viewProjection, &camera->m_inverseProjection,
              &camera->m_inverseView, &camera->m_inverseViewProjection})
            in.Matrix(matrix);
        for (float* value :
             {&camera->m_viewX, &camera->m_viewY, &camera->m_viewWidth, &camera->m_viewHeight,
              &camera->m_speedX, &camera->m_speedY, &camera->m_borderX, &camera->m_borderY, &camera->m_angle})
            *value = in.F32();
        camera->m_targetObject = in.S32();
        SetSavedScript(&camera->m_beginScript, in.S32());
        SetSavedScript(&camera->m_endScript, in.S32());
        SetSavedScript(&camera->m_updateScript, in.S32());
        camera->m_orthographic = in.S32() != 0;
        camera->m_viewDirty = in.S32() != 0;
        // One test covers all the reads since the flag, because the first failure sticks.
        if (!in.Ok()) return false;
        staged.push_back(std::move(camera));
    }
    *out = std::move(staged);
    return true;
}

void CCameraManager::InstallSaved(std::vector<std::unique_ptr<CCamera>>* staged) {
    // All slots are emptied first, so AddCamera finds no old camera under a saved id and doesn't
    // refresh the views for each one.
    DestroyCameras(Manager());
    for (auto& camera : *staged) {
        // Read before the release: the order in which arguments are evaluated isn't fixed, and
        // after the release the pointer is null.
        const int32_t id = camera->m_id;
        AddCamera(camera.release(), id);  // ids are checked on reading: every one is stored
    }
    staged->clear();
    // Once at the end, when all the ids the room may name are in place.
    RefreshViewCameras();
}

// Null before the first RoomStart and between a RoomEnd and the next start.
CInstance* CCameraManager::ScriptInstance() {
    return Manager().scriptInstance;
}

int32_t CCameraManager::Capacity() {
    return SlotCount(Manager());
}

int32_t CCameraManager::LastCreatedSlot() {
    // This is the cached slot: a successful FindIndex moves it too, and destroying that camera
    // sets it to -1.
    return Manager().lastHit;
}

int32_t CCameraManager::FirstSlotForNewCameras() {
    return Manager().searchStart;
}

void CCameraManager::SetFirstSlotForNewCameras(int32_t slot) {
    // Negative values become 0. Cameras already in lower slots stay where they are.
    Manager().searchStart = slot < 0 ? 0 : slot;
}

void CCameraManager::Reset() {
    CameraManagerState& m = Manager();
    // Must come before the state is replaced: the array holds raw pointers, and overwriting it
    // would leak the cameras.
    DestroyAll();
    // Brings back the single empty slot and a search start of 0, which DestroyAll leaves alone.
    m = CameraManagerState{};
}
