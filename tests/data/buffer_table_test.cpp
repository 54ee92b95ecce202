/*
 * Checks the table that hands out buffer ids, the built-ins that work through it and the copies
 * from vertex buffers into it. The fixtures build on each other: the first empties the table
 * around each test, the next calls handlers and keeps their result, and the last adds a vertex
 * buffer with known bytes. The table, the built-in table and the error suppression flag are
 * global, so tests put them back. Many expected ids are plain numbers such as 0 or 5, which hold
 * only because each test starts with an empty table.
 */
#include "data/buffer_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "core/builtin_table.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "data/buffer_builtins.h"
#include "data/data_install.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_buffer_copies.h"
#include "gfx/vertex_format.h"
#include "net/net_install.h"
#include "support/script_error_catch.h"

namespace {

using ::testing::HasSubstr;

// Gives each test an empty table, so the first buffer it creates gets id 0.
class BufferTable : public ::testing::Test {
protected:
    void SetUp() override {
        // As start-up does: the vertex copies reach the table and the family registers the
        // asynchronous rows through the hooks.
        Data_InstallHooks();
        Net_InstallHooks();
        Buffer_FreeAll();
    }
    void TearDown() override { Buffer_FreeAll(); }
};

TEST_F(BufferTable, IdsStartAtZeroGrowByDoublingAndAreReused) {
    int32_t capacity = 0;
    Buffer_CountLive(&capacity);
    // Freeing all buffers does not shrink the table, so an earlier test may have left it larger.
    // The exact capacity is checked only when nothing had been allocated before.
    const bool fresh = capacity == 0;
    // The 33rd buffer is one more than 32 slots can hold, so doubling takes a new table to 64.
    for (int32_t i = 0; i < 33; ++i) ASSERT_EQ(Buffer_Create(4, kBufferKindFixed, 1), i);
    EXPECT_EQ(Buffer_CountLive(&capacity), 33);
    if (fresh) {
        EXPECT_EQ(capacity, 64);
    }
    Buffer_Free(5);
    EXPECT_EQ(Buffer_Get(5), nullptr);
    // Slot 5 is the only gap among the first 33, and it is filled before a new id is used. The new
    // buffer also has another kind, so nothing of the old one may remain.
    EXPECT_EQ(Buffer_Create(4, kBufferKindFast, 1), 5);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(5)), nullptr);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    // Valid ids end at capacity - 1, so the capacity itself is the first index past the table.
    EXPECT_EQ(Buffer_Get(capacity), nullptr);
    // An id past the table must be ignored and not used as an index.
    Buffer_Free(capacity + 7);
}

