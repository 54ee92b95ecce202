/*
 * Serialises the game's state for the debugger as one run of untagged sections, so the order of
 * the writes is the format and the reader has to follow it exactly. Debug_WriteRunningState sends
 * the short form, and Debug_WritePausedState adds the interpreter's registers, call stack,
 * console, render state and error text. A section whose flag is clear still leaves a zero or
 * all-ones word, which keeps what follows in place. Lists reserve their count first and patch it
 * once the entries are written. The call stack is read straight from the activations' stack
 * memory, while the error text waits in a file-level string until it is sent.
 */
#include "vm/debug_state.h"
#include "vm/debug_link.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/buffer.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "gfx/gpu_state.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/instance.h"
#include "vm/debug_ds_views.h"
#include "vm/debug_handles.h"
#include "vm/debug_values.h"
#include "vm/interpreter.h"

namespace {

// All ones stands for "nothing here": no path, no timeline or no call stack.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kRenderStateWords = 38;
// Stride of the argument array on the interpreter's stack: argument 3 starts 48 bytes in.
constexpr int kItemBytes = 16;

std::string g_errorText;

// An unknown name gives the unset value instead of failing. The caller owns the result and has to
// free it.
RValue Builtin(CInstance* instance, const char* name, int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
    RValue out = RValue_Unset();
    const int32_t id = BuiltinVar_Find(name);
    if (id >= 0) BuiltinVar_Get(instance, id, index, &out);
    return out;
}

// Managed values and unset ones read as 0, so a field keeps its width whatever the variable holds.
// The free comes after the conversion, because the conversion still reads the value.
double Real(CInstance* instance, const char* name, int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
    RValue v = Builtin(instance, name, index);
    const double real = RValue_IsManaged(v.kind) || v.Kind() == kValueUnset ? 0 : RValue_ToReal(&v);
    RValue_Free(&v);
    return real;
}

void F32(IBuffer* b, CInstance* instance, const char* name) {
    Debug_WriteF32(b, static_cast<float>(Real(instance, name)));
}

// The step through int64_t matters for negative values: -1 becomes 0xFFFFFFFF, whereas casting a
// negative double directly to an unsigned type is undefined in C++.
void U32(IBuffer* b, CInstance* instance, const char* name) {
    Debug_WriteU32(b, static_cast<uint32_t>(static_cast<int64_t>(Real(instance, name))));
}

void Zeros(IBuffer* b, int words) {
    for (int i = 0; i < words; ++i) Debug_WriteU32(b, 0);
}

HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

// Call frames keep stack positions as byte distances back from the stack's end: with the end at
// 0x1000, a distance of 0x40 means 0xFC0.
const uint8_t* FromDistance(const VMActivation* a, int64_t distance) {
    return a->StackEnd() - distance;
}

// Copying the bytes out asks no alignment of the stack. Changes to the copy don't reach the stack,
// which is why FrameLocals takes the raw address instead.
VMCallFrame LoadFrame(const uint8_t* at) {
    VMCallFrame f;
    std::memcpy(&f, at, sizeof f);
    return f;
}

// A caller's locals as the frame keeps them, made now when still pending.
HbObjectBase* FrameLocals(const uint8_t* frame) {
    // A negative callerLocalsBorrowed marks locals that were never made. Both fields are stored
    // back into the frame after VM_MakeLocals, so a second dump, or the interpreter itself, finds
    // the same object and doesn't make another.
    auto* at = const_cast<uint8_t*>(frame);
    int32_t borrowed;
    HbObjectBase* locals;
    std::memcpy(&borrowed, at + offsetof(VMCallFrame, callerLocalsBorrowed), sizeof borrowed);
    std::memcpy(&locals, at + offsetof(VMCallFrame, callerLocals), sizeof locals);
    if (borrowed >= 0) return locals;
    VM_MakeLocals(&borrowed, &locals);
    std::memcpy(at + offsetof(VMCallFrame, callerLocalsBorrowed), &borrowed, sizeof borrowed);
    std::memcpy(at + offsetof(VMCallFrame, callerLocals), &locals, sizeof locals);
    return locals;
}

void WriteArguments(IBuffer* b, const uint8_t* args, int32_t count) {
    Debug_WriteU32(b, static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        RValue v;
        // A plain byte copy: the argument still belongs to the stack, so it must not be freed
        // here.
        std::memcpy(static_cast<void*>(&v), args + static_cast<size_t>(i) * kItemBytes, sizeof v);
        Debug_WriteValue(v, b);
    }
}

// An activation's own registers as one frame of the stack.
void WriteActivationFrame(IBuffer* b, VMActivation* a) {
    // Code, pc, self, other, arguments, locals: the same order as in WriteCallFrames, since both
    // kinds of frame land in one list under one count.
    Debug_WriteU64(b, DebugHandle_OfCode(a->code));
    Debug_WriteU32(b, a->pc);
    Debug_WriteInstanceRef(b, AsObject(a->self));
    Debug_WriteInstanceRef(b, AsObject(a->other));
    WriteArguments(b, a->args, a->argCount);
    Debug_WriteLocals(b, VM_Locals(a), true);
}

// The activation's call frames from the innermost outwards; the number written.
uint32_t WriteCallFrames(IBuffer* b, VMActivation* a) {
    uint32_t written = 0;
    // Each call frame holds the registers of its caller, not of the code now running. The
    // activation's current position therefore isn't among these frames and has to be written
    // separately.
    const uint8_t* frame = a->frame;
    // Three limits end the walk: no frame, the activation's own depth, and the cap. At depth 250
    // the innermost 100 frames are written and the rest are left out.
    for (int32_t depth = a->depth; frame && depth > 0 && written < kDebugMaxFramesPerActivation; --depth) {
        const VMCallFrame f = LoadFrame(frame);
        if (f.magic != kVMFrameMagic) {
            // The stack under the run is damaged: nothing read through it can be trusted.
            Error_Raise("Debugger: call frame with a bad magic number", true, false);
            // Reached if Error_Raise returns; the walk must not go on from this frame.
            std::exit(-1);
        }
        Debug_WriteU64(b, DebugHandle_OfCode(f.callerCode));
        Debug_WriteU32(b, f.returnPc);
        Debug_WriteInstanceRef(b, AsObject(f.self));
        Debug_WriteInstanceRef(b, AsObject(f.other));
        WriteArguments(b, FromDistance(a, f.callerArgs), f.callerArgCount);
        Debug_WriteLocals(b, FrameLocals(frame), true);
        ++written;
        // A negative distance marks the outermost frame, so it has to be tested before it is
        // turned into an address.
        if (f.callerFrame < 0) break;
        frame = FromDistance(a, f.callerFrame);
    }
    return written;
}

}  // namespace

