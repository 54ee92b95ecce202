// The camera manager: ids and slots, lookups, adding under an id, cameras for rooms and their
// clean-up, and the saved-game block through a real buffer.
#include "room/camera_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "camera_test_support.h"
#include "core/function_object.h"
#include "data/buffer_table.h"

namespace {

using camera_test::CameraTest;
using camera_test::Same;

// Works on the camera manager directly: cameras are created, added, cloned, destroyed, saved and
// loaded, and the table is then checked by id, pointer and capacity. An id is also the slot
// number, so reuse of a freed slot and growth of the array show in the ids handed out. Cameras
// used by room views are also kept in a lookup table filled by RefreshViewCameras, and several
// tests destroy such cameras to show that no stale entry is found. The save tests add a buffer and
// write some blocks by hand, including broken ones.
void NoOp(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Wraps a new function object in a struct value, the form in which a method reaches a camera. Each
// call makes another object, so equal pointers in a test mean that the same method was carried
// over.
RValue MethodValue() {
    RValue v;
    v.obj = JS_CreateBuiltinFunction(NoOp, 0, false);
    v.flags = 0;
    v.kind = kValueStruct;
    return v;
}

TEST_F(CameraTest, CreatedCamerasTakeFreeSlotsAndTheArrayDoubles) {
    EXPECT_EQ(CCameraManager::Capacity(), 1);
    struct Step {
        int32_t id, capacity;
    };
    // The array doubles when no slot is free: the third camera, id 2, does not fit in 2 slots and
    // brings 4, and the fifth brings 8. Id 3 still fits and changes nothing.
    for (const Step& step : {Step{0, 1}, Step{1, 2}, Step{2, 4}, Step{3, 4}, Step{4, 8}}) {
        CCamera* camera = CCameraManager::CreateCamera();
        EXPECT_EQ(camera->GetID(), step.id);
        EXPECT_EQ(CCameraManager::Capacity(), step.capacity);
        EXPECT_EQ(CCameraManager::LastCreatedSlot(), step.id);
        EXPECT_EQ(CCameraManager::GetCamera(step.id), camera);
    }
    EXPECT_EQ(CCameraManager::GetCamera(-1), nullptr);
    // Slot 5 lies inside the capacity of 8 but is empty, whereas -1 lies outside the array. Both
    // give null.
    EXPECT_EQ(CCameraManager::GetCamera(5), nullptr);
    EXPECT_EQ(CCameraManager::FindIndex(3), 3);

    CCameraManager::SetActiveCamera(0);
    ASSERT_NE(CCameraManager::GetActiveCamera(), nullptr);
    CCameraManager::DestroyCamera(0);
    EXPECT_EQ(CCameraManager::GetActiveCamera(), nullptr);
    EXPECT_EQ(CCameraManager::GetCamera(0), nullptr);
    // Ids without a camera, negative or beyond the array, are ignored.
    CCameraManager::DestroyCamera(-1);
    CCameraManager::DestroyCamera(77);
    EXPECT_EQ(CCameraManager::CreateCamera()->GetID(), 0) << "the freed slot is reused";

    // The search for a free slot starts where room loading left it.
    CCameraManager::DestroyCamera(1);
    // Slots 2, 3 and 4 are taken, so the search that starts at 2 ends at 5. Slot 1 was just freed
    // but lies before the start and is passed over.
    CCameraManager::SetFirstSlotForNewCameras(2);
    EXPECT_EQ(CCameraManager::CreateCamera()->GetID(), 5);
}

TEST_F(CameraTest, ADestroyedViewCameraIsForgottenAlsoWithoutARoom) {
    CCamera* first = CCameraManager::CreateCamera();
    CCamera* viewed = CCameraManager::CreateCamera();
    room_.m_views[3]->cameraId = viewed->GetID();
    Room_SetDefaultCameraID(first->GetID());
    // Puts both cameras in the lookup table, one through view 3 and one as the default. The room
    // is then taken away, so the destroy has to clear the table entry without reading the room's
    // views.
    CCameraManager::RefreshViewCameras();
    Run_Room = nullptr;
    CCameraManager::DestroyCamera(viewed->GetID());
    EXPECT_EQ(CCameraManager::GetCamera(1), nullptr);
    EXPECT_EQ(CCameraManager::GetCamera(0), first);
    CCameraManager::DestroyAll();
    EXPECT_EQ(CCameraManager::GetCamera(0), nullptr);
    EXPECT_EQ(CCameraManager::Capacity(), 2) << "the capacity stays";
    // The room pointer is put back so that the fixture's teardown finds it as it was set up.
    Run_Room = &room_;
}

TEST_F(CameraTest, AddCameraStoresUnderAnIdGrowingAsNeeded) {
    struct Case {
        int32_t id;
        bool stored;
        int32_t storedAs, capacity;
    };
    // The cases build on each other, since each starts from the capacity left by the one before.
    // Id -1 asks for a free slot; other negative ids are refused. For id 40, doubling 8 to 16
    // would not be enough, and the array goes to 56.
    const Case cases[] = {
        {-1, true, 0, 1},   {-1, true, 1, 2},    {3, true, 3, 4},  {5, true, 5, 8},
        {40, true, 40, 56}, {-2, false, -1, 56}, {3, true, 3, 56},  // the camera already there goes
    };
    for (const Case& c : cases) {
        auto* camera = new CCamera;
        // A stored camera belongs to the manager from here on. A refused one stays with the
        // caller, which is why the delete below is in that branch alone.
        EXPECT_EQ(CCameraManager::AddCamera(camera, c.id), c.stored) << c.id;
        EXPECT_EQ(CCameraManager::Capacity(), c.capacity) << c.id;
        if (!c.stored) {
            delete camera;  // still the caller's
            continue;
        }
        EXPECT_EQ(camera->GetID(), c.storedAs);
        EXPECT_EQ(CCameraManager::GetCamera(c.storedAs), camera);
    }
    EXPECT_FALSE(CCameraManager::AddCamera(nullptr, 2));
}

TEST_F(CameraTest, ClonesCopyTheSourceWithTheirOwnProxy) {
    CCamera* source = CCameraManager::CreateCamera();
    source->SetViewX(10), source->SetViewY(20), source->SetViewWidth(300), source->SetViewHeight(200);
    source->SetSpeedX(4), source->SetSpeedY(5), source->SetBorderX(6), source->SetBorderY(7);
    source->SetViewAngle(15), source->SetTarget(3);
    source->RebuildAtViewCentre();
    source->SetBeginScript(RValue_Real(2));
    source->SetUpdateScript(MethodValue());
    // The keep mark is copied to the clone, unlike the clone mark, which is set on the copy and
    // stays off on the source. Together they decide what survives the end of a room.
    source->m_keep = true;
    CCamera* clone = CCameraManager::CloneCamera(source->GetID());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetID(), source->GetID());
    EXPECT_TRUE(clone->m_clone);
    EXPECT_FALSE(source->m_clone);
    EXPECT_TRUE(clone->m_keep);
    EXPECT_EQ(clone->GetViewY(), 20);
    EXPECT_EQ(clone->GetSpeedY(), 5);
    EXPECT_EQ(clone->GetBorderY(), 7);
    EXPECT_EQ(clone->GetViewAngle(), 15);
    EXPECT_EQ(clone->GetTarget(), 3);
    EXPECT_EQ(clone->GetBeginScript().real, 2);
    // Both cameras refer to one function object; the method itself is not duplicated.
    EXPECT_EQ(clone->GetUpdateScript().obj, source->GetUpdateScript().obj);
    ASSERT_NE(clone->m_proxy, nullptr);
    EXPECT_NE(clone->m_proxy, source->m_proxy);
    // The proxy must point back to the clone. A copied proxy pointer would lead to the source
    // camera instead.
    EXPECT_EQ(clone->m_proxy->m_camera, clone);
    EXPECT_TRUE(Same(clone->GetViewMat(), source->GetViewMat()));
    EXPECT_TRUE(Same(clone->GetInvProjMat(), source->GetInvProjMat()));
    EXPECT_TRUE(Same(clone->GetViewProjMat(), source->GetViewProjMat()));
    EXPECT_TRUE(clone->IsOrthographic());
    EXPECT_EQ(CCameraManager::CloneCamera(99), nullptr);
}

TEST_F(CameraTest, RoomViewsGiveBuiltCamerasAndTheViewCameraTable) {
    RoomViewEntry entry;
    entry.viewX = 10, entry.viewY = 20, entry.viewWidth = 320, entry.viewHeight = 240;
    entry.borderH = 8, entry.borderV = 9, entry.speedH = 3, entry.speedV = 4, entry.objectFollowed = 2;
    // The horizontal and vertical entries of the view become the x and y values of the camera, and
    // the matrices are built at once. The position is the centre of the view: 10 + 320 / 2 = 170
    // and 20 + 240 / 2 = 140.
    CCamera* camera = CCameraManager::CreateFromRoomView(&entry);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetViewWidth(), 320);
    EXPECT_EQ(camera->GetBorderY(), 9);
    EXPECT_EQ(camera->GetSpeedX(), 3);
    EXPECT_EQ(camera->GetTarget(), 2);
    EXPECT_EQ(camera->GetViewAngle(), 0);
    EXPECT_FALSE(camera->IsViewBased());
    float x, y, z;
    camera->GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 170);
    EXPECT_FLOAT_EQ(y, 140);
    EXPECT_FLOAT_EQ(z, -16000);
    EXPECT_EQ(CCameraManager::CreateFromRoomView(nullptr), nullptr);

    CCamera* other = CCameraManager::CreateCamera();
    // The first and the last view are used, so a table that misses either end would show up.
    room_.m_views[0]->cameraId = other->GetID();
    room_.m_views[7]->cameraId = camera->GetID();
    Room_SetDefaultCameraID(camera->GetID());
    CCameraManager::RefreshViewCameras();
    // The lookups now come from the table; the results are the same cameras.
    EXPECT_EQ(CCameraManager::GetCamera(other->GetID()), other);
    EXPECT_EQ(CCameraManager::GetCamera(camera->GetID()), camera);
}

