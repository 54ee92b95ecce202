// The deferred GPU render state: 36 render states and 10 sampler states for each of 8 stages, as
// 32-bit words. Setters only store and mark; `GPUState::Apply`, run by the batch flush, hands the
// changed states to the back end in index order. A 32-slot stack saves and restores the whole set.
#pragma once

#include <cstdint>

class IBuffer;

enum RenderState : int {
    kRenderReserved0 = 0,
    kRenderZTestEnable = 1,
    kRenderZWriteEnable = 4,
    kRenderAlphaTestEnable = 5,
    kRenderSrcBlend = 6,
    kRenderDestBlend = 7,
    kRenderCullMode = 8,
    kRenderZFunc = 9,
    kRenderAlphaTestRef = 10,
    kRenderAlphaTestFunc = 11,
    kRenderBlendEnable = 12,
    kRenderFogEnable = 13,
    kRenderFogColor = 15,
    kRenderReserved16 = 16,
    kRenderFogStart = 17,
    kRenderFogEnd = 18,
    kRenderLightingEnable = 21,
    kRenderColorWriteEnable = 24,
    kRenderStencilEnable = 25,
    kRenderStencilFail = 26,
    kRenderStencilZFail = 27,
    kRenderStencilPass = 28,
    kRenderStencilFunc = 29,
    kRenderStencilRef = 30,
    kRenderStencilReadMask = 31,
    kRenderStencilWriteMask = 32,
    kRenderSepAlphaEnable = 33,
    kRenderSrcBlendAlpha = 34,
    kRenderDestBlendAlpha = 35,
    kRenderStateCount = 36,
};

enum SamplerState : int {
    kSamplerMagFilter = 0,
    kSamplerMinFilter = 1,
    kSamplerAddressU = 2,
    kSamplerAddressV = 3,
    kSamplerMipFilter = 4,
    kSamplerMinMip = 5,   // float bits
    kSamplerMaxMip = 6,   // float bits
    kSamplerMipBias = 7,  // float bits
    kSamplerMaxAniso = 8,
    kSamplerMipEnable = 9,
    kSamplerStatesPerStage = 10,
};

constexpr int kGPUStages = 8;
constexpr int kSamplerStateCount = kGPUStages * kSamplerStatesPerStage;
constexpr int kGPUStackSlots = 32;

// Current values only: what a push saves and a pop restores.
struct GPUStateSnapshot {
    uint32_t render[kRenderStateCount];
    uint32_t sampler[kSamplerStateCount];
};

class GPUState {
public:
    // Every current and applied value to its default (render state 0 keeps its value) and
    // everything dirty; the stack is left alone.
    static void Reset();
    // Inline: setting a state to the value it has is one compare, and scripts do it every frame.
    static void SetRenderState(int index, uint32_t value) {
        if (static_cast<unsigned>(index) < kRenderStateCount && current.render[index] != value)
            SetRenderChanged(static_cast<unsigned>(index), value);
    }
    static void SetSamplerState(int stage, int state, uint32_t value) {
        if (static_cast<unsigned>(stage) >= kGPUStages ||
            static_cast<unsigned>(state) >= kSamplerStatesPerStage)
            return;
        const unsigned slot = static_cast<unsigned>(stage * kSamplerStatesPerStage + state);
        if (current.sampler[slot] != value) SetSamplerChanged(slot, value);
    }
    // 0 out of range.
    static uint32_t GetRenderState(int index);
    static uint32_t GetSamplerState(int stage, int state);
    static uint32_t GetAppliedRenderState(int index);
    static uint32_t GetAppliedSamplerState(int stage, int state);
    static void Push();
    static void Pop();
    static void Apply();
    // Everything dirty, then applied: GL matches the record again whatever happened to it.
    static void FlushAll();
    // The current render states 1..35 as 35 little-endian words; returns 35.
    static int WriteRenderStates(IBuffer* buffer);

    static uint64_t RenderDirtyMask();
    // Word 0 holds sampler bits 0..63, word 1 bits 64..79 (bit = stage * 10 + state).
    static uint64_t SamplerDirtyMask(int word);
    static int StackDepth();

    // Non-zero while any state differs from what the back end was last given; the batch reads it.
    static uint64_t anyDirty;
    // What the engine and scripts asked for; written only through the setters.
    static GPUStateSnapshot current;

private:
    // The rest of the dirty rule, for a value that differs from the current one.
    static void SetRenderChanged(unsigned index, uint32_t value);
    static void SetSamplerChanged(unsigned slot, uint32_t value);
};

void GPU_SetBlendFactors(int src, int dest);
// 1 additive, 2 (source alpha, inverse source colour), 3 subtractive darkening, else normal.
void GPU_SetBlendMode(int mode);
void GPU_SetCulling(bool on);
void GPU_SetLighting(int value);
void GPU_SetFog(bool enable, uint32_t colour, int start, int end);
bool GPU_GetAlphaTestEnable();
void GPU_SetAlphaTestRef(int value);
int GPU_GetAlphaTestRef();
void GPU_SetAlphaTestFunc(int value);
int GPU_GetAlphaTestFunc();
void GPU_SetTextureInterpolation(bool on);
void GPU_SetTextureInterpolationStage(int stage, bool on);
bool GPU_GetTextureInterpolation();
void GPU_SetTextureRepeat(bool on);
void GPU_SetTextureRepeatStage(int stage, bool on);
bool GPU_GetTextureRepeat();
bool GPU_GetTextureRepeatStage(int stage);
void GPU_Flush();
// Back to the drawing defaults after the graphics start or a display reset; nothing without a
// device.
void GPU_ResetDrawState();

// Back end: one state reaches GL.
void Graphics_ApplyRenderState(int state, int value);
void Graphics_ApplySamplerState(int stage, int state, int value);
