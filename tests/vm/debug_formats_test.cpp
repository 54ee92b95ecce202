// What the debugger reads of values, strings, variable lists and the ds_* containers: replies
// written into a real buffer and read back with its typed reads, over the collector's real
// structs and the containers' real id tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/gc_test_support.h"
#include "core/gc_thread.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/variable_names.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "run/instance.h"
#include "vm/debug_ds_views.h"
#include "vm/debug_handles.h"
#include "vm/debug_reply_reader.h"
#include "vm/debug_values.h"
#include "vm/interpreter_support.h"

namespace {

using vm_test::NewReply;
using vm_test::ReplyReader;

// The result owns its text, so the test that made it calls RValue_Free after the last write that
// reads it.
RValue Str(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

// v64 is cleared before obj is stored, so no stale bytes remain in the payload. The kind is struct
// even for a null pointer: Obj(nullptr) is a struct value without an object, a case the writers
// have to handle.
RValue Obj(HbObjectBase* obj) {
    RValue v;
    v.v64 = 0;
    v.obj = obj;
    v.flags = 0;
    v.kind = kValueStruct;
    return v;
}

// The returned object has no root. A test that needs it to outlive a collection must hold it
// through a GCRootScope or a global.
HbObjectBase* NewStruct() {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    return v.obj;
}

// Gives a test a loaded one-code game, an empty reply buffer, and a clean handle registry and
// container tables afterwards.
class DebugFormatsTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // This one-instruction program is what makes Code(0) available to the code handle test.
        Load(".code main\n exit.i\n");
        reply_.reset(NewReply());
    }
    // Handles and containers sit in tables outside the fixture, so they are emptied here, before
    // the base class takes its runtime down. Without this the next test would start with ids and
    // handles left over from this one.
    void TearDown() override {
        DebugHandle_Clear();
        DS_DestroyAll();
        reply_.reset();
        InterpreterTest::TearDown();
    }
    // A reader starts at the first byte of the reply. Tests finish their writes first, and take a
    // new reader after reply_ is reset.
    ReplyReader Read() { return ReplyReader(*reply_); }

    std::unique_ptr<Buffer_Standard> reply_;
};