TEST_F(CameraTest, RoomEndLetsTheScriptInstanceGoAndDestroysClonesNotKept) {
    // The internal object has to exist before RoomStart, because the script instance is made from
    // its index.
    Object_AddInternal();
    CCameraManager::RoomStart();
    CInstance* self = CCameraManager::ScriptInstance();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->m_id, 0);
    EXPECT_EQ(self->m_x, 0);
    EXPECT_EQ(self->m_objectIndex, Object_InternalIndex());
    CCameraManager::RoomStart();
    EXPECT_EQ(CCameraManager::ScriptInstance(), self) << "made once";
    // A full collection while the room runs must not take the instance, so something has to keep
    // it reachable until RoomEnd.
    camera_test::CollectAll();
    EXPECT_TRUE(camera_test::InSlotTable(self)) << "held while the room runs";

    CCamera* source = CCameraManager::CreateCamera();
    CCamera* kept = CCameraManager::CloneCamera(source->GetID());
    kept->m_keep = true;
    // Just the id is kept, because the camera is destroyed at RoomEnd and a pointer to it would
    // dangle.
    const int32_t dropped = CCameraManager::CloneCamera(source->GetID())->GetID();
    room_.m_views[1]->cameraId = dropped;
    CCameraManager::RefreshViewCameras();
    // Three cameras meet the clean-up: the source is no clone and stays, the first clone is marked
    // to be kept and stays, and the second clone goes, although view 1 still names it.
    CCameraManager::RoomEnd();
    EXPECT_EQ(CCameraManager::ScriptInstance(), nullptr);
    EXPECT_EQ(CCameraManager::GetCamera(source->GetID()), source);
    EXPECT_EQ(CCameraManager::GetCamera(kept->GetID()), kept);
    EXPECT_EQ(CCameraManager::GetCamera(dropped), nullptr);
    camera_test::CollectAll();
    // The address is used just as a key to search the slot table. The instance may be freed by now
    // and must not be read through it.
    EXPECT_FALSE(camera_test::InSlotTable(self)) << "left to the collector";

    // With the collector off the instance is freed at once.
    GC_State().enabled = false;
    CCameraManager::RoomStart();
    CCameraManager::RoomEnd();
    GC_State().enabled = true;
    EXPECT_EQ(CCameraManager::ScriptInstance(), nullptr);
}

