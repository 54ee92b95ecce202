/*
 * Drives the recorded render and sampler states of GPUState against a live GL context. The setters
 * only record a request; Graphics_FlushBatch, GPUState::FlushAll or GPU_ResetDrawState carries it
 * to GL and to the applied record. A state is dirty while its request differs from the applied
 * value, which the tests read through the per-state masks and the anyDirty summary. Several tests
 * change GL directly, behind the record's back, so that a skipped or a repeated GL call becomes
 * visible. The record is static and shared by the tests, so the literal default values expected
 * here hold only if each test starts from the defaults.
 */
#include "gfx/gpu_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <bit>

#include "core/buffer.h"
#include "gl_backend_fixture.h"

namespace {

using gfx_test::BackEndTest;

class GpuStateTest : public BackEndTest {};

// Sampler states are packed ten to a stage over two 64-bit words, so a stage can straddle them:
// stage 6 state 3 is bit 63 of word 0, and stage 6 state 4 is bit 64, which is bit 0 of word 1.
// For the word that does not hold the bit the result is 0, so callers can compare both words
// without choosing one.
uint64_t SamplerBit(int word, int stage, int state) {
    const int bit = stage * 10 + state;
    return bit / 64 == word ? uint64_t{1} << (bit % 64) : 0;
}

TEST_F(GpuStateTest, DirtyRuleHoldsForEveryRenderAndSamplerState) {
    for (int i = 0; i < kRenderStateCount; ++i) {
        const uint32_t applied = GPUState::GetAppliedRenderState(i);
        // Dirtiness comes from comparing values, not from the write itself, so storing the applied
        // value must leave the mask empty.
        GPUState::SetRenderState(i, applied);
        EXPECT_EQ(GPUState::RenderDirtyMask(), 0u) << "render " << i << ": the current value is a no-op";
        // Unsigned addition wraps, so the sum differs from the applied value even near the top of
        // the range: 0xFFFFFFFF + 7 gives 6.
        GPUState::SetRenderState(i, applied + 7);
        EXPECT_EQ(GPUState::RenderDirtyMask(), uint64_t{1} << i) << "render " << i;
        EXPECT_NE(GPUState::anyDirty, 0u);
        EXPECT_EQ(GPUState::GetRenderState(i), applied + 7);
        // Going back is also what keeps the next pass valid, since that pass expects exactly one
        // bit in the mask.
        GPUState::SetRenderState(i, applied);
        EXPECT_EQ(GPUState::RenderDirtyMask(), 0u) << "render " << i << ": back to applied is clean";
        EXPECT_EQ(GPUState::anyDirty, 0u);
    }
    for (int stage = 0; stage < kGPUStages; ++stage) {
        for (int state = 0; state < kSamplerStatesPerStage; ++state) {
            const uint32_t applied = GPUState::GetAppliedSamplerState(stage, state);
            GPUState::SetSamplerState(stage, state, applied + 3);
            // Both words are compared, so a bit that lands in the wrong word fails as clearly as a
            // missing one.
            EXPECT_EQ(GPUState::SamplerDirtyMask(0), SamplerBit(0, stage, state)) << stage << "/" << state;
            EXPECT_EQ(GPUState::SamplerDirtyMask(1), SamplerBit(1, stage, state)) << stage << "/" << state;
            EXPECT_NE(GPUState::anyDirty, 0u);
            GPUState::SetSamplerState(stage, state, applied);
            EXPECT_EQ(GPUState::SamplerDirtyMask(0) | GPUState::SamplerDirtyMask(1), 0u);
            EXPECT_EQ(GPUState::anyDirty, 0u);
        }
    }
}

TEST_F(GpuStateTest, AChangeUndoneBeforeTheFlushNeverReachesGL) {
    glDisable(GL_BLEND);  // what GL holds now differs from the record: any call would show
    // Blending is applied as 1 by default, so 0 makes it dirty and the 1 that follows makes it
    // clean again.
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    EXPECT_EQ(GPUState::anyDirty, 0u);
    Graphics_FlushBatch();
    // GL still has blending off, so the flush made no call for a state whose request matched the
    // record.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GpuStateTest, RestoringOneSamplerStateLeavesTheOtherStagesDirty) {
    // Stage 3 state 1 is bit 31. The loop below dirties bits 42, 52, 62 and 72, the last being bit
    // 8 of word 1, so the restore has to clear one bit while both words keep others.
    GPUState::SetSamplerState(3, 1, 0);
    for (int stage = 4; stage < 8; ++stage) GPUState::SetSamplerState(stage, 2, 0);
    GPUState::SetSamplerState(3, 1, GPUState::GetAppliedSamplerState(3, 1));
    uint64_t expected[2] = {0, 0};
    for (int stage = 4; stage < 8; ++stage) {
        expected[0] |= SamplerBit(0, stage, 2);
        expected[1] |= SamplerBit(1, stage, 2);
    }
    EXPECT_EQ(GPUState::SamplerDirtyMask(0), expected[0]);
    EXPECT_EQ(GPUState::SamplerDirtyMask(1), expected[1]);
    Graphics_FlushBatch();
    EXPECT_EQ(GPUState::GetAppliedSamplerState(7, 2), 0u);
    EXPECT_EQ(GPUState::SamplerDirtyMask(0) | GPUState::SamplerDirtyMask(1) | GPUState::anyDirty, 0u);
}

TEST_F(GpuStateTest, ResetRestoresDefaultsButKeepsStateZeroAndTheStack) {
    GPUState::SetRenderState(kRenderReserved0, 9);
    GPUState::SetRenderState(kRenderSrcBlend, 2);
    GPUState::SetSamplerState(5, kSamplerMaxAniso, 4);
    // The pushed copy holds source blend 2; the pop at the end must bring that back although a
    // reset came in between.
    GPUState::Push();
    Graphics_FlushBatch();
    GPUState::Reset();
    EXPECT_EQ(GPUState::GetRenderState(kRenderReserved0), 9u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderSrcBlend), 5u);
    // The flush had applied 2, so reading 5 here shows that Reset rewrites the applied record as
    // well as the request.
    EXPECT_EQ(GPUState::GetAppliedRenderState(kRenderSrcBlend), 5u);
    // Float-valued states are stored as their bit patterns in a uint32_t, so they are compared as
    // bits and not as numbers.
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogEnd), std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(GPUState::GetRenderState(kRenderStencilReadMask), 0xFFFFFFFFu);
    EXPECT_EQ(GPUState::GetSamplerState(5, kSamplerMaxAniso), 16u);
    EXPECT_EQ(GPUState::GetSamplerState(5, kSamplerMaxMip), std::bit_cast<uint32_t>(16.0f));
    EXPECT_EQ(GPUState::GetSamplerState(7, kSamplerMipEnable), 2u);
    // After Reset the masks are full even though requests and applied values agree, which forces
    // the next flush to send everything. The bits past the last render state are set too.
    EXPECT_EQ(GPUState::RenderDirtyMask(), ~uint64_t{0});
    EXPECT_EQ(GPUState::SamplerDirtyMask(1), ~uint64_t{0});
    EXPECT_EQ(GPUState::StackDepth(), 1);
    GPUState::Pop();
    EXPECT_EQ(GPUState::GetRenderState(kRenderSrcBlend), 2u);
}

