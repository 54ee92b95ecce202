/*
 * Tracks two values for each render and sampler state, the one asked for and the one last handed
 * to the back end, with a dirty bit where they may differ. Setters change the current value and
 * its bit; `Apply` walks the bits, calls the back end and copies current to applied. Push and pop
 * save and restore current values alone, so a pop goes through the same dirty rule as a setter.
 * The GPU_ functions at the end turn drawing options into state values and go through the inline
 * setters. All of it works on shared static data without locking.
 */
#include "gfx/gpu_state.h"

#include <bit>

#include "core/buffer.h"
#include "core/console.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/vertex_batch.h"

namespace {

// Indexed by `RenderState`, so the position of an entry is its meaning. Entries 6 and 7 (5, 6) are
// the normal blend factors, repeated for alpha at 34 and 35.
constexpr uint32_t kRenderDefaults[kRenderStateCount] = {
    0,           0, 3, 2, 1, 0,  5, 6, 0, 4, 0, 5, 1,           0,           0, 0, 1,
    0x00000000u,  // fogstart 0.0
    0x3F800000u,  // fogend 1.0
    0,           0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6,
};

// One stage's worth, repeated for all 8 stages by taking the slot modulo 10: slot 26 (stage 2,
// state 6) gets maxmip 16.0.
constexpr uint32_t kSamplerDefaults[kSamplerStatesPerStage] = {
    1,           1, 1, 1, 1,
    0x00000000u,  // mipmip 0.0
    0x41800000u,  // maxmip 16.0
    0x00000000u,  // mipbias 0.0
    16,          2,
};

constexpr uint64_t kAllOnes = ~uint64_t{0};

struct Record {
    // Bit i stands for render state i; bits 36 to 63 have no state behind them.
    uint64_t renderDirty;
    // 80 sampler slots need two words: slot 64 is bit 0 of the second.
    uint64_t samplerDirty[2];
    // What the back end was last given, or the defaults before the first apply.
    uint32_t appliedRender[kRenderStateCount];
    uint32_t appliedSampler[kSamplerStateCount];
    GPUStateSnapshot stack[kGPUStackSlots];
    // The slot the next push writes; stays within 0..31.
    int32_t depth;
};

// Render state 0 is skipped by the loop and keeps the zero from the initialiser.
constexpr GPUStateSnapshot DefaultSnapshot() {
    GPUStateSnapshot s{};
    for (int i = 1; i < kRenderStateCount; ++i) s.render[i] = kRenderDefaults[i];
    for (int j = 0; j < kSamplerStateCount; ++j) s.sampler[j] = kSamplerDefaults[j % kSamplerStatesPerStage];
    return s;
}

// The state at program start: defaults everywhere, everything dirty. Slot 0 holds the defaults
// too, so a pop below the bottom before any push restores a drawable state, not all zeros.
constexpr Record InitialRecord() {
    Record r{};
    const GPUStateSnapshot defaults = DefaultSnapshot();
    r.renderDirty = kAllOnes;
    r.samplerDirty[0] = r.samplerDirty[1] = kAllOnes;
    for (int i = 0; i < kRenderStateCount; ++i) r.appliedRender[i] = defaults.render[i];
    for (int j = 0; j < kSamplerStateCount; ++j) r.appliedSampler[j] = defaults.sampler[j];
    r.stack[0] = defaults;
    r.depth = 0;
    return r;
}

// Built at compile time, so setters called from another file's static initialisers already find
// the defaults here.
constinit Record g_State = InitialRecord();

void RecomputeAnyDirty() {
    // Folds three masks into one word that the batch can test. The render mask goes in as it is;
    // the sampler words add just a 1, so the bits of the result don't name states.
    GPUState::anyDirty =
        g_State.renderDirty | ((g_State.samplerDirty[0] | g_State.samplerDirty[1]) != 0 ? 1u : 0u);
}

}  // namespace