// Runs two passes over sample values: the first checks the kind word and the number of bytes after
// it, the second decodes those bytes. Splitting them shows whether a failure lies in the layout or
// in the content.
TEST_F(DebugFormatsTest, EachValueKindCarriesItsPayload) {
    RValue i32;
    // Setting v32 fills half of the payload, so the eight bytes are zeroed first.
    i32.v64 = 0;
    i32.v32 = -7;
    i32.flags = 0;
    i32.kind = kValueInt32;
    RValue i64 = i32;
    // 1 << 40 does not fit in 32 bits, so a writer that sent just the low half would give 0 here.
    i64.v64 = int64_t{1} << 40;
    i64.kind = kValueInt64;
    // A bool keeps its value as a double, which is why the table below expects 8 payload bytes for
    // it rather than one or four.
    RValue boolean = RValue_Real(1);
    boolean.kind = kValueBool;
    // A string kind with a null text pointer. It goes out as "<null>": 4 length bytes, then 6
    // characters and the terminator, 4 + 7 in the table.
    RValue missing_text;
    missing_text.v64 = 0;
    missing_text.flags = 0;
    missing_text.kind = kValueString;
    // The copied payload is 1 << 40 on purpose: because it is not zero, reading 0 later shows that
    // the writer withheld it.
    RValue pointer = i64;
    pointer.kind = kValuePtr;
    RValue flagged = RValue_Real(3);
    flagged.kind |= 0x10000000u;  // a flag above the 28 kind bits stays in the word

    struct Case {
        const char* what;
        RValue value;
        // Counts what follows the 4-byte kind word. A string takes a 4-byte length plus its text
        // and terminator, so "hi" needs 4 + 3.
        int payload_bytes;
    };
    RValue hi = Str("hi");
    const Case cases[] = {
        {"number", RValue_Real(2.5), 8},
        {"bool", boolean, 8},
        {"string", hi, 4 + 3},
        {"no text", missing_text, 4 + 7},
        {"int32", i32, 4},
        {"int64", i64, 8},
        {"pointer", pointer, 8},
        {"undefined", RValue_Undefined(), 0},
        {"unset", RValue_Unset(), 0},
        {"flagged number", flagged, 8},
    };
    for (const Case& c : cases) {
        reply_.reset(NewReply());
        Debug_WriteValue(c.value, reply_.get());
        ReplyReader r = Read();
        // Compares the whole stored word, not the masked kind, so the flagged number must arrive
        // with its flag still set.
        EXPECT_EQ(r.U32(), c.value.kind) << c.what << ": the kind word as stored";
        EXPECT_EQ(r.Left(), c.payload_bytes) << c.what;
    }

    struct Check {
        RValue value;
        // Runs after the kind word has been consumed, so it starts at the payload. The lambdas
        // capture nothing, which is what lets them convert to a plain function pointer.
        void (*read)(ReplyReader&);
    };
    const Check checks[] = {
        {RValue_Real(2.5), [](ReplyReader& r) { EXPECT_EQ(r.F64(), 2.5); }},
        {hi, [](ReplyReader& r) { EXPECT_EQ(r.String(), "hi"); }},
        {missing_text, [](ReplyReader& r) { EXPECT_EQ(r.String(), "<null>"); }},
        {i32, [](ReplyReader& r) { EXPECT_EQ(r.S32(), -7); }},
        {i64, [](ReplyReader& r) { EXPECT_EQ(r.U64(), uint64_t{1} << 40); }},
        {pointer, [](ReplyReader& r) { EXPECT_EQ(r.U64(), 0u) << "no address leaves the game"; }},
    };
    for (const Check& c : checks) {
        reply_.reset(NewReply());
        Debug_WriteValue(c.value, reply_.get());
        ReplyReader r = Read();
        r.U32();
        c.read(r);
    }
    // Freed after both loops, because both tables are built from hi and the second loop still
    // reads its text.
    RValue_Free(&hi);
}

// Over a fresh collector of its own: real collections free what nothing holds.
class DebugHandleTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        reply_.reset(NewReply());
    }
    // The handle registry is emptied while the collector still exists, so no handle to one of its
    // objects survives into the next test.
    void TearDown() override {
        DebugHandle_Clear();
        reply_.reset();
        CollectorTest::TearDown();
    }
    ReplyReader Read() { return ReplyReader(*reply_); }

    std::unique_ptr<Buffer_Standard> reply_;
};

