/*
 * Exercises reference-counted script arrays and the property objects that stand in for values:
 * copy-on-write, growth, nested writes, bad indices, cloning, release, pooling and accessor calls.
 * Tests switch the global CurrentArrayOwner between writes and then compare array pointers, owners
 * and reference counts, while effects on the garbage collector are read from the remembered sets.
 * Objects handed to Track are freed by the fixture in TearDown, which also resets runtime globals
 * such as the owner and the error record. A write may replace a value's array, so a test has to
 * track the value again afterwards.
 */
#include "core/array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gc_deferred.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/property_object.h"
#include "core/ref_array.h"
#include "support/script_error_catch.h"

namespace {

// Serves as evidence that the write barrier ran. The generation picks the set to search and need
// not be the one the object was made in: the clone test allocates under generation 2 and looks in
// set 1.
bool Remembered(int generation, HbObjectBase* obj) {
    return GC_GetGeneration(generation)->rememberedSet->Find(obj) != nullptr;
}

RValue Number(double n) {
    return RValue_Real(n);
}

class ArrayTest : public ::testing::Test {
protected:
    // Tests write as owner 1 until they switch, so an array made by Make belongs to 1 and a later
    // change to 2 counts as a foreign write.
    void SetUp() override { CurrentArrayOwner = 1; }
    void TearDown() override {
        CurrentArrayOwner = 0;
        g_ArrayCopyOnWrite = true;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        g_ArrayError = {0, 0, 0, 0, -1};
        // A test may have pointed this at a tracked object, which is freed further down.
        g_pGlobalObject = nullptr;
        GC_SetCurrentGeneration(0);
        MemoryManager_SetFailureHandler(nullptr);
        for (int g = 0; g < kGCGenerations; ++g) {
            RememberedSet* set = GC_GetGeneration(g)->rememberedSet;
            // The sets hold plain object pointers, so they must forget the objects before these
            // are freed. Which set holds which object is not recorded, so each object is tried in
            // each generation.
            for (HbObjectBase* obj : made_) set->Remove(obj);
        }
        // Arrays hold counted references to each other: drop them all while every array is alive.
        for (HbObjectBase* obj : made_) {
            // Tracked objects also include structs and property objects; the cast below is valid
            // for arrays only.
            if (obj->m_kind != kObjectArray) continue;
            auto* array = static_cast<RefDynamicArrayOfRValue*>(obj);
            for (int32_t i = 0; i < array->m_length; ++i) {
                RValue_Free(&array->m_items[i]);
                // FreeObject releases the elements an array still holds. An undefined slot keeps
                // it from dropping the same reference twice, possibly on an array that is already
                // gone.
                RValue_MakeUndefined(&array->m_items[i]);
            }
        }
        // Many of these objects still count a reference from a test's local RValue; they are freed
        // regardless.
        for (HbObjectBase* obj : made_) HbObjectBase::FreeObject(obj, true);
        // Has to follow the frees, because a freed array object goes to a free list first.
        HbObjectBase_FreePools();
        MemoryManager_SetHeapFailureForTest(0);
    }
    // The array object of a value, freed with the test.
    RefDynamicArrayOfRValue* Track(const RValue& value) {
        // A value that holds no array is not recorded, so Track can follow any write without a
        // check by the caller.
        if (value.Kind() == kValueArray && value.arr) Track(value.arr);
        return value.arr;
    }
    void Track(HbObjectBase* obj) {
        // Several values often share one array, and Make has already tracked its own. A second
        // entry would free the object twice.
        for (HbObjectBase* known : made_)
            if (known == obj) return;
        made_.push_back(obj);
    }
    // Stamps the generation directly instead of letting an object age through collections, so a
    // test can have an old container at once.
    HbObjectBase* Old(int generation) {
        HbObjectBase* obj = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
        obj->m_generation = generation;
        Track(obj);
        return obj;
    }
    // [values...] written by owner 1.
    RValue Make(std::initializer_list<double> values) {
        // The first write turns the undefined value into an array, and each later one lands at the
        // current length and appends. An empty list leaves the value undefined, and Track then
        // skips it.
        RValue a = RValue_Undefined();
        int32_t i = 0;
        for (double v : values) {
            const RValue n = Number(v);
            Array_SetElement(&a, &n, nullptr, i++);
        }
        Track(a);
        return a;
    }

