/*
 * Exercises the life of HbObjectBase objects: allocation, property definition and lookup by name
 * or slot id, and the way back through FreeObject into pools kept per kind. The tests share
 * process-wide state, such as the pools, the value node free list, the collector's slot table and
 * remembered sets, and the variable name map. Many checks compare addresses, block totals or
 * allocation counts, so the order of allocations and frees inside a test is part of what it
 * checks. Objects that a test leaves in the pools are dropped by the fixture afterwards.
 */
#include "core/object_base.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "block_count_warmup.h"
#include "core/bucket.h"
#include "core/game_state.h"
#include "core/gc_roots.h"
#include "core/gc_thread.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/property_cache.h"
#include "core/property_object.h"
#include "core/ref_array.h"
#include "core/temp_string.h"
#include "core/variable_names.h"
#include "core/weak_ref.h"

namespace {

// Adds the blocks in use in the buckets to those on the heap, so a block counts wherever it was
// served from. The total includes whatever else is alive, so compare two readings and not one
// absolute value.
int64_t LiveBlocks() {
    int64_t live = MemoryManager_GetStats().heapBlocks;
    for (int i = 0; i < kMemoryManagerBuckets; ++i) live += MemoryManager_GetBucket(i)->inUse;
    return live;
}

// Hands the bare object to the caller, who must pass it to HbObjectBase::FreeObject; the local
// RValue is simply dropped.
HbObjectBase* NewStruct() {
    RValue v;
    RValue_NewStruct(&v);
    return v.obj;
}

// TearDown also runs when an ASSERT leaves a test early, so GameRunning cannot leak into the next
// test. Emptying the pools there lets tests expect exact pool counts and a reused address.
class ObjectBaseTest : public ::testing::Test {
protected:
    void SetUp() override { WarmUpBlockCounts(); }
    void TearDown() override {
        GameRunning = false;
        HbObjectBase_FreePools();
    }
};

TEST_F(ObjectBaseTest, AllocFillsTheCollectorFields) {
    // The arguments are the slot count, the kind given to fresh slots, the object kind, and
    // whether to create the slot array now.
    HbObjectBase* obj = HbObjectBase::Alloc(3, kValueNumber, kObjectAccessorPair, true);
    EXPECT_GE(obj->m_gcSlot, 0);
    EXPECT_EQ(GCSlotTable_Get(obj->m_gcSlot), obj);
    EXPECT_EQ(obj->m_generation, GC_CurrentGeneration());
    EXPECT_EQ(obj->m_creationEpoch, static_cast<int32_t>(GC_CurrentEpoch()));
    EXPECT_EQ(obj->m_flags, static_cast<uint32_t>(kObjectExtensible));
    EXPECT_EQ(obj->m_initialSlotKind, static_cast<uint32_t>(kValueNumber));
    EXPECT_EQ(obj->m_kind, kObjectAccessorPair);
    ASSERT_NE(obj->m_slots, nullptr);
    EXPECT_EQ(obj->m_slotCapacity, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(obj->m_slots[i].kind, static_cast<uint32_t>(kValueNumber));
    // The generation's slot bounds are inclusive and must already cover the new object.
    const GCGeneration* generation = GC_GetGeneration(obj->m_generation);
    EXPECT_LE(generation->lowestSlot, obj->m_gcSlot);
    EXPECT_GE(generation->highestSlot, obj->m_gcSlot);
    HbObjectBase::FreeObject(obj, true);
}

TEST_F(ObjectBaseTest, FreedStructComesBackFromThePoolWithoutAllocating) {
    HbObjectBase* prototype = NewStruct();
    HbObjectBase* obj = NewStruct();
    obj->DefineReal("pool_a", 1, 0);
    obj->DefineString("pool_b", "text", 0);
    // The prototype and the cleared flags are leftovers that reuse has to reset; the checks after
    // the second allocation look for them.
    obj->m_prototype = prototype;
    obj->m_flags = 0;
    const int32_t slot = obj->m_gcSlot;
    HbObjectBase::FreeObject(obj, true);
    EXPECT_EQ(GCSlotTable_Get(slot), nullptr);
    // The prototype struct is still live, so the pool holds just the one freed object.
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectStruct), 1);