TEST_F(DebugHandleTest, ObjectsGoAsRegistryHandlesThatAnswerOnlyWhileTheyLive) {
    HbObjectBase* kept = NewStruct();
    // The global keeps this struct alive through the collection below. The loose struct and the
    // array get no such holder.
    g_pGlobalObject->DefineObject("kept_struct", kept, 0);
    HbObjectBase* loose = NewStruct();
    RValue array;
    array.flags = 0;
    array.kind = kValueArray;
    array.arr = RefDynamicArrayOfRValue::New();

    // kept is written twice so that its two handles can be compared. The reads below follow this
    // order of writes exactly.
    Debug_WriteValue(Obj(kept), reply_.get());
    Debug_WriteValue(Obj(kept), reply_.get());
    Debug_WriteValue(Obj(loose), reply_.get());
    Debug_WriteValue(Obj(nullptr), reply_.get());
    Debug_WriteValue(array, reply_.get());
    ReplyReader r = Read();
    // An object value is the kind word, an 8-byte handle and a 4-byte object kind. A null object
    // has the same length, with 0 for both handle and object kind, so a reader stays in step
    // without a special case.
    ASSERT_EQ(r.U32(), kValueStruct);
    const uint64_t kept_handle = r.U64();
    EXPECT_EQ(r.S32(), kObjectStruct);
    r.U32();
    EXPECT_EQ(r.U64(), kept_handle) << "one id for the object's life";
    EXPECT_EQ(r.S32(), kObjectStruct);
    r.U32();
    const uint64_t loose_handle = r.U64();
    r.S32();
    EXPECT_EQ(r.U32(), kValueStruct);
    EXPECT_EQ(r.U64(), 0u) << "a null object";
    EXPECT_EQ(r.S32(), 0);
    EXPECT_EQ(r.U32(), kValueArray);
    const uint64_t array_handle = r.U64();

    for (uint64_t h : {kept_handle, loose_handle, array_handle}) {
        EXPECT_NE(h & kDebugObjectHandleBit, 0u) << "never an address";
        EXPECT_NE(h, reinterpret_cast<uint64_t>(kept));
    }
    EXPECT_EQ(DebugHandle_Resolve(kept_handle, kObjectStruct), kept);
    EXPECT_EQ(DebugHandle_Resolve(array_handle, kObjectArray), reinterpret_cast<HbObjectBase*>(array.arr));
    // The array handle that resolved under kObjectArray gives null under kObjectStruct, so a
    // caller that names the kind it expects does not get an object of another type to cast.
    EXPECT_EQ(DebugHandle_Resolve(array_handle, kObjectStruct), nullptr) << "of the kind asked only";
    EXPECT_EQ(DebugHandle_Resolve(reinterpret_cast<uint64_t>(kept), -1), nullptr)
        << "an address is no handle";

    // Nothing holds the loose struct or the array: a full collection frees them.
    GC_Collect(4);
    // The order matters: the collector thread has to be idle before the free lists are processed,
    // and the handles are asked after that. Asked earlier, they could still find objects that are
    // waiting to be freed.
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
    EXPECT_EQ(DebugHandle_Resolve(kept_handle, kObjectStruct), kept);
    EXPECT_EQ(DebugHandle_Resolve(loose_handle, -1), nullptr) << "a freed struct answers as missing";
    EXPECT_EQ(DebugHandle_Resolve(array_handle, -1), nullptr);

    // kept is still alive at this point, so the null below comes from the cleared registry and not
    // from a freed object.
    DebugHandle_Clear();
    EXPECT_EQ(DebugHandle_Resolve(kept_handle, -1), nullptr) << "emptied at disconnect";
    EXPECT_EQ(DebugHandle_Count(), 0);
}

TEST_F(DebugFormatsTest, CodeHandlesDecodeToTheCodeIndexAndAnOffsetInsideIt) {
    CCode* main = Code(0);
    main->m_buffer->PreDecode();
    const uint64_t start = DebugHandle_OfCode(main);
    // The upper 32 bits hold the code index plus one and the lower 32 the byte offset, so code 0
    // starts at 1 << 32. The added one leaves 0 free to mean no code, which is what a null CCode
    // gives.
    EXPECT_EQ(start, uint64_t{1} << 32);
    EXPECT_EQ(DebugHandle_ResolveCodeStart(start), Code_GetByIndex(0));
    CCode* code = nullptr;
    uint32_t offset = 0;
    // Offsets run from 0 to m_size - 1, so start + m_size is already outside. The next call asks
    // for index 98, since 99 in the upper half is the index plus one.
    EXPECT_FALSE(DebugHandle_ResolveInstruction(start + main->m_buffer->m_size, &code, &offset)) << "the end";
    EXPECT_FALSE(DebugHandle_ResolveInstruction(uint64_t{99} << 32, &code, &offset)) << "no such code";
    EXPECT_FALSE(DebugHandle_ResolveInstruction(0, &code, &offset));
    EXPECT_EQ(DebugHandle_OfCode(nullptr), 0u);
}