    // Objects freed in TearDown. One that a test frees itself must not be added here.
    std::vector<HbObjectBase*> made_;
};

TEST_F(ArrayTest, AWriteFromAnotherOwnerCopiesASharedArray) {
    // Both write entries must copy alike, so the same expectations run for each.
    for (const bool through_compiled_entry : {false, true}) {
        // The previous round left the owner at 2.
        CurrentArrayOwner = 1;
        RValue a = Make({1, 2});
        EXPECT_EQ(a.arr->m_owner, 1);
        RValue b;
        RValue_CopyConstruct(&b, &a);
        EXPECT_EQ(a.arr->m_refCount, 2);

        // Written into an older object: the copy is reported with it as container.
        HbObjectBase* container = Old(2);
        CurrentArrayOwner = 2;
        // The top of the root stack names the container for the barrier. Its generation 2 is older
        // than the new copy's 0, which is what gets the copy remembered.
        GCRoot_Push(container);
        const RValue nine = Number(9);
        if (through_compiled_entry) {
            *RValue_EnsureWritableArray(&b, 0) = nine;
        } else {
            Array_SetElement(&b, &nine, nullptr, 0);
        }
        GCRoot_Pop(1);
        // The write gave b a new array that the fixture does not know yet.
        Track(b);
        ASSERT_NE(b.arr, a.arr);
        EXPECT_EQ(a.arr->m_items[0].real, 1);
        // The copy gave back b's reference to the original: 2 falls to 1.
        EXPECT_EQ(a.arr->m_refCount, 1);
        EXPECT_EQ(b.arr->m_items[0].real, 9);
        EXPECT_EQ(b.arr->m_items[1].real, 2);
        EXPECT_EQ(b.arr->m_owner, 2);
        EXPECT_EQ(b.arr->m_refCount, 1);
        EXPECT_TRUE(Remembered(0, b.arr));
    }
}

TEST_F(ArrayTest, WithAnEmptyRootStackTheCopyIsReportedUnderTheGlobalObject) {
    // No root is pushed in this test, so the barrier can only find an old container here.
    g_pGlobalObject = Old(4);
    RValue a = Make({1, 2});
    RValue b;
    RValue_CopyConstruct(&b, &a);
    CurrentArrayOwner = 2;
    const RValue nine = Number(9);
    Array_SetElement(&b, &nine, nullptr, 1);
    Track(b);
    ASSERT_NE(b.arr, a.arr);
    EXPECT_TRUE(Remembered(0, b.arr));
}

TEST_F(ArrayTest, TheSameOwnerOrASwitchedOffCopyWritesInPlace) {
    RValue a = Make({1, 2});
    RValue b;
    RValue_CopyConstruct(&b, &a);
    const RValue nine = Number(9);
    // The array counts two references, but the writer is still owner 1, so no copy is made and a
    // sees the 9 as well.
    Array_SetElement(&b, &nine, nullptr, 0);
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->m_items[0].real, 9);

    // From here the owner differs and the array is shared, which would force a copy if the switch
    // were on.
    g_ArrayCopyOnWrite = false;
    CurrentArrayOwner = 2;
    const RValue seven = Number(7);
    Array_SetElement(&b, &seven, nullptr, 1);
    *RValue_EnsureWritableArray(&b, 0) = seven;
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->m_items[0].real, 7);
    EXPECT_EQ(a.arr->m_items[1].real, 7);
    // A nested write from another owner also stays in place.
    RValue result = RValue_Undefined();
    EXPECT_TRUE(Array_GetElementRef(&result, &b, nullptr, 1, true, true));
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(result.ptr, &a.arr->m_items[1]);
    // Element 1 held the number 7; the nested write replaced it with a new array, which needs
    // tracking.
    Track(a.arr->m_items[1]);
    RValue_Free(&b);
}

