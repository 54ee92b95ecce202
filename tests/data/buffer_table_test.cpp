#include "data/buffer_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/script_error_catch.h"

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

}  // namespace