TEST_F(DebugFormatsTest, StringForms) {
    // The two lengths sit on either side of the limit: 300 characters are cut to 255, while 255
    // must pass unchanged.
    const std::string long_text(300, 'a');
    const std::string exact(255, 'b');
    Debug_WriteString(reply_.get(), nullptr);
    Debug_WriteStringCut(reply_.get(), long_text.c_str());
    Debug_WriteStringCut(reply_.get(), exact.c_str());
    // Five bytes are padded to the next multiple of four, which makes 8, while four bytes need no
    // padding. The length word gives the unpadded count in both cases.
    Debug_WriteBytesPadded(reply_.get(), "abcde", 5);
    Debug_WriteBytesPadded(reply_.get(), "abcd", 4);
    ReplyReader r = Read();
    EXPECT_EQ(r.String(), "<null>");
    EXPECT_EQ(r.String(), std::string(255, 'a')) << "cut to 255, sent with length 256";
    EXPECT_EQ(r.String(), exact);
    EXPECT_EQ(r.U32(), 5u);
    const int32_t before = r.Left();
    // The body adds 3 and the loop header 1, so i goes 0, 4, 8 and exactly two words are read.
    for (int i = 0; i < 5; ++i) r.U32(), i += 3;  // 8 bytes: five and three zeros
    EXPECT_EQ(before - r.Left(), 8);
    EXPECT_EQ(r.U32(), 4u);
    // The bytes 'a' to 'd' are 0x61 to 0x64. Read as a little-endian word, the first byte ends up
    // lowest.
    EXPECT_EQ(r.U32(), 0x64636261u);
    EXPECT_EQ(r.Left(), 0);

    // A request's string: length and bytes, clamped to what the request holds.
    Buffer_Standard request(16, kBufferKindFixed, 1);
    // Length 3 and "xyz" fill offsets 0 to 6, and the length 200 fills 7 to 10. Five bytes are
    // left: 'q' and four zeros. The second string must therefore be clamped to those five and end
    // at the first zero.
    const uint8_t bytes[16] = {3, 0, 0, 0, 'x', 'y', 'z', 200, 0, 0, 0, 'q', 0, 0, 0, 0};
    std::memcpy(request.data, bytes, 16);
    EXPECT_EQ(Debug_ReadString(&request), "xyz");
    EXPECT_EQ(Debug_ReadString(&request), "q") << "a length past the request takes what is left";
    // The clamped read used up the request, so this string has neither a length nor bytes left and
    // comes back empty.
    EXPECT_EQ(Debug_ReadString(&request), "");
    EXPECT_EQ(Debug_ReadU32(&request), 0u) << "past the end reads zeros";
}

TEST_F(DebugFormatsTest, StructVariablesWalkThePrototypesOnceAndSkipTheSharedClasses) {
    HbObjectBase* child = NewStruct();
    HbObjectBase* parent = NewStruct();
    HbObjectBase* shared = NewStruct();
    // Defining variables can allocate, so the three objects are rooted for the whole test; a
    // collection in between must not take them.
    GCRootScope root_child(child), root_parent(parent), root_shared(shared);
    child->DefineReal("own", 1, 0);
    parent->DefineReal("inherited", 2, 0);
    shared->DefineReal("hidden", 3, 0);
    // The class name is what marks an object as shared. Its variable "hidden" must not appear,
    // which is why the count below is 2 and not 3.
    shared->m_className = "[[Instance]]";
    child->m_prototype = parent;
    parent->m_prototype = shared;
    shared->m_prototype = child;  // a cycle ends at the object already walked

    // Both calls write into one reply, so the second must begin right after the first. The
    // leftover check at the end then covers the two together.
    Debug_WriteStructVariables(reply_.get(), child, true);
    Debug_WriteStructVariables(reply_.get(), child, false);
    ReplyReader r = Read();
    // One count covers the whole prototype chain and comes before the entries. The object's own
    // variables precede the inherited ones.
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.String(), "own");
    EXPECT_EQ(r.U32(), kValueNumber);
    EXPECT_EQ(r.F64(), 1);
    EXPECT_EQ(r.String(), "inherited");
    r.U32();
    EXPECT_EQ(r.F64(), 2);
    EXPECT_EQ(r.U32(), 0u) << "the flag clear: the count 0 alone";
    EXPECT_EQ(r.Left(), 0);
    // The cycle is undone before the roots go out of scope, so that nothing running later follows
    // prototypes in a circle.
    child->m_prototype = parent->m_prototype = shared->m_prototype = nullptr;
}