    // Read after the free, so that the reuse of the object, its map and later a value node can be
    // measured as zero new allocations.
    const int64_t allocations = MemoryManager_GetAllocationCount();
    RValue v;
    // A marker value: RValue_NewStruct sets the object and the kind but must leave the receiver's
    // flags as they were.
    v.flags = 0x55;
    RValue_NewStruct(&v);
    EXPECT_EQ(MemoryManager_GetAllocationCount(), allocations);
    EXPECT_EQ(v.obj, obj);
    EXPECT_EQ(v.Kind(), kValueStruct);
    EXPECT_EQ(v.flags, 0x55u);
    // It keeps its emptied map, so its first members cost no allocation either.
    ASSERT_NE(obj->m_map, nullptr);
    EXPECT_EQ(obj->m_map->Count(), 0u);
    EXPECT_FALSE(obj->FindVarByName("pool_a"));
    EXPECT_FALSE(obj->FindVarByName("pool_b"));
    EXPECT_EQ(obj->m_prototype, nullptr);
    EXPECT_EQ(obj->m_flags, static_cast<uint32_t>(kObjectExtensible));
    EXPECT_EQ(obj->m_initialSlotKind, static_cast<uint32_t>(kValueUnset));
    EXPECT_EQ(GCSlotTable_Get(obj->m_gcSlot), obj);
    // The name is already registered and the earlier member's node went back to the free list, so
    // this definition allocates nothing.
    obj->DefineReal("pool_a", 2, 0);
    EXPECT_EQ(MemoryManager_GetAllocationCount(), allocations);
    EXPECT_EQ(obj->GetVarByName("pool_a")->real, 2.0);
    HbObjectBase::FreeObject(obj, false);
    // Reading the object after freeing it works here because a pooled struct keeps its storage.
    // The map is emptied even though false was passed.
    EXPECT_EQ(obj->m_map->Count(), 0u);
    HbObjectBase::FreeObject(prototype, true);
}

TEST_F(ObjectBaseTest, PooledStructGivesBackALargeMap) {
    HbObjectBase* obj = NewStruct();
    char name[32];
    // Forty members push the map's capacity above 16. A map that large is given up when the struct
    // is pooled, while the small map in the previous test stayed attached.
    for (int i = 0; i < 40; ++i) {
        std::snprintf(name, sizeof name, "pool_large_%d", i);
        obj->DefineReal(name, i, 0);
    }
    ASSERT_GT(obj->m_map->Capacity(), 16u);
    HbObjectBase::FreeObject(obj, false);
    EXPECT_EQ(obj->m_map, nullptr);
}

// An object of a kind that FreeObject does not pool, used to count calls of the virtual Release.
// It is created with new, so the constructor must set the kind and register the collector slot
// itself. The counter is borrowed and has to outlive the probe.
class ReleaseProbe : public HbObjectBase {
public:
    explicit ReleaseProbe(int* releases) : HbObjectBase(0, kValueUnset), releases_(releases) {
        m_kind = kObjectContainer;
        m_gcSlot = GCSlotTable_Add(this);
    }
    void Release(bool clear_map) override {
        // The count goes up first because delete this ends the object's life; no member may be
        // touched after it. FreeContents has to run while the object still exists.
        ++*releases_;
        FreeContents(clear_map, nullptr);
        delete this;
    }

private:
    int* releases_;
};