TEST_F(BufferTable, UnknownKindReportsAndFreesTheId) {
    // The slot is chosen before the kind turns out to be unknown, or at least must not stay taken:
    // the next create below has to get id 0.
    const std::string message = ScriptErrorOf([] { Buffer_Create(4, 5, 1); });
    EXPECT_THAT(message,
                HasSubstr("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                          "buffer_fast, buffer_vbuffer"));
    EXPECT_EQ(Buffer_Create(4, kBufferKindGrow, 1), 0);
    EXPECT_THAT(ScriptErrorOf([] { Buffer_WriteValue(9, kBufferU8, RValue_Real(1)); }),
                HasSubstr("Illegal Buffer Index 9"));
    EXPECT_THAT(ScriptErrorOf([] { Buffer_WriteBytes(9, "x", 1); }), HasSubstr("Illegal Buffer Index 9"));
    EXPECT_EQ(Buffer_WriteBytes(0, "xyz", 3), 0);
    EXPECT_EQ(Buffer_WriteValue(0, kBufferU8, RValue_Real(7)), 0);
    // Three bytes and then one u8 make four, so both ways of writing advance the same position.
    EXPECT_EQ(Buffer_Get(0)->used_size, 4);
}

// Follows one buffer through hold, free and release. Freeing a held buffer hides its id at once,
// but the memory and the slot stay until the last holder lets go.
TEST_F(BufferTable, HeldBuffersSurviveFreeUntilTheLastRelease) {
    const int32_t id = Buffer_Create(8, kBufferKindFixed, 1);
    // Keeps the pointer from before the free, as a holder would, since the table no longer gives
    // it out afterwards.
    IBuffer* buffer = Buffer_Get(id);
    ASSERT_TRUE(Buffer_Hold(id));
    Buffer_Free(id);
    // The slot stays taken so a holder's id never names a new buffer.
    EXPECT_EQ(Buffer_Get(id), nullptr);
    EXPECT_NE(Buffer_Create(8, kBufferKindFixed, 1), id);
    buffer->data[7] = 1;  // still alive for its holder
    // Even emptying the table must leave held buffers alone. The reference count is read through
    // the old pointer to show that the buffer is still there.
    Buffer_FreeAll();
    EXPECT_EQ(buffer->reference_count, 1);
    // The last release frees both buffer and slot, so the same id can be given out again.
    Buffer_Release(id);
    EXPECT_EQ(Buffer_Create(8, kBufferKindFixed, 1), id);
    // The id now names a new buffer that nobody holds. A release without a hold must not count
    // below zero and delete it.
    Buffer_Release(id);  // no holder: nothing happens
    EXPECT_NE(Buffer_Get(id), nullptr);
}

TEST_F(BufferTable, FromMemory) {
    // The buffer takes over this block and frees it later, so it has to come from the memory
    // manager and not from the stack or new.
    auto* memory = static_cast<uint8_t*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true));
    std::memcpy(memory, "abcd", 4);
    const int32_t owned = Buffer_CreateFromMemory(memory, 4, true, kBufferKindFixed, 1);
    EXPECT_EQ(Buffer_Get(owned)->data, memory);
    EXPECT_EQ(Buffer_Get(owned)->used_size, 4);
    // Adopted memory counts as fully used, yet the position stays at the start, ready for reading.
    EXPECT_EQ(Buffer_Get(owned)->position, 0);
    const uint8_t bytes[3] = {1, 2, 3};
    // Without ownership the bytes are copied into new storage, so casting away const is harmless.
    // The position then stands after the copied bytes, at 3 and not at 0.
    const int32_t fast = Buffer_CreateFromMemory(const_cast<uint8_t*>(bytes), 3, false, kBufferKindFast, 1);
    EXPECT_NE(Buffer_Get(fast)->data, bytes);
    EXPECT_EQ(Buffer_Get(fast)->position, 3);
    EXPECT_EQ(Buffer_Get(fast)->data[2], 3);
}

TEST_F(BufferTable, MutexesAreDistinctAndRecursive) {
    EXPECT_NE(&BufferAllocMutex(), &BufferFrameMutex());
    // Held while a buffer is created on the same thread; if creating one had to wait for this
    // mutex the test would hang.
    MutexGuard frame(&BufferFrameMutex());
    EXPECT_EQ(Buffer_Create(1, kBufferKindFixed, 1), 0);
}