TEST_F(DebugFormatsTest, GlobalsAndReferences) {
    HbObjectBase* s = NewStruct();
    g_pGlobalObject->DefineReal("score_value", 42, 0);
    g_pGlobalObject->DefineObject("a_struct", s, 0);
    *g_pGlobalObject->GetOrCreateVarByName("null_object") = Obj(nullptr);
    const int32_t score_id = Variable_FindSlot("score_value");
    const int32_t struct_id = Variable_FindSlot("a_struct");
    // Slots of script variables start at 100000, and the reply carries the slot minus that base:
    // slot 100003 goes out as 3. The comparisons below subtract the same amount.
    ASSERT_GE(score_id, 100000);

    Debug_WriteGlobals(reply_.get(), true);
    ReplyReader r = Read();
    const uint32_t count = r.U32();
    std::vector<int32_t> ids;
    // Entries are matched by id, not by position, because the list may hold other globals and its
    // order is not fixed here. ReadValue consumes a whole value of whatever kind, which keeps the
    // reader at the next id.
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = r.S32();
        ids.push_back(id);
        const ReplyReader::Value v = r.ReadValue();
        if (id == score_id - 100000) {
            EXPECT_EQ(v.real, 42);
        } else if (id == struct_id - 100000) {
            ASSERT_EQ(v.kind, kValueStruct);
            EXPECT_EQ(DebugHandle_Resolve(v.handle, kObjectStruct), s);
            EXPECT_EQ(v.s32, kObjectStruct);
        } else {
            EXPECT_NE(v.kind, kValueStruct) << "only the struct global goes as an object: " << id;
        }
    }
    // Turns a name into the id the reply uses and looks for it among the ids collected above.
    auto listed = [&](const char* name) {
        return std::find(ids.begin(), ids.end(), Variable_FindSlot(name) - 100000) != ids.end();
    };
    EXPECT_TRUE(listed("score_value"));
    EXPECT_TRUE(listed("a_struct"));
    // A global holding a null object is left out of the list, although Debug_WriteValue can write
    // such a value with handle 0.
    EXPECT_FALSE(listed("null_object"));
    EXPECT_FALSE(listed("ObjectContainer")) << "the collector's container is no script value";

    // An instance reference: the id; a struct or none: 0xFFFFFFFF and a value.
    reply_.reset(NewReply());
    // The third argument is the instance id, which is the one word expected for this reference.
    CInstance instance(0, 0, 123, 0, false);
    Debug_WriteInstanceRef(reply_.get(), &instance);
    Debug_WriteInstanceRef(reply_.get(), s);
    Debug_WriteInstanceRef(reply_.get(), nullptr);
    ReplyReader refs = Read();
    EXPECT_EQ(refs.U32(), 123u);
    // 0xFFFFFFFF in place of an id tells the reader that a value follows. After a real id nothing
    // more belongs to the reference, so the next word starts the next one.
    EXPECT_EQ(refs.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(refs.U32(), kValueStruct);
    EXPECT_EQ(DebugHandle_Resolve(refs.U64(), kObjectStruct), s);
    EXPECT_EQ(refs.S32(), 0);
    EXPECT_EQ(refs.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(refs.U32(), kValueUnset);
    EXPECT_EQ(refs.Left(), 0);
}

// ---- Container views and setters ----

struct Shown {
    // The number of elements in the whole container, whatever part of it was asked for.
    uint32_t size;
    // The number of entries that follow in this reply. It can be 0 while size is not.
    uint32_t n;
};

// Inherits the teardown that destroys the containers, so tests can leave theirs in the id tables.
class DebugViewTest : public DebugFormatsTest {
protected:
    // The echo, then size and count.
    Shown View(int32_t kind, int32_t id, int32_t start, ReplyReader* r, int32_t echoed_start) {
        EXPECT_EQ(r->U32(), static_cast<uint32_t>(kind));
        EXPECT_EQ(r->U32(), static_cast<uint32_t>(id));
        // The reply echoes the start it used, which can differ from the one requested: a list
        // asked for -1 echoes 0. That is why the caller passes the expected echo separately.
        EXPECT_EQ(r->U32(), static_cast<uint32_t>(echoed_start));
        (void)start;
        // Braces evaluate their elements from left to right, so size is read before n. Function
        // arguments would not promise that order.
        return {r->U32(), r->U32()};
    }
    // Element i has the value i, so a window can be checked from its start alone. Once added, the
    // list belongs to the id table; tests destroy it by id or leave it to the teardown.
    int32_t NewList(int n) {
        auto* list = new CDS_List();
        for (int i = 0; i < n; ++i) list->Add(RValue_Real(i));
        return DsListTable().Add(list);
    }
};

TEST_F(DebugViewTest, ListWindowsShowAtMostFiftyEntries) {
    const int32_t id = NewList(60);
    struct Case {
        int32_t start;
        uint32_t shown;
        int32_t first;
    };
    // The 60 elements exceed the window of 50. Start 0 shows 50, start 55 shows the last 60 - 55 =
    // 5, and starts at or past the end show none. A start of -1 gives the size but no entries,
    // because the list does not fit whole.
    for (const Case& c : {Case{-1, 0, 0}, Case{0, 50, 0}, Case{55, 5, 55}, Case{60, 0, 0}, Case{70, 0, 0}}) {
        reply_.reset(NewReply());
        DebugDS_View(reply_.get(), kDebugViewList, id, c.start);
        ReplyReader r = Read();
        const Shown s = View(kDebugViewList, id, c.start, &r, std::max(c.start, 0));
        EXPECT_EQ(s.size, 60u) << c.start;
        EXPECT_EQ(s.n, c.shown) << c.start;
        for (uint32_t i = 0; i < s.n; ++i) {
            EXPECT_EQ(r.U32(), kValueNumber);
            EXPECT_EQ(r.F64(), c.first + static_cast<int>(i));
        }
        EXPECT_EQ(r.Left(), 0) << c.start;
    }
    const int32_t small = NewList(3);
    reply_.reset(NewReply());
    DebugDS_View(reply_.get(), kDebugViewList, small, -1);
    ReplyReader r = Read();
    EXPECT_EQ(View(kDebugViewList, small, -1, &r, 0).n, 3u) << "a negative start shows a small list whole";
}

TEST_F(DebugViewTest, MissingIdsAndUnknownKindsAnswerAllOnes) {
    const int32_t list = NewList(1);
    // Destroying the list leaves an id that was valid a moment ago. The other ids in the table
    // were not created in this test, and kinds 6 and -1 name no container type.
    DsList_Destroy(list);
    struct Case {
        int32_t kind;
        int32_t id;
    };
    for (const Case& c : {Case{kDebugViewList, list}, Case{kDebugViewMap, 5}, Case{kDebugViewStack, -1},
                          Case{kDebugViewQueue, 0}, Case{kDebugViewPriority, 0}, Case{kDebugViewGrid, 7},
                          Case{6, 0}, Case{-1, 0}}) {
        reply_.reset(NewReply());
        DebugDS_View(reply_.get(), c.kind, c.id, 0);
        ReplyReader r = Read();
        // The echo of kind, id and start is sent even when the lookup fails. One word of all ones
        // then stands where the size would be, and nothing follows it.
        r.U32(), r.U32(), r.U32();
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << c.kind;
        EXPECT_EQ(r.Left(), 0);
        // The setter refuses the same targets, reporting 0 for not stored.
        EXPECT_EQ(DebugDS_Set(c.kind, c.id, 0, 0, RValue_Real(1)), 0) << c.kind;
    }
}

TEST_F(DebugViewTest, StackQueuePriorityAndMapOrders) {
    const int32_t stack = DsStack_Create();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    auto* map = new CDS_Map();
    // The values are kept ten apart, 0 to 3, 10 to 13, 20 to 23 and 30 to 33, so an entry from the
    // wrong container shows up at once. The priorities are half the loop index.
    for (int i = 0; i < 4; ++i) {
        DsStackTable().Get(stack)->Push(RValue_Real(i));
        queue->Enqueue(RValue_Real(10 + i));
        priority->Add(RValue_Real(20 + i), RValue_Real(0.5 * i));
        map->Add(RValue_Real(i), RValue_Real(30 + i));
    }
    const int32_t q = DsQueueTable().Add(queue);
    const int32_t p = DsPriorityTable().Add(priority);
    const int32_t m = DsMapIdTable().Add(map);

    struct Case {
        int32_t kind;
        int32_t id;
        std::vector<double> values;  // from start 1
    };
    // The map's own iteration order is recorded instead of assumed, because insertion order is not
    // something to rely on. The view must follow the same order.
    std::vector<double> map_values;
    map->ForEach([&](const DsMapEntry& e) { map_values.push_back(e.value.real); });
    // Start 1 skips one element in viewing order. The stack is seen from the top, so 3 is skipped
    // and 2, 1, 0 remain; the queue starts at its head, so 10 is skipped; the priority queue
    // leaves out 20, its lowest priority.
    const Case cases[] = {
        {kDebugViewStack, stack, {2, 1, 0}},
        {kDebugViewQueue, q, {11, 12, 13}},
        {kDebugViewPriority, p, {21, 22, 23}},
        {kDebugViewMap, m, {map_values[1], map_values[2], map_values[3]}},
    };
    for (const Case& c : cases) {
        reply_.reset(NewReply());
        DebugDS_View(reply_.get(), c.kind, c.id, 1);
        ReplyReader r = Read();
        const Shown s = View(c.kind, c.id, 1, &r, 1);
        EXPECT_EQ(s.size, 4u);
        ASSERT_EQ(s.n, 3u) << c.kind;
        for (double expected : c.values) {
            // A map entry sends its key as a full value before the value itself, so the key's kind
            // word and double have to be consumed first.
            if (c.kind == kDebugViewMap) {
                r.U32();
                r.F64();  // the key
            }
            EXPECT_EQ(r.U32(), kValueNumber);
            EXPECT_EQ(r.F64(), expected) << c.kind;
            if (c.kind == kDebugViewPriority) {
                // The priority follows its value as a bare double without a kind word. For value
                // 21 it is 0.5 * (21 - 20) = 0.5.
                EXPECT_EQ(r.F64(), 0.5 * (expected - 20));
            }
        }
        EXPECT_EQ(r.Left(), 0) << c.kind;
        // From beyond the size nothing is shown.
        reply_.reset(NewReply());
        DebugDS_View(reply_.get(), c.kind, c.id, 9);
        ReplyReader beyond = Read();
        EXPECT_EQ(View(c.kind, c.id, 9, &beyond, 9).n, 0u);
        EXPECT_EQ(beyond.Left(), 0);
    }
}

TEST_F(DebugViewTest, GridColumns) {
    struct Case {
        int32_t w, h, start;
        uint32_t columns;
    };
    // A grid is shown in whole columns. With start -1 the 600 cells of 30x20 give none and the 400
    // cells of 20x20 give all 20 columns. A 4x3 grid from column 2 gives one column, and from
    // column 4, past the last, none.
    for (const Case& c : {Case{30, 20, -1, 0}, Case{20, 20, -1, 20}, Case{4, 3, 2, 1}, Case{4, 3, 4, 0}}) {
        auto* grid = new CDS_Grid(c.w, c.h);
        const int32_t id = DsGridTable().Add(grid);
        // Column and row are packed into one number: cell (2, 1) holds 201. Rows stay below 100,
        // so no two cells share a value.
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y) grid->SetCell(x, y, RValue_Real(x * 100 + y));
        reply_.reset(NewReply());
        DebugDS_View(reply_.get(), kDebugViewGrid, id, c.start);
        ReplyReader r = Read();
        r.U32(), r.U32(), r.U32();
        // A grid answers with width, height and column count instead of size and count, so the
        // View helper does not fit here.
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(c.w));
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(c.h));
        ASSERT_EQ(r.U32(), c.columns) << c.w << "x" << c.h << " from " << c.start;
        const int32_t first = c.start < 0 ? 0 : c.start;
        // Cells arrive column by column, each from row 0 down. From column 2 of the 4x3 grid that
        // is 200, 201, 202.
        for (uint32_t col = 0; col < c.columns; ++col)
            for (int y = 0; y < c.h; ++y) {
                r.U32();
                EXPECT_EQ(r.F64(), (first + col) * 100 + y);
            }
        EXPECT_EQ(r.Left(), 0);
    }
}