TEST_F(GpuStateTest, OutOfRangeIndicesAreIgnoredAndReadAsZero) {
    // Render states run from 0 to 35, so 36 is the first index past the end.
    for (int index : {-1, 36, 1000}) {
        GPUState::SetRenderState(index, 5);
        EXPECT_EQ(GPUState::GetRenderState(index), 0u);
        EXPECT_EQ(GPUState::GetAppliedRenderState(index), 0u);
    }
    // Stage and state need separate checks: stage 0 state 10 would pass a test on the combined
    // index alone, because 0 * 10 + 10 is the slot of stage 1 state 0.
    for (auto [stage, state] : {std::pair{8, 0}, {0, 10}, {-1, 0}, {0, -1}, {-1, -1}}) {
        GPUState::SetSamplerState(stage, state, 5);
        EXPECT_EQ(GPUState::GetSamplerState(stage, state), 0u);
        EXPECT_EQ(GPUState::GetAppliedSamplerState(stage, state), 0u);
    }
    GPU_SetTextureInterpolationStage(-1, false);
    GPU_SetTextureRepeatStage(8, true);
    GPU_SetTextureRepeatStage(-1, true);
    EXPECT_FALSE(GPU_GetTextureRepeatStage(-1));
    EXPECT_FALSE(GPU_GetTextureRepeatStage(8));
    EXPECT_EQ(GPUState::anyDirty, 0u) << "nothing was written before or after the arrays";
    // The first elements still hold their defaults, 0 and 1, so the negative indices did not spill
    // into them.
    EXPECT_EQ(GPUState::GetRenderState(0), 0u);
    EXPECT_EQ(GPUState::GetSamplerState(0, 0), 1u);
}

