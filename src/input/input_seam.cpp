#include "input/input_seam.h"

#include "input/io_state.h"

void IO_UpdateVirtualKeys() {}
void Input_EndFrame() {}
void Input_ResetTransient() {}

VirtualKeyRecord* TouchVirtualKey_Alloc() {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    if (!keys) return nullptr;  // before IO_Init
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        if (keys[i].flags == 0) {
            keys[i].index = static_cast<uint16_t>(i);
            return &keys[i];
        }
    }
    return nullptr;
}

void TouchVirtualKey_Free(VirtualKeyRecord* record) {
    VirtualKeyRecord* keys = IO_VirtualKeys();
    if (!keys || record < keys || record >= keys + kVirtualKeyCount) return;
    const uint16_t index = record->index;
    *record = VirtualKeyRecord{};
    record->index = index;
}

namespace InputPlayback {
void StartRecording(int) {}
void SaveRecording(const char*) {}
void LoadRecording(const char*) {}
void StartPlayback() {}
}  // namespace InputPlayback
