/*
 * Checks the tagged value record at the bit level: its layout and kind names, and what copying,
 * assigning and releasing do for plain kinds, strings, arrays, structs and owned pointers. Strings
 * and arrays are counted records reached through the value, so the tests keep the raw record
 * pointer beside the values and follow m_refCount through each step. Leaks are found by taking
 * memory manager counts before and after and comparing the differences. Process-wide state, such
 * as the failure handler, the container stack and CurrentArrayOwner, is put back by the test that
 * sets it, because later tests run in the same process.
 */
#include "core/rvalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "block_count_warmup.h"
#include "core/bucket.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/ref_array.h"

namespace {

// Blocks the memory manager has handed out and not taken back.
int64_t LiveBlocks() {
    // The absolute number has no meaning of its own, since it includes blocks that were live
    // before the test. Callers subtract an earlier reading from a later one.
    int64_t live = MemoryManager_GetStats().heapBlocks;
    for (int i = 0; i < kMemoryManagerBuckets; ++i) live += MemoryManager_GetBucket(i)->inUse;
    return live;
}

// Writes the raw fields only. No reference is taken, so a record stored in the value afterwards
// keeps its old count.
RValue Bits(uint64_t payload, uint32_t flags, uint32_t kind) {
    RValue v;
    v.v64 = static_cast<int64_t>(payload);
    v.flags = flags;
    v.kind = kind;
    return v;
}

// Differences in the flags or in the top byte of kind count as well, even where two values would
// read the same.
bool SameBits(const RValue& a, const RValue& b) {
    return std::memcmp(&a, &b, sizeof(RValue)) == 0;
}

class RValueTest : public ::testing::Test {
protected:
    void SetUp() override { WarmUpBlockCounts(); }
};

TEST_F(RValueTest, FixedBitPatternsAndKindNames) {
    EXPECT_TRUE(SameBits(RValue_Undefined(), Bits(0, 0, 5)));
    EXPECT_TRUE(SameBits(RValue_Unset(), Bits(0, 0, 0xFFFFFF)));

    // The last rows hold the edge cases: 99 has no name of its own, and 0x0500000A still reads as
    // int64 because the top byte plays no part in the name.
    const struct {
        uint32_t kind;
        const char* name;
    } names[] = {{0, "number"},       {1, "string"},   {2, "array"},
                 {3, "ptr"},          {4, "vec3"},     {5, "undefined"},
                 {6, "struct"},       {7, "int32"},    {8, "vec4"},
                 {9, "vec44"},        {10, "int64"},   {11, "accessor"},
                 {12, "null"},        {13, "bool"},    {14, "iterator"},
                 {0xFFFFFF, "unset"}, {99, "unknown"}, {0x05000000 | 10, "int64"}};
    for (const auto& entry : names) {
        const RValue v = Bits(0, 0, entry.kind);
        EXPECT_STREQ(RValue_KindName(&v), entry.name) << entry.kind;
    }

    // A struct value is named after the object it points to, so the same kind that gave "struct"
    // with a null payload above gives "method" here. The value does not own the object, which is
    // why it is freed by hand.
    HbObjectBase* method = HbObjectBase::Alloc(0, kValueUnset, kObjectMethod, false);
    RValue v = Bits(0, 0, kValueStruct);
    v.obj = method;
    EXPECT_STREQ(RValue_KindName(&v), "method");
    HbObjectBase::FreeObject(method, true);
}

TEST_F(RValueTest, UnmanagedKindsAreCopiedAsSixteenPlainBytes) {
    const int64_t before = MemoryManager_GetAllocationCount();
    // Kinds 1, 2 and 6 (string, array, struct) are left out because they refer to records or
    // objects. The top byte must survive copying too: kind 10 is stored as 0xAB00000A and has to
    // come back as exactly that.
    for (uint32_t kind : {0u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 0xFFFFFFu, 99u}) {
        const RValue source = Bits(0x1122334455667788ull, 0xA5A5A5A0, kind | 0xAB000000);
        RValue copy;
        RValue_CopyConstruct(&copy, &source);
        EXPECT_TRUE(SameBits(copy, source)) << kind;
        RValue assigned = Bits(1, 2, kValueNumber);
        assigned = source;
        EXPECT_TRUE(SameBits(assigned, source)) << kind;
        RValue_Free(&copy);  // ptr without the owning flag, and every plain kind: untouched
        EXPECT_TRUE(SameBits(copy, source)) << kind;
    }
    EXPECT_EQ(MemoryManager_GetAllocationCount(), before);
}

TEST_F(RValueTest, StringRecordsCountTheirValues) {
    // Block counts are taken before any check: the test framework allocates as it records.
    const int64_t live = LiveBlocks();
    const int64_t allocations = MemoryManager_GetAllocationCount();
    RValue a;
    RValue_InitString(&a, "hello");
    const int64_t made = MemoryManager_GetAllocationCount() - allocations;
    const int64_t live_one = LiveBlocks() - live;
    // Kept apart from the value because RValue_Free clears the string pointer. The record itself
    // stays readable after b is released, since a still holds it.
    RefString* record = a.str;
    RValue b;
    RValue_CopyConstruct(&b, &a);
    // The count goes 1 after init, 2 after the copy and 1 after b is released. Releasing a then
    // drops the last reference, and both blocks go back together.
    const int32_t count_two = record->m_refCount;
    RValue_Free(&b);
    const int32_t count_one = record->m_refCount;
    const int64_t live_after_copy = LiveBlocks() - live;
    RValue_Free(&a);
    const int64_t live_end = LiveBlocks() - live;

    EXPECT_EQ(made, 2);  // record and text
    EXPECT_EQ(live_one, 2);
    EXPECT_EQ(count_two, 2);
    EXPECT_EQ(count_one, 1);
    EXPECT_EQ(live_after_copy, 2);
    EXPECT_EQ(live_end, 0);
    EXPECT_EQ(b.Kind(), kValueString);  // a released string keeps its kind and reads as ""
    EXPECT_EQ(b.str, nullptr);
    EXPECT_STREQ(RValue_StringText(&b), "");

    RValue c;
    RValue_InitString(&c, "hello");
    EXPECT_EQ(c.Kind(), kValueString);
    EXPECT_EQ(c.str->m_refCount, 1);
    EXPECT_EQ(c.str->m_length, 5);
    EXPECT_STREQ(c.str->m_text, "hello");
    RValue_Free(&c);

    RValue null_text;
    RValue_InitString(&null_text, nullptr);
    // Null text still produces a record, so str can be followed but m_text must be checked. That
    // differs from the null record below, where str itself is null.
    EXPECT_EQ(null_text.str->m_text, nullptr);
    EXPECT_EQ(null_text.str->m_length, 0);
    RValue_Free(&null_text);

    // A null record is copied and released without effect.
    RValue empty = Bits(0, 0, kValueString);
    RValue copy;
    RValue_CopyConstruct(&copy, &empty);
    EXPECT_TRUE(SameBits(copy, empty));
    RValue_Free(&copy);
    EXPECT_TRUE(SameBits(copy, empty));
}

TEST_F(RValueTest, AssignAndShareStrings) {
    const int64_t live = LiveBlocks();
    RValue v;
    RValue_InitString(&v, "old");
    // Nonzero beforehand, so that the later check for 0 proves the assignment resets the flags.
    v.flags = 7;
    RValue_AssignString(&v, "new");
    const int64_t live_assigned = LiveBlocks() - live;  // the old record and text are gone
    RValue shared = RValue_Real(3);
    // Sharing adds a reference to v's record and makes no new one. The two releases that follow
    // take the count from 2 to 1 to 0.
    RValue_SetStringShared(&shared, v.str);
    const int32_t count_shared = v.str->m_refCount;
    RValue_Free(&shared);
    RValue_Free(&v);
    const int64_t live_end = LiveBlocks() - live;

    EXPECT_EQ(live_assigned, 2);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(count_shared, 2);
    EXPECT_EQ(shared.Kind(), kValueString);
    EXPECT_EQ(live_end, 0);

    RValue text;
    // The inner assignment yields text itself, so the string replaces a number, which has no
    // record to release.
    RValue_AssignString(&(text = RValue_Real(1)), "new");
    EXPECT_STREQ(RValue_StringText(&text), "new");
    RValue_Free(&text);
}

TEST_F(RValueTest, TextHelpers) {
    // Two nulls give null, while one null counts as empty text. Non-null results are blocks owned
    // by the caller and go back through MemoryManager::Free.
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
    char* x = String_Concat(nullptr, "x");
    EXPECT_STREQ(x, "x");
    char* ab = String_Concat("a", "bc");
    EXPECT_STREQ(ab, "abc");
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    char* copy = String_Duplicate("text");
    EXPECT_STREQ(copy, "text");
    MemoryManager::Free(x);
    MemoryManager::Free(ab);
    MemoryManager::Free(copy);

    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(StrNLen(unterminated, 4), 4);  // never looks past n bytes
    EXPECT_EQ(StrNLen("ab", 10), 2);
    EXPECT_EQ(StrNLen("abc", 0), 0);
}

// Global because the handler is a plain function with nowhere to carry context. Tests clear it
// before installing the handler, so an earlier message cannot satisfy a check.
std::string g_failure;
void RecordFailure(const char* text, int) {
    g_failure = text;
}

TEST_F(RValueTest, TextTooLongForTheLengthFieldIsRefused) {
    g_failure.clear();
    MemoryManager_SetFailureHandler(RecordFailure);
    RefString record;
    const char text[] = "not read";
    // The length 2^31 is 2147483648, and the zero byte makes 2147483649, the number looked for in
    // the report. The array holds just 9 bytes, so the refusal has to come before any of it is
    // read.
    record.Init(text, size_t{1} << 31);
    MemoryManager_SetFailureHandler(nullptr);
    EXPECT_NE(g_failure.find("2147483649"), std::string::npos) << g_failure;
    // A refused Init still leaves a usable record: no text, length 0 and one reference.
    EXPECT_EQ(record.m_text, nullptr);
    EXPECT_EQ(record.m_length, 0);
    EXPECT_EQ(record.m_refCount, 1);
}

TEST_F(RValueTest, JoinedRecordsAreOneBlockFreedWhole) {
    const int64_t live = LiveBlocks();
    const int64_t allocations = MemoryManager_GetAllocationCount();
    RefString* joined = RefString::NewJoined("ab", 2, "cde", 3);
    RefString* empty = RefString::NewJoined(nullptr, 0, nullptr, 0);
    const int64_t made = MemoryManager_GetAllocationCount() - allocations;
    const int64_t live_two = LiveBlocks() - live;
    ASSERT_NE(joined, nullptr);
    ASSERT_NE(empty, nullptr);
    // Text, length and count are copied out here because the record is gone by the time they are
    // checked.
    const std::string text = joined->m_text;
    const int32_t length = joined->m_length, count = joined->m_refCount;
    const std::string empty_text = empty->m_text;
    // Shared like any record: the last release frees the block.
    RefString::AddRef(joined);
    // Two references go down to one, so both joined blocks are still live at the next reading.
    RefString::Release(joined);
    const int64_t live_after_copy = LiveBlocks() - live;
    RefString::Release(joined);
    RefString::Release(empty);
    const int64_t live_end = LiveBlocks() - live;

    EXPECT_EQ(text, "abcde");
    EXPECT_EQ(length, 5);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(empty_text, "");
    EXPECT_EQ(made, 2) << "one block each";
    EXPECT_EQ(live_two, 2);
    EXPECT_EQ(live_after_copy, 2);
    EXPECT_EQ(live_end, 0);

    // Too long for the length field: refused through the failure report, the texts never read.
    g_failure.clear();
    MemoryManager_SetFailureHandler(RecordFailure);
    const char half[] = "not read";
    // Either half would fit by itself. The sum is 2^31, and with the zero byte the request is
    // 2147483649. Here refusal means a null result, unlike Init, which works on an existing
    // record.
    RefString* refused = RefString::NewJoined(half, size_t{1} << 30, half, size_t{1} << 30);
    MemoryManager_SetFailureHandler(nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(g_failure.find("2147483649"), std::string::npos) << g_failure;
}

TEST_F(RValueTest, ArrayCopiesCountAndReportToTheBarrier) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    HbObjectBase* container = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    CurrentArrayOwner = 77;
    RValue a = Bits(0, 0, kValueArray);
    a.arr = array;
    RememberedSet* young = GC_GetGeneration(0)->rememberedSet;

    // The copy is written into an older container: the array becomes a root of its generation.
    container->m_generation = 1;
    // The container must be marked older and pushed before the copy, because the copy looks at the
    // container stack to decide whether the array has to be remembered.
    GCRoot_Push(container);
    RValue b;
    RValue_CopyConstruct(&b, &a);
    GCRoot_Pop(1);
    EXPECT_EQ(array->m_refCount, 2);
    EXPECT_EQ(array->m_owner, 77);
    EXPECT_NE(young->Find(array), nullptr);
    // The array is freed at the end of this test, so its entry must not stay behind in the set.
    RememberedSet_Remove(GC_GetGeneration(0), array);

    // Release drops a count, never frees, and gives an ownerless array the owner.
    array->m_owner = 0;
    CurrentArrayOwner = 78;
    RValue_Free(&b);
    RValue_Free(&a);
    EXPECT_EQ(array->m_refCount, 0);
    EXPECT_EQ(array->m_owner, 78);
    // A count of zero leaves the array in its collector slot, unlike a string record, which goes
    // with its last reference. Hence the explicit FreeObject below.
    EXPECT_EQ(GCSlotTable_Get(array->m_gcSlot), array);

    // A struct copy made with an empty container stack applies no barrier and counts nothing.
    RValue s = Bits(0, 0, kValueStruct);
    s.obj = container;
    RValue t;
    const uint32_t remembered = young->Count();
    RValue_CopyConstruct(&t, &s);
    EXPECT_EQ(t.obj, container);
    for (int g = 0; g < kGCGenerations; ++g)
        EXPECT_EQ(GC_GetGeneration(g)->rememberedSet->Find(container), nullptr);
    EXPECT_EQ(young->Count(), remembered);
    RValue_Free(&t);
    EXPECT_EQ(t.obj, container);

    CurrentArrayOwner = 0;
    HbObjectBase::FreeObject(array, true);
    HbObjectBase::FreeObject(container, true);
}

// Counts its own destruction through a counter that must outlive it. The base destructor is
// virtual, so deleting through the base pointer reaches this one.
struct Counted : RValueOwnedObject {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST_F(RValueTest, OwningPtrDestroysItsObjectOnce) {
    int deaths = 0;
    // Lives on the stack, so releasing a value that merely borrows it must not delete it. Its own
    // destructor runs after the last check.
    Counted kept(&deaths);
    RValue borrowed = Bits(0, 0, kValuePtr);
    borrowed.ptr = &kept;
    RValue_Free(&borrowed);
    EXPECT_EQ(deaths, 0);

