/*
 * Tests the parts the collector stands on: the slot table, the write barrier, remembered sets and
 * extra roots, the root stack, and the global object with its container of pinned objects. Most
 * tests build bare objects and set generation, slot or mark epoch by hand, then call one function
 * and look at the shared state. Because the remembered sets, mark stack, root stack and hooks are
 * shared by the whole process, each test has to leave them without pointers to its own objects.
 * Fixtures and the Objects helper do most of that work when a test ends.
 */
#include "core/gc_roots.h"
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/gc_collector.h"
#include "core/gc_object_container.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/variable_names.h"

namespace {

bool Remembered(int generation, HbObjectBase* obj) {
    return GC_GetGeneration(generation)->rememberedSet->Find(obj) != nullptr;
}

// Objects of a given generation, outside the slot table unless a test enters them.
class Objects {
public:
    // The sets hold raw pointers, so every entry must be gone before the delete.
    // GC_RemoveFromRememberedSets stops at the object's own generation, so the loop also clears
    // the sets above it, which some tests fill by hand.
    ~Objects() {
        for (HbObjectBase* obj : objects_) {
            GC_RemoveFromRememberedSets(obj);
            for (int g = 0; g < kGCGenerations; ++g) RememberedSet_Remove(GC_GetGeneration(g), obj);
            delete obj;
        }
    }
    // The returned object stays owned by this helper and must not be deleted by the test.
    HbObjectBase* Make(int generation) {
        auto* obj = new HbObjectBase(0, kValueUnset);
        obj->m_generation = generation;
        objects_.push_back(obj);
        return obj;
    }

private:
    std::vector<HbObjectBase*> objects_;
};

// Runs a test against an empty slot table of its own, restoring the shared one afterwards.
class SlotTableTest : public ::testing::Test {
protected:
    // The copy keeps the pointers to the shared table's arrays, while the empty table put in its
    // place allocates its own on first use.
    void SetUp() override {
        saved_ = GC_SlotTable();
        GC_SlotTable() = GCSlotTable{};
    }
    // Order matters: the slots are released and the arrays freed while the test's table is still
    // installed. Since t refers to the installed table, freeing after the restore would destroy
    // the shared arrays. Objects released earlier by the test have slot -1 and are passed over.
    void TearDown() override {
        for (HbObjectBase* obj : entered_) GCSlotTable_Release(obj);
        GCSlotTable& t = GC_SlotTable();
        MemoryManager::Free(t.objects);
        MemoryManager::Free(t.freeSlots);
        GC_SlotTable() = saved_;
        g_GCRunningCollection = GCRunningCollection{};
    }
    // GCSlotTable_Add only returns the index; the caller has to store it in the object, or the
    // later release would not find its slot.
    HbObjectBase* Enter() {
        HbObjectBase* obj = objects_.Make(0);
        obj->m_gcSlot = GCSlotTable_Add(obj);
        entered_.push_back(obj);
        return obj;
    }
    void Release(HbObjectBase* obj) { GCSlotTable_Release(obj); }

