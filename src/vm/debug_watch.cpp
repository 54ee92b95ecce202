#include "vm/debug_watch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"
#include "run/instance.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/debug_values.h"
#include "vm/disassembler.h"
#include "vm/interpreter.h"
#include "vm/vm_with.h"
#include "vm/vm_write_buffer.h"

namespace {

constexpr uint32_t kFixupWord = 0xC0070000u;
constexpr uint32_t kVariableIdBits = 0x07FFFFFFu;
constexpr const char* kUnableToEvaluate = "Unable to evaluate";

CInstance* g_watchInstance = nullptr;
const void* g_watchInstanceContainer = nullptr;  // the object container it was pinned in

uint32_t BytesLeft(const IBuffer* request) {
    return static_cast<uint32_t>(std::max(0, request->size - std::max(0, request->position)));
}

// A count of items of at least `item_bytes` each, no more than what is left could hold.
uint32_t ReadCount(IBuffer* request, uint32_t item_bytes) {
    return std::min(Debug_ReadU32(request), BytesLeft(request) / item_bytes);
}

bool WordInside(const VMBuffer* code, uint64_t offset) {
    return offset + 4 <= code->m_size;
}

uint32_t WordAt(const VMBuffer* code, uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, code->m_pBuffer + offset, 4);
    return w;
}

void SetWordAt(VMBuffer* code, uint32_t offset, uint32_t word) {
    std::memcpy(code->m_pBuffer + offset, &word, 4);
}

// Debugger-sent code may not stop the game: a break with immediate 0 is a breakpoint.
bool HasBreakpoint(const VMBuffer* code) {
    for (uint32_t at = 0; at + 4 <= code->m_size;) {
        const uint32_t word = WordAt(code, at);
        if ((word >> 24) == 0xFF && (word & 0xFFFF) == 0) return true;
        at += VM_InstructionSize(word, true);
    }
    return false;
}

}  // namespace

int64_t g_DebugWatchInstructionLimit = kDebugWatchMaxInstructions;

DebugWatch::~DebugWatch() {
    delete code;
}

CInstance* Debug_WatchInstance() {
    if (g_watchInstance && g_watchInstanceContainer != g_pObjectContainer) {
        // The container that pinned it is gone with the game data it belonged to.
        g_watchInstance = nullptr;
    }
    if (!g_watchInstance) {
        // Outside every room, instance list and the id map: creating it runs no event.
        g_watchInstance = new CInstance(0, 0, 0, 0, false);
        GC_AddGlobalObject(g_watchInstance);
        g_watchInstanceContainer = g_pObjectContainer;
    }
    return g_watchInstance;
}

void Debug_ReleaseWatchInstance() {
    if (!g_watchInstance) return;
    if (g_watchInstanceContainer == g_pObjectContainer) {
        GC_RemoveGlobalObject(g_watchInstance);
        delete g_watchInstance;
    }
    g_watchInstance = nullptr;
    g_watchInstanceContainer = nullptr;
}

bool Debug_LinkWatch(IBuffer* request, DebugWatch* watch) {
    Debug_ReadString(request);  // the expression's text
    const uint32_t size = Debug_ReadU32(request);
    const uint32_t take = std::min(size, BytesLeft(request));
    if (size > kDebugWatchMaxCode) {
        request->position += static_cast<int32_t>(take);
        return false;
    }
    auto* code = new VMWriteBuffer(std::max<uint32_t>(size, 4));
    delete watch->code;
    watch->code = code;
    for (uint32_t i = 0; i < size; i += 4) {
        uint32_t word = 0;
        if (i < take)
            std::memcpy(&word, request->data + request->position + i, std::min<uint32_t>(4, take - i));
        code->Write(word);
    }
    code->m_size = size;
    request->position += static_cast<int32_t>(take);

    const uint32_t variables = ReadCount(request, 8);
    for (uint32_t v = 0; v < variables; ++v) {
        const std::string name = Debug_ReadString(request);
        const uint32_t refs = ReadCount(request, 8);
        for (uint32_t r = 0; r < refs; ++r) {
            const int32_t scope = static_cast<int32_t>(Debug_ReadU32(request));
            const uint64_t at = uint64_t{Debug_ReadU32(request)} + 4;
            if (!WordInside(code, at)) continue;
            const uint32_t id = static_cast<uint32_t>(Variable_FindId(name.c_str(), scope));
            const uint32_t word = WordAt(code, static_cast<uint32_t>(at));
            SetWordAt(code, static_cast<uint32_t>(at), (word & ~kVariableIdBits) | (id & kVariableIdBits));
        }
    }
    const uint32_t functions = ReadCount(request, 8);
    for (uint32_t f = 0; f < functions; ++f) {
        const std::string name = Debug_ReadString(request);
        const uint32_t refs = ReadCount(request, 4);
        for (uint32_t r = 0; r < refs; ++r) {
            const uint64_t at = uint64_t{Debug_ReadU32(request)} + 4;
            if (!WordInside(code, at)) continue;
            int32_t id = -1;
            if (!Builtin_FindId(name.c_str(), &id)) id = -1;
            SetWordAt(code, static_cast<uint32_t>(at), static_cast<uint32_t>(id));
        }
    }
    const uint32_t strings = ReadCount(request, 4);
    watch->strings.clear();
    watch->strings.reserve(strings);
    for (uint32_t s = 0; s < strings; ++s) watch->strings.push_back(Debug_ReadString(request));
    const uint32_t fixups = ReadCount(request, 4);
    for (uint32_t x = 0; x < fixups; ++x) {
        const uint32_t at = Debug_ReadU32(request);
        if (at < 4 || !WordInside(code, at - 4)) continue;
        SetWordAt(code, at - 4, kFixupWord);
    }
    return size > 0 && size % 4 == 0 && !HasBreakpoint(code);
}

