// Shared by the collector suites: a game with its global object, structs, and weak references that
// tell whether an object is still alive.
#pragma once

#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/gc_thread.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/timing.h"
#include "core/weak_ref.h"

namespace gc_test {

inline HbObjectBase* NewStruct() {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    return v.obj;
}

// A pinned weak reference to the object: its target is cleared when the object is freed.
inline CWeakRef* Watch(HbObjectBase* obj) {
    auto* weak = new CWeakRef();
    weak->SetTarget(obj);
    obj->AddWeakRef(weak);
    GC_AddGlobalObject(weak);
    return weak;
}

inline bool Alive(const CWeakRef* weak) {
    return weak->m_target != nullptr;
}

// Stores the object in a variable of the global object.
inline void Keep(const char* name, HbObjectBase* obj) {
    g_pGlobalObject->DefineObject(name, obj, 0);
}

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager_Init();
        RefStringLock_Init();
        GC_State().enabled = true;
        GC_CreateGlobals(1, 1);
        GC_SetCurrentGeneration(0);
    }
    void TearDown() override {
        GameRunning = false;
        HeadlessMode = false;
        GC_TimeHook = Timing_Time;
        GC_GetEngineRoots = saved_engine_roots_;
        // Nothing is rooted any more: one full collection frees everything the test made.
        GC_ReleaseGlobals();
        GC_State().enabled = true;
        GC_State().requested = false;
        GC_Collect(4);
        GC_WaitForThreadIdle();
        GC_ProcessFreeLists();
        GC_Reset();
        HbObjectBase_FreePools();
    }
    decltype(GC_GetEngineRoots) saved_engine_roots_ = GC_GetEngineRoots;
};

}  // namespace gc_test