    Objects objects_;
    std::vector<HbObjectBase*> entered_;
    GCSlotTable saved_;
};

TEST_F(SlotTableTest, HandsOutSlotsInOrderAndReusesReleasedOnes) {
    HbObjectBase* a = Enter();
    HbObjectBase* b = Enter();
    HbObjectBase* c = Enter();
    const GCSlotTable& t = GC_SlotTable();
    EXPECT_EQ(t.capacity, 128);
    EXPECT_EQ(a->m_gcSlot, 0);
    EXPECT_EQ(b->m_gcSlot, 1);
    EXPECT_EQ(c->m_gcSlot, 2);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(GCSlotTable_Get(1), b);

    Release(b);
    EXPECT_EQ(b->m_gcSlot, -1);
    EXPECT_EQ(GCSlotTable_Get(1), nullptr);
    EXPECT_EQ(t.count, 2);
    // An upper limit only: the mark tells where to start looking for a free slot and may lie below
    // the real one.
    EXPECT_LE(t.lowestFree, 1);
    Release(b);  // a second release finds no valid slot
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(Enter()->m_gcSlot, 1);
    EXPECT_EQ(GCSlotTable_Get(-1), nullptr);
    // 128 is the capacity, so it is the first index past the end. Bad indices give null and do not
    // read outside the array.
    EXPECT_EQ(GCSlotTable_Get(128), nullptr);
}

TEST_F(SlotTableTest, GrowsByHalfWithTheNewIndicesHandedOutLowestFirst) {
    for (int i = 0; i < 128; ++i) ASSERT_EQ(Enter()->m_gcSlot, i);
    EXPECT_EQ(GC_SlotTable().capacity, 128);
    // The 129th object finds the table full. It grows to 128 * 3 / 2 = 192, and the lowest new
    // index is used first.
    EXPECT_EQ(Enter()->m_gcSlot, 128);
    EXPECT_EQ(GC_SlotTable().capacity, 192);
    EXPECT_EQ(Enter()->m_gcSlot, 129);
}

// A new object placed inside the range under collection would be unmarked and swept with the
// garbage, so the table must give it a slot above the range even when lower ones are free.
TEST_F(SlotTableTest, NewObjectsStayOutOfTheRangeBeingCollected) {
    std::vector<HbObjectBase*> first;
    for (int i = 0; i < 100; ++i) first.push_back(Enter());
    // These leave two holes inside the coming range, which would be the natural choice for the
    // next object.
    Release(first[5]);
    Release(first[50]);

    // Slots 0-99 are being collected: 98 live reach capacity - reserved, so the table grows to
    // (128 + 100) * 3 / 2 and the new object lands above the range.
    g_GCRunningCollection = {true, 0, 0, 100};
    HbObjectBase* fresh = Enter();
    EXPECT_GE(fresh->m_gcSlot, 100);
    EXPECT_EQ(GC_SlotTable().capacity, 342);

    // Without growth, a freed slot inside the range is skipped on the free-slot stack.
    g_GCRunningCollection = {true, 0, 0, 10};
    // Now 98 objects are live against 342 - 10 = 332, so nothing grows. The slot just freed is the
    // most recent candidate and still has to be refused.
    Release(first[3]);
    HbObjectBase* next = Enter();
    EXPECT_GE(next->m_gcSlot, 10);
    EXPECT_EQ(GCSlotTable_Get(3), nullptr);
}

TEST_F(SlotTableTest, ATableThatYieldsNoSlotGrowsInsteadOfStoringAtMinusOne) {
    for (int i = 0; i < 128; ++i) Enter();
    // A count that understates the live objects lets the growth check pass with every slot taken.
    GCSlotTable& t = GC_SlotTable();
    t.count = 10;
    // With no freed slots on the stack either, no search can succeed, and the only way out is to
    // grow.
    t.freeCount = 0;
    HbObjectBase* obj = Enter();
    // 128 is the first index the growth adds; a failed search must not end in a store at index -1.
    EXPECT_EQ(obj->m_gcSlot, 128);
    EXPECT_GT(t.capacity, 128);
}

// The barrier acts only if the container is older than the target. The target then enters the set
// of its own generation and the container enters each set strictly between the two: a store from 4
// to 0 gives set 0 the target and sets 1, 2 and 3 the container.
TEST(WriteBarrierTest, OlderContainersFeedTheRememberedSets) {
    const struct {
        int container;
        int target;
        std::vector<int> targetIn;
        std::vector<int> containerIn;
    } cases[] = {
        {2, 0, {0}, {1}}, {4, 0, {0}, {1, 2, 3}}, {1, 0, {0}, {}}, {4, 3, {3}, {}},
        {3, 1, {1}, {2}}, {0, 0, {}, {}},         {2, 2, {}, {}},  {0, 2, {}, {}},
    };
    for (const auto& c : cases) {
        // Made anew in each row, so that its destructor clears the sets before the next row is
        // tested.
        Objects objects;
        HbObjectBase* container = objects.Make(c.container);
        HbObjectBase* target = objects.Make(c.target);
        GC_WriteBarrier(container, target);
        // All generations are checked, so an entry in a set where it does not belong fails the
        // test as much as a missing one.
        for (int g = 0; g < kGCGenerations; ++g) {
            const bool target_expected =
                std::find(c.targetIn.begin(), c.targetIn.end(), g) != c.targetIn.end();
            const bool container_expected =
                std::find(c.containerIn.begin(), c.containerIn.end(), g) != c.containerIn.end();
            EXPECT_EQ(Remembered(g, target), target_expected)
                << c.container << "->" << c.target << " gen " << g;
            EXPECT_EQ(Remembered(g, container), container_expected)
                << c.container << "->" << c.target << " gen " << g;
        }
    }
}

TEST(WriteBarrierTest, NullContainerOrTargetDoesNothing) {
    Objects objects;
    HbObjectBase* old = objects.Make(4);
    HbObjectBase* young = objects.Make(0);
    uint32_t counts[kGCGenerations];
    // Compared with a snapshot, not with zero, because the sets are shared and may already have
    // entries.
    for (int g = 0; g < kGCGenerations; ++g) counts[g] = GC_GetGeneration(g)->rememberedSet->Count();
    GC_WriteBarrier(nullptr, young);
    GC_WriteBarrier(old, nullptr);
    GC_WriteBarrier(nullptr, nullptr);
    for (int g = 0; g < kGCGenerations; ++g)
        EXPECT_EQ(GC_GetGeneration(g)->rememberedSet->Count(), counts[g]);
}

TEST(WriteBarrierTest, StoresDuringACollectionMarkWhatCouldBeMissed) {
    Objects objects;
    HbObjectBase* marked = objects.Make(0);
    HbObjectBase* unmarked = objects.Make(0);
    HbObjectBase* target = objects.Make(0);
    HbObjectBase* outside = objects.Make(0);
    // The slots are only numbers the barrier compares with the range; none of these objects is in
    // the slot table.
    marked->m_gcSlot = 1;
    unmarked->m_gcSlot = 2;
    target->m_gcSlot = 3;
    outside->m_gcSlot = 50;
    // An object counts as marked in this collection when its epoch equals the current one.
    marked->m_markEpoch = GC_CurrentEpoch();
    // The range covers slots 0 to 9, so slot 50 lies outside it.
    g_GCRunningCollection = {true, 0, 0, 10};

    // An unmarked container inside the range will still be marked and reach the target itself.
    GC_WriteBarrier(unmarked, target);
    EXPECT_FALSE(GC_IsPushedForMarking(target));
    // Stored into an object already marked in this collection: marked now.
    GC_WriteBarrier(marked, target);
    // The marked container will not be traced again, so without this push the target could be
    // swept while in use.
    EXPECT_TRUE(GC_IsPushedForMarking(target));

    // A container outside the range is never traced by this collection.
    GC_ClearMarkStack();
    GC_WriteBarrier(outside, target);
    EXPECT_TRUE(GC_IsPushedForMarking(target));

    // An older unmarked container in the range: the target is remembered and marked.
    GC_ClearMarkStack();
    unmarked->m_generation = 1;
    // The collected generation is raised along with the container's, so that the older container
    // still belongs to the running collection.
    g_GCRunningCollection.generation = 1;
    GC_WriteBarrier(unmarked, target);
    EXPECT_TRUE(GC_IsPushedForMarking(target));
    EXPECT_TRUE(Remembered(0, target));

    // A target older than the collected generations is left alone.
    HbObjectBase* old_target = objects.Make(2);
    old_target->m_gcSlot = 4;
    GC_WriteBarrier(marked, old_target);
    // Its generation 2 lies above the collected 1, so this collection cannot free it and needs no
    // mark for it.
    EXPECT_FALSE(GC_IsPushedForMarking(old_target));
    GC_ClearMarkStack();
    g_GCRunningCollection = GCRunningCollection{};
}

TEST(GenerationTest, SetsRootsAndSlotRanges) {
    Objects objects;
    HbObjectBase* obj = objects.Make(2);
    // Null is ignored by both calls and must not become an entry.
    RememberedSet_Add(GC_GetGeneration(0), nullptr);
    RememberedSet_Remove(GC_GetGeneration(0), nullptr);
    for (int g = 0; g < kGCGenerations; ++g) RememberedSet_Add(GC_GetGeneration(g), obj);
    GC_RemoveFromRememberedSets(obj);
    GC_RemoveFromRememberedSets(nullptr);
    // The object is in generation 2, so it was taken out of sets 0 to 2 and stays in 3 and above.
    for (int g = 0; g < kGCGenerations; ++g) EXPECT_EQ(Remembered(g, obj), g > 2) << g;

    // Each object records the sets it is in, so removing one from a set it is not in is free.
    HbObjectBase* young = objects.Make(0);
    RememberedSet_Add(GC_GetGeneration(1), young);
    RememberedSet_Add(GC_GetGeneration(3), young);
    // Bit g stands for set g: sets 1 and 3 give 0b0010 + 0b1000 = 0b1010.
    EXPECT_EQ(young->m_rememberedSets, 0b1010u);
    RememberedSet_Remove(GC_GetGeneration(0), young);
    RememberedSet_Remove(GC_GetGeneration(1), young);
    EXPECT_EQ(young->m_rememberedSets, 0b1000u);
    EXPECT_FALSE(Remembered(1, young));
    const uint32_t capacity = GC_GetGeneration(3)->rememberedSet->Capacity();
    RememberedSet_Clear(GC_GetGeneration(3));
    // Clearing also resets the bit in each member; otherwise the object would still believe it is
    // in the set.
    EXPECT_EQ(young->m_rememberedSets, 0u);
    EXPECT_FALSE(Remembered(3, young));
    EXPECT_FALSE(Remembered(3, obj));
    EXPECT_EQ(GC_GetGeneration(3)->rememberedSet->Count(), 0u);
    // The storage is kept when the set is cleared, so refilling it needs no new allocation.
    EXPECT_EQ(GC_GetGeneration(3)->rememberedSet->Capacity(), capacity);
    RememberedSet_Add(GC_GetGeneration(3), obj);

    GCGeneration& generation = *GC_GetGeneration(2);
    EXPECT_EQ(generation.index, 2);
    // The generation record is shared, so leftover roots are dropped before anything is counted.
    generation.ClearRoots();
    HbObjectBase* other = objects.Make(1);
    // Without the force flag, an object of generation 1 is not accepted as a root of generation 2.
    generation.AddRoot(other, false);
    EXPECT_EQ(generation.extraRootCount, 0);
    generation.AddRoot(obj, false);
    generation.AddRoot(other, true);
    // A forced object is taken whatever its generation, and duplicates are not filtered out, so
    // the same object counts twice.
    generation.AddRoot(other, true);
    ASSERT_EQ(generation.extraRootCount, 3);
    EXPECT_EQ(generation.extraRootCapacity, 4);
    EXPECT_EQ(generation.extraRoots[0], obj);
    EXPECT_EQ(generation.extraRoots[1], other);
    generation.ClearRoots();
    EXPECT_EQ(generation.extraRootCount, 0);

    GCGeneration fresh;
    EXPECT_EQ(fresh.lowestSlot, INT32_MAX);
    EXPECT_EQ(fresh.highestSlot, -1);
    EXPECT_EQ(fresh.lastCollectionFrame, -1);
    EXPECT_EQ(fresh.referenceGarbageRatio, 4096.0f);
    // The first slot replaces both empty bounds and gives 7 to 7, then 3 lowers the bottom, and 5
    // lies inside and changes nothing.
    fresh.AddSlot(7);
    fresh.AddSlot(3);
    fresh.AddSlot(5);
    EXPECT_EQ(fresh.lowestSlot, 3);
    EXPECT_EQ(fresh.highestSlot, 7);
}

TEST(GenerationTest, EngineRootsAreForcedInOnlyWhileARoomIsCurrent) {
    Objects objects;
    static HbObjectBase* scratch;
    static HbObjectBase* camera;
    static bool room;
    // Neither object is in generation 0, so they can become its roots only by being forced in.
    scratch = objects.Make(3);
    camera = objects.Make(4);
    GCGeneration& generation = *GC_GetGeneration(0);
    GC_AddEngineRoots(&generation);  // the default: no room is current
    EXPECT_EQ(generation.extraRootCount, 0);
    // The hook is a process-wide pointer; it is saved here and put back below so that later tests
    // do not see these objects.
    auto* const saved = GC_GetEngineRoots;
    GC_GetEngineRoots = [](GCEngineRoots* roots) {
        roots->roomCurrent = room;
        roots->roomScratch = scratch;
        roots->cameraSelf = camera;
    };
    room = false;
    GC_AddEngineRoots(&generation);
    EXPECT_EQ(generation.extraRootCount, 0);
    room = true;
    GC_AddEngineRoots(&generation);
    // Only the two pointers the hook filled in become roots, scratch before camera.
    ASSERT_EQ(generation.extraRootCount, 2);
    EXPECT_EQ(generation.extraRoots[0], scratch);
    EXPECT_EQ(generation.extraRoots[1], camera);
    GC_GetEngineRoots = saved;
    generation.ClearRoots();
}

TEST(RootStackTest, DoublesFromOneAndPopsNoFurtherThanEmpty) {
    Objects objects;
    HbObjectBase* a = objects.Make(0);
    HbObjectBase* b = objects.Make(0);
    const int32_t base = g_GCRootStack.count;
    // The counts below are absolute, so the test makes sense only if no earlier code left an entry
    // on the stack.
    ASSERT_EQ(base, 0);
    EXPECT_EQ(GCRoot_Top(), nullptr);
    GCRoot_Push(a);
    // A lower bound and not an exact value, because the array may have grown in earlier use.
    EXPECT_GE(g_GCRootStack.capacity, 1);
    GCRoot_Push(b);
    EXPECT_EQ(GCRoot_Top(), b);
    EXPECT_EQ(g_GCRootStack.count, 2);
    // Popping three of two entries stops at zero, so the count cannot go negative.
    GCRoot_Pop(3);
    EXPECT_EQ(g_GCRootStack.count, 0);
    EXPECT_EQ(GCRoot_Top(), nullptr);
    GCRoot_Pop(1);
    EXPECT_EQ(g_GCRootStack.count, 0);
    for (int i = 0; i < 5; ++i) GCRoot_Push(a);
    // A power of two shares no bit with the number below it: 8 & 7 is 0. Doubling from 1 reaches 8
    // for five entries.
    EXPECT_EQ(g_GCRootStack.capacity & (g_GCRootStack.capacity - 1), 0);  // a power of two
    EXPECT_GE(g_GCRootStack.capacity, 8);
    GCRoot_Pop(5);

    // A copy made while the stack is empty reports to no container.
    HbObjectBase* young = objects.Make(0);
    RValue source;
    source.obj = young;
    source.flags = 0;
    source.kind = kValueStruct;
    RValue copy;
    // The container of a copied value is taken from the top of the root stack. With nothing there,
    // the copy cannot know who holds it and leaves the sets alone.
    RValue_CopyConstruct(&copy, &source);
    for (int g = 0; g < kGCGenerations; ++g) EXPECT_FALSE(Remembered(g, young));
}

class GlobalRootsTest : public ::testing::Test {
protected:
    // The global object is in set 4 from its creation, so it leaves the sets before it is freed.
    // Creating the globals also leaves the current generation at 4, which would make the objects
    // of later tests old. The pools go last, after the objects made from them.
    void TearDown() override {
        if (g_pGlobalObject) {
            GC_RemoveFromRememberedSets(g_pGlobalObject);
            HbObjectBase::FreeObject(g_pGlobalObject, true);
        }
        if (g_pObjectContainer) HbObjectBase::FreeObject(g_pObjectContainer, true);
        g_pGlobalObject = nullptr;
        g_pObjectContainer = nullptr;
        GC_SetCurrentGeneration(0);
        CInstance_ReleasePhysicsObject = saved_release_;
        HbObjectBase_FreePools();
    }
    // Read when the fixture is constructed, before a test body can replace the hook.
    decltype(CInstance_ReleasePhysicsObject) saved_release_ = CInstance_ReleasePhysicsObject;
};

TEST_F(GlobalRootsTest, TheGlobalObjectHoldsTheContainerAndIsAnOldRoot) {
    GC_CreateGlobals(5, 9);
    ASSERT_NE(g_pGlobalObject, nullptr);
    ASSERT_NE(g_pObjectContainer, nullptr);
    // Creation leaves 4 as the current generation, so whatever is made next is old until someone
    // lowers it.
    EXPECT_EQ(GC_CurrentGeneration(), 4);
    EXPECT_EQ(g_pGlobalObject->m_slotCount, 9);
    EXPECT_EQ(g_pGlobalObject->m_slots, nullptr);
    EXPECT_EQ(g_pGlobalObject->m_kind, kObjectStruct);
    EXPECT_EQ(g_pGlobalObject->m_generation, 4);
    const RValue* held = g_pGlobalObject->GetVarByName("ObjectContainer");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Kind(), kValueStruct);
    EXPECT_EQ(held->flags, 0u);
    EXPECT_EQ(held->obj, g_pObjectContainer);
    EXPECT_EQ(g_pObjectContainer->m_kind, kObjectContainer);
    EXPECT_TRUE(Remembered(4, g_pGlobalObject));