TEST_F(ArrayTest, CloneSharesInnerArraysAndStringsAndIsTheContainerWhileCopying) {
    RValue a = Make({1});
    RValue inner = Make({5});
    RValue text;
    RValue_InitString(&text, "shared");
    text.flags = 0;
    Array_SetElement(&a, &inner, nullptr, 1);
    Array_SetElement(&a, &text, nullptr, 2);
    // One reference belongs to the local value and one to the slot in a.
    EXPECT_EQ(inner.arr->m_refCount, 2);
    EXPECT_EQ(text.str->m_refCount, 2);

    // A clone made in an older generation shows, through the barrier, that it was the container.
    GC_SetCurrentGeneration(2);
    // Taken before the call because Array_Clone gives up one reference to its source, as a write
    // that replaces a shared array needs.
    const int32_t count = a.arr->m_refCount;
    RefDynamicArrayOfRValue* clone = Array_Clone(a.arr, 5);
    Track(clone);
    GC_SetCurrentGeneration(0);
    EXPECT_EQ(clone->m_refCount, 1);
    EXPECT_EQ(clone->m_owner, 5);
    EXPECT_EQ(clone->m_length, 3);
    EXPECT_EQ(clone->m_items[1].arr, inner.arr);
    // The clone copies the reference, not the inner array: the local value, a's slot and the
    // clone's slot make 3.
    EXPECT_EQ(inner.arr->m_refCount, 3);
    EXPECT_EQ(text.str->m_refCount, 3);
    EXPECT_EQ(a.arr->m_refCount, count - 1);
    EXPECT_TRUE(Remembered(0, inner.arr));
    EXPECT_TRUE(Remembered(1, clone));
    // The clone was the top root only during the copying and must be popped again.
    EXPECT_EQ(GCRoot_Top(), nullptr);
    EXPECT_EQ(Array_Clone(nullptr, 1), nullptr);
    RValue_Free(&text);
}