TEST_F(GpuStateTest, WriteRenderStatesSendsStatesOneToThirtyFiveLittleEndian) {
    // State 0 gets a value that would be noticed, because it must not appear in the output.
    GPUState::SetRenderState(kRenderReserved0, 0xAB);
    GPUState::SetRenderState(kRenderZTestEnable, 0x04030201u);
    IBuffer buffer(0, kBufferKindGrow, 1);
    EXPECT_EQ(GPUState::WriteRenderStates(&buffer), 35);
    // 35 states of four bytes each make 140. State n starts at byte (n - 1) * 4, so state 35 is at
    // 136 and state 32 at 124.
    ASSERT_EQ(buffer.used_size, 140);
    EXPECT_EQ(buffer.data[0], 0x01);
    EXPECT_EQ(buffer.data[3], 0x04);
    EXPECT_EQ(buffer.data[136], 6) << "the last word is destblendalpha";
    EXPECT_EQ(buffer.data[124], 0xFF) << "stencilwritemask";
}

TEST_F(GpuStateTest, ThirtyOnePushesAreMatchedByThirtyOnePops) {
    for (int i = 0; i < 31; ++i) {
        GPUState::SetRenderState(kRenderAlphaTestRef, static_cast<uint32_t>(100 + i));
        GPUState::Push();
    }
    EXPECT_EQ(GPUState::StackDepth(), 31);
    EXPECT_FALSE(Logged("GPU state stack has run out of space\n"));
    // This value is never saved: the push after it finds the stack full, logs and leaves the depth
    // at 31, so the first pop returns 130 and not 999.
    GPUState::SetRenderState(kRenderAlphaTestRef, 999);
    GPUState::Push();
    EXPECT_TRUE(Logged("GPU state stack has run out of space\n"));
    EXPECT_EQ(GPUState::StackDepth(), 31);
    for (int i = 30; i >= 0; --i) {
        GPUState::Pop();
        EXPECT_EQ(GPUState::GetRenderState(kRenderAlphaTestRef), static_cast<uint32_t>(100 + i));
    }
    EXPECT_EQ(GPUState::StackDepth(), 0);
    EXPECT_FALSE(Logged("Attempting to drop below bottom of GPU state stack\n"));
}

TEST_F(GpuStateTest, APopThatRestoresTheAppliedValueLeavesTheStateClean) {
    GPUState::Push();
    GPUState::SetRenderState(kRenderCullMode, 2);
    GPUState::SetSamplerState(1, kSamplerAddressU, 0);
    EXPECT_NE(GPUState::anyDirty, 0u);
    // Pop compares each restored value with the applied one instead of marking everything dirty,
    // so undoing unflushed changes costs no GL calls.
    GPUState::Pop();
    EXPECT_EQ(GPUState::anyDirty, 0u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderCullMode), 0u);
}

TEST_F(GpuStateTest, AnUnmatchedPopRestoresTheDefaultsNotZeros) {
    // The start-up slot: nothing was pushed in this run yet, so slot 0 must hold the defaults.
    GPUState::SetRenderState(kRenderColorWriteEnable, 0);
    GPUState::SetRenderState(kRenderSrcBlend, 1);
    GPUState::Pop();
    EXPECT_TRUE(Logged("Attempting to drop below bottom of GPU state stack\n"));
    EXPECT_EQ(GPUState::StackDepth(), 0);
    // The defaults checked here are nonzero, so a slot that was merely zero-filled would fail.
    EXPECT_EQ(GPUState::GetRenderState(kRenderColorWriteEnable), 15u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderZWriteEnable), 1u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderDestBlend), 6u);
    EXPECT_EQ(GPUState::GetSamplerState(0, kSamplerMagFilter), 1u);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // With colour writes left at 0 the quad would not show and the pixel would keep the clear
    // colour.
    DrawQuad(0xFF0000FFu);
    EXPECT_EQ(gl_->Pixel(kSize / 2, kSize / 2), 0xFF0000FFu) << "drawing after the pop is visible";
}