// Calls a built-in with real arguments (and an optional last value) and keeps its result.
class BufferBuiltins : public BufferTable {
protected:
    // Frees the previous result first, so a string from an earlier call must not be used after the
    // next one.
    RValue Call(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        RValue_Free(&result);
        result = RValue_Undefined();
        std::vector<RValue> args(arguments);
        handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    // Picks the member that fits the kind, because built-ins answer with an int32, an int64 or a
    // real. Any other kind falls through to the real member, so check Kind() where undefined is
    // possible.
    double Real(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        const RValue value = Call(handler, arguments);
        return value.Kind() == kValueInt32 ? value.v32 : value.Kind() == kValueInt64 ? value.v64 : value.real;
    }
    // The result is freed before the base class empties the table.
    void TearDown() override {
        RValue_Free(&result);
        BufferTable::TearDown();
    }
    RValue result = RValue_Undefined();
};

RValue R(double v) {
    return RValue_Real(v);
}

// Adding a name in the middle shifts the id of every later one. A new built-in has to go into this
// list at the place where it is registered.
TEST_F(BufferBuiltins, TheFamilyRegistersItsFortyOneNamesInOrder) {
    // Compiled code calls built-ins by id, so the order is part of the interface.
    const struct {
        const char* name;
        int32_t arguments;
    } family[] = {
        {"buffer_create", 3},
        {"buffer_delete", 1},
        {"buffer_write", 3},
        {"buffer_read", 2},
        {"buffer_poke", 4},
        {"buffer_peek", 3},
        {"buffer_seek", 3},
        {"buffer_save", 2},
        {"buffer_save_ext", 4},
        {"buffer_load", 1},
        {"buffer_load_ext", 3},
        {"buffer_load_partial", 5},
        {"buffer_save_async", 4},
        {"buffer_load_async", 4},
        {"buffer_async_group_begin", 1},
        {"buffer_async_group_end", 0},
        {"buffer_async_group_option", 2},
        {"buffer_copy", 5},
        {"buffer_exists", 1},
        {"buffer_get_type", 1},
        {"buffer_get_alignment", 1},
        {"buffer_fill", 5},
        {"buffer_get_size", 1},
        {"buffer_tell", 1},
        {"buffer_resize", 2},
        {"buffer_md5", 3},
        {"buffer_sha1", 3},
        {"buffer_crc32", 3},
        {"buffer_base64_encode", 3},
        {"buffer_base64_decode", 1},
        {"buffer_base64_decode_ext", 3},
        {"buffer_sizeof", 1},
        {"buffer_get_address", 1},
        {"buffer_get_surface", 3},
        {"buffer_set_surface", 3},
        {"buffer_set_used_size", 2},
        {"buffer_create_from_vertex_buffer", 3},
        {"buffer_create_from_vertex_buffer_ext", 5},
        {"buffer_copy_from_vertex_buffer", 5},
        {"buffer_compress", 3},
        {"buffer_decompress", 1},
    };
    static_assert(std::size(family) == 41);
    // Ids count from the start of the table, so it must be empty before the family registers or
    // none of them would match their index.
    Builtin_ClearTable();
    InitBufferFunctions();
    EXPECT_EQ(g_BuiltinTable.count, 41);
    for (int32_t i = 0; i < 41; ++i) {
        // Neither start value can pass for a right answer, so a lookup that leaves its output
        // alone fails.
        int32_t id = -1, count = -2;
        ASSERT_TRUE(Builtin_FindId(family[i].name, &id)) << family[i].name;
        EXPECT_EQ(id, i) << family[i].name;
        Builtin_GetById(id, nullptr, nullptr, &count);
        EXPECT_EQ(count, family[i].arguments) << family[i].name;
    }
    // Leaves no rows behind for tests that register their own.
    Builtin_ClearTable();
}

TEST_F(BufferBuiltins, CreateChecksItsArguments) {
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferCreate, {R(-1), R(0), R(1)});
                }),
                HasSubstr("buffer_create: Illegal size -1"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    // The size fits an int32, but rounded up to a multiple of 1024 it becomes
                    // 2147483648, one more than the largest int32. The check must therefore look
                    // at the rounded size.
                    Call(F_BufferCreate, {R(2147483000), R(0), R(1024)});
                }),
                HasSubstr("buffer_create: Illegal size 2147483000"));
    // The values just outside the range: 1024 was accepted as an alignment in the case above,
    // where only the size was blamed.
    for (double alignment : {0.0, 1025.0}) {
        EXPECT_THAT(ScriptErrorOf([&] {
                        Call(F_BufferCreate, {R(4), R(0), R(alignment)});
                    }),
                    HasSubstr("buffer_create: Illegal alignment size"));
    }
    // With errors suppressed the handler runs to its end, so its result of -1 for an unknown kind
    // can be seen.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Real(F_BufferCreate, {R(4), R(9), R(1)}), -1);
    g_RuntimeErrorsSuppressed = false;
    // Alignment 3 is raised to 4, the next power of two. The id is 0, so none of the failed
    // creates above kept a slot.
    EXPECT_EQ(Real(F_BufferCreate, {R(4), R(0), R(3)}), 0);
    EXPECT_EQ(Real(F_BufferGetAlignment, {R(0)}), 4);
    EXPECT_EQ(Real(F_BufferGetType, {R(0)}), 0);
    EXPECT_EQ(Real(F_BufferExists, {R(0)}), 1);
    // An undefined id is answered like a dead one, with 0 here and -1 from the type query, and
    // raises no error.
    EXPECT_EQ(Real(F_BufferExists, {RValue_Undefined()}), 0);
    EXPECT_EQ(Real(F_BufferGetType, {RValue_Undefined()}), -1);
    EXPECT_EQ(Real(F_BufferGetAlignment, {R(3)}), -1);
    // The index is the type number, so type 5 must give 4 bytes and type 9 must give 8.
    const double sizes[15] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int type = 0; type <= 14; ++type) EXPECT_EQ(Real(F_BufferSizeof, {R(type)}), sizes[type]);
}