void Debug_RunWatch(DebugWatch* watch, RValue* out) {
    RValue result = RValue_Unset();
    const bool saved_suppressed = g_RuntimeErrorsSuppressed;
    const bool saved_flag = g_RuntimeErrorFlag;
    g_RuntimeErrorsSuppressed = true;
    g_RuntimeErrorFlag = false;

    std::vector<const char*> texts;
    texts.reserve(watch->strings.size());
    for (const std::string& s : watch->strings) texts.push_back(s.c_str());
    VM_SetDebuggerStrings(texts.data(), static_cast<int32_t>(texts.size()));

    // Checked before any of it runs, and with no activation to stop on a fault.
    if (!watch->code || !watch->code->PreDecode("watch", nullptr)) g_RuntimeErrorFlag = true;

    if (!g_RuntimeErrorFlag) {
        VMActivation* const stopped = g_VMCurrentActivation;
        CInstance* self = stopped ? stopped->self : Debug_WatchInstance();
        CInstance* other = stopped ? stopped->other : Debug_WatchInstance();
        HbObjectBase* locals = stopped ? VM_Locals(stopped) : nullptr;

        const VMStepState saved_step = g_VMStep;
        const bool saved_server = g_VMDebugServer;
        g_VMDebugServer = true;  // the debug loop, which counts the budget down
        g_VMStep.mode = -1;
        g_VMStep.stopRequested = false;
        g_VMStep.budget = g_DebugWatchInstructionLimit;
        g_VMCurrentActivation = nullptr;

        const bool was_pending = g_PendingException.pending;
        CCode code(0x7FFFFFFF, 0);
        code.m_buffer = watch->code;
        code.m_name = "watch";
        try {
            VM_ExecuteCode(&code, self, other, &result, locals, 0, nullptr, 0, nullptr);
        } catch (const HbTSKException&) {
            // A script exception nothing in the watch catches: it ends the watch, not the game.
            JS_ResetPendingException();
            g_RuntimeErrorFlag = true;
        }
        code.m_buffer = nullptr;  // the watch keeps its buffer
        if (g_PendingException.pending && !was_pending) {
            // Raised in the watch and never caught there: the stopped code must not see it.
            JS_ResetPendingException();
            g_RuntimeErrorFlag = true;
        }

        g_VMCurrentActivation = stopped;
        g_VMDebugServer = saved_server;
        g_VMStep = saved_step;
    }
    VM_SetDebuggerStrings(nullptr, 0);

    if (g_RuntimeErrorFlag) {
        RValue_Free(&result);
        RValue_InitString(&result, kUnableToEvaluate);
    }
    const bool failed = g_RuntimeErrorFlag;
    g_RuntimeErrorsSuppressed = saved_suppressed;
    g_RuntimeErrorFlag = saved_flag || failed;
    if (watch->code) watch->code->FreeDecoded();
    new (out) RValue(result);  // hands the reference over; assignment would add one
}

void Debug_EvaluateWatches(IBuffer* request, IBuffer* reply) {
    const uint32_t count = ReadCount(request, 8);
    Debug_WriteU32(reply, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = Debug_ReadU32(request);
        DebugWatch watch;
        RValue value = RValue_Unset();
        if (Debug_LinkWatch(request, &watch)) {
            const bool saved_flag = g_RuntimeErrorFlag;
            Debug_RunWatch(&watch, &value);
            g_RuntimeErrorFlag = saved_flag;
        } else {
            RValue_InitString(&value, kUnableToEvaluate);
        }
        Debug_WriteU32(reply, id);
        Debug_WriteValue(value, reply);
        RValue_Free(&value);
    }
}

RValue Debug_EvaluateCondition(Buffer_Standard& condition) {
    DebugWatch watch;
    RValue value = RValue_Unset();
    if (Debug_LinkWatch(&condition, &watch)) {
        g_RuntimeErrorFlag = false;
        Debug_RunWatch(&watch, &value);
    } else {
        g_RuntimeErrorFlag = true;
        RValue_InitString(&value, kUnableToEvaluate);
    }
    return value;
}