TEST_F(GpuStateTest, ConvenienceOperationsSetTheirGroups) {
    struct Mode {
        int mode;
        uint32_t src, dest;
    };
    // Modes 0 and 7 both give 5 and 6, so an unknown mode acts like mode 0. Mode 0 comes after
    // mode 3 so that the factors really have to change back.
    for (Mode m : {Mode{1, 5, 2}, Mode{2, 5, 4}, Mode{3, 1, 4}, Mode{0, 5, 6}, Mode{7, 5, 6}}) {
        GPU_SetBlendMode(m.mode);
        EXPECT_EQ(GPUState::GetRenderState(kRenderSrcBlend), m.src) << m.mode;
        EXPECT_EQ(GPUState::GetRenderState(kRenderDestBlend), m.dest) << m.mode;
        EXPECT_EQ(GPUState::GetRenderState(kRenderSrcBlendAlpha), m.src) << m.mode;
        EXPECT_EQ(GPUState::GetRenderState(kRenderDestBlendAlpha), m.dest) << m.mode;
    }

    GPU_SetFog(true, 0x12345678u, 10, 200);
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogEnable), 1u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderReserved16), 3u);
    // The top byte of the colour passed in is replaced by 0xFF: 0x12345678 is stored as
    // 0xFF345678.
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogColor), 0xFF345678u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogStart), std::bit_cast<uint32_t>(10.0f));
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogEnd), std::bit_cast<uint32_t>(200.0f));
    // The colour and distances differ from the first call on purpose, to show that they are
    // ignored when fog is turned off.
    GPU_SetFog(false, 0, 1, 2);
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogEnable), 0u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogColor), 0xFF345678u) << "off changes only fogenable";
    EXPECT_EQ(GPUState::GetRenderState(kRenderFogEnd), std::bit_cast<uint32_t>(200.0f));

    GPU_SetCulling(true);
    EXPECT_EQ(GPUState::GetRenderState(kRenderCullMode), 2u);
    GPU_SetAlphaTestRef(40);
    GPU_SetAlphaTestFunc(3);
    EXPECT_EQ(GPU_GetAlphaTestRef(), 40);
    EXPECT_EQ(GPU_GetAlphaTestFunc(), 3);
    EXPECT_FALSE(GPU_GetAlphaTestEnable());

    GPU_SetTextureInterpolation(false);
    EXPECT_FALSE(GPU_GetTextureInterpolation());
    // The call without a stage reaches the last stage too; the per-stage call below then changes
    // stage 7 and leaves stage 6 alone.
    EXPECT_EQ(GPUState::GetSamplerState(7, kSamplerMinFilter), 0u);
    GPU_SetTextureInterpolationStage(7, true);
    EXPECT_EQ(GPUState::GetSamplerState(7, kSamplerMagFilter), 1u);
    EXPECT_EQ(GPUState::GetSamplerState(6, kSamplerMagFilter), 0u);
    GPU_SetTextureRepeat(true);
    EXPECT_TRUE(GPU_GetTextureRepeat());
    // Repeat is stored as address mode 0, so turning it on writes a zero.
    EXPECT_EQ(GPUState::GetSamplerState(7, kSamplerAddressV), 0u);
    GPU_SetTextureRepeatStage(2, false);
    EXPECT_FALSE(GPU_GetTextureRepeatStage(2));
    EXPECT_TRUE(GPU_GetTextureRepeatStage(3));
}

TEST_F(GpuStateTest, ResetDrawStateNeedsTheDeviceThenAppliesEverything) {
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    Graphics_ShutdownBackEnd();
    GPU_ResetDrawState();
    EXPECT_EQ(GPUState::GetRenderState(kRenderBlendEnable), 0u) << "no device, nothing done";

    ASSERT_TRUE(Graphics_InitBackEnd(kSize, kSize, 0x08));
    // GL now disagrees with the record, so only a full resend can turn blending back on.
    glDisable(GL_BLEND);
    GPU_ResetDrawState();
    EXPECT_EQ(GPUState::GetRenderState(kRenderBlendEnable), 1u);
    EXPECT_TRUE(GPU_GetTextureInterpolation()) << "header flag bit 3";
    EXPECT_EQ(GPUState::anyDirty, 0u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "everything reached GL again";
    EXPECT_EQ(g_SamplerStages[0].texture, Graphics_DefaultTexture());
}

TEST_F(GpuStateTest, FlushAllSendsEveryStateAgain) {
    // These direct GL calls leave the record clean; a flush guided by the dirty masks would not
    // correct them.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    GPUState::FlushAll();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Starting from false means a query that wrote nothing would fail the check.
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_TRUE(depthWrite);
    EXPECT_EQ(GPUState::anyDirty | GPUState::RenderDirtyMask() | GPUState::SamplerDirtyMask(1), 0u);
}

}  // namespace