void Debug_WriteInstance(IBuffer* b, CInstance* s) {
    Debug_WriteU32(b, static_cast<uint32_t>(s->m_id));
    Debug_WriteU32(b, static_cast<uint32_t>(s->m_objectIndex));
    for (const char* name : {"x", "y", "direction", "friction", "gravity", "gravity_direction", "hspeed",
                             "vspeed", "speed", "xprevious", "yprevious"})
        F32(b, s, name);
    U32(b, s, "sprite_index");
    F32(b, s, "image_alpha");
    F32(b, s, "image_angle");
    U32(b, s, "image_blend");
    F32(b, s, "image_index");
    U32(b, s, "image_number");
    for (const char* name : {"image_speed", "image_xscale", "image_yscale"}) F32(b, s, name);
    // Alarms go through int64_t as in U32, so an alarm at -1 is sent as 0xFFFFFFFF.
    for (int32_t i = 0; i < 12; ++i)
        Debug_WriteU32(b, static_cast<uint32_t>(static_cast<int64_t>(Real(s, "alarm", i))));
    if (s->m_pathState) {
        U32(b, s, "path_index");
        F32(b, s, "path_position");
        F32(b, s, "path_positionprevious");
        U32(b, s, "path_endaction");
        for (const char* name : {"path_scale", "path_speed", "path_orientation"}) F32(b, s, name);
    } else {
        Debug_WriteU32(b, kNone);
        // Together with the word above this makes seven, as many as the branch with a path writes.
        // A field added to one branch needs its counterpart in the other.
        Zeros(b, 6);
    }
    F32(b, s, "xstart");
    F32(b, s, "ystart");
    U32(b, s, "persistent");
    F32(b, s, "depth");
    U32(b, s, "visible");
    Debug_WriteS32(b, static_cast<int32_t>(Real(s, "mask_index")));
    U32(b, s, "solid");
    for (const char* name : {"bbox_top", "bbox_bottom", "bbox_left", "bbox_right"}) F32(b, s, name);
    // Already scaled by image_xscale and image_yscale, and 0 without a sprite.
    for (const char* name : {"sprite_width", "sprite_height", "sprite_xoffset", "sprite_yoffset"})
        F32(b, s, name);
    if (s->m_physicsBody) {
        U32(b, s, "phy_active");
        U32(b, s, "phy_fixed_rotation");
        F32(b, s, "phy_angular_velocity");
        for (const char* name : {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",
                                 "phy_speed_y", "phy_position_x", "phy_position_y", "phy_rotation"})
            F32(b, s, name);
        U32(b, s, "phy_bullet");
        F32(b, s, "phy_com_x");
        F32(b, s, "phy_com_y");
        U32(b, s, "phy_dynamic");
        U32(b, s, "phy_kinematic");
        F32(b, s, "phy_inertia");
        F32(b, s, "phy_mass");
        U32(b, s, "phy_sleeping");
    } else {
        // Matches the 18 physics fields above word for word, so the fields after them stay at the
        // same offset with or without a body.
        Zeros(b, 18);
    }
    if (s->m_pathState) {
        U32(b, s, "timeline_index");
        U32(b, s, "timeline_running");
        F32(b, s, "timeline_speed");
        F32(b, s, "timeline_position");
        U32(b, s, "timeline_loop");
    } else {
        Debug_WriteU32(b, kNone);
        Debug_WriteU32(b, 0);
        Debug_WriteF32(b, -1);
        Debug_WriteF32(b, -1);
        Debug_WriteU32(b, 0);
    }
    // Nothing in the dump marks whether this field is present: the reader has to know the room's
    // layer mode to find the sequence value that follows.
    if (Room_SettingsFromHeader().layerMode) F32(b, s, "layer");
    RValue sequence = Builtin(s, "sequence_instance");
    Debug_WriteValue(sequence, b);
    RValue_Free(&sequence);
    Debug_WriteInstanceVariables(b, AsObject(s), true);
}