TEST_F(ObjectBaseTest, EachKindIsFreedItsOwnWay) {
    // Accessor pairs and "Property" objects are pooled like structs.
    for (int32_t kind : {kObjectAccessorPair, kObjectProperty}) {
        HbObjectBase* obj = HbObjectBase::Alloc(2, kValueUnset, kind, true);
        HbObjectBase::FreeObject(obj, true);
        EXPECT_EQ(HbObjectBase_PoolCount(kind), 1) << kind;
        // Getting the same address back proves that the object came out of the pool. It is then
        // freed again, so the pool ends this pass with one entry.
        EXPECT_EQ(HbObjectBase::Alloc(2, kValueUnset, kind, true), obj) << kind;
        HbObjectBase::FreeObject(obj, true);
    }

    // A method object releases its slot, clears its weak references and is deleted.
    HbObjectBase* method = HbObjectBase::Alloc(0, kValueUnset, kObjectMethod, false);
    auto* weak = new CWeakRef();
    // The link is made from both sides: the weak reference names its target, and the target lists
    // the weak reference so that it can be cleared when the target is freed.
    weak->m_target = method;
    method->AddWeakRef(weak);
    // The slot number is saved now because the method object is deleted by the free and cannot be
    // read afterwards.
    const int32_t slot = method->m_gcSlot;
    HbObjectBase::FreeObject(method, true);
    EXPECT_EQ(weak->m_target, nullptr);
    EXPECT_EQ(GCSlotTable_Get(slot), nullptr);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectMethod), 0);

    // Other kinds go to their own Release.
    int releases = 0;
    auto* probe = new ReleaseProbe(&releases);
    HbObjectBase::FreeObject(probe, true);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectContainer), 0);
    // The weak reference outlives its target and is freed separately. Its kind is not pooled
    // either, so the count stays at zero.
    HbObjectBase::FreeObject(weak, true);
    EXPECT_EQ(HbObjectBase_PoolCount(kObjectWeakRef), 0);

    // Together with the accessor pair and the property object left by the loop, this gives
    // FreePools three kinds to empty.
    HbObjectBase::FreeObject(NewStruct(), true);
    HbObjectBase_FreePools();
    for (int32_t kind = 0; kind < kObjectKindCount; ++kind) EXPECT_EQ(HbObjectBase_PoolCount(kind), 0);
}

// Reuses one pooled object with different slot requests. A request for 64 slots without an array
// is kept in m_slotCount, while m_slotCapacity stays 0 to match the missing array. Code that walks
// m_slots must therefore be bounded by the capacity and not by the count.
TEST_F(ObjectBaseTest, PooledObjectOnlyTouchesSlotsItHas) {
    HbObjectBase* obj = HbObjectBase::Alloc(2, kValueNumber, kObjectProperty, true);
    HbObjectBase::FreeObject(obj, true);  // its slot array is gone
    HbObjectBase* again = HbObjectBase::Alloc(64, kValueNumber, kObjectProperty, false);
    ASSERT_EQ(again, obj);
    EXPECT_EQ(again->m_slots, nullptr);
    EXPECT_EQ(again->m_slotCapacity, 0);  // no capacity without an array behind it
    EXPECT_EQ(again->m_slotCount, 64);
    HbObjectBase::FreeObject(again, true);

    // Asking for the array this time gives the same object a new one of five slots, filled with
    // the kind requested now and not the kind from its earlier use.
    HbObjectBase* sized = HbObjectBase::Alloc(5, kValueInt32, kObjectProperty, true);
    ASSERT_EQ(sized, obj);
    ASSERT_NE(sized->m_slots, nullptr);
    EXPECT_EQ(sized->m_slotCapacity, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sized->m_slots[i].kind, static_cast<uint32_t>(kValueInt32));
    HbObjectBase::FreeObject(sized, true);
}

// Despite its name, ValuePool_GetMemoryUsed reports the bytes available on the free list: it drops
// by 16 for an allocation and rises by 16 for a release. The list is last in, first out, so
// releasing second and then first makes the next two allocations return first and then second.
TEST_F(ObjectBaseTest, ValueNodesAreReusedFromTheFreeList) {
    RValue* first = ValuePool_Alloc();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    const int64_t available = ValuePool_GetMemoryUsed();
    RValue* second = ValuePool_Alloc();
    EXPECT_EQ(ValuePool_GetMemoryUsed(), available - 16);
    ValuePool_Release(second, nullptr);
    ValuePool_Release(first, nullptr);
    // The reading was taken with first already handed out, so returning both nodes ends 16 bytes
    // above it.
    EXPECT_EQ(ValuePool_GetMemoryUsed(), available + 16);
    EXPECT_EQ(ValuePool_Alloc(), first);
    EXPECT_EQ(ValuePool_Alloc(), second);
    ValuePool_Release(first, nullptr);
    ValuePool_Release(second, nullptr);
}