TEST_F(BufferBuiltins, ReadWriteSeekAndDeadIds) {
    const double id = Real(F_BufferCreate, {R(2), R(0), R(1)});
    // 513 is 2 * 256 + 1, so this fills both bytes of the buffer with different values.
    EXPECT_EQ(Real(F_BufferWrite, {R(id), R(kBufferU16), R(513)}), 0);
    // The buffer is full, so the write gives -2. The position checked next is still 2, so a failed
    // write does not move it.
    EXPECT_EQ(Real(F_BufferWrite, {R(id), R(kBufferU8), R(1)}), -2);
    EXPECT_EQ(Real(F_BufferTell, {R(id)}), 2);
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferRead, {R(id), R(kBufferU8)});
                }),
                HasSubstr("Attempting to read from outside the buffer, returning 0"));
    EXPECT_EQ(Real(F_BufferSeek, {R(id), R(0), R(0)}), 0);
    EXPECT_EQ(Real(F_BufferRead, {R(id), R(kBufferU16)}), 513);
    // A u16 at offset 1 would need a byte at offset 2, past the end. Peek answers undefined, while
    // the read above raised an error.
    EXPECT_EQ(Call(F_BufferPeek, {R(id), R(1), R(kBufferU16)}).Kind(), kValueUndefined);
    // Poke writes at the given offset; a u8 there fits, since offset 1 is the last byte.
    Call(F_BufferPoke, {R(id), R(1), R(kBufferU8), R(7)});
    EXPECT_EQ(Real(F_BufferPeek, {R(id), R(1), R(kBufferU8)}), 7);
    EXPECT_EQ(Real(F_BufferGetSize, {R(id)}), 2);

    const double fast = Real(F_BufferCreate, {R(1), R(kBufferKindFast), R(1)});
    // Moves to offset 1, the end of this one-byte buffer, so the read below has nothing left.
    Call(F_BufferSeek, {R(fast), R(0), R(1)});
    // A fast buffer stays silent where the fixed one reported reading outside the buffer.
    EXPECT_EQ(ScriptErrorOf([&] { Call(F_BufferRead, {R(fast), R(kBufferU8)}); }), "");
    // The refused write gives -4 here, not the -2 of the fixed buffer above, so the two failures
    // can be told apart.
    EXPECT_EQ(Real(F_BufferWrite, {R(fast), R(kBufferS8), R(1)}), -4);

    Call(F_BufferDelete, {R(id)});
    Call(F_BufferDelete, {R(id)});  // a dead id is ignored
    // Deleting twice was ignored, but using a dead id raises an error. Only the exists query
    // answers quietly.
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferTell, {R(id)}); }), HasSubstr("Illegal Buffer Index 0"));
    EXPECT_EQ(Real(F_BufferExists, {R(id)}), 0);
}

// The built-ins refuse what Buffer_Free allows: a script cannot delete a held buffer, nor resize
// it while a holder may still use its data pointer.
TEST_F(BufferBuiltins, HeldBuffersCannotBeDeletedOrResized) {
    const double id = Real(F_BufferCreate, {R(4), R(1), R(1)});
    ASSERT_TRUE(Buffer_Hold(static_cast<int32_t>(id)));
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferDelete, {R(id)}); }),
                HasSubstr("Cannot delete buffer, it's in use by 1 others"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferResize, {R(id), R(64)});
                }),
                HasSubstr("Cannot resize buffer, it's in use by 1 others"));
    // The refused resize must have left the size as it was.
    EXPECT_EQ(Real(F_BufferGetSize, {R(id)}), 4);
    Buffer_Release(static_cast<int32_t>(id));
    // The same call goes through once the only holder has released the buffer.
    Call(F_BufferResize, {R(id), R(64)});
    EXPECT_EQ(Real(F_BufferGetSize, {R(id)}), 64);
    Call(F_BufferSetUsedSize, {R(id), R(10)});
    // The used size only ever goes up here: 10 is kept when 5 is asked for, and a negative size
    // raises an error.
    Call(F_BufferSetUsedSize, {R(id), R(5)});
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(id))->used_size, 10);
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferSetUsedSize, {R(id), R(-2)});
                }),
                HasSubstr("Illegal size passed to buffer_set_used_size -2"));
    Call(F_BufferDelete, {R(id)});
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(id)), nullptr);
}

