#include "data/buffer_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/memory_manager.h"
#include "core/mutex.h"
#include "data/buffer_builtins.h"
#include "support/script_error_catch.h"

namespace {

using ::testing::HasSubstr;

class BufferTable : public ::testing::Test {
protected:
    void SetUp() override { Buffer_FreeAll(); }
    void TearDown() override { Buffer_FreeAll(); }
};

TEST_F(BufferTable, IdsStartAtZeroGrowByDoublingAndAreReused) {
    int32_t capacity = 0;
    Buffer_CountLive(&capacity);
    const bool fresh = capacity == 0;
    for (int32_t i = 0; i < 33; ++i) ASSERT_EQ(Buffer_Create(4, kBufferKindFixed, 1), i);
    EXPECT_EQ(Buffer_CountLive(&capacity), 33);
    if (fresh) {
        EXPECT_EQ(capacity, 64);
    }
    Buffer_Free(5);
    EXPECT_EQ(Buffer_Get(5), nullptr);
    EXPECT_EQ(Buffer_Create(4, kBufferKindFast, 1), 5);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(5)), nullptr);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    EXPECT_EQ(Buffer_Get(capacity), nullptr);
    Buffer_Free(capacity + 7);
}

TEST_F(BufferTable, UnknownKindReportsAndFreesTheId) {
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
    EXPECT_EQ(Buffer_Get(0)->used_size, 4);
}

TEST_F(BufferTable, HeldBuffersSurviveFreeUntilTheLastRelease) {
    const int32_t id = Buffer_Create(8, kBufferKindFixed, 1);
    IBuffer* buffer = Buffer_Get(id);
    ASSERT_TRUE(Buffer_Hold(id));
    Buffer_Free(id);
    // The slot stays taken so a holder's id never names a new buffer.
    EXPECT_EQ(Buffer_Get(id), nullptr);
    EXPECT_NE(Buffer_Create(8, kBufferKindFixed, 1), id);
    buffer->data[7] = 1;  // still alive for its holder
    Buffer_FreeAll();
    EXPECT_EQ(buffer->reference_count, 1);
    Buffer_Release(id);
    EXPECT_EQ(Buffer_Create(8, kBufferKindFixed, 1), id);
    Buffer_Release(id);  // no holder: nothing happens
    EXPECT_NE(Buffer_Get(id), nullptr);
}

TEST_F(BufferTable, FromMemory) {
    auto* memory = static_cast<uint8_t*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true));
    std::memcpy(memory, "abcd", 4);
    const int32_t owned = Buffer_CreateFromMemory(memory, 4, true, kBufferKindFixed, 1);
    EXPECT_EQ(Buffer_Get(owned)->data, memory);
    EXPECT_EQ(Buffer_Get(owned)->used_size, 4);
    EXPECT_EQ(Buffer_Get(owned)->position, 0);
    const uint8_t bytes[3] = {1, 2, 3};
    const int32_t fast = Buffer_CreateFromMemory(const_cast<uint8_t*>(bytes), 3, false, kBufferKindFast, 1);
    EXPECT_NE(Buffer_Get(fast)->data, bytes);
    EXPECT_EQ(Buffer_Get(fast)->position, 3);
    EXPECT_EQ(Buffer_Get(fast)->data[2], 3);
}

TEST_F(BufferTable, MutexesAreDistinctAndRecursive) {
    EXPECT_NE(&BufferAllocMutex(), &BufferFrameMutex());
    MutexGuard frame(&BufferFrameMutex());
    EXPECT_EQ(Buffer_Create(1, kBufferKindFixed, 1), 0);
}