TEST_F(ObjectBaseTest, FreeContentsReleasesValuesAndReturnsNodes) {
    // Both values of clear_map must give the same result: the map goes, the references are dropped
    // and the nodes return.
    for (bool clear_map : {false, true}) {
        HbObjectBase* inner = NewStruct();
        RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
        HbObjectBase* obj = NewStruct();
        RValue text;
        RValue_InitString(&text, "held");
        // DefineValue takes its own reference, so the string stands at 2: one for the local text
        // and one for the member. The array likewise goes from 1 to 2.
        obj->DefineValue("fc_string", text, 0);
        RValue a;
        a.arr = array;
        a.flags = 0;
        a.kind = kValueArray;
        obj->DefineValue("fc_array", a, 0);
        obj->DefineObject("fc_struct", inner, 0);
        obj->DefineReal("fc_real", 2, 0);
        EXPECT_EQ(array->m_refCount, 2);
        EXPECT_EQ(text.str->m_refCount, 2);
        // Taken while the four members still hold their nodes; releasing them adds 4 * 16 = 64
        // bytes.
        const int64_t nodes = ValuePool_GetMemoryUsed();

        obj->FreeContents(clear_map, nullptr);
        // FreeContents drops the map altogether, whereas FreeObject on a small struct keeps it for
        // reuse.
        EXPECT_EQ(obj->m_map, nullptr);
        EXPECT_EQ(array->m_refCount, 1);
        EXPECT_EQ(ValuePool_GetMemoryUsed(), nodes + 4 * 16);
        EXPECT_EQ(text.str->m_refCount, 1);
        RValue_Free(&text);

        // Freeing must cope with an object whose map is already gone. The array and the inner
        // struct survived their container and are freed on their own.
        HbObjectBase::FreeObject(obj, true);
        HbObjectBase::FreeObject(array, true);
        HbObjectBase::FreeObject(inner, true);
    }
}

// The cache in front of the own-property lookup must never hand out a node its entry no longer
// holds: after a member is removed, after the struct comes back from the pool (its address
// again), and after the collector thread freed it and the main thread took its leavings.
TEST_F(ObjectBaseTest, PropertyCacheNeverHandsOutAStaleNode) {
    enum class Gone { Removed, FreedToThePool, FreedOnTheCollectorThread };
    for (Gone gone : {Gone::Removed, Gone::FreedToThePool, Gone::FreedOnTheCollectorThread}) {
        SCOPED_TRACE(static_cast<int>(gone));
        HbObjectBase* obj = NewStruct();
        obj->DefineReal("pc_value", 1, 0);
        obj->DefineReal("pc_other", 5, 0);
        const int32_t id = Variable_FindSlot("pc_value");
        // The first lookup fills the cache entry and the second must be answered with the same
        // node.
        RValue* before = PropertyCache_FindOwn(obj, id);
        ASSERT_EQ(before, obj->FindSlot(id));
        EXPECT_EQ(PropertyCache_FindOwn(obj, id), before);  // the cached entry

        switch (gone) {
            case Gone::Removed:
                // Removal is done by hand: drop the value, return the node, then take the id out
                // of the map. The node is now on the free list, so the cache must report nothing
                // for this id.
                RValue_MakeUndefined(before);
                ValuePool_Release(before, nullptr);
                obj->m_map->Remove(id);
                EXPECT_EQ(PropertyCache_FindOwn(obj, id), nullptr);
                break;
            case Gone::FreedToThePool:
                HbObjectBase::FreeObject(obj, true);
                // The new struct has the old address, so object and id together look just like the
                // earlier cache entry.
                ASSERT_EQ(NewStruct(), obj);
                break;
            case Gone::FreedOnTheCollectorThread:
                // The collector's routine is called directly here and puts what it cannot finish
                // on the deferred lists. GC_ProcessFreeLists handles those before the struct is
                // expected back from the pool.
                GC_FreeOnCollectorThread(obj, true, &GC_DeferredLists());
                GC_ProcessFreeLists();
                ASSERT_EQ(NewStruct(), obj);
                break;
        }
        // The other member first, so that the value's new node is not the one it had.
        obj->DefineReal("pc_other", 6, 0);
        obj->DefineReal("pc_value", 2, 0);
        RValue* after = PropertyCache_FindOwn(obj, id);
        ASSERT_NE(after, nullptr);
        // The map's own answer is the reference: the cache has to agree with it and show the new
        // value 2, not the earlier 1.
        EXPECT_EQ(after, obj->FindSlot(id));
        EXPECT_EQ(after->real, 2.0);
        HbObjectBase::FreeObject(obj, true);
    }
}

