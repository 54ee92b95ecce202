// The deferred GPU render state: setters only store and mark; `GPUState::Apply`, run by the batch
// flush, hands the changed states to the back end.
// Interim: the render states with their dirty rule and the any-dirty word, without sampler states
// or the state stack, until the GPU render state lands.
#pragma once

#include <cstdint>

enum RenderState : int {
    kRenderSrcBlend = 6,
    kRenderDestBlend = 7,
    kRenderBlendEnable = 12,
    kRenderStateCount = 36,
};

class GPUState {
public:
    // Every state to its default and everything marked dirty.
    static void Reset();
    static void SetRenderState(int index, uint32_t value);
    static uint32_t GetRenderState(int index);
    static void Apply();

    // Non-zero while any state differs from what the back end was last given.
    static uint64_t anyDirty;

private:
    static uint64_t renderDirty_;
    static uint32_t applied_[kRenderStateCount];
    static uint32_t current_[kRenderStateCount];
};

// Back end: one render state reaches GL.
void Graphics_ApplyRenderState(int state, int value);