// The dirty rule: the current value is a no-op (checked inline), the applied value makes the state
// clean, anything else makes it dirty.
void GPUState::SetRenderChanged(unsigned index, uint32_t value) {
    const uint64_t bit = uint64_t{1} << index;
    // Going back to the applied value cleans the state: with 1 applied, setting 0 and then 1 again
    // leaves nothing to send.
    if (value == g_State.appliedRender[index])
        g_State.renderDirty &= ~bit;
    else
        g_State.renderDirty |= bit;
    GPUState::current.render[index] = value;
    RecomputeAnyDirty();
}

void GPUState::SetSamplerChanged(unsigned slot, uint32_t value) {
    // The slot arrives already range-checked and flattened. Slot 79 (stage 7, state 9) is bit 15
    // of word 1.
    uint64_t& word = g_State.samplerDirty[slot / 64];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (value == g_State.appliedSampler[slot])
        word &= ~bit;
    else
        word |= bit;
    GPUState::current.sampler[slot] = value;
    RecomputeAnyDirty();
}

namespace {

bool SamplerInRange(int stage, int state) {
    // The unsigned casts turn negative numbers into huge ones, so one compare per index covers
    // both ends.
    return static_cast<unsigned>(stage) < kGPUStages && static_cast<unsigned>(state) < kSamplerStatesPerStage;
}

unsigned SamplerSlot(int stage, int state) {
    return static_cast<unsigned>(stage * kSamplerStatesPerStage + state);
}

}  // namespace

uint64_t GPUState::anyDirty = kAllOnes;
constinit GPUStateSnapshot GPUState::current = DefaultSnapshot();

void GPUState::Reset() {
    g_State.renderDirty = kAllOnes;
    g_State.samplerDirty[0] = g_State.samplerDirty[1] = kAllOnes;
    anyDirty = kAllOnes;
    // Applied values are set to the defaults although the back end hasn't been given them; the
    // full masks above make the next `Apply` send everything regardless.
    for (int i = 1; i < kRenderStateCount; ++i) g_State.appliedRender[i] = kRenderDefaults[i];
    for (int j = 0; j < kSamplerStateCount; ++j)
        g_State.appliedSampler[j] = kSamplerDefaults[j % kSamplerStatesPerStage];
    // Starts at 0, unlike the loop above: current state 0 takes whatever was last applied.
    for (int i = 0; i < kRenderStateCount; ++i) GPUState::current.render[i] = g_State.appliedRender[i];
    for (int j = 0; j < kSamplerStateCount; ++j) GPUState::current.sampler[j] = g_State.appliedSampler[j];
}

uint32_t GPUState::GetRenderState(int index) {
    return static_cast<unsigned>(index) < kRenderStateCount ? GPUState::current.render[index] : 0;
}

uint32_t GPUState::GetSamplerState(int stage, int state) {
    return SamplerInRange(stage, state) ? GPUState::current.sampler[SamplerSlot(stage, state)] : 0;
}

uint32_t GPUState::GetAppliedRenderState(int index) {
    return static_cast<unsigned>(index) < kRenderStateCount ? g_State.appliedRender[index] : 0;
}

uint32_t GPUState::GetAppliedSamplerState(int stage, int state) {
    return SamplerInRange(stage, state) ? g_State.appliedSampler[SamplerSlot(stage, state)] : 0;
}

void GPUState::Push() {
    // Copies current values without the masks or applied values, which describe the back end and
    // not the saved set.
    GPUStateSnapshot& slot = g_State.stack[g_State.depth];
    for (int i = 0; i < kRenderStateCount; ++i) slot.render[i] = GPUState::current.render[i];
    for (int j = 0; j < kSamplerStateCount; ++j) slot.sampler[j] = GPUState::current.sampler[j];
    if (g_State.depth < kGPUStackSlots - 1)
        ++g_State.depth;
    else
        DebugConsole().Output("GPU state stack has run out of space\n");
}

void GPUState::Pop() {
    if (g_State.depth > 0)
        --g_State.depth;
    else
        DebugConsole().Output("Attempting to drop below bottom of GPU state stack\n");
    // After the decrement this is the slot of the latest push. It isn't cleared, and at depth 0
    // slot 0 is restored again.
    const GPUStateSnapshot& slot = g_State.stack[g_State.depth];
    for (int i = 0; i < kRenderStateCount; ++i) SetRenderState(i, slot.render[i]);
    // `SetSamplerChanged` expects a value that differs, so the compare the inline setter would
    // make is made here on the flat slot.
    for (unsigned j = 0; j < kSamplerStateCount; ++j)
        if (current.sampler[j] != slot.sampler[j]) SetSamplerChanged(j, slot.sampler[j]);
}

