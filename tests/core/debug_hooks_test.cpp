#include "core/debug_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/memory_manager.h"

namespace {

TEST(DebugHooksTest, InterimServicesAnswerAsWithoutADebuggerOrProfiler) {
    EXPECT_FALSE(g_Profiler.enabled);
    EXPECT_FALSE(Debug_IsConnected());
    ErrorForm form;
    EXPECT_TRUE(form.Show("fatal", true));
    EXPECT_TRUE(form.Show("fatal", false));

    // Storing i + 1 makes slot 0 nonzero too, so a slot that VM_Init skipped would show.
    for (int i = 0; i < kVMBreakpointSlots; ++i) g_VMBreakpoints[i] = i + 1;
    VM_Init();
    for (int i = 0; i < kVMBreakpointSlots; ++i) EXPECT_EQ(g_VMBreakpoints[i], 0) << i;
}

TEST(DebugHooksTest, TypeSizes) {
    const int expected[] = {8, 4, 4, 8, 4, 4, 4, 0, 0};
    for (int type = 0; type < 9; ++type) EXPECT_EQ(VM_TypeSize(type), expected[type]) << type;
    EXPECT_EQ(VM_TypeSize(-1), 0);
}

TEST(DebugHooksTest, MemoryFiguresDiscountTheFreeBucketBytes) {
    MemoryManager_Init();
    void* p = MemoryManager::Alloc(24, __FILE__, __LINE__, false);
    MemoryManager::Free(p);  // the bucket now holds free elements
    const int64_t held = MemoryManager_GetBucketBytes();
    EXPECT_GT(held, 0);
    int64_t used = 0;
    int64_t free_bytes = 0;
    Debug_GetMemoryInfo(&used, &free_bytes);
    EXPECT_GE(free_bytes, held);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps its own heap, which the C library's figures do not see.
    void* big = std::malloc(64 << 20);
    // Without this use of the pointer the compiler may remove the malloc and free pair, and the
    // used figure would not rise by 64 MiB.
    asm volatile("" : : "r"(big) : "memory");  // keep the block
    int64_t used_after = 0;
    Debug_GetMemoryInfo(&used_after, nullptr);
    EXPECT_GE(used_after - used, int64_t{64} << 20);
    std::free(big);
#endif
}

}  // namespace