// The chain is obj, prototype, grand. A read looks at the object and then at its direct prototype;
// if both lack the name, the read itself leaves an unset entry on the object, so a second read
// returns the same node.
TEST_F(ObjectBaseTest, ReadsCreateEntriesAndConsultOnePrototypeLevel) {
    HbObjectBase* grand = NewStruct();
    HbObjectBase* prototype = NewStruct();
    HbObjectBase* obj = NewStruct();
    prototype->m_prototype = grand;
    obj->m_prototype = prototype;
    const int32_t x = Variable_FindOrAddSlot("proto_x");
    const int32_t deep = Variable_FindOrAddSlot("proto_deep");
    prototype->DefineReal("proto_x", 5, 0);
    grand->DefineReal("proto_deep", 9, 0);

    RValue* missing = obj->FindProperty(Variable_FindOrAddSlot("proto_missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Kind(), kValueUnset);
    EXPECT_EQ(obj->FindProperty(Variable_FindSlot("proto_missing")), missing);

    RValue* inherited = obj->FindProperty(x);
    EXPECT_EQ(inherited, prototype->FindSlot(x));  // read in place, not copied
    EXPECT_EQ(obj->FindSlot(x), nullptr);
    // FindOrCreateProperty is the form to use before writing: it copies the inherited 5 into an
    // entry of the object's own. Writing 6 there leaves the prototype at 5, whereas writing
    // through the pointer from FindProperty would change the prototype.
    RValue* own = obj->FindOrCreateProperty(x);
    ASSERT_NE(own, inherited);
    EXPECT_EQ(own->real, 5);
    own->real = 6;
    EXPECT_EQ(prototype->FindSlot(x)->real, 5);
    EXPECT_EQ(obj->FindProperty(x), own);

    EXPECT_EQ(obj->FindProperty(deep)->Kind(), kValueUnset);  // the grandparent is never asked

    // A prototype without a map holds nothing.
    HbObjectBase* bare = NewStruct();
    HbObjectBase* child = NewStruct();
    child->m_prototype = bare;
    EXPECT_EQ(child->FindOrCreateProperty(x)->Kind(), kValueUnset);
    // Asking a prototype without a map must not create one on it.
    EXPECT_EQ(bare->m_map, nullptr);

    for (HbObjectBase* o : {grand, prototype, obj, bare, child}) HbObjectBase::FreeObject(o, true);
}

TEST_F(ObjectBaseTest, LookupsByName) {
    HbObjectBase* obj = NewStruct();
    EXPECT_FALSE(obj->FindVarByName("byname_a"));  // no map yet
    // GetVarByName does not register an unknown name, which the -1 below confirms;
    // GetOrCreateVarByName registers the name and creates the entry.
    EXPECT_EQ(obj->GetVarByName("byname_never_named"), nullptr);
    EXPECT_EQ(Variable_FindSlot("byname_never_named"), -1);

    RValue* created = obj->GetOrCreateVarByName("byname_a");
    ASSERT_NE(created, nullptr);
    EXPECT_GE(Variable_FindSlot("byname_a"), 100000);
    EXPECT_EQ(created->Kind(), kValueUnset);
    EXPECT_FALSE(obj->FindVarByName("byname_a"));  // present but unset
    *created = RValue_Real(1);
    // FindVarByName reports whether a value is set, not whether an entry exists, so it turns true
    // just after the assignment. GetVarByName returns the node in either state.
    EXPECT_TRUE(obj->FindVarByName("byname_a"));
    EXPECT_EQ(obj->GetVarByName("byname_a"), created);
    EXPECT_EQ(obj->FindSlot(Variable_FindSlot("byname_a")), created);
    EXPECT_EQ(obj->FindOrAllocSlot(Variable_FindSlot("byname_a")), created);
    // Registering a name gives it an id but no entry on the object. FindSlot leaves it that way,
    // and FindOrAllocSlot then adds an unset entry.
    EXPECT_EQ(obj->FindSlot(Variable_FindOrAddSlot("byname_b")), nullptr);
    EXPECT_EQ(obj->FindOrAllocSlot(Variable_FindSlot("byname_b"))->Kind(), kValueUnset);
    HbObjectBase::FreeObject(obj, true);
}

// Tells whether the object is in the remembered set belonging to the given generation.
bool Remembered(int generation, HbObjectBase* obj) {
    return GC_GetGeneration(generation)->rememberedSet->Find(obj) != nullptr;
}

TEST_F(ObjectBaseTest, TypedDefinitions) {
    HbObjectBase* obj = NewStruct();
    HbObjectBase* target = NewStruct();
    // An older container: its stores of the young target reach the remembered sets.
    obj->m_generation = 2;
    int dummy = 0;
    obj->DefineObject("def_object", target, 1);
    obj->DefineBool("def_bool", true, 2);
    obj->DefineInt("def_int", -7, 3);
    obj->DefineReal("def_real", 2.5, 4);
    obj->DefineInt64("def_int64", int64_t{1} << 40, 5);
    obj->DefineString("def_string", "abc", 6);
    obj->DefinePtr("def_ptr", &dummy, 7);
    obj->DefineNull("def_null", 1);
    // The last argument of a definition lands in the value's flags unchanged. Integers given to
    // DefineInt are stored as kValueNumber in the real field, while DefineInt64 keeps its own kind
    // and v64.
    const struct {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    } expected[] = {{"def_object", kValueStruct, 1}, {"def_bool", kValueBool, 2},
                    {"def_int", kValueNumber, 3},    {"def_real", kValueNumber, 4},
                    {"def_int64", kValueInt64, 5},   {"def_string", kValueString, 6},
                    {"def_ptr", kValuePtr, 7},       {"def_null", kValueNull, 1}};
    for (const auto& e : expected) {
        const RValue* v = obj->GetVarByName(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->kind, e.kind) << e.name;
        EXPECT_EQ(v->flags, e.flags) << e.name;
    }
    EXPECT_EQ(obj->GetVarByName("def_object")->obj, target);
    // Storing the young target in a container of generation 2 records the target in set 0 and the
    // container in set 1.
    EXPECT_TRUE(Remembered(0, target));
    EXPECT_TRUE(Remembered(1, obj));
    // Both entries must go before DefineValue is tested below, or its checks would pass on these
    // leftovers.
    GC_RemoveFromRememberedSets(target);
    GC_RemoveFromRememberedSets(obj);
    EXPECT_EQ(obj->GetVarByName("def_bool")->real, 1.0);
    EXPECT_EQ(obj->GetVarByName("def_int")->real, -7.0);
    EXPECT_EQ(obj->GetVarByName("def_real")->real, 2.5);
    EXPECT_EQ(obj->GetVarByName("def_int64")->v64, int64_t{1} << 40);
    EXPECT_STREQ(RValue_StringText(obj->GetVarByName("def_string")), "abc");
    EXPECT_EQ(obj->GetVarByName("def_ptr")->ptr, &dummy);
    obj->DefineBool("def_bool", false, 0);
    EXPECT_EQ(obj->GetVarByName("def_bool")->real, 0.0);

    // Redefining a string releases it first.
    const int64_t live = LiveBlocks();
    obj->DefineReal("def_string", 1, 0);
    // The string accounted for two live blocks, and the number goes into the member's existing
    // node, so the total falls by exactly two.
    EXPECT_EQ(LiveBlocks(), live - 2);

    // DefineValue copies with the object as the container being written.
    RValue s;
    s.obj = target;
    s.flags = 0;
    s.kind = kValueStruct;
    obj->DefineValue("def_value", s, 4);
    EXPECT_TRUE(Remembered(0, target));
    EXPECT_TRUE(Remembered(1, obj));
    // The copy must leave no entry behind on the collector's root stack.
    EXPECT_EQ(GCRoot_Top(), nullptr);
    GC_RemoveFromRememberedSets(target);
    GC_RemoveFromRememberedSets(obj);
    EXPECT_EQ(obj->GetVarByName("def_value")->flags, 4u);

    // Nothing is defined on an object that is not extensible.
    obj->m_flags &= ~kObjectExtensible;
    // The refusal covers existing members as well as new ones: def_real keeps 2.5 and def_refused
    // gets no value.
    obj->DefineReal("def_real", 99, 0);
    obj->DefineReal("def_refused", 1, 0);
    EXPECT_EQ(obj->GetVarByName("def_real")->real, 2.5);
    EXPECT_FALSE(obj->FindVarByName("def_refused"));

    HbObjectBase::FreeObject(obj, true);
    HbObjectBase::FreeObject(target, true);
}

HbObjectBase* g_getterSelf = nullptr;
int64_t g_getterIndex = 0;
// Getter used by the accessor test; it leaves the receiver and index it was given in the two
// globals. The index is read from a single argument, and with another argument count it becomes 0.
RValue& ReturnFortyTwo(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    g_getterSelf = reinterpret_cast<HbObjectBase*>(self);
    g_getterIndex = argc == 1 ? args[0]->v64 : 0;
    result = RValue_Real(42);
    return result;
}

TEST_F(ObjectBaseTest, PropertyGetterResultStaysValidUntilTheFrameEnds) {
    HbObjectBase* obj = NewStruct();
    obj->m_flags &= ~kObjectExtensible;  // accessors are defined anyway
    obj->DefineAccessor("getter_value", ReturnFortyTwo, nullptr, false);
    // GetVarByName returns the stored Property object without running the getter; FindProperty
    // below runs it and returns a separate result value.
    const RValue* stored = obj->GetVarByName("getter_value");
    ASSERT_EQ(stored->Kind(), kValueStruct);
    ASSERT_EQ(stored->obj->m_kind, kObjectProperty);
    EXPECT_STREQ(stored->obj->m_className, "Property");

    RValue* read = obj->FindProperty(Variable_FindSlot("getter_value"));
    ASSERT_NE(read, stored);
    EXPECT_EQ(read->real, 42);
    EXPECT_EQ(g_getterSelf, obj);
    // A plain read by name passes kArrayNoIndex as the getter's one argument.
    EXPECT_EQ(g_getterIndex, kArrayNoIndex);
    // Reserving 64 times 100000 forces growth while read is still held, so a result that moved
    // with the arena would fail the checks below. The pointer is not used again after
    // TempString_Reset.
    for (int i = 0; i < 64; ++i) TempString_Reserve(100000);  // the arena grows, nothing moves
    EXPECT_EQ(read->Kind(), kValueNumber);
    EXPECT_EQ(read->real, 42);
    TempString_Reset();

    // Fetched before the container is freed, because stored points to a node that goes back to the
    // pool then. The Property object is not freed with its container.
    HbObjectBase* property = stored->obj;
    HbObjectBase::FreeObject(obj, true);
    HbObjectBase::FreeObject(property, true);
}

TEST_F(ObjectBaseTest, WeakRefsAndDepth) {
    HbObjectBase* obj = NewStruct();
    CWeakRef* refs[3] = {new CWeakRef(), new CWeakRef(), new CWeakRef()};
    // References are appended, so index and count follow the order of the calls.
    for (int i = 0; i < 3; ++i) {
        obj->AddWeakRef(refs[i]);
        EXPECT_EQ(obj->m_weakRefCount, i + 1);
        EXPECT_EQ(obj->m_weakRefs[i], refs[i]);
    }

    float (*saved)() = Graphics_GetDepth;
    EXPECT_EQ(obj->GetDepth(), 0);
    // Graphics_GetDepth is a replaceable function pointer and must be restored, or later tests
    // would see this depth. The conversion cuts toward zero: -12.75 gives -12, where rounding down
    // would give -13.
    Graphics_GetDepth = [] { return -12.75f; };
    EXPECT_EQ(obj->GetDepth(), -12);
    Graphics_GetDepth = saved;

    // The target goes first, while the references it lists are still alive; freeing them earlier
    // would leave dangling pointers in m_weakRefs.
    HbObjectBase::FreeObject(obj, true);
    for (CWeakRef* ref : refs) HbObjectBase::FreeObject(ref, true);
}

TEST_F(ObjectBaseTest, DisposeMethodOnlyWhileTheGameRuns) {
    HbObjectBase* obj = NewStruct();
    RValue none = obj->FindDisposeMethod();
    EXPECT_EQ(none.Kind(), kValueUnset);
    // The lookup returns whatever value is stored under this name, so a string can play the part
    // of the method and its reference count can be watched.
    obj->DefineString("@@Dispose@@", "dispose", 0);
    RefString* record = obj->GetVarByName("@@Dispose@@")->str;

    GameRunning = false;
    // The member exists by now, so the unset result comes from GameRunning alone.
    EXPECT_EQ(obj->FindDisposeMethod().Kind(), kValueUnset);
    GameRunning = true;
    RValue found = HbObjectBase::CallDispose(obj);
    EXPECT_EQ(found.Kind(), kValueString);
    EXPECT_EQ(found.str, record);
    // The returned value holds a reference of its own next to the member's, so the caller has to
    // release it with RValue_Free.
    EXPECT_EQ(record->m_refCount, 2);
    RValue_Free(&found);
    HbObjectBase* plain = NewStruct();
    EXPECT_EQ(plain->FindDisposeMethod().Kind(), kValueUnset);
    GameRunning = false;

    HbObjectBase::FreeObject(obj, true);
    HbObjectBase::FreeObject(plain, true);
}

// The dispose name's id is remembered between swept objects; it must follow the name map, both when
// the name first appears and when the map is made anew with other ids.
TEST_F(ObjectBaseTest, DisposeMethodFollowsTheNameMap) {
    Variable_InitTables(0, 0);
    GameRunning = true;
    HbObjectBase* first = NewStruct();
    first->DefineReal("before", 1.0, 0);
    // This miss happens before the name is registered. Remembering it as final would hide the
    // method defined on the next line.
    EXPECT_EQ(first->FindDisposeMethod().Kind(), kValueUnset);
    first->DefineString("@@Dispose@@", "first", 0);
    RValue found = first->FindDisposeMethod();
    ASSERT_EQ(found.Kind(), kValueString);
    EXPECT_STREQ(found.str->m_text, "first");
    RValue_Free(&found);
    HbObjectBase::FreeObject(first, true);

    // Another game's names: the id the dispose name had now belongs to "taken".
    Variable_InitTables(0, 0);
    HbObjectBase* second = NewStruct();
    second->DefineReal("a", 2.0, 0);
    // In the first round the dispose name was registered second, after "before"; here "taken" is
    // second and the dispose name third. A remembered id would therefore find the number 3.0
    // instead of the string "second".
    second->DefineReal("taken", 3.0, 0);
    second->DefineString("@@Dispose@@", "second", 0);
    found = second->FindDisposeMethod();
    ASSERT_EQ(found.Kind(), kValueString);
    EXPECT_STREQ(found.str->m_text, "second");
    RValue_Free(&found);
    GameRunning = false;
    HbObjectBase::FreeObject(second, true);
}

}  // namespace
