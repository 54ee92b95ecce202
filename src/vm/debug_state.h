// What the debugger reads of the running or paused game (command 11): the instance dump, the
// interpreter's paused state with its call stack, the room's instances, the render state,
// textures and surfaces, and the error text of a run held at a runtime error.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;
class CInstance;
struct VMActivation;

// The state flags of command 11.
enum DebugStateFlags : uint32_t {
    kDebugStateRoomInstances = 1u << 0,
    kDebugStateRenderState = 1u << 1,
    kDebugStateTextures = 1u << 2,
    kDebugStateGlobals = 1u << 3,
    kDebugStateLocals = 1u << 4,
    kDebugStateSelf = 1u << 5,
    kDebugStateCallStack = 1u << 6,
};

// Frames one activation contributes to the call stack at most.
constexpr int32_t kDebugMaxFramesPerActivation = 100;

// The 82 fields, each the built-in instance variable of its name.
void Debug_WriteInstance(IBuffer* buffer, CInstance* instance);
void Debug_WriteRoomInstances(IBuffer* buffer, bool flag);
void Debug_WriteRenderState(IBuffer* buffer, bool flag);
void Debug_WriteTexturesAndSurfaces(IBuffer* buffer, bool flag);
void Debug_WriteCallStack(IBuffer* buffer, VMActivation* activation, bool flag);
void Debug_WriteRunningState(IBuffer* buffer, uint32_t flags);
// u32 used and u64 free memory: the memory manager's figures less `link_bytes`, the debugger
// link's own buffers.
void Debug_WriteMemoryInfo(IBuffer* buffer, int64_t link_bytes);
// The memory figures, then the paused interpreter's state.
void Debug_WritePausedState(IBuffer* buffer, uint32_t flags);

// The message of the runtime error the run is held at; sent once, then "".
void Debug_SetErrorText(const std::string& text);
void Debug_WriteErrorText(IBuffer* buffer);