void GPUState::Apply() {
    if (g_State.renderDirty != 0) {
        for (int i = 0; i < kRenderStateCount; ++i) {
            if (!(g_State.renderDirty & (uint64_t{1} << i))) continue;
            // The back end gets the value before it is recorded as applied.
            Graphics_ApplyRenderState(i, static_cast<int>(GPUState::current.render[i]));
            g_State.appliedRender[i] = GPUState::current.render[i];
        }
        // Clears the whole word, including the upper bits without a state that `kAllOnes` set;
        // left in place, they would keep `anyDirty` non-zero.
        g_State.renderDirty = 0;
    }
    if ((g_State.samplerDirty[0] | g_State.samplerDirty[1]) != 0) {
        for (int j = 0; j < kSamplerStateCount; ++j) {
            if (!(g_State.samplerDirty[j / 64] & (uint64_t{1} << (j % 64)))) continue;
            Graphics_ApplySamplerState(j / kSamplerStatesPerStage, j % kSamplerStatesPerStage,
                                       static_cast<int>(GPUState::current.sampler[j]));
            g_State.appliedSampler[j] = GPUState::current.sampler[j];
        }
        g_State.samplerDirty[0] = g_State.samplerDirty[1] = 0;
    }
    anyDirty = 0;
}

void GPUState::FlushAll() {
    // Marks states dirty even where current equals applied, because GL may have been changed
    // without this record knowing.
    g_State.renderDirty = kAllOnes;
    g_State.samplerDirty[0] = g_State.samplerDirty[1] = kAllOnes;
    anyDirty = kAllOnes;
    Apply();
}

int GPUState::WriteRenderStates(IBuffer* buffer) {
    uint8_t bytes[(kRenderStateCount - 1) * 4];
    for (int i = 1; i < kRenderStateCount; ++i) {
        const uint32_t v = GPUState::current.render[i];
        // State 0 isn't written, so state i starts at byte (i - 1) * 4. Shifting out the bytes
        // fixes the order whatever the host's own is.
        uint8_t* at = bytes + (i - 1) * 4;
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
        at[2] = static_cast<uint8_t>(v >> 16);
        at[3] = static_cast<uint8_t>(v >> 24);
    }
    // 140 bytes in one block; without a buffer the count is still returned.
    if (buffer) buffer->WriteBlock(kBufferU8, bytes, static_cast<int32_t>(sizeof bytes));
    return kRenderStateCount - 1;
}

uint64_t GPUState::RenderDirtyMask() {
    return g_State.renderDirty;
}

uint64_t GPUState::SamplerDirtyMask(int word) {
    return static_cast<unsigned>(word) < 2 ? g_State.samplerDirty[word] : 0;
}

int GPUState::StackDepth() {
    return g_State.depth;
}

void GPU_SetBlendFactors(int src, int dest) {
    // Alpha gets the same pair as colour. The script getter for the blend mode recognises a mode
    // only when the two pairs match.
    GPUState::SetRenderState(kRenderSrcBlend, static_cast<uint32_t>(src));
    GPUState::SetRenderState(kRenderDestBlend, static_cast<uint32_t>(dest));
    GPUState::SetRenderState(kRenderSrcBlendAlpha, static_cast<uint32_t>(src));
    GPUState::SetRenderState(kRenderDestBlendAlpha, static_cast<uint32_t>(dest));
}

void GPU_SetBlendMode(int mode) {
    switch (mode) {
        case 1:
            // These pairs are repeated in the script setter and decoded by the script getter, so a
            // change has to reach all three.
            GPU_SetBlendFactors(5, 2);
            break;
        case 2:
            GPU_SetBlendFactors(5, 4);
            break;
        case 3:
            GPU_SetBlendFactors(1, 4);
            break;
        default:
            GPU_SetBlendFactors(5, 6);
            break;
    }
}