// Adds a growing buffer to the camera fixture. It starts at 16 bytes, less than one saved camera,
// so saving also makes it grow.
class CameraSaveTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        id_ = Buffer_Create(16, kBufferKindGrow, 1);
        buffer_ = Buffer_Get(id_);
        ASSERT_NE(buffer_, nullptr);
    }
    void TearDown() override {
        Buffer_Free(id_);
        CameraTest::TearDown();
    }
    // A block written by hand: the count, then per slot a present flag; the first slots hold
    // otherwise blank cameras with the given ids. `truncate` cuts the first camera short.
    void WriteBlock(int32_t count, const std::vector<int32_t>& ids, bool truncate = false) {
        buffer_->Seek(0, 0);
        auto s32 = [&](int32_t v) { buffer_->Write(kBufferS32, RValue_Real(v)); };
        s32(count);
        // A count outside 0..16 is written as it is, but followed by no more slots than there are
        // ids. The case with a million cameras thus makes a buffer of four bytes.
        const size_t slots = count >= 0 && count <= 16 ? static_cast<size_t>(count) : ids.size();
        for (size_t slot = 0; slot < slots; ++slot) {
            s32(slot < ids.size() ? 1 : 0);
            if (slot >= ids.size()) continue;
            s32(ids[slot]);
            // One camera is its id, 6 * 16 + 9 = 105 floats and six integers, so 112 values of 4
            // bytes or 448 bytes. This must match what Save writes.
            for (int i = 0; i < 6 * 16 + 9; ++i) buffer_->Write(kBufferF32, RValue_Real(0));
            // Stops after the floats, so the six integers and all later slots are absent.
            if (truncate) break;
            for (int i = 0; i < 6; ++i) s32(i == 0 ? -1 : 0);
        }
        // Cuts off what an earlier, longer block left behind. Otherwise a short block could be
        // completed by old bytes and load.
        buffer_->Resize(buffer_->position);
        buffer_->Seek(0, 0);
    }

    int32_t id_ = -1;
    IBuffer* buffer_ = nullptr;
};