// Five vertices of 12 bytes, byte i of the content holding i.
class VertexBufferCopies : public BufferBuiltins {
protected:
    void SetUp() override {
        BufferBuiltins::SetUp();
        // The registry gets a format made with new, and TearDown gives it back through
        // VertexFormat_Delete.
        format = VertexFormat_Register(new VertexFormat);
        format->stride = 12;
        vertices = VertexBuffer_Create(256);
        VertexBuffer* record = VertexBuffer_Get(vertices);
        // Each byte holds its own offset, so a copied range shows where it came from: vertex 3
        // starts with 36.
        for (uint32_t i = 0; i < 60; ++i) record->data[i] = static_cast<uint8_t>(i);
        // Position, count and stride have to agree: 5 vertices of 12 bytes are 60. The block
        // itself has 256 bytes, so the data ends well before it.
        record->writePosition = 60;
        record->vertexCount = 5;
        record->contentFormatId = format->id;
    }
    void TearDown() override {
        // The vertex buffer refers to the format by id, so it goes first.
        VertexBuffer_Free(vertices);
        VertexFormat_Delete(format);
        BufferBuiltins::TearDown();
    }
    // The bytes of a buffer from an offset.
    static std::vector<uint8_t> Bytes(double id, int32_t offset, int32_t count) {
        const IBuffer* buffer = Buffer_Get(static_cast<int32_t>(id));
        // Nothing is checked here: the id must be live, and offset plus count must lie inside the
        // buffer.
        return std::vector<uint8_t>(buffer->data + offset, buffer->data + offset + count);
    }
    // The expected bytes of a copy: Run(36, 24) gives 36 to 59, the last two vertices.
    static std::vector<uint8_t> Run(uint8_t first, int32_t count) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
        return bytes;
    }
    VertexFormat* format = nullptr;
    int32_t vertices = -1;
};