TEST_F(ArrayTest, GrowthAndNestedWrites) {
    RValue a = RValue_Undefined();
    const RValue one = Number(1);
    Array_SetElement(&a, &one, nullptr, 5);
    Track(a);
    // Writing index 5 gives length 6, and the skipped elements 0 to 4 become the number 0, not
    // undefined.
    ASSERT_EQ(a.arr->Length(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.arr->m_items[i].Kind(), kValueNumber) << i;
        EXPECT_EQ(a.arr->m_items[i].real, 0) << i;
    }

    // a[1][3] = 4 with a[1] a number: a[1] becomes an array of length 4, reported under a.
    a.arr->m_generation = 2;
    RValue element = RValue_Undefined();
    ASSERT_TRUE(Array_GetElementRef(&element, &a, nullptr, 1, true, true));
    ASSERT_EQ(element.Kind(), kValuePtr);
    // The result points straight into a's item storage, so it holds only until that storage moves.
    // The store below grows the inner array and leaves a's items where they are.
    auto* slot = static_cast<RValue*>(element.ptr);
    ASSERT_EQ(slot, &a.arr->m_items[1]);
    ASSERT_EQ(slot->Kind(), kValueArray);
    Track(*slot);
    const RValue four = Number(4);
    Array_SetElement(slot, &four, nullptr, 3);
    EXPECT_EQ(slot->arr->Length(), 4);
    EXPECT_EQ(slot->arr->m_items[3].real, 4);
    EXPECT_TRUE(Remembered(0, slot->arr));

    // Appends at the length keep every element.
    RValue b = RValue_Undefined();
    for (int i = 0; i < 1000; ++i) {
        const RValue n = Number(i);
        Array_SetElement(&b, &n, nullptr, i);
    }
    Track(b);
    ASSERT_EQ(b.arr->Length(), 1000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(b.arr->m_items[i].real, i);
}

TEST_F(ArrayTest, StoringAnElementOfTheSameArrayWhileGrowingReadsTheNewStorage) {
    RValue a = RValue_Undefined();
    RValue text;
    RValue_InitString(&text, "first");
    text.flags = 0;
    Array_SetElement(&a, &text, nullptr, 0);
    Track(a);
    RValue_Free(&text);
    // The source lies inside the storage that this store has to enlarge from 1 to 4 elements.
    // Reading it through the old address after a move would touch freed memory.
    Array_SetElement(&a, a.arr->ElementAt(0), nullptr, 3);
    ASSERT_EQ(a.arr->Length(), 4);
    EXPECT_STREQ(RValue_StringText(&a.arr->m_items[3]), "first");
    EXPECT_EQ(a.arr->m_items[0].str, a.arr->m_items[3].str);
    // The local text was released above, so the two slots alone account for the count.
    EXPECT_EQ(a.arr->m_items[0].str->m_refCount, 2);
}

TEST_F(ArrayTest, BadIndicesLeaveTheErrorRecord) {
    RValue a = Make({1, 2, 3});
    const RValue nine = Number(9);
    Array_SetElement(&a, &nine, nullptr, -1);
    EXPECT_EQ(a.arr->Length(), 3);
    // A refused index raises no script error here; it leaves the index and the length at that
    // moment in the global record.
    EXPECT_EQ(g_ArrayError.error, 1);
    EXPECT_EQ(g_ArrayError.index, -1);
    EXPECT_EQ(g_ArrayError.zero, 0);
    EXPECT_EQ(g_ArrayError.length, 3);
    EXPECT_EQ(g_ArrayError.minusOne, -1);
    EXPECT_EQ(RValue_EnsureWritableArray(&a, -1), nullptr);

    // Cleared so that the values checked in the loop come from the reads there.
    g_ArrayError = {0, 0, 0, 0, -1};
    RValue result;
    RValue_InitString(&result, "old");
    result.flags = 0;
    // 3 equals the length and is the first index out of range.
    for (int32_t index : {3, 100, -2}) {
        EXPECT_FALSE(Array_GetElementRef(&result, &a, nullptr, index, false, false)) << index;
        // A failed read still writes its result: the old string gives way to the number 0.
        EXPECT_EQ(result.Kind(), kValueNumber);
        EXPECT_EQ(result.real, 0);
        EXPECT_EQ(g_ArrayError.index, index);
        EXPECT_EQ(g_ArrayError.length, 3);
    }
    // Write mode without grow refuses past the end too.
    EXPECT_FALSE(Array_GetElementRef(&result, &a, nullptr, 3, true, false));
    EXPECT_EQ(a.arr->Length(), 3);

    ASSERT_TRUE(Array_GetElementRef(&result, &a, nullptr, 2, false, false));
    EXPECT_EQ(result.real, 3);
    // With this index the value itself is read, so the result is the array and holds a reference
    // that is released below.
    ASSERT_TRUE(Array_GetElementRef(&result, &a, nullptr, static_cast<int32_t>(kArrayNoIndex), false, false));
    EXPECT_EQ(result.arr, a.arr);
    RValue_Free(&result);
}

TEST_F(ArrayTest, ElementPointersOnlyForElementsThatExist) {
    RValue a = Make({1, 2});
    RValue number = Number(3);
    RValue null_array = RValue_Undefined();
    // The kind says array but no array object was assigned, so the lookup has to check the pointer
    // too.
    null_array.kind = kValueArray;
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 1), &a.arr->m_items[1]);
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 2), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&a, -1), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&number, 0), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&null_array, 0), nullptr);
    const RValue unset = RValue_Unset();
    // Other values without a matching element give null quietly; an unset one is a script error.
    EXPECT_EQ(ScriptErrorOf([&] { RValue_ArrayElementPtr(&unset, 0); }), "ARRAY argument is unset");
}