    RValue owning = Bits(0, kValueFlagOwnsObject, kValuePtr);
    owning.ptr = new Counted(&deaths);
    RValue_Free(&owning);
    // The second release finds nothing left to destroy, so the count stays at 1.
    RValue_Free(&owning);
    EXPECT_EQ(deaths, 1);
}

TEST_F(RValueTest, AssignmentReleasesBeforeCopying) {
    RValue v;
    RValue_InitString(&v, "self");
    RefString* record = v.str;
    // The value holds the only reference. A bare release followed by a copy would free the record
    // and then read it.
    v = v;
    EXPECT_EQ(v.str, record);
    EXPECT_EQ(record->m_refCount, 1);

    // The destination holds the only reference to the same array.
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    RValue a = Bits(0, 0, kValueArray);
    a.arr = array;
    RValue alias = a;  // plain bytes: the same single reference seen twice
    // The count may pass through 0 on its way back to 1, which is harmless because arrays are not
    // freed at zero.
    a = alias;
    EXPECT_EQ(array->m_refCount, 1);
    EXPECT_EQ(a.arr, array);

    // The old string goes before the new value comes in.
    const int64_t live = LiveBlocks();
    v = RValue_Real(4.5);
    // The two blocks are the record and the text of "self".
    EXPECT_EQ(LiveBlocks(), live - 2);
    EXPECT_EQ(v.Kind(), kValueNumber);
    EXPECT_EQ(v.real, 4.5);

    // The destination is filled with ones to show that copy construction overwrites every bit and
    // does not treat the old contents as a value to release.
    RValue dirty = Bits(0xFFFFFFFFFFFFFFFFull, 0xFF, 0xFF);
    const RValue number = Bits(0x4000000000000000ull, 3, kValueNumber);
    RValue_CopyConstruct(&dirty, &number);
    EXPECT_TRUE(SameBits(dirty, number));

    RValue_Free(&a);
    HbObjectBase::FreeObject(array, true);
}

}  // namespace
