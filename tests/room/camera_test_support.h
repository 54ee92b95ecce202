// Shared by the camera suites: the run-loop game (collector, objects, instances, a current room)
// with an empty camera manager, and a few matrix helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/room_list.h"
#include "run/run_test_support.h"

namespace camera_test {

class CameraTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        CCameraManager::Reset();
        Room_SetDefaultCameraID(-1);
        room_.m_width = 1000;
        room_.m_height = 800;
    }
    void TearDown() override {
        CCameraManager::Reset();
        Room_SetDefaultCameraID(-1);
        RunTest::TearDown();
    }
};

// Whether the collector still holds the object (compared by address only: it may be freed).
inline bool InSlotTable(const void* obj) {
    const GCSlotTable& table = GC_SlotTable();
    for (int32_t i = 0; i < table.capacity; ++i)
        if (table.objects[i] == obj) return true;
    return false;
}

// One complete collection with whatever the collector thread freed settled.
inline void CollectAll() {
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
}

inline bool AllFinite(const Matrix4x4& m) {
    for (const auto& row : m.m)
        for (float e : row)
            if (!std::isfinite(e)) return false;
    return true;
}

inline bool IsIdentity(const Matrix4x4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

inline bool Same(const Matrix4x4& a, const Matrix4x4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c]) return false;
    return true;
}

}  // namespace camera_test
