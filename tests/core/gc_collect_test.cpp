/*
 * Drives the collector through GC_Collect, which takes a generation number for a complete
 * collection or -1 for one per-frame step, and checks who survives through weak references. Tests
 * typically make structs, root some of them in the global object with Keep, collect, and then ask
 * Alive. The generation given to GC_SetCurrentGeneration decides where new objects start, so tests
 * that change it set it back to 0. The two policy tests need no heap: they run the statistics and
 * next-generation functions on local arrays of records. Clock and dispose behaviour come from
 * globals at namespace scope, which a test sets before it collects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtins/gc_builtins.h"
#include "builtins/misc_builtins.h"
#include "core/error_object.h"
#include "core/gc_collector.h"
#include "core/gc_object_container.h"
#include "core/hooks.h"
#include "core/ref_array.h"
#include "core/script_ref.h"
#include "gc_test_support.h"

namespace {

using gc_test::Alive;
using gc_test::CollectorTest;
using gc_test::Keep;
using gc_test::NewStruct;
using gc_test::Watch;

// Also asked about objects that have already been swept, so obj serves only as an address here and
// must not be dereferenced.
bool Remembered(int generation, HbObjectBase* obj) {
    return GC_GetGeneration(generation)->rememberedSet->Find(obj) != nullptr;
}

TEST_F(CollectorTest, ReachabilityFromTheRoots) {
    CWeakRef* local = Watch(NewStruct());
    HbObjectBase* global_held = NewStruct();
    Keep("held", global_held);
    CWeakRef* held = Watch(global_held);
    HbObjectBase* pinned_obj = NewStruct();
    // Pinned without being stored in any variable, so the pin is the only thing that keeps this
    // struct alive.
    GC_AddGlobalObject(pinned_obj);
    CWeakRef* pinned = Watch(pinned_obj);
    // Reached only through a member of a kept struct.
    HbObjectBase* inner_obj = NewStruct();
    global_held->DefineObject("inner", inner_obj, 0);
    CWeakRef* inner = Watch(inner_obj);

    GC_Collect(0);
    EXPECT_FALSE(Alive(local));
    // Repeats the check for each generation because the roots differ: a low collection relies on
    // remembered sets, while 4 also covers the global object itself.
    for (int g = 0; g <= 4; ++g) {
        GC_Collect(g);
        EXPECT_TRUE(Alive(held)) << g;
        EXPECT_TRUE(Alive(pinned)) << g;
        EXPECT_TRUE(Alive(inner)) << g;
    }
    // The loop has promoted the struct out of the young generations, so after the pin goes a
    // collection of 0 would not look at it; only a high one can free it.
    GC_RemoveGlobalObject(pinned_obj);
    GC_Collect(4);
    EXPECT_FALSE(Alive(pinned));
}

TEST_F(CollectorTest, OlderObjectsKeepYoungOnesThroughTheSetsBetween) {
    // Checks both halves of what a store from old to young records: the target in the set of its
    // own generation, and the container in the sets of the generations between the two.
    GC_SetCurrentGeneration(2);
    HbObjectBase* old_obj = NewStruct();  // itself unrooted
    GC_SetCurrentGeneration(0);
    HbObjectBase* young_obj = NewStruct();
    // The store itself feeds the remembered sets. With a container in generation 2 and a target in
    // 0, the target enters set 0 and the container enters set 1.
    old_obj->DefineObject("young", young_obj, 0);
    EXPECT_TRUE(Remembered(0, young_obj));
    EXPECT_TRUE(Remembered(1, old_obj));
    CWeakRef* old_ref = Watch(old_obj);
    CWeakRef* young = Watch(young_obj);

    // Set 0 supplies the root here: the young struct is in it, although its only holder is not
    // part of this collection.
    GC_Collect(0);
    EXPECT_TRUE(Alive(young));
    // A collection of 1 starts from set 1, which holds the old struct, and reaches the young one
    // through its member. Without that entry the young struct would be lost.
    GC_Collect(1);
    EXPECT_TRUE(Alive(young));
    GC_Collect(2);  // the old object is no root of its own generation
    EXPECT_FALSE(Alive(old_ref));
    EXPECT_FALSE(Alive(young));
    // Sweeping must also take the object out of set 0, or the set would keep a dangling pointer.
    EXPECT_FALSE(Remembered(0, young_obj));
}

int64_t g_clock = 0;
int64_t g_clockStep = 0;
// Advances before it returns, so two successive readings always differ by exactly g_clockStep.
// With a step of 1000, a slice that reads the clock at its start and once more at its check
// measures 1000.
int64_t SteppedClock() {
    g_clock += g_clockStep;
    return g_clock;
}

// A kept list of structs, each holding the next: marking it takes one entry per struct.
std::vector<HbObjectBase*> KeptChain(int length) {
    // Only chain[0] is stored in the global object and the rest hang on the links, so length must
    // be at least 1.
    std::vector<HbObjectBase*> chain;
    for (int i = 0; i < length; ++i) chain.push_back(NewStruct());
    for (int i = 0; i + 1 < length; ++i) chain[i]->DefineObject("next", chain[i + 1], 0);
    Keep("chain", chain[0]);
    return chain;
}

// Follows one collection over several slices: when marking stops, how the minimum of work delays
// that, and what happens to objects and to the slot table between slices. The chain of 300 is long
// enough that neither of the first two slices can finish marking it.
TEST_F(CollectorTest, SlicesYieldAtTheFirstMultipleOf32PastTheDeadline) {
    std::vector<HbObjectBase*> chain = KeptChain(300);
    GC_TimeHook = SteppedClock;
    g_clock = 0;
    g_clockStep = 1000;  // every reading is past the 100 µs deadline
    GCState& s = GC_State();
    // With -1 there is no earlier step to compare with, so the minimum of work is 0 and the first
    // slice may stop at its first look at the clock.
    s.lastLiveCount = -1;

    GC_Collect(-1);
    EXPECT_TRUE(g_GCRunningCollection.running);
    // The clock is looked at once per 32 entries. The deadline has already passed at the first
    // look, so exactly 32 entries are marked.
    EXPECT_EQ(s.markedCount, 32);
    EXPECT_EQ(GC_GetGeneration(0)->collectionTime, 1000);

    // A minimum of work: the allocation average as an int (no new objects: 0.98 × 100).
    s.allocationAverage = 100.0f;
    GC_Collect(-1);
    // The minimum is 98 entries, and the next multiple of 32 at or above it is 128. The count runs
    // on across slices: 32 + 128 = 160.
    EXPECT_EQ(s.markedCount, 32 + 128);
    // The time of both slices adds up in the one record, 1000 + 1000.
    EXPECT_EQ(GC_GetGeneration(0)->collectionTime, 2000);

    // Objects made while the collection runs are outside its range and survive it.
    CWeakRef* fresh = Watch(NewStruct());
    // highSlot is exclusive, so an object sitting exactly at it is already outside the collection.
    EXPECT_GE(fresh->m_target->m_gcSlot, g_GCRunningCollection.highSlot);
    // The table grows in between: the mark bits follow it and keep what is marked.
    std::vector<CWeakRef*> more;
    // A copy, because the table grows inside the loop. Adding as many objects as the old capacity
    // to a table that already has some in it must overflow it.
    const int32_t capacity = GC_SlotTable().capacity;
    for (int i = 0; i < capacity; ++i) Keep(("more" + std::to_string(i)).c_str(), NewStruct());
    EXPECT_GT(GC_SlotTable().capacity, capacity);
    while (g_GCRunningCollection.running) GC_Collect(-1);
    // One mark bit per slot in words of 32, rounded up: 342 slots would need (342 + 31) / 32 = 11
    // words.
    EXPECT_EQ(GC_State().markWords, (GC_SlotTable().capacity + 31) / 32);
    EXPECT_TRUE(Alive(fresh));
    // Each struct still sits in the slot it records, so marking in slices and growing the table
    // lost no link of the chain.
    for (HbObjectBase* obj : chain) EXPECT_EQ(GCSlotTable_Get(obj->m_gcSlot), obj);

    // A complete collection never yields.
    GC_Collect(0);
    EXPECT_FALSE(g_GCRunningCollection.running);
    // Nothing ever referred to this struct. It outlived the sliced collection only because of its
    // slot, and the next collection has it in range.
    EXPECT_FALSE(Alive(fresh));
}

// Checks the least amount of marking a step must do before the clock may stop it. It is derived
// from how many objects appeared since the previous step and from a running average.
TEST_F(CollectorTest, MinimumWorkFollowsTheAllocationAverage) {
    // last_live and average are the state before the call, minimum is the return value, and
    // new_average is the state left behind.
    struct Case {
        int32_t last_live, live;
        float average;
        int32_t minimum;
        float new_average;
    };
    const Case cases[] = {
        {-1, 500, 7.0f, 0, 7.0f},          // no earlier step: nothing yet
        {1000, 11000, 0.0f, 600, 600.0f},  // 10^4 new: × 3.0 × 0.02
        {1000, 1000, 100.0f, 98, 98.0f},   // nothing new: 0.98 × average
        {5000, 1000, 50.0f, 49, 49.0f},    // fewer live: no new objects
    };
    for (const Case& c : cases) {
        // A fresh state for each row, because the call writes the average and the live count back
        // into it. For the same reason the two state checks must come after the call.
        GCState state;
        state.lastLiveCount = c.last_live;
        state.allocationAverage = c.average;
        EXPECT_EQ(GC_MinimumWork(state, GCTuning{}, c.live), c.minimum) << c.live;
        EXPECT_FLOAT_EQ(state.allocationAverage, c.new_average);
        // The live count is stored in every row, even when it fell from 5000 to 1000, so the next
        // step compares with the present count.
        EXPECT_EQ(state.lastLiveCount, c.live);
    }
}

// The scratch struct has no variable, pin or holder. It lives only because the hook reports it, so
// it shows that engine roots are asked for again in every collection.
TEST_F(CollectorTest, EngineRootsArePushedEveryStepWhileARoomIsCurrent) {
    // Static so that the lambda below needs no captures, which is what lets it convert to the
    // plain function pointer the hook expects.
    static HbObjectBase* scratch;
    static bool room_current;
    scratch = NewStruct();
    room_current = true;
    CWeakRef* watched = Watch(scratch);
    GC_GetEngineRoots = [](GCEngineRoots* roots) {
        roots->roomCurrent = room_current;
        roots->roomScratch = scratch;
    };
    for (int g = 0; g <= 4; ++g) {
        GC_Collect(g);
        EXPECT_TRUE(Alive(watched)) << g;
    }
    // The hook goes on reporting the same struct. Only the flag changes, so it is the flag, not
    // the pointer, that decides whether the struct is a root.
    room_current = false;
    GC_Collect(4);  // promoted on the way to generation 3
    EXPECT_FALSE(Alive(watched));
}

// The pending exception is a root of its own. It must hold the thrown object from the throw until
// the reset, beyond the moment it is caught.
TEST_F(CollectorTest, APendingExceptionKeepsItsObjectUntilItIsReleased) {
    HbObjectBase* thrown = NewStruct();
    CWeakRef* watched = Watch(thrown);
    RValue value;
    value.obj = thrown;
    value.flags = 0;
    value.kind = kValueStruct;
    // The exception gets its own copy of the value. Nothing else on the collected heap refers to
    // the struct.
    RValue_CopyConstruct(&g_PendingException.value, &value);
    g_PendingException.pending = true;
    for (int g = 0; g <= 4; ++g) {
        GC_Collect(g);
        EXPECT_TRUE(Alive(watched)) << g;
    }
    JS_FinishCatch();  // caught: the value is still held
    // Generation 4 is needed because the loop above has promoted the struct; a low collection
    // would spare it whatever the exception held.
    GC_Collect(4);
    EXPECT_TRUE(Alive(watched));
    JS_ResetPendingException();
    GC_Collect(4);
    EXPECT_FALSE(Alive(watched));
}

// DisposeBody is a plain function without state, so it reports through these globals. Each dispose
// test sets the counter and the switch itself before it collects.
int g_disposeCalls = 0;
HbObjectBase* g_disposeSelf = nullptr;
bool g_disposeResurrects = false;

// Stands in for a script's dispose method. It counts the call, notes who was disposed and, if
// asked to, stores that object in the global object again, so that garbage becomes reachable while
// the collector is working on it.
RValue& DisposeBody(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ++g_disposeCalls;
    g_disposeSelf = reinterpret_cast<HbObjectBase*>(self);
    if (g_disposeResurrects) Keep("back", g_disposeSelf);
    return result;
}

// Makes an unrooted struct whose "@@Dispose@@" member is a method object bound to the native
// DisposeBody. The collector finds the method by that member name.
HbObjectBase* StructWithDispose() {
    HbObjectBase* obj = NewStruct();
    auto* method = new CScriptRef(0, kValueUnset);
    method->m_function = DisposeBody;
    obj->DefineObject("@@Dispose@@", method, 0);
    return obj;
}

// Disposing takes two collections. The first runs the method and gives up, because the method may
// have changed what is reachable and the marks can no longer be relied on; the second does the
// freeing.
TEST_F(CollectorTest, DisposeRunsOnceAndAbandonsTheCollection) {
    GameRunning = true;
    g_disposeCalls = 0;
    g_disposeResurrects = false;
    HbObjectBase* obj = StructWithDispose();
    CWeakRef* watched = Watch(obj);
    CWeakRef* other = Watch(NewStruct());

    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, obj);
    EXPECT_TRUE(Alive(watched));
    EXPECT_TRUE(Alive(other));  // the abandoned collection freed nothing
    EXPECT_FALSE(g_GCRunningCollection.running);
    // The flag tells the next collection that this object has had its call.
    EXPECT_TRUE(obj->m_flags & kObjectDisposeDone);

    // Still unreachable and already flagged, the struct is now swept without a second call, and
    // the plain struct that shared its fate goes with it.
    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Alive(watched));
    EXPECT_FALSE(Alive(other));
}

// An object that its dispose method stores somewhere reachable returns to normal life, including
// the right to be disposed again when it next becomes garbage.
TEST_F(CollectorTest, AnObjectItsDisposeMadeReachableIsKept) {
    GameRunning = true;
    g_disposeCalls = 0;
    g_disposeResurrects = true;
    HbObjectBase* obj = StructWithDispose();
    CWeakRef* watched = Watch(obj);
    GC_Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    // Switched off before the object is dropped again; otherwise its second dispose would store it
    // in the global object once more and it would never be freed.
    g_disposeResurrects = false;
    GC_Collect(0);
    EXPECT_TRUE(Alive(watched));
    EXPECT_FALSE(obj->m_flags & kObjectDisposeDone);  // cleared when it was marked

    // Dropped again, it is disposed again (by a collection above generation 0, whose remembered
    // set still holds it from the store into the global object).
    g_pGlobalObject->DefineNull("back", 0);
    // This collection only makes the second dispose call and is abandoned like the first one, so
    // the struct is freed by the one after it.
    GC_Collect(1);
    EXPECT_EQ(g_disposeCalls, 2);
    GC_Collect(1);
    EXPECT_FALSE(Alive(watched));
}

// generation is the one the struct was made in. It stays fixed while m_generation moves on, so it
// can index the tables of expected results.
struct Kept {
    HbObjectBase* obj;
    int generation;
};

// Kept structs of generations 0 to 3 with garbage between them.
std::vector<Kept> MixedGenerations() {
    // Six rounds over four generations give 24 kept structs, with a garbage struct after each.
    // Every swept struct therefore leaves a hole that compaction has to close.
    std::vector<Kept> kept;
    int n = 0;
    for (int round = 0; round < 6; ++round) {
        for (int g = 0; g <= 3; ++g) {
            GC_SetCurrentGeneration(g);
            HbObjectBase* obj = NewStruct();
            // The running number makes each name unique; a repeated name would overwrite the
            // earlier struct and turn it into garbage.
            Keep(("kept" + std::to_string(n++)).c_str(), obj);
            kept.push_back({obj, g});
            NewStruct();  // garbage
        }
    }
    GC_SetCurrentGeneration(0);
    return kept;
}

// Both bounds are inclusive and empty slots are skipped. The bounds of an empty range, INT32_MAX
// and -1, give an empty list.
std::vector<HbObjectBase*> ObjectsInSlotOrder(int32_t low, int32_t high) {
    std::vector<HbObjectBase*> objects;
    for (int32_t i = low; i <= high; ++i)
        if (HbObjectBase* obj = GCSlotTable_Get(i)) objects.push_back(obj);
    return objects;
}

// Checks the table after a compacting collection. before and low must have been taken ahead of it,
// since it moves objects to new slots and changes the ranges.
void ExpectCompacted(int g, const std::vector<HbObjectBase*>& before, int32_t low) {
    const GCSlotTable& t = GC_SlotTable();
    // Compaction leaves no hole behind, so no freed slot may remain on the free stack.
    EXPECT_EQ(t.freeCount, 0);
    for (int32_t i = 0; i < t.capacity; ++i) {
        HbObjectBase* obj = t.objects[i];
        if (!obj) continue;
        EXPECT_EQ(obj->m_gcSlot, i);
        // The range is that of the object's present generation. A promotion that failed to widen
        // it would let later collections miss the object.
        const GCGeneration* range = GC_GetGeneration(obj->m_generation);
        EXPECT_LE(range->lowestSlot, i);
        EXPECT_GE(range->highestSlot, i);
    }
    // The survivors keep their order and fill the lowest slots of the range.
    std::vector<HbObjectBase*> expected;
    for (HbObjectBase* obj : before)
        if (obj->m_gcSlot >= 0 && GCSlotTable_Get(obj->m_gcSlot) == obj) expected.push_back(obj);
    // With low = 0 and three survivors, the slots must be 0, 1 and 2, in the order the objects had
    // before.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i]->m_gcSlot, low + static_cast<int32_t>(i))
            << "generation " << g << " survivor " << i;
}

TEST_F(CollectorTest, PromotionAndCompactionByGeneration) {
    std::vector<Kept> kept = MixedGenerations();
    // Takes the expected present generation, indexed by the generation each struct was made in.
    auto expect_generations = [&](const int promoted[4]) {
        for (const Kept& k : kept) EXPECT_EQ(k.obj->m_generation, promoted[k.generation]);
    };
    GC_Collect(1);
    // A collection of generation 1 frees garbage but promotes nothing, so everyone is still where
    // it was made.
    const int after_1[4] = {0, 1, 2, 3};
    expect_generations(after_1);

    for (int g : {2, 4}) {
        // The slots being compacted span the ranges of all the collected generations together, so
        // low is the minimum and high the maximum over 0 to g.
        int32_t low = INT32_MAX, high = -1;
        for (int i = 0; i <= g; ++i) {
            low = std::min(low, GC_GetGeneration(i)->lowestSlot);
            high = std::max(high, GC_GetGeneration(i)->highestSlot);
        }
        // Recorded before the collection, because the old slot order cannot be recovered
        // afterwards.
        const std::vector<HbObjectBase*> before = ObjectsInSlotOrder(low, high);
        GC_Collect(g);
        ExpectCompacted(g, before, low);
    }
    // Generation 2 moved 0 to 1; generation 4 then moved 1 to 2 and 2 to 3, leaving 3.
    const int after_4[4] = {2, 2, 3, 3};
    // A struct made in generation 0 goes 0, 1, 2. One made in 1 is not moved by the first
    // collection and then goes to 2, so both end in the same place.
    expect_generations(after_4);
    // The oldest generation has nowhere to go, so the global object stays put even when its own
    // generation is collected.
    EXPECT_EQ(g_pGlobalObject->m_generation, 4);
}

TEST_F(CollectorTest, RememberedSetsShiftUpAndLoseSweptObjects) {
    HbObjectBase* a = NewStruct();
    HbObjectBase* b = NewStruct();
    Keep("a", a);
    Keep("b", b);
    // Keep has put both structs into set 0. Moving b to set 1 by hand gives each of the two sets
    // one known member to follow.
    RememberedSet_Remove(GC_GetGeneration(0), b);
    RememberedSet_Add(GC_GetGeneration(1), b);
    // The order of the two moves matters: if set 0 went first, a would land in set 1 and be
    // carried on to set 2 together with b.
    GC_Collect(3);  // sets 1 then 0 move up one generation
    EXPECT_FALSE(Remembered(0, a));
    EXPECT_TRUE(Remembered(1, a));
    EXPECT_FALSE(Remembered(1, b));
    EXPECT_TRUE(Remembered(2, b));
    EXPECT_EQ(GC_GetGeneration(0)->rememberedSet->Count(), 0u);

    // A garbage object in a set of an older generation is no root of a higher collection.
    HbObjectBase* garbage = NewStruct();
    // Entered into both sets by hand. Nothing refers to the struct, so these entries are all that
    // can keep it.
    RememberedSet_Add(GC_GetGeneration(0), garbage);
    RememberedSet_Add(GC_GetGeneration(1), garbage);
    CWeakRef* watched = Watch(garbage);
    // The roots of a collection of 1 come from set 1, where the struct has an entry, so it
    // survives.
    GC_Collect(1);
    EXPECT_TRUE(Alive(watched));
    // Set 2 has no entry for it, and the lower sets give no roots here. The struct is swept and
    // must leave both sets.
    GC_Collect(2);
    EXPECT_FALSE(Alive(watched));
    EXPECT_FALSE(Remembered(0, garbage));
    EXPECT_FALSE(Remembered(1, garbage));
}

// Fills the fields the policy reads and leaves the others at their defaults. M and C are the
// marked and collected counts, RM and RC their reference values, S the reference garbage ratio and
// T the collection time.
GCGeneration Record(int32_t M, int32_t C, int32_t RM, int32_t RC, float S, int64_t T) {
    GCGeneration g;
    g.markedCount = M;
    g.collectedCount = C;
    g.referenceMarkedCount = RM;
    g.referenceCollectedCount = RC;
    g.referenceGarbageRatio = S;
    g.collectionTime = T;
    return g;
}

// Each row describes the generation just collected and expects the one to collect next. The rows
// for 3 and 4 show that growing survivors lead no higher than 3, and the reference ratio is raised
// by a tenth only in the last three rows, where the garbage ratio decides.
TEST(CollectorPolicyTest, NextGenerationTable) {
    struct Case {
        const char* name;
        int g;
        GCGeneration record;
        int64_t younger_time;  // T(g - 1)
        int next;
        float ratio_after;
    };
    const Case cases[] = {
        {"never measured", 1, Record(5000, 10, 0, 0, 1.0f, 9000), 0, 0, 1.0f},
        {"cheap: 150 marked in 300 us", 0, Record(150, 10, 100, 0, 4096.0f, 300), 0, 0, 4096.0f},
        {"survivors grew", 0, Record(1000, 0, 300, 0, 4096.0f, 1000), 0, 1, 4096.0f},
        {"survivors grew at 3", 3, Record(1000, 0, 300, 0, 4096.0f, 1000), 0, 3, 4096.0f},
        {"survivors grew at 4", 4, Record(1000, 0, 300, 0, 4096.0f, 1000), 0, 3, 4096.0f},
        {"nothing marked: time rule", 0, Record(0, 0, 10, 0, 4096.0f, 1000), 0, 0, 4096.0f},
        {"ratio 0", 1, Record(1000, 100, 1000, 0, 0.0f, 1000), 0, 2, 0.0f},
        {"negative ratio: time rule up", 1, Record(1000, 100, 1000, 0, -1.0f, 3000), 1000, 2, -1.0f},
        {"negative ratio: time rule stays", 2, Record(1000, 100, 1000, 0, -1.0f, 1500), 1000, 0, -1.0f},
        {"garbage ratio dropped", 0, Record(1000, 1000, 1000, 0, 4096.0f, 1000), 0, 1, 4096.0f * 1.1f},
        {"much garbage", 0, Record(1000, 5000, 1000, 0, 4096.0f, 1000), 0, 0, 4096.0f * 1.1f},
        {"garbage ratio kept at 2", 2, Record(1000, 5000, 1000, 0, 1.0f, 1000), 100, 3, 1.1f},
    };
    for (const Case& c : cases) {
        GCGeneration records[kGCGenerations];
        records[c.g] = c.record;
        // Only the time rule looks at the younger generation: 3000 against 1000 moves up, 1500
        // against 1000 does not. Generation 0 has no younger one, and index -1 must not be
        // touched.
        if (c.g > 0) records[c.g - 1].collectionTime = c.younger_time;
        // Written after the row's record, so in the row for generation 3 it replaces the 1000
        // marked. 777 still exceeds the reference of 300, so that row's outcome holds.
        records[3].markedCount = 777;
        EXPECT_EQ(GC_ChooseNextGeneration(c.g, records, GCTuning{}), c.next) << c.name;
        EXPECT_FLOAT_EQ(records[c.g].referenceGarbageRatio, c.ratio_after) << c.name;
        // After a collection of 3 or 4, the call takes generation 3's marked count as its new
        // reference.
        if (c.g >= 3) {
            EXPECT_EQ(records[3].referenceMarkedCount, 777) << c.name;
        }
    }
}

// The reference values of a generation are renewed on its first collection, or when an older
// generation was collected after its own last one. Otherwise they keep the 9 and 7 set below,
// numbers chosen apart from the 400 and 100 a renewal would bring.
TEST(CollectorPolicyTest, StatisticsUpdateTable) {
    struct Case {
        const char* name;
        int32_t last_frame;   // F of generation 1
        int32_t older_frame;  // F of generation 3
        int32_t frame, marked, collected;
        int32_t rm, rc;
        float ratio;
    };
    // In the second row generation 3 ran in frame 4, after generation 1 in frame 2, so the
    // reference becomes 400 and the ratio 100 / 400 = 0.25. With nothing marked there is no
    // division and the ratio is 4096.
    const Case cases[] = {
        {"first collection", -1, -1, 5, 400, 100, 400, 100, 4096.0f},
        {"older collected since", 2, 4, 6, 400, 100, 400, 7, 0.25f},
        {"older collected since, nothing marked", 2, 4, 6, 0, 100, 0, 7, 4096.0f},
        {"right after the last", 5, 4, 6, 400, 100, 9, 7, 4096.0f},
        {"no older collection since", 2, 1, 6, 400, 100, 9, 7, 4096.0f},
    };
    for (const Case& c : cases) {
        GCGeneration records[kGCGenerations];
        records[1].lastCollectionFrame = c.last_frame;
        records[1].referenceMarkedCount = 9;
        records[1].referenceCollectedCount = 7;
        records[1].collectionTime = 50;
        // The older collection is put in generation 3, not in the adjacent 2, so the update has to
        // look at all older generations.
        records[3].lastCollectionFrame = c.older_frame;
        GC_UpdateStatistics(records, 1, c.frame, c.marked, c.collected, 30);
        EXPECT_EQ(records[1].referenceMarkedCount, c.rm) << c.name;
        EXPECT_EQ(records[1].referenceCollectedCount, c.rc) << c.name;
        EXPECT_FLOAT_EQ(records[1].referenceGarbageRatio, c.ratio) << c.name;
        EXPECT_EQ(records[1].lastCollectionFrame, c.frame);
        EXPECT_EQ(records[1].markedCount, c.marked);
        EXPECT_EQ(records[1].collectedCount, c.collected);
        // Time is added to what the earlier slices left, 50 + 30, where the other figures are
        // replaced.
        EXPECT_EQ(records[1].collectionTime, 80);
    }
}

TEST_F(CollectorTest, PerFrameStepsChooseTheNextGenerationAndCountFrames) {
    // Ten entries stay below the 32 at which marking first looks at the clock, so the step is not
    // cut short in marking.
    std::vector<HbObjectBase*> chain = KeptChain(10);
    GC_Collect(-1);
    EXPECT_EQ(GC_State().frame, 1);
    EXPECT_EQ(GC_State().nextGeneration, 0);  // few objects in little time
    GC_Collect(-1);
    EXPECT_EQ(GC_State().frame, 2);
}

// Switching the collector off stops the per-frame steps, but an explicit request still gets
// through, exactly once.
TEST_F(CollectorTest, DisabledStepsDoNothingButARequestCollectsGeneration3) {
    RValue result = RValue_Undefined();
    RValue arg = RValue_Real(0);
    F_GCEnable(result, nullptr, nullptr, 1, &arg);
    F_GCIsEnabled(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 0.0);
    CWeakRef* watched = Watch(NewStruct());
    GC_Collect(-1);
    EXPECT_TRUE(Alive(watched));

    // This leaves a request for the next step to pick up, which then runs a complete collection of
    // generation 3.
    F_GCCollect(result, nullptr, nullptr, 0, nullptr);
    GC_TimeHook = SteppedClock;
    g_clockStep = 1000;  // a complete collection does not yield to the clock
    GC_Collect(-1);
    EXPECT_FALSE(Alive(watched));
    EXPECT_FALSE(g_GCRunningCollection.running);
    EXPECT_FALSE(GC_State().requested);
    EXPECT_EQ(GC_State().lastCollectedGeneration, 3);
    // The request was used up and steps are still off, so this call has nothing to do and the last
    // generation stays 3.
    GC_Collect(-1);
    EXPECT_EQ(GC_State().lastCollectedGeneration, 3);  // nothing ran

    arg = RValue_Real(1);
    F_GCEnable(result, nullptr, nullptr, 1, &arg);
    F_GCIsEnabled(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 1.0);
}

// Walks through shutdown in its order: a full collection that ignores the enabled flag, the reset
// of all records, and the release of the two global objects.
TEST_F(CollectorTest, CollectAllResetAndReleaseGlobals) {
    CWeakRef* watched = Watch(NewStruct());
    GC_State().enabled = false;
    HeadlessMode = true;
    // In headless mode the call returns without collecting, so the unrooted struct is still there.
    GC_CollectAll();
    EXPECT_TRUE(Alive(watched));
    HeadlessMode = false;
    // Runs although collection is disabled; the flag is put back to its former value afterwards.
    GC_CollectAll();
    EXPECT_FALSE(Alive(watched));
    EXPECT_EQ(GC_State().lastCollectedGeneration, 4);
    EXPECT_FALSE(GC_State().enabled);  // restored

    GC_State().enabled = true;
    // Gives the records some figures first, so that the reset has something to clear.
    GC_Collect(0);
    GC_Reset();
    EXPECT_EQ(GC_State().frame, 0);
    EXPECT_EQ(GC_State().nextGeneration, 0);
    for (int g = 0; g < kGCGenerations; ++g) {
        const GCGeneration* record = GC_GetGeneration(g);
        EXPECT_EQ(record->rememberedSet->Count(), 0u);
        // INT32_MAX and -1 stand for an empty range: the first slot added becomes both its lowest
        // and its highest.
        EXPECT_EQ(record->lowestSlot, INT32_MAX);
        EXPECT_EQ(record->highestSlot, -1);
        EXPECT_EQ(record->lastCollectionFrame, -1);
        EXPECT_EQ(record->markedCount, 0);
        EXPECT_EQ(record->referenceGarbageRatio, 4096.0f);
    }
    // The reset forgot the slots of the objects still alive: hand them back, so that the final
    // collection frees them instead of leaving them counted in later tests.
    for (HbObjectBase* obj : {g_pGlobalObject, static_cast<HbObjectBase*>(g_pObjectContainer)})
        GC_GetGeneration(obj->m_generation)->AddSlot(obj->m_gcSlot);

    // The reset emptied every set, so the global object is entered again for the release to have
    // entries to remove.
    RememberedSet_Add(GC_GetGeneration(4), g_pGlobalObject);
    RememberedSet_Add(GC_GetGeneration(2), g_pGlobalObject);
    // The release sets g_pGlobalObject to null, so the address is kept to look it up in the sets.
    HbObjectBase* global = g_pGlobalObject;
    GC_ReleaseGlobals();
    EXPECT_EQ(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_pObjectContainer, nullptr);
    EXPECT_FALSE(Remembered(4, global));
    EXPECT_FALSE(Remembered(2, global));
}

// Reads a member as a double without checking its kind. A missing member gives -1, which none of
// the expected counts or times can equal.
double Member(HbObjectBase* obj, const char* name) {
    const RValue* value = obj->GetVarByName(name);
    return value ? value->real : -1.0;
}

TEST_F(CollectorTest, StatsBuiltinsAndDebugEvents) {
    // Five chained structs survive and the three loose ones below are garbage, which gives the 3
    // expected under objects_collected.
    std::vector<HbObjectBase*> chain = KeptChain(5);
    for (int i = 0; i < 3; ++i) NewStruct();
    GC_SetCurrentGeneration(2);
    Keep("old", NewStruct());
    GC_SetCurrentGeneration(0);
    RValue stats = RValue_Undefined();
    GC_Collect(1);
    const GCGeneration* record = GC_GetGeneration(1);
    F_GCGetStats(stats, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(stats.Kind(), kValueStruct);
    HbObjectBase* s = stats.obj;
    EXPECT_EQ(Member(s, "objects_touched"), record->markedCount);
    EXPECT_EQ(Member(s, "objects_collected"), 3);
    EXPECT_EQ(Member(s, "traversal_time"), static_cast<double>(record->collectionTime));
    EXPECT_EQ(Member(s, "gc_frame"), 1);
    EXPECT_EQ(Member(s, "generation_collected"), 1);
    EXPECT_EQ(Member(s, "num_generations"), 5);
    const RValue* counts = s->GetVarByName("num_objects_in_generation");
    ASSERT_EQ(counts->Kind(), kValueArray);
    ASSERT_EQ(counts->arr->Length(), 5);
    // Counted before the stats struct and its array were made: the five chain structs; the old
    // struct; the global object and the container.
    EXPECT_EQ(counts->arr->ElementAt(0)->real, 5);
    EXPECT_EQ(counts->arr->ElementAt(2)->real, 1);
    EXPECT_EQ(counts->arr->ElementAt(4)->real, 2);

    // A negative target time is raised to 0 and read back as an int64.
    RValue arg = RValue_Real(-5);
    RValue result = RValue_Undefined();
    F_GCTargetFrameTime(result, nullptr, nullptr, 1, &arg);
    F_GCGetTargetFrameTime(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), kValueInt64);
    EXPECT_EQ(result.v64, 0);
    arg = RValue_Real(250);
    F_GCTargetFrameTime(result, nullptr, nullptr, 1, &arg);
    F_GCGetTargetFrameTime(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.v64, 250);
    // The budget is shared state, so the 250 set above is replaced by 100 for the tests that
    // follow.
    GC_Tuning().sliceBudget = 100;

    RValue text;
    // The two events only switch the request flag. On comes last, so the thread stays requested
    // afterwards.
    RValue_InitString(&text, "MultithreadGCOff");
    F_DebugEvent(result, nullptr, nullptr, 1, &text);
    EXPECT_FALSE(GC_State().threadRequested);
    RValue_AssignString(&text, "MultithreadGCOn");
    F_DebugEvent(result, nullptr, nullptr, 1, &text);
    EXPECT_TRUE(GC_State().threadRequested);
    RValue_AssignString(&text, "DumpMemory");
    result = RValue_Undefined();
    ::testing::internal::CaptureStdout();
    F_DebugEvent(result, nullptr, nullptr, 1, &text);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Total memory used = "), std::string::npos);
    // The result's "totalUsed" is the figure the line prints.
    ASSERT_EQ(result.Kind(), kValueStruct);
    const RValue* total = result.obj->GetVarByName("totalUsed");
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(total->Kind(), kValueInt64);
    // The bracket ends the number in the search text, so a total of 123 does not match a printed
    // 1234.
    EXPECT_NE(printed.find(std::to_string(static_cast<long long>(total->v64)) + "("), std::string::npos);
    RValue_Free(&text);
}

TEST_F(CollectorTest, Diagnostics) {
    HbObjectBase* misplaced = NewStruct();
    const int32_t slot = misplaced->m_gcSlot;
    // Only the object's own idea of its slot is changed; the table still has it at the old index.
    misplaced->m_gcSlot = slot + 1000;
    ::testing::internal::CaptureStdout();
    GC_Collect(0);
    std::string printed = ::testing::internal::GetCapturedStdout();
    // "entry" is the slot the object claims and "actual" is the index where the sweep met it.
    EXPECT_EQ(printed, "Entry in wrong slot - entry = " + std::to_string(slot + 1000) +
                           ", actual = " + std::to_string(slot) + "\n");
    EXPECT_EQ(GCSlotTable_Get(slot), nullptr);  // freed as usual

    GCDeferredLists& lists = GC_DeferredLists();
    // A plain number has no array count to drop, so it is an invalid entry for the decrement list,
    // as null is for the array list.
    RValue number = RValue_Real(3);
    lists.AddDecrement(&number, false);
    lists.AddArray(nullptr);
    ::testing::internal::CaptureStdout();
    GC_ProcessFreeLists();
    printed = ::testing::internal::GetCapturedStdout();
    // The text also fixes the order: decrements are processed before arrays are freed, and a bad
    // entry in one list does not stop the other.
    EXPECT_EQ(printed, "Invalid rval found in decref list\nNULL array found in free list\n");
    EXPECT_EQ(number.Kind(), kValueUnset);
    EXPECT_EQ(lists.decrementCount, 0);
    EXPECT_EQ(lists.arrayCount, 0);
}

// Arrays swept together with what holds them: the holders drop their counts before any array goes.
TEST_F(CollectorTest, SweepingArraysWithTheirHoldersTouchesNoFreedArray) {
    GC_State().threadOn = GC_State().threadRequested = false;
    // Makes an array value whose reference belongs to the caller, who gives it back with
    // RValue_Free.
    auto new_array = [](int32_t length) {
        RValue value;
        value.arr = RefDynamicArrayOfRValue::New();
        value.flags = 0;
        value.kind = kValueArray;
        value.arr->Resize(length);
        return value;
    };
    for (int round = 0; round < 3; ++round) {
        RValue first = new_array(2);
        RValue second = new_array(2);
        // The array in the lower slot is swept first; the one above holds it.
        const bool first_lower = first.arr->m_gcSlot < second.arr->m_gcSlot;
        // Slots are reused between rounds, so the roles are assigned by comparing them and not by
        // the order of creation.
        RValue& inner = first_lower ? first : second;
        RValue& outer = first_lower ? second : first;
        RValue_InitString(inner.arr->ElementAt(0), "element");
        // The inner array is now held by its own value and by the outer array. The struct below
        // adds one more holder to each.
        RValue_CopyConstruct(outer.arr->ElementAt(0), &inner);
        HbObjectBase* holder = NewStruct();
        holder->DefineValue("inner", inner, 0);
        holder->DefineValue("outer", outer, 0);
        // Dropping the local references leaves only garbage holding garbage, so all three objects
        // are swept in the same collection.
        RValue_Free(&inner);
        RValue_Free(&outer);
        // The last round repeats the case with a full collection, which also compacts.
        GC_Collect(round == 2 ? 4 : 0);
        // The deferred list must already be drained when the call returns.
        EXPECT_EQ(GC_DeferredLists().arrayCount, 0);
    }
    GC_State().threadOn = GC_State().threadRequested = true;
}

}  // namespace