TEST_F(VertexBufferCopies, ChecksComeInOrderEachWithItsMessage) {
    // Created before the live count is taken and never a valid copy target in the cases, so it
    // must still be all zeros at the end.
    const double fixed = Real(F_BufferCreate, {R(8), R(kBufferKindFixed), R(1)});
    VertexBuffer* record = VertexBuffer_Get(vertices);
    const double v = vertices;
    // Has the bit that marks a format id but names a format that was never registered.
    const double unknown_format = kVertexFormatIdBit | 0x7FFF;
    // One call together with the state of the vertex buffer it meets. The message is the part
    // after the name of the built-in.
    struct Case {
        const char* what;
        BuiltinHandler handler;
        std::vector<RValue> args;
        bool frozen;
        int32_t vertex_count;
        double format_id;  // 0: the registered format
        const char* message;
    };
    const char* create = "buffer_create_from_vertex_buffer: ";
    const char* ext = "buffer_create_from_vertex_buffer_ext: ";
    const char* copy = "buffer_copy_from_vertex_buffer: ";
    // Each case also breaks the next check, so only the earlier message may come.
    const Case cases[] = {
        {create,
         F_BufferCreateFromVertexBuffer,
         {R(v + 9), R(0), R(0)},
         false,
         5,
         0,
         "Specified vertex buffer doesn't exist."},
        {create,
         F_BufferCreateFromVertexBuffer,
         {R(v), R(0), R(1)},
         true,
         0,
         0,
         "Can't create buffer from frozen vertex buffer."},
        {create,
         F_BufferCreateFromVertexBuffer,
         {R(v), R(0), R(0)},
         false,
         0,
         0,
         "Can't create buffer from empty vertex buffer."},
        {create,
         F_BufferCreateFromVertexBuffer,
         {R(v), R(0), R(0)},
         false,
         5,
         -1,
         "Can't create buffer from empty vertex buffer."},
        {create,
         F_BufferCreateFromVertexBuffer,
         {R(v), R(0), R(1025)},
         false,
         5,
         unknown_format,
         "Illegal alignment size"},
        {create,
         F_BufferCreateFromVertexBuffer,
         {R(v), R(0), R(1)},
         false,
         5,
         unknown_format,
         "vertex format is invalid."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v + 9), R(0), R(0), R(0), R(0)},
         false,
         5,
         0,
         "Specified vertex buffer doesn't exist."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(1), R(0), R(1)},
         true,
         0,
         0,
         "Can't create buffer from frozen vertex buffer."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(0), R(0), R(1)},
         false,
         0,
         0,
         "Can't create buffer from empty vertex buffer."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(0), R(0), R(0)},
         false,
         5,
         0,
         "Illegal alignment size"},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(1), R(5), R(0)},
         false,
         5,
         0,
         "Specified number of verts invalid."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(1), R(5), R(1)},
         false,
         5,
         unknown_format,
         "Specified start vertex out of range."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(1), R(-1), R(1)},
         false,
         5,
         0,
         "Specified start vertex out of range."},
        {ext,
         F_BufferCreateFromVertexBufferExt,
         {R(v), R(0), R(1), R(0), R(1)},
         false,
         5,
         unknown_format,
         "vertex format is invalid."},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v + 9), R(0), R(0), R(fixed), R(0)},
         false,
         5,
         0,
         "Illegal Vertex Buffer Index"},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v), R(0), R(1), R(fixed), R(0)},
         true,
         0,
         0,
         "Can't copy from frozen vertex buffer."},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v), R(0), R(0), R(fixed), R(0)},
         false,
         0,
         0,
         "Can't copy from empty vertex buffer."},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v), R(7), R(0), R(fixed), R(0)},
         false,
         5,
         0,
         "Specified number of verts invalid."},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v), R(7), R(1), R(fixed), R(0)},
         false,
         5,
         unknown_format,
         "Specified start vertex out of range."},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v), R(0), R(1), R(fixed + 9), R(0)},
         false,
         5,
         unknown_format,
         "vertex format is invalid."},
        {copy,
         F_BufferCopyFromVertexBuffer,
         {R(v), R(0), R(1), R(fixed + 9), R(0)},
         false,
         5,
         0,
         "Illegal Destination Buffer Index"},
    };
    // Taken after the destination is created, so any difference later is a buffer that a failing
    // call left behind.
    int32_t capacity = 0;
    const int32_t live = Buffer_CountLive(&capacity);
    for (const Case& c : cases) {
        // Every case sets all three fields, so no case depends on what the one before it left.
        record->frozen = c.frozen;
        record->vertexCount = c.vertex_count;
        record->contentFormatId = c.format_id == 0 ? format->id : static_cast<int32_t>(c.format_id);
        // The handlers take a pointer to arguments they may change, and the cases are const, so
        // they get a copy.
        std::vector<RValue> args = c.args;
        // Starts at 7 so that the -1 below must have been stored by the handler, before the error
        // was raised.
        RValue out = RValue_Real(7);
        const std::string message = ScriptErrorOf(
            [&] { c.handler(out, nullptr, nullptr, static_cast<int>(args.size()), args.data()); });
        EXPECT_THAT(message, HasSubstr(std::string(c.what) + c.message)) << c.message;
        // The two creating built-ins answer with an id and so need a failure value; the copying
        // one is not held to any result.
        if (c.handler != F_BufferCopyFromVertexBuffer) {
            EXPECT_EQ(out.real, -1) << c.message;
        }
        EXPECT_EQ(Buffer_CountLive(&capacity), live) << c.message;
    }
    // No failing copy may have written even part of its data.
    EXPECT_EQ(Bytes(fixed, 0, 8), std::vector<uint8_t>(8, 0));
}

