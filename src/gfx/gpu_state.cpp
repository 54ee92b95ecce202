#include "gfx/gpu_state.h"

namespace {

constexpr uint32_t kDefaults[kRenderStateCount] = {
    0,
    0,
    3,
    2,
    1,
    0,
    5,
    6,
    0,
    4,
    0,
    5,
    1,
    0,
    0,
    0,
    1,
    0x00000000u /* fogstart 0.0 */,
    0x3F800000u /* fogend 1.0 */,
    0,
    0,
    0,
    0,
    3,
    15,
    0,
    1,
    1,
    1,
    8,
    0,
    0xFFFFFFFFu,
    0xFFFFFFFFu,
    0,
    5,
    6,
};

}  // namespace

uint64_t GPUState::anyDirty = 0;
uint64_t GPUState::renderDirty_ = 0;
uint32_t GPUState::applied_[kRenderStateCount] = {};
uint32_t GPUState::current_[kRenderStateCount] = {};

void GPUState::Reset() {
    for (int i = 1; i < kRenderStateCount; ++i) current_[i] = applied_[i] = kDefaults[i];
    renderDirty_ = ~uint64_t{0};
    anyDirty = ~uint64_t{0};
}

void GPUState::SetRenderState(int index, uint32_t value) {
    if (index < 0 || index >= kRenderStateCount || current_[index] == value) return;
    current_[index] = value;
    const uint64_t bit = uint64_t{1} << index;
    if (value != applied_[index])
        renderDirty_ |= bit;
    else
        renderDirty_ &= ~bit;
    anyDirty = renderDirty_;
}

uint32_t GPUState::GetRenderState(int index) {
    return index >= 0 && index < kRenderStateCount ? current_[index] : 0;
}

void GPUState::Apply() {
    for (int i = 0; i < kRenderStateCount; ++i) {
        if (!(renderDirty_ & (uint64_t{1} << i))) continue;
        applied_[i] = current_[i];
        Graphics_ApplyRenderState(i, static_cast<int>(current_[i]));
    }
    renderDirty_ = 0;
    anyDirty = 0;
}
