#include "vm/debug_commands.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/buffer.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "core/thread.h"
#include "core/timing.h"
#include "core/vm_buffer.h"
#include "data/buffer_table.h"
#include "gfx/gl_texture.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "net/hb_socket.h"
#include "run/game_commands.h"
#include "run/instance.h"
#include "run/run_frame.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/debug_ds_views.h"
#include "vm/debug_game_data.h"
#include "vm/debug_handles.h"
#include "vm/debug_link.h"
#include "vm/debug_state.h"
#include "vm/debug_values.h"
#include "vm/debug_watch.h"
#include "vm/interpreter.h"
#include "vm/source_lines.h"

namespace {

constexpr uint32_t kMissing = 0xFFFFFFFFu;

tagIConsole& Out() {
    return DebugConsole();
}

int32_t BytesLeft(const IBuffer* request) {
    return std::max(0, request->size - request->position);
}

// Typed reads bounded by the packet: a read that does not fit gives 0, moves to the end and marks
// the request spent, which ends whatever loop was reading.
struct Request {
    IBuffer* b;
    bool spent = false;

    bool Take(void* out, int32_t n) {
        if (spent || BytesLeft(b) < n) {
            spent = true;
            b->position = b->size;
            std::memset(out, 0, static_cast<size_t>(n));
            return false;
        }
        std::memcpy(out, b->data + b->position, static_cast<size_t>(n));
        b->position += n;
        return true;
    }
    uint32_t U32() {
        uint8_t bytes[4];
        Take(bytes, 4);
        return LE_ReadU32(bytes);
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() {
        uint8_t bytes[8];
        Take(bytes, 8);
        return LE_ReadU64(bytes);
    }
    double F64() {
        const uint64_t bits = U64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A count from the peer: negative reads as 0; the loop that uses it ends at the packet's end.
    uint32_t Count() { return static_cast<uint32_t>(std::max(0, S32())); }
};

void WriteU16(IBuffer* reply, uint16_t value) {
    reply->Write(kBufferU16, RValue_Real(value));
}

// A loop over `count` entries whose own count is patched to the entries answered.
template <typename Body>
void AnswerEach(Request& r, IBuffer* reply, uint32_t count, Body body) {
    const int32_t at = Debug_WritePlaceholder(reply);
    uint32_t answered = 0;
    while (answered < count && !r.spent && body()) ++answered;
    Debug_PatchU32(reply, at, answered);
}

bool IsInstructionStart(const VMBuffer* code, uint32_t offset) {
    for (uint32_t at = 0; at + 4 <= code->m_size;) {
        if (at == offset) return true;
        if (at > offset) return false;
        at += VM_InstructionSize(LE_ReadU32(code->m_pBuffer + at), true);
    }
    return false;
}

void FinishFrame(hbSocket* connection, IBuffer* reply, int32_t size_at) {
    const int32_t size = reply->position;
    Debug_PatchU32(reply, size_at, static_cast<uint32_t>(size));
    Debug_SendOnConnection(connection, reply->data, size);
}

}  // namespace

// Dispatch -----------------------------------------------------------------------------------------

void DebugLink_ProcessPacket(hbSocket* connection, IBuffer* reply, const uint8_t* data, int32_t length) {
    if (length < kDebugPacketMinSize || length > kDebugPacketMaxSize) {
        Out().Output("Debugger packet of %d bytes ignored\n", length);
        return;
    }
    reply->Seek(0, 0);
    IBuffer request;
    // Read only: the packet stays the socket layer's.
    request.InitFromMemory(const_cast<uint8_t*>(data), length, kBufferKindFixed, 1, false);
    request.Seek(0, 16);
    const uint32_t command = LE_ReadU32(data + 12);
    switch (command) {
        case kDebugCmdPause:
            Debug_Pause(true);
            break;
        case kDebugCmdResume:
            Debug_Pause(false);
            break;
        case kDebugCmdStep:
            Debug_RequestStep(Request{&request}.S32());
            break;
        case kDebugCmdBreakpoints:
            Debug_SetBreakpoints(&request);
            break;
        case kDebugCmdRestart:
            Debug_RequestRestart();
            break;
        case kDebugCmdQuit:
            Debug_RequestQuit();
            break;
        case kDebugCmdSideFile:
            Debug_SendHbDebug(connection, reply);
            break;
        case kDebugCmdGameData:
            Debug_SendGameData(reply);
            Debug_SendOnConnection(connection, reply->data, reply->position);
            break;
        case kDebugCmdStatus:
        case kDebugCmdInstances:
        case kDebugCmdStructs:
        case kDebugCmdWatches:
        case kDebugCmdState:
        case kDebugCmdArrays:
        case kDebugCmdDsViews:
        case kDebugCmdPing:
        case kDebugCmdBuffers:
        case kDebugCmdSetDsValue:
        case kDebugCmdPixels:
        case kDebugCmdBatch:
            Debug_HandleFramedCommand(connection, reply, &request, command);
            break;
        default:
            Out().Output("ProcessDebugPacket called with unknown command %d\n", static_cast<int>(command));
            break;
    }
}

void Debug_HandleFramedCommand(hbSocket* connection, IBuffer* reply, IBuffer* request, uint32_t command) {
    Debug_WriteU32(reply, kDebugPacketTag);
    const int32_t size_at = Debug_WritePlaceholder(reply);
    Debug_WriteU32(reply, command);
    if (command == kDebugCmdBatch) {
        Request r{request};
        const uint32_t count = r.Count();
        AnswerEach(r, reply, count, [&] {
            const uint32_t sub = r.U32();
            if (r.spent) return false;
            Debug_WriteU32(reply, sub);
            Debug_ReadCommand(sub, reply, request);
            return true;
        });
    } else {
        Debug_ReadCommand(command, reply, request);
    }
    FinishFrame(connection, reply, size_at);
}

void Debug_ReadCommand(uint32_t command, IBuffer* reply, IBuffer* request) {
    switch (command) {
        case kDebugCmdStatus:
            Debug_CommandStatus(request, reply);
            break;
        case kDebugCmdInstances:
            Debug_CommandInstances(request, reply);
            break;
        case kDebugCmdStructs:
            Debug_CommandStructs(request, reply);
            break;
        case kDebugCmdWatches:
            Debug_EvaluateWatches(request, reply);
            break;
        case kDebugCmdState:
            Debug_CommandState(request, reply);
            break;
        case kDebugCmdArrays:
            Debug_CommandArrays(request, reply);
            break;
        case kDebugCmdDsViews:
            Debug_CommandDsViews(request, reply);
            break;
        case kDebugCmdPing:
            Debug_CommandPing(reply);
            break;
        case kDebugCmdBuffers:
            Debug_CommandBuffers(request, reply);
            break;
        case kDebugCmdSetDsValue:
            Debug_CommandSetDsValue(request, reply);
            break;
        case kDebugCmdPixels:
            Debug_CommandPixels(request, reply);
            break;
        default:
            Out().Output("Debug_ReadCommand: unknown command %d\n", static_cast<int>(command));
            break;
    }
}

// Run control --------------------------------------------------------------------------------------

void Debug_RequestStep(int32_t mode) {
    VMStepState& s = g_VMStep;
    if (VMActivation* a = g_VMCurrentActivation) {
        s.line = SourceLine_GetNumber(LineTable_Find(a->lineTable, a->current), a->source, nullptr);
        s.code = a->source;
        s.depth = VM_StepDepth();
    } else {
        s.line = -1;
        s.code = nullptr;
        s.depth = 0;
    }
    Run_WaitingForDebugger = false;
    s.mode = mode;
}

void Debug_RequestRestart() {
    g_BreakpointsSuspended = true;
    Breakpoints_Restore();
    Game_Restart();
    if (Run_WaitingForDebugger) Debug_Pause(false);
}

void Debug_RequestQuit() {
    g_Debugger.quitRequested = true;
    Out().Output("Got Debugger quit command\n");
}

// Breakpoints --------------------------------------------------------------------------------------

void Debug_SetBreakpoint(uint64_t address, bool set, uint32_t condition_length, const uint8_t* condition) {
    CCode* code = nullptr;
    uint32_t offset = 0;
    if (!DebugHandle_ResolveInstruction(address, &code, &offset) ||
        !IsInstructionStart(code->m_buffer, offset))
        return;
    uint8_t* at = code->m_buffer->m_pBuffer + offset;
    if (set)
        Breakpoint_Add(at, condition_length, condition_length ? condition : nullptr);
    else
        Breakpoint_Remove(at);
}

void Debug_SetBreakpoints(IBuffer* request) {
    g_Debugger.breakpointsReceived = true;
    Request r{request};
    const uint32_t count = r.Count();
    for (uint32_t i = 0; i < count && !r.spent; ++i) {
        const uint64_t handle = r.U64();
        const uint32_t set = r.U32();
        uint32_t length = 0;
        const uint8_t* condition = nullptr;
        if (GameDataV2) {
            const uint32_t announced = r.U32();
            length = std::min(announced, static_cast<uint32_t>(BytesLeft(request)));
            condition = request->data + request->position;
            request->position += static_cast<int32_t>(length);
            // A block cut short by the packet's end is no condition.
            if (length != announced) r.spent = true;
        }
        if (r.spent) break;
        Debug_SetBreakpoint(handle, set != 0, set ? length : 0, condition);
    }
}

// Status -------------------------------------------------------------------------------------------

void Debug_WriteProfile(IBuffer* reply) {
    CProfiler::WriteToBuffer(&g_Profiler, reply);
}

void Debug_CommandStatus(IBuffer* request, IBuffer* reply) {
    Request r{request};
    const uint32_t echo = r.U32();
    const int32_t flags = r.S32();
    DebuggerState& d = g_Debugger;
    Debug_WriteU32(reply, Run_WaitingForDebugger ? 1 : 0);
    Debug_WriteU32(reply, echo);
    if (GameDataV2) {
        Debug_WriteU32(reply, static_cast<uint32_t>(d.fpsSampleCount));
        for (int32_t i = 0; i < d.fpsSampleCount; ++i) Debug_WriteF32(reply, d.fpsSamples[i]);
        Debug_WriteS32(reply, Run_FramesLastSecond);
        d.fpsSampleCount = 0;
    } else {
        // No sample yet: 0 rather than a quotient of nothing.
        Debug_WriteS32(
            reply, d.fpsSumCount ? static_cast<int32_t>(d.fpsSum / static_cast<float>(d.fpsSumCount)) : 0);
        d.fpsSum = 0.0f;
        d.fpsSumCount = 0;
    }
    Debug_WriteMemoryInfo(reply, Debug_LinkBytes(reply));
    if (GameDataV2) {
        WriteU16(reply, static_cast<uint16_t>(d.eventCount));
        for (int32_t i = 0; i < d.eventCount; ++i) {
            WriteU16(reply, static_cast<uint16_t>(d.events[i].category));
            Debug_WriteString(reply, d.events[i].text);
        }
        Debug_FreeEventTexts();
        d.eventOverflow = false;
    }
    Debug_WriteCapturedConsole(reply);
    CProfiler::SetEnabled(&g_Profiler, (flags & 1) != 0);
    Debug_SetFramePacing((flags & 2) == 0);
    Debug_WriteProfile(reply);
}

// Data ---------------------------------------------------------------------------------------------

void Debug_CommandInstances(IBuffer* request, IBuffer* reply) {
    Request r{request};
    AnswerEach(r, reply, r.Count(), [&] {
        const uint32_t id = r.U32();
        if (r.spent) return false;
        Debug_WriteU32(reply, id);
        CInstance* instance = InstanceIdMap_Find(static_cast<int32_t>(id));
        if (instance && !(instance->m_instanceFlags & kInstanceDeleted)) {
            Debug_WriteU32(reply, 1);
            Debug_WriteInstance(reply, instance);
        } else {
            Debug_WriteU32(reply, 0);
        }
        return true;
    });
}

void Debug_CommandStructs(IBuffer* request, IBuffer* reply) {
    Request r{request};
    AnswerEach(r, reply, r.Count(), [&] {
        const uint64_t handle = r.U64();
        if (r.spent) return false;
        Debug_WriteU64(reply, handle);
        if (HbObjectBase* obj = DebugHandle_Resolve(handle, kObjectStruct)) {
            Debug_WriteU32(reply, 1);
            Debug_WriteStructVariables(reply, obj, true);
        } else {
            Debug_WriteU32(reply, 0);
        }
        return true;
    });
}

void Debug_CommandState(IBuffer* request, IBuffer* reply) {
    const uint32_t flags = Request{request}.U32();
    Debug_WriteU32(reply, Run_WaitingForDebugger ? 1 : 0);
    if (Run_WaitingForDebugger)
        Debug_WritePausedState(reply, flags);
    else
        Debug_WriteRunningState(reply, flags);
}

void Debug_CommandArrays(IBuffer* request, IBuffer* reply) {
    Request r{request};
    AnswerEach(r, reply, r.Count(), [&] {
        const uint64_t handle = r.U64();
        r.S32();  // not used
        if (r.spent) return false;
        Debug_WriteU64(reply, handle);
        auto* array = static_cast<RefDynamicArrayOfRValue*>(DebugHandle_Resolve(handle, kObjectArray));
        const int32_t length = array ? std::max(0, array->Length()) : 0;
        Debug_WriteU32(reply, static_cast<uint32_t>(length));
        Debug_WriteU32(reply, 0);
        Debug_WriteU32(reply, static_cast<uint32_t>(length));
        for (int32_t i = 0; i < length; ++i) Debug_WriteValue(*array->ElementAt(i), reply);
        return true;
    });
}

void Debug_CommandDsViews(IBuffer* request, IBuffer* reply) {
    Request r{request};
    AnswerEach(r, reply, r.Count(), [&] {
        const int32_t kind = r.S32();
        const int32_t id = r.S32();
        const int32_t start = r.S32();
        if (r.spent) return false;
        DebugDS_View(reply, kind, id, start);
        return true;
    });
}

void Debug_CommandPing(IBuffer* reply) {
    Debug_WriteU32(reply, kMissing);
}

void Debug_CommandBuffers(IBuffer* request, IBuffer* reply) {
    Request r{request};
    AnswerEach(r, reply, r.Count(), [&] {
        const int32_t id = r.S32();
        const uint32_t block = r.U32();
        if (r.spent) return false;
        Debug_WriteU32(reply, static_cast<uint32_t>(id));
        IBuffer* buffer = Buffer_Get(id);
        if (!buffer || buffer == request) {
            Debug_WriteU32(reply, kMissing);
            return true;
        }
        const uint32_t size = static_cast<uint32_t>(std::max(0, buffer->size));
        Debug_WriteU32(reply, size);
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->kind));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->alignment));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->position));
        uint64_t offset = uint64_t{block} * kDebugBufferBlock;
        if (size == 0)
            offset = 0;
        else if (offset >= size)
            offset = (size - 1) / kDebugBufferBlock * kDebugBufferBlock;
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(size - offset, kDebugBufferBlock));
        Debug_WriteU32(reply, static_cast<uint32_t>(offset));
        Debug_WriteU32(reply, length);
        if (length) reply->WriteBytes(buffer->data + offset, 1, static_cast<int32_t>(length));
        return true;
    });
}