TEST_F(DebugViewTest, SettersReplaceOneElementAndRefuseBadIndices) {
    const int32_t list = NewList(3);
    const int32_t stack = DsStack_Create();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    auto* map = new CDS_Map();
    for (int i = 0; i < 3; ++i) {
        DsStackTable().Get(stack)->Push(RValue_Real(i));
        queue->Enqueue(RValue_Real(i));
        priority->Add(RValue_Real(i), RValue_Real(i));
        map->Add(RValue_Real(i), RValue_Real(i));
    }
    const int32_t q = DsQueueTable().Add(queue);
    const int32_t p = DsPriorityTable().Add(priority);
    const int32_t m = DsMapIdTable().Add(map);
    const int32_t grid = DsGridTable().Add(new CDS_Grid(2, 2));
    // The containers start out with numbers, so a string marks the replaced element clearly.
    RValue text = Str("changed");

    struct Case {
        // For a grid, index is the column and row the row; the other kinds are given row 0.
        int32_t kind, id, index, row;
        int32_t answer;
    };
    // Index 3 is one past the last of three elements and must be refused with 0. So must -1 in the
    // list, and a column or row outside the 2x2 grid.
    const Case cases[] = {
        {kDebugViewList, list, 2, 0, 1},   {kDebugViewList, list, 3, 0, 0},
        {kDebugViewList, list, -1, 0, 0},  {kDebugViewStack, stack, 0, 0, 1},
        {kDebugViewStack, stack, 3, 0, 0}, {kDebugViewQueue, q, 1, 0, 1},
        {kDebugViewQueue, q, 3, 0, 0},     {kDebugViewPriority, p, 2, 0, 1},
        {kDebugViewPriority, p, 3, 0, 0},  {kDebugViewMap, m, 1, 0, 1},
        {kDebugViewMap, m, 3, 0, 0},       {kDebugViewGrid, grid, 1, 1, 1},
        {kDebugViewGrid, grid, 2, 0, 0},   {kDebugViewGrid, grid, 0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugDS_Set(c.kind, c.id, c.index, c.row, text), c.answer) << c.kind << " " << c.index;
    // The test gives up its own text before looking into the containers, so finding "changed"
    // below shows that they hold on to the string themselves.
    RValue_Free(&text);

    // A null slot or a value that is not a string gives empty text, so a failed store ends in a
    // failed comparison and not in a crash.
    auto text_of = [](const RValue* v) {
        return std::string(v && v->Kind() == kValueString ? RValue_StringText(v) : "");
    };
    EXPECT_EQ(text_of(DsListTable().Get(list)->Get(2)), "changed");
    EXPECT_EQ(text_of(DsStackTable().Get(stack)->Top()), "changed") << "index 0 is the top";
    EXPECT_EQ(text_of(queue->Slot(queue->HeadIndex() + 1)), "changed") << "counted from the head";
    EXPECT_EQ(text_of(priority->ValueAt(2)), "changed");
    EXPECT_EQ(text_of(DsGridTable().Get(grid)->Cell(1, 1)), "changed");
    int at = 0;
    map->ForEach([&](const DsMapEntry& e) {
        // Checks the other entries as well: position 1 must be a string and the remaining
        // positions must not.
        EXPECT_EQ(e.value.Kind() == kValueString, at == 1) << "the entry at position 1 of the iteration";
        ++at;
    });
    EXPECT_EQ(queue->Size(), 3) << "one past the last stores nothing";

    reply_.reset(NewReply());
    Debug_WriteDsCounts(reply_.get());
    ReplyReader r = Read();
    // The counts have no tags, so their order is the format: list, stack, map, queue, priority,
    // grid.
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(DsListTable().Count()));
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(DsStackTable().Count()));
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(DsMapIdTable().Count()));
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(DsQueueTable().Count()));
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(DsPriorityTable().Count()));
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(DsGridTable().Count()));
    EXPECT_EQ(r.Left(), 0);
}

}  // namespace