TEST_F(CameraSaveTest, EveryFieldRoundTripsThroughTheBuffer) {
    CCamera* a = CCameraManager::CreateCamera();
    CCameraManager::CreateCamera();
    CCamera* c = CCameraManager::CreateCamera();
    // Leaves a hole at id 1, so the block has an empty slot between two cameras.
    CCameraManager::DestroyCamera(1);
    a->SetViewX(1.5f), a->SetViewY(2), a->SetViewWidth(300), a->SetViewHeight(200), a->SetViewAngle(12);
    a->SetSpeedX(-1), a->SetSpeedY(3), a->SetBorderX(4), a->SetBorderY(5), a->SetTarget(100007);
    a->RebuildAtViewCentre();
    a->SetBeginScript(RValue_Real(4));
    a->SetEndScript(MethodValue());
    a->SetUpdateScript(RValue_Real(2));
    // Camera c differs from a where it counts: a perspective projection, a view waiting for a
    // rebuild, and both marks set. The checks at the end then cover both values of each flag that
    // is saved.
    Matrix4x4 perspective;
    Matrix_BuildPerspective(perspective, 1, 1, 1, 100);
    c->SetProjMat(perspective);
    c->MarkViewDirty();
    c->m_keep = true;
    c->m_clone = true;
    // Copied now, since the matrices have to be compared after the load has replaced the cameras.
    const Matrix4x4 a_view = a->GetViewMat(), a_inverse = a->GetInvViewProjMat(), c_proj = c->GetProjMat();

    CCameraManager::Save(buffer_);
    // The count takes 4 bytes, the four slots of the array a flag of 4 bytes each, and the two
    // cameras 448 each: 4 + 16 + 896 = 916. An empty slot costs its flag alone.
    EXPECT_EQ(buffer_->position, 4 + 4 * 4 + 2 * 448);
    // Changed after saving: the load puts everything back.
    a->SetViewX(99), a->SetTarget(1), a->SetBeginScript(RValue_Real(9));
    // This camera takes the free slot 1, which was empty when saved, so the load has to remove it.
    CCameraManager::CreateCamera();
    buffer_->Seek(0, 0);
    ASSERT_TRUE(CCameraManager::Load(buffer_));

    EXPECT_EQ(CCameraManager::GetCamera(1), nullptr);
    EXPECT_EQ(CCameraManager::GetCamera(3), nullptr);
    // Looked up afresh, because the pointers from before the load may no longer be valid.
    const CCamera* la = CCameraManager::GetCamera(0);
    const CCamera* lc = CCameraManager::GetCamera(2);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(la->GetViewX(), 1.5f);
    EXPECT_EQ(la->GetViewY(), 2);
    EXPECT_EQ(la->GetViewWidth(), 300);
    EXPECT_EQ(la->GetViewHeight(), 200);
    EXPECT_EQ(la->GetViewAngle(), 12);
    EXPECT_EQ(la->GetSpeedX(), -1);
    EXPECT_EQ(la->GetSpeedY(), 3);
    EXPECT_EQ(la->GetBorderX(), 4);
    EXPECT_EQ(la->GetBorderY(), 5);
    EXPECT_EQ(la->GetTarget(), 100007);
    EXPECT_EQ(la->GetBeginScript().real, 4);
    EXPECT_EQ(la->GetEndScript().Kind(), kValueNumber);
    // A method cannot be written as a number, so it comes back as -1, the value of a script that
    // is not set.
    EXPECT_EQ(la->GetEndScript().real, -1) << "methods are not saved";
    EXPECT_EQ(la->GetUpdateScript().real, 2);
    EXPECT_TRUE(Same(la->GetViewMat(), a_view));
    EXPECT_TRUE(Same(la->GetInvViewProjMat(), a_inverse));
    EXPECT_TRUE(la->IsOrthographic());
    EXPECT_FALSE(la->IsViewBased());
    EXPECT_TRUE(Same(lc->GetProjMat(), c_proj));
    EXPECT_FALSE(lc->IsOrthographic());
    EXPECT_TRUE(lc->IsViewBased());
    EXPECT_FALSE(lc->m_keep) << "clone and keep are not saved";
    EXPECT_FALSE(lc->m_clone);
    EXPECT_EQ(la->m_proxy, nullptr);
}