void Debug_CommandSetDsValue(IBuffer* request, IBuffer* reply) {
    Request r{request};
    const int32_t kind = r.S32();
    const int32_t id = r.S32();
    const int32_t index = r.S32();
    const int32_t row = r.S32();
    const uint32_t form = r.U32();
    RValue value = RValue_Real(0);
    if (form == 1)
        RValue_InitString(&value, Debug_ReadString(request).c_str());
    else
        value = RValue_Real(r.F64());
    Debug_WriteU32(reply, static_cast<uint32_t>(DebugDS_Set(kind, id, index, row, value)));
    RValue_Free(&value);
}

void Debug_CommandPixels(IBuffer* request, IBuffer* reply) {
    Request r{request};
    // The pictures come from the GPU, which only the main thread may touch.
    const bool gl = Thread_IsMainThread();
    if (gl) Graphics_FlushBatch();
    AnswerEach(r, reply, r.Count(), [&] {
        const int32_t id = r.S32();
        const bool is_texture = r.U32() != 0;
        if (r.spent) return false;
        GLTexture* texture = nullptr;
        int32_t surface_id = -1;
        if (gl && is_texture) {
            texture = Texture_GetGLTexture(id);
        } else if (gl) {
            if (Surface* surface = Surface_Find(id)) {
                texture = Texture_GetGLTexture(surface->textureId);
                surface_id = id;
            }
        }
        const int64_t w = texture ? texture->width : 0;
        const int64_t h = texture ? texture->height : 0;
        const int64_t bytes = w * h * 4;
        uint8_t* pixels = nullptr;
        if (texture && w > 0 && h > 0 && reply->position + 20 + bytes <= kDebugReplyMaxSize)
            pixels = is_texture ? ReadTexturePixels(texture, 0, 0, static_cast<int>(w), static_cast<int>(h))
                                : ReadSurfacePixels(texture, 0, 0, static_cast<int>(w), static_cast<int>(h));
        if (!pixels) {
            Debug_WriteS32(reply, -1);
            return true;
        }
        Debug_WriteS32(reply, texture->textureId);
        Debug_WriteS32(reply, surface_id);
        Debug_WriteU32(reply, static_cast<uint32_t>(w));
        Debug_WriteU32(reply, static_cast<uint32_t>(h));
        Debug_WriteU32(reply, static_cast<uint32_t>(bytes));
        reply->WriteBytes(pixels, 1, static_cast<int32_t>(bytes));
        MemoryManager::Free(pixels);
        return true;
    });
}