TEST_F(ArrayTest, ScriptErrorsOfElementAccess) {
    RValue a = Make({1});
    a.arr->m_arrayFlags |= RefDynamicArrayOfRValue::kImmutable;
    const RValue nine = Number(9);
    const std::string immutable = "Unable to write to immutable array";
    EXPECT_EQ(ScriptErrorOf([&] { Array_SetElement(&a, &nine, nullptr, 0); }), immutable);
    EXPECT_EQ(ScriptErrorOf([&] { Array_SetValue(&a, &nine, nullptr, 0); }), immutable);
    EXPECT_EQ(ScriptErrorOf([&] { RValue_EnsureWritableArray(&a, 0); }), immutable);
    // None of the three refused calls may have written before raising its error.
    EXPECT_EQ(a.arr->m_items[0].real, 1);
    // While errors are suppressed the write goes ahead.
    g_RuntimeErrorsSuppressed = true;
    Array_SetElement(&a, &nine, nullptr, 0);
    // The error is still noted in the flag although it is not raised.
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(a.arr->m_items[0].real, 9);
    g_RuntimeErrorsSuppressed = false;

    RValue number = Number(4);
    RValue result = RValue_Undefined();
    // Index 0 needs an array, while the no-index read further down accepts a number.
    EXPECT_EQ(ScriptErrorOf([&] { Array_GetElementRef(&result, &number, nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");
    // Without an index the value itself is read.
    EXPECT_TRUE(
        Array_GetElementRef(&result, &number, nullptr, static_cast<int32_t>(kArrayNoIndex), false, false));
    EXPECT_EQ(result.real, 4);
}

TEST_F(ArrayTest, TheNoIndexStoreAssignsTheWholeValue) {
    RValue target = Number(1);
    const RValue two = Number(2);
    // The cast constant stands for no index, so the target need not be an array and is replaced as
    // a whole.
    Array_SetElement(&target, &two, nullptr, static_cast<int32_t>(kArrayNoIndex));
    EXPECT_EQ(target.real, 2);

    RefDynamicArrayOfRValue* ownerless = RefDynamicArrayOfRValue::New();
    Track(ownerless);
    RValue array_value = RValue_Undefined();
    array_value.arr = ownerless;
    array_value.kind = kValueArray;
    RValue held = Make({1});
    CurrentArrayOwner = 3;
    Array_SetElement(&held, &array_value, nullptr, static_cast<int32_t>(kArrayNoIndex));
    EXPECT_EQ(held.arr, ownerless);
    // The array came from New without an owner, so the store gives it the current one.
    EXPECT_EQ(ownerless->m_owner, 3);
    // One reference from New and one from the value that now holds it.
    EXPECT_EQ(ownerless->m_refCount, 2);
}

// The failure handler is a lambda without captures, so it hands its text to the test through this
// global.
std::string g_failure;

TEST_F(ArrayTest, AHugeIndexIsAnAllocationFailureAndLeavesTheArrayAsItWas) {
    MemoryManager_SetFailureHandler([](const char* text, int) { g_failure = text; });
    // 2^31 - 1 elements are a request the heap refuses; refuse it without asking for 32 GiB.
    MemoryManager_SetHeapFailureForTest(size_t{1} << 30);
    RValue a = Make({1, 2});
    RValue* items = a.arr->m_items;
    const RValue zero = Number(0);
    // Growing to hold INT32_MAX needs 2^31 elements, a length that no longer fits in int32_t;
    // INT32_MAX - 1 needs 2^31 - 1, which just does. Both must end in the same refusal.
    for (int32_t index : {INT32_MAX, INT32_MAX - 1}) {
        g_failure.clear();
        Array_SetElement(&a, &zero, nullptr, index);
        EXPECT_NE(g_failure.find("Memory allocation failed"), std::string::npos) << index;
        EXPECT_EQ(a.arr->Length(), 2);
        // The old block must survive a refused request, so length and items may change only after
        // the allocation succeeded.
        EXPECT_EQ(a.arr->m_items, items);
        EXPECT_EQ(a.arr->m_items[1].real, 2);
    }
    g_failure.clear();
    EXPECT_EQ(RValue_EnsureWritableArray(&a, INT32_MAX), nullptr);
    EXPECT_FALSE(g_failure.empty());
    RValue result = RValue_Undefined();
    EXPECT_FALSE(Array_GetElementRef(&result, &a, nullptr, INT32_MAX, true, true));
    EXPECT_EQ(a.arr->Length(), 2);
}

TEST_F(ArrayTest, TheArrayClassCountsOwnsAndReleasesItsElements) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    EXPECT_EQ(array->m_kind, kObjectArray);
    EXPECT_EQ(array->m_initialSlotKind, static_cast<uint32_t>(kValueUnset));
    EXPECT_EQ(array->m_refCount, 1);
    EXPECT_EQ(array->m_owner, 0);
    EXPECT_EQ(GCSlotTable_Get(array->m_gcSlot), array);
    array->IncRef();
    array->DecRef();
    array->DecRef();
    // Reaching zero does not free the object: DecRef only counts, and the array is used further
    // below.
    EXPECT_EQ(array->m_refCount, 0);
    CurrentArrayOwner = 9;
    array->SetOwnerIfNone();
    CurrentArrayOwner = 10;
    array->SetOwnerIfNone();
    // The first owner stays; the second call finds 9 and leaves it.
    EXPECT_EQ(array->m_owner, 9);
    ASSERT_TRUE(array->Resize(3));
    EXPECT_EQ(array->Length(), 3);
    EXPECT_EQ(array->ElementAt(2), &array->m_items[2]);

    RValue text;
    RValue_InitString(&text, "element");
    text.flags = 0;
    RefString* record = text.str;
    RValue_CopyConstruct(array->ElementAt(0), &text);
    RValue inner = Make({1});
    RValue_CopyConstruct(array->ElementAt(1), &inner);
    EXPECT_EQ(record->m_refCount, 2);
    EXPECT_EQ(inner.arr->m_refCount, 2);
    // Saved now because the array can't be read once it is freed.
    const int32_t slot = array->m_gcSlot;
    HbObjectBase::FreeObject(array, true);  // Release: deleted now, elements released
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(inner.arr->m_refCount, 1);
    EXPECT_EQ(GCSlotTable_Get(slot), nullptr);
    RValue_Free(&text);
}

TEST_F(ArrayTest, OnTheCollectorThreadStringsAndArraysWaitForTheMainThread) {
    // Not tracked, because the test deletes this array itself.
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    ASSERT_TRUE(array->Resize(3));
    RValue text;
    RValue_InitString(&text, "kept");
    text.flags = 0;
    RValue inner = Make({1});
    RValue_CopyConstruct(array->ElementAt(0), &text);
    RValue_CopyConstruct(array->ElementAt(1), &inner);
    array->m_items[2] = Number(5);

    GCDeferredLists lists;
    array->ReleaseOnCollectorThread(true, &lists);
    EXPECT_EQ(array->m_length, 0);
    // Only the string and the inner array are queued. The number needs no release and is made
    // undefined at once.
    ASSERT_EQ(lists.decrementCount, 2);
    // The queue points into the array's own items, so the storage has to stay until the main
    // thread has worked through it. The array is therefore queued as well instead of being
    // deleted.
    EXPECT_EQ(lists.decrements[0], &array->m_items[0]);
    EXPECT_EQ(lists.returnNode[0], 0);
    EXPECT_EQ(lists.returnNode[1], 0);
    ASSERT_EQ(lists.arrayCount, 1);
    EXPECT_EQ(lists.arrays[0], array);
    EXPECT_EQ(text.str->m_refCount, 2);  // untouched until the main thread runs
    EXPECT_EQ(array->m_items[2].Kind(), kValueUndefined);

    // The main thread's part.
    for (int32_t i = 0; i < lists.decrementCount; ++i) RValue_Free(lists.decrements[i]);
    EXPECT_EQ(text.str->m_refCount, 1);
    EXPECT_EQ(inner.arr->m_refCount, 1);
    // The slot table would otherwise keep a pointer to the deleted array.
    GCSlotTable_Release(array);
    delete array;
    // The lists leave their buffers to the caller, who returns them to the memory manager.
    MemoryManager::Free(lists.decrements);
    MemoryManager::Free(lists.returnNode);
    MemoryManager::Free(lists.arrays);
    RValue_Free(&text);
}

TEST_F(ArrayTest, SmallArraysMoveTheirElementsOutWhenTheyGrow) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    Track(array);
    ASSERT_TRUE(array->Resize(RefDynamicArrayOfRValue::kInlineCapacity));
    EXPECT_TRUE(array->UsesInlineStorage());
    RValue text;
    RValue_InitString(&text, "moved");
    text.flags = 0;
    for (int32_t i = 0; i < array->Length(); ++i) RValue_CopyConstruct(array->ElementAt(i), &text);
    ASSERT_TRUE(array->Resize(array->Length() + 1));
    EXPECT_FALSE(array->UsesInlineStorage());
    // Stops before the last element, which is the new one and holds the number 0.
    for (int32_t i = 0; i + 1 < array->Length(); ++i) EXPECT_EQ(array->ElementAt(i)->str, text.str) << i;
    EXPECT_EQ(array->ElementAt(array->Length() - 1)->Kind(), kValueNumber);
    // Moving the elements out of the object neither adds nor drops references: one for text and
    // one for each copied slot.
    EXPECT_EQ(text.str->m_refCount, 1 + RefDynamicArrayOfRValue::kInlineCapacity);
    RValue_Free(&text);

    // A store whose source is an element of the array that leaves its inline storage.
    RValue a = RValue_Undefined();
    RValue first;
    RValue_InitString(&first, "first");
    first.flags = 0;
    Array_SetElement(&a, &first, nullptr, 0);
    Track(a);
    RValue_Free(&first);
    Array_SetElement(&a, a.arr->ElementAt(0), nullptr, 9);
    ASSERT_EQ(a.arr->Length(), 10);
    EXPECT_STREQ(RValue_StringText(a.arr->ElementAt(9)), "first");
    // The local value was released before the store, leaving slots 0 and 9.
    EXPECT_EQ(a.arr->ElementAt(0)->str->m_refCount, 2);
}

TEST_F(ArrayTest, AFreedArrayObjectComesBackCleanWithoutAnAllocation) {
    // Emptied so that the count of 1 below can come only from this test's array.
    RefDynamicArrayOfRValue::FreePool();
    RefDynamicArrayOfRValue* used = RefDynamicArrayOfRValue::New();
    CurrentArrayOwner = 7;
    used->SetOwnerIfNone();
    // The extra reference, the owner, the flag and the 40 elements leave traces that a reused
    // object must not show.
    used->IncRef();
    used->m_arrayFlags = RefDynamicArrayOfRValue::kImmutable;
    ASSERT_TRUE(used->Resize(40));
    HbObjectBase::FreeObject(used, true);
    EXPECT_EQ(RefDynamicArrayOfRValue::PoolCount(), 1);

    // Read after the object went to the pool. Taking it back and filling its inline storage must
    // not raise the number.
    const int64_t allocations = MemoryManager_GetAllocationCount();
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    ASSERT_TRUE(array->Resize(RefDynamicArrayOfRValue::kInlineCapacity));
    EXPECT_EQ(MemoryManager_GetAllocationCount(), allocations);
    Track(array);
    // Only the address of the freed object is compared; it is not read through the old pointer.
    EXPECT_EQ(static_cast<void*>(array), static_cast<void*>(used));
    EXPECT_EQ(RefDynamicArrayOfRValue::PoolCount(), 0);
    EXPECT_EQ(array->m_refCount, 1);
    EXPECT_EQ(array->m_owner, 0);
    EXPECT_FALSE(array->IsImmutable());
    EXPECT_TRUE(array->UsesInlineStorage());
    EXPECT_EQ(GCSlotTable_Get(array->m_gcSlot), array);
    for (int32_t i = 0; i < array->Length(); ++i) EXPECT_EQ(array->ElementAt(i)->real, 0) << i;

    // The free list is bounded; the rest goes back to the memory manager.
    std::vector<RefDynamicArrayOfRValue*> many;
    // The <= makes one object more than the pool may keep. All are created before the first is
    // freed, since New would otherwise take them back out of the pool.
    for (int32_t i = 0; i <= RefDynamicArrayOfRValue::kPoolLimit; ++i)
        many.push_back(RefDynamicArrayOfRValue::New());
    for (RefDynamicArrayOfRValue* each : many) HbObjectBase::FreeObject(each, true);
    EXPECT_EQ(RefDynamicArrayOfRValue::PoolCount(), RefDynamicArrayOfRValue::kPoolLimit);
    RefDynamicArrayOfRValue::FreePool();
    EXPECT_EQ(RefDynamicArrayOfRValue::PoolCount(), 0);
}

// Property objects.

struct Call {
    CInstance* self;
    CInstance* other;
    int argc;
    RValue first;
    RValue second;
};
// Holds the latest accessor call only, so a test has to check it before the next get or set.
Call g_call;
// Selects what the getter returns: null gives the number 42, an object gives a struct value. Tests
// set it back to null because it outlives them.
HbObjectBase* g_getterResult;

RValue& RecordingGetter(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    g_call = {self, other, argc, *args[0], RValue_Undefined()};
    result.flags = 0;
    if (g_getterResult) {
        result.obj = g_getterResult;
        result.kind = kValueStruct;
    } else {
        result.real = 42;
        result.kind = kValueNumber;
    }
    return result;
}

// The new value comes first and the index second; for a getter the index is the only argument.
RValue& RecordingSetter(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    g_call = {self, other, argc, *args[0], *args[1]};
    return result;
}

TEST_F(ArrayTest, PropertyObjectsCallTheirGetterAndSetter) {
    HbObjectBase* bound = Old(0);
    HbObjectBase* caller = Old(0);
    HbObjectBase* property = CreatePropertyObject(bound, RecordingGetter, RecordingSetter);
    Track(property);
    EXPECT_EQ(property->m_kind, kObjectProperty);
    EXPECT_STREQ(property->m_className, "Property");
    EXPECT_TRUE(property->IsExtensible());
    EXPECT_EQ(property->m_slotCount, 3);
    EXPECT_EQ(property->m_prototype, nullptr);
    RValue value = RValue_Undefined();
    value.obj = property;
    value.kind = kValueStruct;

    RValue result = RValue_Undefined();
    g_getterResult = nullptr;
    Property_Get(&result, &value, caller, 7);
    EXPECT_EQ(result.real, 42);
    EXPECT_EQ(g_call.self, reinterpret_cast<CInstance*>(bound));
    // A bound property passes its own object as both self and other, and the caller given here
    // goes unused.
    EXPECT_EQ(g_call.other, reinterpret_cast<CInstance*>(bound));
    EXPECT_EQ(g_call.argc, 1);
    EXPECT_EQ(g_call.first.Kind(), kValueInt64);
    EXPECT_EQ(g_call.first.v64, 7);

    const RValue stored = Number(3);
    Property_Set(&value, &stored, caller, 2);
    EXPECT_EQ(g_call.self, reinterpret_cast<CInstance*>(bound));
    EXPECT_EQ(g_call.first.real, 3);
    EXPECT_EQ(g_call.second.Kind(), kValueInt64);
    EXPECT_EQ(g_call.second.v64, 2);
    // Setting calls the setter and leaves the accessor in place instead of overwriting it.
    EXPECT_EQ(value.obj, property);

    // An element holding the accessor is read through it.
    RValue a = Make({0});
    Array_SetElement(&a, &value, nullptr, static_cast<int32_t>(kArrayNoIndex));  // a := the accessor
    // a now holds the accessor and no array, so index 5 is not checked against a length but handed
    // to the getter.
    ASSERT_TRUE(Array_GetElementRef(&result, &a, caller, 5, false, false));
    EXPECT_EQ(g_call.first.v64, 5);

    // Unbound: the caller's self; a struct result is reported to the barrier.
    property->m_slots[kPropertySlotSelf].ptr = nullptr;
    HbObjectBase* young = Old(0);
    g_getterResult = young;
    // The generation 3 root is the container for the barrier, so the generation 0 result has to be
    // remembered.
    GCRoot_Push(Old(3));
    Property_Get(&result, &value, caller, 0);
    GCRoot_Pop(1);
    EXPECT_EQ(g_call.self, reinterpret_cast<CInstance*>(caller));
    EXPECT_EQ(result.obj, young);
    EXPECT_TRUE(Remembered(0, young));
    g_getterResult = nullptr;

    // Neither the property nor the call supplies an object here.
    EXPECT_EQ(ScriptErrorOf([&] { Property_Get(&result, &value, nullptr, 0); }),
              "Dynamically bound property called with NULL self");
    // The caller is valid in the next two calls, so the missing function alone causes the errors.
    property->m_slots[kPropertySlotGetter].ptr = nullptr;
    property->m_slots[kPropertySlotSetter].ptr = nullptr;
    EXPECT_EQ(ScriptErrorOf([&] { Property_Get(&result, &value, caller, 0); }), "Unable to get property");
    EXPECT_EQ(ScriptErrorOf([&] { Property_Set(&value, &stored, caller, 0); }), "Unable to set property");

    // Anything else is copied and assigned.
    RValue plain = Number(8);
    Property_Get(&result, &plain, nullptr, 0);
    EXPECT_EQ(result.real, 8);
    Property_Set(&plain, &stored, nullptr, 0);
    EXPECT_EQ(plain.real, 3);
    // Source and target are the same value, which must survive being assigned to itself.
    Property_Set(&plain, &plain, nullptr, 0);
    EXPECT_EQ(plain.real, 3);
}

}  // namespace