TEST_F(VertexBufferCopies, CopyBytesPerVertexTimesCountFromTheFirstVertex) {
    // Five vertices of 12 bytes give exactly 60, already a multiple of the alignment 4, so size
    // and used size agree.
    const double whole = Real(F_BufferCreateFromVertexBuffer, {R(vertices), R(kBufferKindGrow), R(4)});
    const IBuffer* buffer = Buffer_Get(static_cast<int32_t>(whole));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->kind, kBufferKindGrow);
    EXPECT_EQ(buffer->alignment, 4);
    EXPECT_EQ(buffer->size, 60);
    EXPECT_EQ(buffer->used_size, 60);
    EXPECT_EQ(Bytes(whole, 0, 60), Run(0, 60));

    // The count is shortened to the vertices after the first.
    const double tail =
        Real(F_BufferCreateFromVertexBufferExt, {R(vertices), R(kBufferKindFixed), R(1), R(3), R(10)});
    // From vertex 3 only two of the ten asked for exist, so the buffer gets 2 * 12 = 24 bytes,
    // those from 36 to 59.
    ASSERT_EQ(Real(F_BufferGetSize, {R(tail)}), 24);
    EXPECT_EQ(Bytes(tail, 0, 24), Run(36, 24));

    // A grow destination grows; a wrap destination folds round to its start.
    const double grow = Real(F_BufferCreate, {R(4), R(kBufferKindGrow), R(1)});
    Call(F_BufferCopyFromVertexBuffer, {R(vertices), R(1), R(2), R(grow), R(4)});
    // Two vertices are 24 bytes and go in at offset 4, so the buffer grows from 4 to 28 and its
    // first four bytes stay zero.
    EXPECT_EQ(Real(F_BufferGetSize, {R(grow)}), 28);
    EXPECT_EQ(Bytes(grow, 0, 28), [] {
        std::vector<uint8_t> bytes(4, 0);
        const std::vector<uint8_t> copied = Run(12, 24);
        bytes.insert(bytes.end(), copied.begin(), copied.end());
        return bytes;
    }());
    const double wrap = Real(F_BufferCreate, {R(16), R(kBufferKindWrap), R(1)});
    // Vertex 4 holds the bytes 48 to 59. From offset 10 six of them reach the end of the 16 bytes,
    // and the other six land at offsets 0 to 5, which leaves 6 to 9 untouched.
    Call(F_BufferCopyFromVertexBuffer, {R(vertices), R(4), R(1), R(wrap), R(10)});
    EXPECT_EQ(Bytes(wrap, 10, 6), Run(48, 6));
    EXPECT_EQ(Bytes(wrap, 0, 6), Run(54, 6));
    EXPECT_EQ(Bytes(wrap, 6, 4), std::vector<uint8_t>(4, 0));
    // Into a fixed buffer only what fits goes in.
    const double fixed = Real(F_BufferCreate, {R(8), R(kBufferKindFixed), R(1)});
    // All 60 bytes are asked for, but only 8 - 2 = 6 fit after the offset. The rest is dropped and
    // the buffer keeps its size.
    Call(F_BufferCopyFromVertexBuffer, {R(vertices), R(0), R(5), R(fixed), R(2)});
    EXPECT_EQ(Bytes(fixed, 2, 6), Run(0, 6));
    EXPECT_EQ(Real(F_BufferGetSize, {R(fixed)}), 8);
}

TEST_F(VertexBufferCopies, AVertexCountPastTheBlockCopiesNothing) {
    // The count agrees with the one asked for below, so the range checks on vertices pass and only
    // a check against the block itself can stop the copy.
    VertexBuffer_Get(vertices)->vertexCount = 1000;  // 12000 bytes claimed of a 256-byte block
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(
        Real(F_BufferCreateFromVertexBufferExt, {R(vertices), R(kBufferKindFixed), R(1), R(0), R(1000)}), -1);
    g_RuntimeErrorsSuppressed = false;
    const double grow = Real(F_BufferCreate, {R(4), R(kBufferKindGrow), R(1)});
    // Errors are no longer suppressed, so this must also pass without raising one. The size of 4
    // shows that the destination is not grown before the source range is checked.
    Call(F_BufferCopyFromVertexBuffer, {R(vertices), R(0), R(1000), R(grow), R(0)});
    EXPECT_EQ(Real(F_BufferGetSize, {R(grow)}), 4);
}

}  // namespace