void Debug_WriteRoomInstances(IBuffer* b, bool flag) {
    const int32_t at = Debug_WritePlaceholder(b);
    // Leaving early keeps the placeholder's 0, which reads as an empty list.
    if (!flag || !Run_Room) return;
    uint32_t count = 0;
    for (CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext, ++count) {
        Debug_WriteU32(b, static_cast<uint32_t>(i->m_id));
        Debug_WriteU32(b, static_cast<uint32_t>(i->m_objectIndex));
    }
    Debug_PatchU32(b, at, count);
}

void Debug_WriteRenderState(IBuffer* b, bool flag) {
    if (flag) {
        Debug_WriteU32(b, kRenderStateWords);
        GPUState::WriteRenderStates(b);
        Debug_WriteU32(b, g_DrawColour);
        Debug_WriteU32(b, static_cast<uint32_t>(g_DrawAlpha));
    }
    Debug_WriteU32(b, 0);
}

void Debug_WriteTexturesAndSurfaces(IBuffer* b, bool flag) {
    // Both counts stand ahead of both lists. With three textures and one surface the section is 3,
    // 1, three slot numbers, then the surface's id and texture id.
    const int32_t textures_at = Debug_WritePlaceholder(b);
    const int32_t surfaces_at = Debug_WritePlaceholder(b);
    if (!flag) return;
    uint32_t textures = 0;
    for (size_t i = 0; i < g_TextureSlotCount; ++i) {
        if (!Texture_GetEntry(static_cast<int>(i))) continue;
        Debug_WriteS32(b, static_cast<int32_t>(i));
        ++textures;
    }
    uint32_t surfaces = 0;
    for (const Surface& s : Surface_List()) {
        Debug_WriteS32(b, s.id);
        Debug_WriteS32(b, s.textureId);
        ++surfaces;
    }
    Debug_PatchU32(b, textures_at, textures);
    Debug_PatchU32(b, surfaces_at, surfaces);
}

