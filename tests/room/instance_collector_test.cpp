// Room instances and the collector: an instance that leaves the room is freed by a collection, one
// that the run-loop teardown deletes itself goes directly. Either way nothing the collector or a
// weak reference keeps may still name it afterwards.
#include <gtest/gtest.h>

#include "builtins/type_builtins.h"
#include "room/room_test_fixture.h"

namespace {

using room_test::RoomInstancesFixture;

class InstanceCollectorTest : public RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        LoadPlainObjects();
    }

    // "weak_ref_create" on the instance: a weak reference that nothing but its target keeps.
    static CWeakRef* ScriptWeakRef(CInstance* instance) {
        RValue target = RValue_Undefined();
        target.obj = instance;
        target.kind = kValueStruct;
        RValue result = RValue_Undefined();
        F_WeakRefCreate(result, nullptr, nullptr, 1, &target);
        return static_cast<CWeakRef*>(result.obj);
    }

    static bool InAnyRememberedSet(const HbObjectBase* obj) {
        for (int g = 0; g < kGCGenerations; ++g) {
            const RememberedSet* set = GC_GetGeneration(g)->rememberedSet;
            for (uint32_t i = 0; i < set->Capacity(); ++i)
                if (set->SlotAt(i).hash != 0 && set->SlotAt(i).value == obj) return true;
        }
        return false;
    }

    static bool Pinned(const HbObjectBase* obj) {
        const RememberedSet* set = g_pObjectContainer->m_objects;
        for (uint32_t i = 0; i < set->Capacity(); ++i)
            if (set->SlotAt(i).hash != 0 && set->SlotAt(i).value == obj) return true;
        return false;
    }
};

TEST_F(InstanceCollectorTest, ADestroyedInstanceIsFreedAndItsWeakReferencesLetGo) {
    // Made after the instance, the weak references sit in later slots: the sweep frees the
    // instance first, then the unreachable weak reference.
    CInstance* instance = room_.CreateInstance(0, 0, 0);
    const int32_t slot = instance->m_gcSlot;
    CWeakRef* watch = gc_test::Watch(instance);
    CWeakRef* loose = ScriptWeakRef(instance);
    ASSERT_EQ(loose->m_target, instance);
    ASSERT_GT(loose->m_gcSlot, slot);

    Instance_DestroyTarget(nullptr, nullptr, instance->m_id, false);
    room_.RemoveMarkedInstances();
    GC_CollectAll();

    EXPECT_NE(GCSlotTable_Get(slot), instance);
    EXPECT_FALSE(gc_test::Alive(watch));
    RValue watched = RValue_Undefined();
    watched.obj = watch;
    watched.kind = kValueStruct;
    RValue alive = RValue_Undefined();
    F_WeakRefAlive(alive, nullptr, nullptr, 1, &watched);
    EXPECT_EQ(alive.Kind(), kValueBool);
    EXPECT_EQ(alive.real, 0.0);
    // Collections after the sweep touch nothing of what it freed.
    GC_Collect(0);
    GC_CollectAll();
}

TEST_F(InstanceCollectorTest, TheTeardownLeavesNoDeletedInstanceInTheCollector) {
    GameDataV2 = false;  // no layers: their elements would still name the deleted instances
    CInstance* kept = room_.CreateInstance(0, 0, 0);
    CInstance* watched = room_.CreateInstance(1, 0, 0);
    CWeakRef* watch = gc_test::Watch(watched);
    // The pinning store from the old container put both in the youngest remembered set.
    for (CInstance* instance : {kept, watched}) {
        ASSERT_TRUE(InAnyRememberedSet(instance));
        ASSERT_TRUE(Pinned(instance));
    }

    InstanceIdMap_DeleteAll();

    for (CInstance* instance : {kept, watched}) {
        EXPECT_FALSE(InAnyRememberedSet(instance));
        EXPECT_FALSE(Pinned(instance));
    }
    EXPECT_FALSE(gc_test::Alive(watch));
    // Marking from the remembered sets and the container, and the sets' merge, read no freed
    // instance.
    GC_Collect(0);
    GC_CollectAll();
    EXPECT_EQ(room_.m_active.count, 0);
}

}  // namespace