// Replies of their own -----------------------------------------------------------------------------

void Debug_SendPingReply(hbSocket* connection, IBuffer* reply) {
    reply->Seek(0, 0);
    Debug_WriteU32(reply, kDebugPacketTag);
    const int32_t size_at = Debug_WritePlaceholder(reply);
    Debug_WriteU32(reply, kDebugCmdPing);
    Debug_CommandPing(reply);
    FinishFrame(connection, reply, size_at);
}

void Debug_SendHbDebug(hbSocket* connection, IBuffer* reply) {
    Debug_WriteU32(reply, kDebugPacketTag);
    const int32_t size_at = Debug_WritePlaceholder(reply);
    size_t size = 0;
    const uint8_t* bytes = Debug_SideFileBytes(&size);
    if (bytes && size > 0 && size < static_cast<size_t>(kDebugReplyMaxSize))
        reply->WriteBytes(bytes, 1, static_cast<int32_t>(size));
    else
        Debug_WriteU32(reply, 0);
    const int32_t total = reply->position;
    Debug_PatchU32(reply, size_at, static_cast<uint32_t>(total));
    Out().Output("Debug_SendHbDebug: packet size %d\n", total);
    Debug_SendOnConnection(connection, reply->data, total);
}

IBuffer* Debug_GetReplyBuffer(hbSocket* connection) {
    return connection ? connection->debugBuffer : nullptr;
}

bool Debug_SendOnConnection(hbSocket* connection, const void* data, int64_t size) {
    if (!connection || connection->descriptor < 0) return false;
    const auto* at = static_cast<const uint8_t*>(data);
    const int64_t deadline = Timing_Time() + int64_t{kDebugSendTimeoutMs} * 1000;
    while (size > 0) {
        const int64_t sent = connection->Send(at, size);
        if (sent > 0) {
            at += sent;
            size -= sent;
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        const int64_t left_ms = (deadline - Timing_Time()) / 1000;
        if (left_ms <= 0) break;
        pollfd p{connection->descriptor, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left_ms));
    }
    if (size == 0) return true;
    Out().Output("Debugger reply not sent whole: the connection is closed\n");
    connection->drop = ClientDrop::kDisconnect;
    return false;
}