void Debug_WriteCallStack(IBuffer* b, VMActivation* a, bool flag) {
    if (!flag || !a) {
        // This word takes the place of the argument count, and neither arguments nor a frame count
        // follow it.
        Debug_WriteU32(b, kNone);
        return;
    }
    // The innermost activation's arguments come before the frame count because its other registers
    // are written by Debug_WritePausedState and it gets no frame of its own.
    WriteArguments(b, a->args, a->argCount);
    const int32_t at = Debug_WritePlaceholder(b);
    uint32_t frames = 0;
    // Walks from the innermost activation outwards. Outer ones first add a frame for their own
    // registers: with depth 2 inside and depth 1 outside, the count is 2 + 1 + 1 = 4.
    for (VMActivation* act = a; act; act = act->outer) {
        if (act != a) {
            WriteActivationFrame(b, act);
            ++frames;
        }
        frames += WriteCallFrames(b, act);
    }
    Debug_PatchU32(b, at, frames);
}

void Debug_SetErrorText(const std::string& text) {
    g_errorText = text;
}

void Debug_WriteErrorText(IBuffer* b) {
    Debug_WriteString(b, g_errorText.c_str());
    g_errorText.clear();
}

// Only the globals and room instance flags matter here; other bits are ignored.
void Debug_WriteRunningState(IBuffer* b, uint32_t flags) {
    Debug_WriteGlobals(b, (flags & kDebugStateGlobals) != 0);
    Debug_WriteDsCounts(b);
    Debug_WriteRoomInstances(b, (flags & kDebugStateRoomInstances) != 0);
}

void Debug_WriteMemoryInfo(IBuffer* b, int64_t link_bytes) {
    int64_t used = 0;
    int64_t free_bytes = 0;
    Debug_GetMemoryInfo(&used, &free_bytes);
    // A u32 on the wire: a figure past 4 GiB reads as the largest one rather than wrapping.
    Debug_WriteU32(b, static_cast<uint32_t>(std::clamp<int64_t>(used - link_bytes, 0, UINT32_MAX)));
    Debug_WriteU64(b, static_cast<uint64_t>(std::max<int64_t>(free_bytes, 0)));
}

void Debug_WritePausedState(IBuffer* b, uint32_t flags) {
    Debug_WriteMemoryInfo(b, Debug_LinkBytes(b));
    VMActivation* a = g_VMCurrentActivation;
    if (a) {
        Debug_WriteU64(b, DebugHandle_OfCode(a->code));
        Debug_WriteU32(b, a->pc);
        Debug_WriteInstanceRef(b, AsObject(a->self));
        Debug_WriteInstanceRef(b, AsObject(a->other));
        Debug_WriteLocals(b, VM_Locals(a), (flags & kDebugStateLocals) != 0);
        // A self that is a struct, or is missing, gets the 0 word below even when the flag is set,
        // as Debug_WriteInstance needs a real instance.
        if ((flags & kDebugStateSelf) && a->self && AsObject(a->self)->m_kind == kObjectInstance) {
            Debug_WriteU32(b, 1);
            Debug_WriteInstance(b, a->self);
        } else {
            Debug_WriteU32(b, 0);
        }
        Debug_WriteCallStack(b, a, (flags & kDebugStateCallStack) != 0);
    } else {
        // With no activation this replaces the code handle, and the pc, self, other, locals and
        // call stack are all left out. The reader has to test for it before going on to the
        // globals.
        Debug_WriteU64(b, 0xFFFFFFFFFFFFFFFFull);
    }
    Debug_WriteGlobals(b, (flags & kDebugStateGlobals) != 0);
    Debug_WriteCapturedConsole(b);
    Debug_WriteDsCounts(b);
    Debug_WriteRoomInstances(b, (flags & kDebugStateRoomInstances) != 0);
    Debug_WriteRenderState(b, (flags & kDebugStateRenderState) != 0);
    Debug_WriteTexturesAndSurfaces(b, (flags & kDebugStateTextures) != 0);
    Debug_WriteErrorText(b);
}