void GPU_SetCulling(bool on) {
    GPUState::SetRenderState(kRenderCullMode, on ? 2 : 0);
}

void GPU_SetLighting(int value) {
    GPUState::SetRenderState(kRenderLightingEnable, static_cast<uint32_t>(value));
}

void GPU_SetFog(bool enable, uint32_t colour, int start, int end) {
    GPUState::SetRenderState(kRenderFogEnable, enable ? 1 : 0);
    // Turning fog off leaves its colour and distances as they were.
    if (!enable) return;
    GPUState::SetRenderState(kRenderReserved16, 3);
    // Drops the caller's top byte and forces it to 0xFF: 0x00123456 becomes 0xFF123456.
    GPUState::SetRenderState(kRenderFogColor, (colour & 0xFFFFFFu) + 0xFF000000u);
    // State words are integers, so the distance is stored as float bits: 1 becomes 0x3F800000.
    GPUState::SetRenderState(kRenderFogStart, std::bit_cast<uint32_t>(static_cast<float>(start)));
    GPUState::SetRenderState(kRenderFogEnd, std::bit_cast<uint32_t>(static_cast<float>(end)));
}

bool GPU_GetAlphaTestEnable() {
    return GPUState::GetRenderState(kRenderAlphaTestEnable) != 0;
}

void GPU_SetAlphaTestRef(int value) {
    GPUState::SetRenderState(kRenderAlphaTestRef, static_cast<uint32_t>(value));
}

int GPU_GetAlphaTestRef() {
    return static_cast<int>(GPUState::GetRenderState(kRenderAlphaTestRef));
}

void GPU_SetAlphaTestFunc(int value) {
    GPUState::SetRenderState(kRenderAlphaTestFunc, static_cast<uint32_t>(value));
}

int GPU_GetAlphaTestFunc() {
    return static_cast<int>(GPUState::GetRenderState(kRenderAlphaTestFunc));
}

void GPU_SetTextureInterpolationStage(int stage, bool on) {
    if (static_cast<unsigned>(stage) >= kGPUStages) return;
    GPUState::SetSamplerState(stage, kSamplerMagFilter, on ? 1 : 0);
    GPUState::SetSamplerState(stage, kSamplerMinFilter, on ? 1 : 0);
}

void GPU_SetTextureInterpolation(bool on) {
    for (int stage = 0; stage < kGPUStages; ++stage) GPU_SetTextureInterpolationStage(stage, on);
}

bool GPU_GetTextureInterpolation() {
    return GPUState::GetSamplerState(0, kSamplerMagFilter) == 1;
}

void GPU_SetTextureRepeatStage(int stage, bool on) {
    if (static_cast<unsigned>(stage) >= kGPUStages) return;
    // Address value 0 means repeat and 1 means no repeat, the reverse of the flag.
    GPUState::SetSamplerState(stage, kSamplerAddressU, on ? 0 : 1);
    GPUState::SetSamplerState(stage, kSamplerAddressV, on ? 0 : 1);
}

void GPU_SetTextureRepeat(bool on) {
    for (int stage = 0; stage < kGPUStages; ++stage) GPU_SetTextureRepeatStage(stage, on);
}

bool GPU_GetTextureRepeat() {
    // Stage 0 answers for all stages, and U for both axes.
    return GPUState::GetSamplerState(0, kSamplerAddressU) == 0;
}

bool GPU_GetTextureRepeatStage(int stage) {
    if (static_cast<unsigned>(stage) >= kGPUStages) return false;
    return GPUState::GetSamplerState(stage, kSamplerAddressU) == 0;
}

void GPU_Flush() {
    Graphics_FlushBatch();
}

void GPU_ResetDrawState() {
    if (!Graphics_IsInitialised()) return;
    Graphics_SetBaseTextureStage(0);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    SetTexture(0, nullptr);
    GPU_SetTextureInterpolation(Graphics_DefaultTextureInterpolation());
    // The batch goes out first; the full resend after it then covers states that were already
    // clean, since a display reset can leave GL out of step with the record.
    Graphics_FlushBatch();
    GPUState::FlushAll();
}