// Calls a built-in with real arguments (and an optional last value) and keeps its result.
class BufferBuiltins : public BufferTable {
protected:
    RValue Call(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        RValue_Free(&result);
        result = RValue_Undefined();
        std::vector<RValue> args(arguments);
        handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    double Real(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        const RValue value = Call(handler, arguments);
        return value.Kind() == kValueInt32 ? value.v32 : value.Kind() == kValueInt64 ? value.v64 : value.real;
    }
    void TearDown() override {
        RValue_Free(&result);
        BufferTable::TearDown();
    }
    RValue result = RValue_Undefined();
};

RValue R(double v) {
    return RValue_Real(v);
}

TEST_F(BufferBuiltins, CreateChecksItsArguments) {
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferCreate, {R(-1), R(0), R(1)});
                }),
                HasSubstr("buffer_create: Illegal size -1"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferCreate, {R(2147483000), R(0), R(1024)});
                }),
                HasSubstr("buffer_create: Illegal size 2147483000"));
    for (double alignment : {0.0, 1025.0}) {
        EXPECT_THAT(ScriptErrorOf([&] {
                        Call(F_BufferCreate, {R(4), R(0), R(alignment)});
                    }),
                    HasSubstr("buffer_create: Illegal alignment size"));
    }
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Real(F_BufferCreate, {R(4), R(9), R(1)}), -1);
    g_RuntimeErrorsSuppressed = false;
    EXPECT_EQ(Real(F_BufferCreate, {R(4), R(0), R(3)}), 0);
    EXPECT_EQ(Real(F_BufferGetAlignment, {R(0)}), 4);
    EXPECT_EQ(Real(F_BufferGetType, {R(0)}), 0);
    EXPECT_EQ(Real(F_BufferExists, {R(0)}), 1);
    EXPECT_EQ(Real(F_BufferExists, {RValue_Undefined()}), 0);
    EXPECT_EQ(Real(F_BufferGetType, {RValue_Undefined()}), -1);
    EXPECT_EQ(Real(F_BufferGetAlignment, {R(3)}), -1);
    const double sizes[15] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int type = 0; type <= 14; ++type) EXPECT_EQ(Real(F_BufferSizeof, {R(type)}), sizes[type]);
}

TEST_F(BufferBuiltins, ReadWriteSeekAndDeadIds) {
    const double id = Real(F_BufferCreate, {R(2), R(0), R(1)});
    EXPECT_EQ(Real(F_BufferWrite, {R(id), R(kBufferU16), R(513)}), 0);
    EXPECT_EQ(Real(F_BufferWrite, {R(id), R(kBufferU8), R(1)}), -2);
    EXPECT_EQ(Real(F_BufferTell, {R(id)}), 2);
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferRead, {R(id), R(kBufferU8)});
                }),
                HasSubstr("Attempting to read from outside the buffer, returning 0"));
    EXPECT_EQ(Real(F_BufferSeek, {R(id), R(0), R(0)}), 0);
    EXPECT_EQ(Real(F_BufferRead, {R(id), R(kBufferU16)}), 513);
    EXPECT_EQ(Call(F_BufferPeek, {R(id), R(1), R(kBufferU16)}).Kind(), kValueUndefined);
    Call(F_BufferPoke, {R(id), R(1), R(kBufferU8), R(7)});
    EXPECT_EQ(Real(F_BufferPeek, {R(id), R(1), R(kBufferU8)}), 7);
    EXPECT_EQ(Real(F_BufferGetSize, {R(id)}), 2);

    const double fast = Real(F_BufferCreate, {R(1), R(kBufferKindFast), R(1)});
    Call(F_BufferSeek, {R(fast), R(0), R(1)});
    EXPECT_EQ(ScriptErrorOf([&] { Call(F_BufferRead, {R(fast), R(kBufferU8)}); }), "");
    EXPECT_EQ(Real(F_BufferWrite, {R(fast), R(kBufferS8), R(1)}), -4);

    Call(F_BufferDelete, {R(id)});
    Call(F_BufferDelete, {R(id)});  // a dead id is ignored
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferTell, {R(id)}); }), HasSubstr("Illegal Buffer Index 0"));
    EXPECT_EQ(Real(F_BufferExists, {R(id)}), 0);
}

TEST_F(BufferBuiltins, HeldBuffersCannotBeDeletedOrResized) {
    const double id = Real(F_BufferCreate, {R(4), R(1), R(1)});
    ASSERT_TRUE(Buffer_Hold(static_cast<int32_t>(id)));
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferDelete, {R(id)}); }),
                HasSubstr("Cannot delete buffer, it's in use by 1 others"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferResize, {R(id), R(64)});
                }),
                HasSubstr("Cannot resize buffer, it's in use by 1 others"));
    EXPECT_EQ(Real(F_BufferGetSize, {R(id)}), 4);
    Buffer_Release(static_cast<int32_t>(id));
    Call(F_BufferResize, {R(id), R(64)});
    EXPECT_EQ(Real(F_BufferGetSize, {R(id)}), 64);
    Call(F_BufferSetUsedSize, {R(id), R(10)});
    Call(F_BufferSetUsedSize, {R(id), R(5)});
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(id))->used_size, 10);
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferSetUsedSize, {R(id), R(-2)});
                }),
                HasSubstr("Illegal size passed to buffer_set_used_size -2"));
    Call(F_BufferDelete, {R(id)});
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(id)), nullptr);
}

}  // namespace