    // Loading is over: a struct made now and stored only in a global variable is a root of
    // generation 0.
    GC_SetCurrentGeneration(0);
    RValue s;
    s.flags = 0;
    RValue_NewStruct(&s);
    EXPECT_EQ(s.obj->m_generation, 0);
    RValue* variable = g_pGlobalObject->GetOrCreateVarByName("global_struct");
    // The assignment below learns its container from the top of this stack. Without the push, the
    // store would not be recorded and a collection of generation 0 would miss the struct.
    GCRoot_Push(g_pGlobalObject);
    *variable = s;
    GCRoot_Pop(1);
    EXPECT_TRUE(Remembered(0, s.obj));
    // The global object is in generation 4 and the struct in 0, so the sets between them are 1 to
    // 3.
    for (int g = 1; g < 4; ++g) EXPECT_TRUE(Remembered(g, g_pGlobalObject)) << g;
    // Taken apart in this order so that neither a set nor the variable still points to the struct
    // when it is freed.
    GC_RemoveFromRememberedSets(s.obj);
    RValue_MakeUndefined(variable);
    HbObjectBase::FreeObject(s.obj, true);
}

TEST_F(GlobalRootsTest, PinningAndUnpinning) {
    Objects objects;
    HbObjectBase* early = objects.Make(0);
    GC_AddGlobalObject(early);  // no container yet: nothing
    GC_RemoveGlobalObject(early);
    EXPECT_FALSE(Remembered(0, early));

    GC_CreateGlobals(1, 1);
    GC_SetCurrentGeneration(0);
    // Borrowed from the container, which keeps owning the set.
    RememberedSet* pinned = g_pObjectContainer->m_objects;
    std::vector<HbObjectBase*> many;
    // Forty objects are enough to make the set grow, which the check on its shrinking further down
    // relies on.
    for (int i = 0; i < 40; ++i) {
        many.push_back(objects.Make(0));
        GC_AddGlobalObject(many.back());
    }
    EXPECT_EQ(pinned->Count(), 40u);
    // Pinning passes through the write barrier too: the container is old, so a young pinned object
    // is remembered in set 0.
    EXPECT_TRUE(Remembered(0, many[0]));

    // The container marks everything it holds.
    g_pObjectContainer->m_markEpoch = 0;
    // Epoch 0 makes the container count as unmarked, so the call does its work. It pushes the held
    // objects for later marking and does not trace them on the spot.
    EXPECT_TRUE(g_pObjectContainer->GCMark(nullptr, 0));
    for (HbObjectBase* obj : many) EXPECT_TRUE(GC_IsPushedForMarking(obj));
    // The stack would otherwise keep pointers to objects this test deletes.
    GC_ClearMarkStack();

    const uint32_t grown = pinned->Capacity();
    for (HbObjectBase* obj : many) GC_RemoveGlobalObject(obj);
    EXPECT_EQ(pinned->Count(), 0u);
    // Emptying the set gives storage back, unlike clearing a remembered set.
    EXPECT_LT(pinned->Capacity(), grown);

    // An instance lets its physics body go first.
    static HbObjectBase* released;
    released = nullptr;
    CInstance_ReleasePhysicsObject = [](HbObjectBase* instance) { released = instance; };
    HbObjectBase* instance = objects.Make(0);
    instance->m_kind = kObjectInstance;
    GC_AddGlobalObject(instance);
    // This object is no longer pinned and is not an instance, so the physics hook must stay
    // silent.
    GC_RemoveGlobalObject(many[0]);
    EXPECT_EQ(released, nullptr);
    GC_RemoveGlobalObject(instance);
    EXPECT_EQ(released, instance);
    EXPECT_EQ(pinned->Find(instance), nullptr);
}

}  // namespace