TEST_F(CameraSaveTest, LoadBringsBackExactlyTheSavedIds) {
    // The ids differ from the positions on purpose: slot 0 holds id 1 and slot 1 holds id 6.
    // Cameras must be placed by saved id, and 6 is the highest id that a count of 7 allows.
    WriteBlock(7, {1, 6});
    CCameraManager::CreateCamera();
    ASSERT_TRUE(CCameraManager::Load(buffer_));
    EXPECT_GE(CCameraManager::Capacity(), 7);
    for (int32_t id = 0; id < CCameraManager::Capacity(); ++id)
        EXPECT_EQ(CCameraManager::GetCamera(id) != nullptr, id == 1 || id == 6) << id;
    EXPECT_EQ(CCameraManager::GetCamera(6)->GetID(), 6);
}

TEST_F(CameraSaveTest, AnUnsoundBlockIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        int32_t count;
        std::vector<int32_t> ids;
        bool truncate;
    };
    // Ids must lie from 0 to count - 1 and appear once. The repeated id and the cut show up late
    // in the block, after a good part has been read.
    const Case cases[] = {
        {"negative count", -1, {}, false},    {"count beyond the bytes", 1000000, {}, false},
        {"id past the count", 2, {5}, false}, {"negative id", 2, {-3}, false},
        {"repeated id", 3, {1, 1}, false},    {"cut short", 2, {0}, true},
    };
    CCamera* kept = CCameraManager::CreateCamera();
    kept->SetViewX(42);
    for (const Case& c : cases) {
        WriteBlock(c.count, c.ids, c.truncate);
        EXPECT_FALSE(CCameraManager::Load(buffer_)) << c.what;
        // The same pointer must still be there, so a load may not touch the existing cameras until
        // the whole block has been read and checked.
        EXPECT_EQ(CCameraManager::GetCamera(0), kept) << c.what;
        EXPECT_EQ(CCameraManager::Capacity(), 1) << c.what;
    }
    EXPECT_EQ(kept->GetViewX(), 42);
}

}  // namespace
