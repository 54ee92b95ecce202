#include "vm/interpreter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/error_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/temp_string.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "ext/extension_calls.h"
#include "vm/breakpoints.h"
#include "vm/bytecode.h"
#include "vm/disassembler.h"
#include "vm/predecode.h"
#include "vm/source_lines.h"
#include "vm/stack_items.h"
#include "vm/vm_bitwise.h"
#include "vm/vm_calls.h"
#include "vm/vm_compare.h"
#include "vm/vm_conv.h"
#include "vm/vm_operators.h"
#include "vm/vm_variables.h"
#include "vm/vm_with.h"

VMActivation* g_VMCurrentActivation = nullptr;
bool g_VMTrace = false;
bool g_VMDisassemble = false;
bool g_VMDebugServer = false;
uint32_t g_VMErrorPosition = 0;

namespace {

using namespace vm_stack;

constexpr const char* kStackSource = "Files/Code/VM_Exec";
constexpr int kItem = 16;

// Bytes of an instruction as the loop steps over it (VM_InstructionSize with debugger strings),
// without a call per instruction.
inline uint32_t StepSize(uint32_t word) {
    static constexpr uint8_t kWidths[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return 4 + ((word & kVMOperandFlag) ? kWidths[(word >> 16) & 0x0F] : 0);
}

// Decodes the buffer unless it already has its tables.
bool Decoded(VMBuffer* buffer, const char* name, VMActivation* activation) {
    return buffer->m_pConvertedBuffer || buffer->PreDecode(name, activation);
}

// ---- Stack items ----

// Releases the item's reference and leaves undefined in its place.
void ReleaseItem(uint8_t* p) {
    RValue v = LoadValue(p);
    RValue_Free(&v);
    StoreUndefined(p);
}

VMCallFrame LoadFrame(const uint8_t* p) {
    VMCallFrame f;
    std::memcpy(&f, p, sizeof f);
    return f;
}
void StoreFrame(uint8_t* p, const VMCallFrame& f) {
    std::memcpy(p, &f, sizeof f);
}

// One field of a frame on the stack, read or written in place.
#define FRAME_GET(frame, field) Load<decltype(VMCallFrame::field)>((frame) + offsetof(VMCallFrame, field))
#define FRAME_SET(frame, field, value) \
    Store<decltype(VMCallFrame::field)>((frame) + offsetof(VMCallFrame, field), (value))

// Two neighbouring 32-bit fields in one store: a call and a return are bound by their stores.
static_assert(std::endian::native == std::endian::little);
inline void StorePair(void* at, uint32_t low, uint32_t high) {
    Store<uint64_t>(static_cast<uint8_t*>(at), uint64_t{low} | uint64_t{high} << 32);
}
#define STORE_PAIR(base, type, first, second, low, high)                                            \
    static_assert(offsetof(type, second) == offsetof(type, first) + 4);                             \
    StorePair(reinterpret_cast<uint8_t*>(base) + offsetof(type, first), static_cast<uint32_t>(low), \
              static_cast<uint32_t>(high))

int32_t Distance(const VMActivation* a, const uint8_t* p) {
    return static_cast<int32_t>(a->StackEnd() - p);
}
uint8_t* FromDistance(const VMActivation* a, int64_t distance) {
    return a->StackEnd() - distance;
}

HbObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<HbObjectBase*>(instance);
}

// ---- Segments ----

struct StackPools {
    bool initialised = false;
    uint8_t* pools = nullptr;
    uint8_t* freeList = nullptr;
    int32_t poolCount = 0;
    int32_t freeCount = 0;
    int32_t inUse = 0;
} g_pools;

int32_t g_nestedRuns = 0;
// The stack pointer of the built-in call in progress: the try hook records its position from it.
uint8_t* g_builtinCallSp = nullptr;
int32_t g_builtinCallArgc = 0;

bool InPool(const uint8_t* block) {
    for (uint8_t* pool = g_pools.pools; pool; pool = Load<uint8_t*>(pool)) {
        if (block >= pool + 16 && block < pool + 16 + (1u << 20)) return true;
    }
    return false;
}

bool MakePool() {
    auto* pool = static_cast<uint8_t*>(MemoryManager::Alloc(kVMPoolBytes, kStackSource, 2563, false));
    if (!pool) return false;
    std::memset(pool + 16, 0x78, kVMPoolBytes - 16);
    Store<uint8_t*>(pool, g_pools.pools);
    g_pools.pools = pool;
    ++g_pools.poolCount;
    const uintptr_t first =
        ((reinterpret_cast<uintptr_t>(pool) + 16) & ~uintptr_t{kVMSegmentBytes - 1}) + kVMSegmentBytes;
    for (int i = kVMSegmentsPerPool - 1; i >= 0; --i) {
        auto* segment = reinterpret_cast<uint8_t*>(first + static_cast<uintptr_t>(i) * kVMSegmentBytes);
        Store<uint8_t*>(segment, g_pools.freeList);
        g_pools.freeList = segment;
        ++g_pools.freeCount;
    }
    return true;
}

uint8_t* TakeSegment() {
    if (!g_pools.freeList && !MakePool()) return nullptr;
    uint8_t* segment = g_pools.freeList;
    g_pools.freeList = Load<uint8_t*>(segment);
    --g_pools.freeCount;
    ++g_pools.inUse;
    return segment;
}

void GiveBack(uint8_t* block) {
    if (!block) return;
    if (InPool(block)) {
        Store<uint8_t*>(block, g_pools.freeList);
        g_pools.freeList = block;
        ++g_pools.freeCount;
        --g_pools.inUse;
    } else {
        MemoryManager::Free(block);
    }
}

uint32_t RoundToStep(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + kVMStackStep - 1) / kVMStackStep * kVMStackStep);
}

// An exception on its way to an interpreter handler (a pending value that found none has left
// script code natively and stays pending only as the last thrown value).
bool Unwinding() {
    return g_PendingException.pending && g_PendingException.unwinding;
}

// ---- Activations ----

void FreeLocals(HbObjectBase* locals) {
    if (!locals) return;
    if (locals->m_generation >= 0) GC_RemoveFromRememberedSetsUpTo(locals, locals->m_generation);
    HbObjectBase::FreeObject(locals, true);
}

void FreeTryList(VMTryRecord* record) {
    while (record) {
        VMTryRecord* previous = record->previous;
        MemoryManager::Free(record);
        record = previous;
    }
}

void TakeCode(VMActivation* a, CCode* code) {
    a->code = code;
    a->buffer = code->m_buffer;
    a->codeBytes = code->m_buffer->m_pBuffer;
    a->length = code->m_buffer->m_size;
    a->handlers = code->m_buffer->m_pConvertedBuffer;
    a->jumps = code->m_buffer->m_pJumpBuffer;
    a->name = code->m_name ? code->m_name : "<code>";
    a->lineTable = code->m_debugInfo;
    a->source = code->m_source;
}

void SetNextIndex(VMActivation* a) {
    a->nextIndex = a->jumps[a->pc / 4];
}

// The run a damaged frame ended: its stack holds no result.
VMActivation* g_damagedRun = nullptr;

// A damaged frame: nothing more is read through it and the run ends.
void FrameDamaged(VMActivation* a) {
    g_damagedRun = a;
    char text[1024];
    std::snprintf(text, sizeof text, "the call frame of %s is damaged", a->name);
    g_RuntimeErrorFlag = true;
    Error_Show(text, true);
    a->pc = a->length;
    a->depth = 0;
}

// The caller's registers back from an intact frame that has a caller.
[[gnu::always_inline]] inline void RestoreCaller(VMActivation* a, const uint8_t* at) {
    uint8_t* const end = a->StackEnd();
    a->self = FRAME_GET(at, self);
    a->other = FRAME_GET(at, other);
    CCode* const code = FRAME_GET(at, callerCode);
    VMBuffer* const buffer = FRAME_GET(at, callerBuffer);
    a->code = code;
    a->buffer = buffer;
    a->codeBytes = buffer->m_pBuffer;
    a->length = buffer->m_size;
    a->handlers = buffer->m_pConvertedBuffer;
    a->jumps = buffer->m_pJumpBuffer;
    a->name = FRAME_GET(at, callerName);
    a->lineTable = code->m_debugInfo;
    a->source = code->m_source;
    // The index the caller's loop held at the call: no lookup through the caller's tables.
    STORE_PAIR(a, VMActivation, pc, nextIndex, FRAME_GET(at, returnPc), FRAME_GET(at, callerNextIndex));
    a->savedWord = FRAME_GET(at, savedWord);
    // A frame with a caller was made by a call, and every call has a caller frame.
    a->frame = end - FRAME_GET(at, callerFrame);
    a->locals = FRAME_GET(at, callerLocals);
    a->localsBorrowed = FRAME_GET(at, callerLocalsBorrowed);
    a->args = end - FRAME_GET(at, callerArgs);
    a->argCount = FRAME_GET(at, callerArgCount);
    g_CurrentArguments = reinterpret_cast<RValue*>(a->args);
    g_CurrentArgumentCount = a->argCount;
    CurrentArrayOwner = reinterpret_cast<int64_t>(a->self);
}

// Inlined into ret and exit, the returns of every call; the rest call PopFrame.
[[gnu::always_inline]] inline uint8_t* PopFrameInline(VMActivation* a, bool marker_first) {
    if (marker_first && g_Profiler.active) CProfiler::Pop(&g_Profiler);
    uint8_t* const at = a->frame;
    if (FRAME_GET(at, magic) != kVMFrameMagic) {
        FrameDamaged(a);
        return at;
    }
    --a->depth;
    if (!marker_first && g_Profiler.active) CProfiler::Pop(&g_Profiler);
    VM_FreeWithArraysBeyond(a, Distance(a, at));
    if (!FRAME_GET(at, callerBuffer)) return at + sizeof(VMCallFrame);
    if (static_cast<uint32_t>(a->code->m_flags) & 0x80000000u)
        Struct_SetPrototype(AsObject(FRAME_GET(at, self)), FRAME_GET(at, selfPrototype));
    const int32_t callee_argc = a->argCount;
    uint8_t* const callee_args = a->args;
    HbObjectBase* const callee_locals = a->localsBorrowed ? nullptr : a->locals;
    RestoreCaller(a, at);
    FreeLocals(callee_locals);
    FreeTryList(FRAME_GET(at, tryList));
    for (int32_t i = 0; i < callee_argc; ++i) ReleaseItem(callee_args + i * kItem);
    return at + sizeof(VMCallFrame) + static_cast<size_t>(callee_argc) * kItem;
}

// The kinds RValue_Free has something to release for.
constexpr uint32_t kReleasedKinds = kValueManagedMask | (1u << kValuePtr);

// A return that has nothing to release or report: no profiler, no with-arrays, an intact frame
// with a caller and no try records, a callee that does not construct, owns no locals and holds only
// plain arguments. Such a return calls nothing, so it needs none of the full pop's saved registers.
// The stack pointer above the callee's arguments, or null for PopFrameInline.
[[gnu::always_inline]] inline uint8_t* PopPlainFrame(VMActivation* a) {
    const uint8_t* at = a->frame;
    if (g_Profiler.active || g_VMOpenWithArrays != 0 || FRAME_GET(at, magic) != kVMFrameMagic ||
        !FRAME_GET(at, callerBuffer) || FRAME_GET(at, tryList) || a->localsBorrowed == 0 ||
        (static_cast<uint32_t>(a->code->m_flags) & 0x80000000u))
        return nullptr;
    const int32_t callee_argc = a->argCount;
    uint8_t* const callee_args = a->args;
    for (int32_t i = 0; i < callee_argc; ++i)
        if ((kReleasedKinds >> (Load<uint32_t>(callee_args + i * kItem + offsetof(RValue, kind)) & 31)) & 1)
            return nullptr;
    // The arguments go first: then nothing of the callee is held across the caller's restore.
    for (int32_t i = 0; i < callee_argc; ++i) StoreUndefined(callee_args + i * kItem);
    uint8_t* const above =
        const_cast<uint8_t*>(at) + sizeof(VMCallFrame) + static_cast<size_t>(callee_argc) * kItem;
    --a->depth;
    RestoreCaller(a, at);
    return above;
}

uint8_t* PopFrame(VMActivation* a, bool marker_first) {
    return PopFrameInline(a, marker_first);
}

// Pops every open call of the activation (its frames, locals, try records and arguments).
void CloseAllCalls(VMActivation* a) {
    while (a->depth > 0) {
        PopFrame(a, true);
    }
    if (a->frame && FRAME_GET(a->frame, magic) == kVMFrameMagic) {
        if (VMTryRecord* records = FRAME_GET(a->frame, tryList)) {
            FreeTryList(records);
            FRAME_SET(a->frame, tryList, nullptr);
        }
    }
}

// Moves the stack to the end of a block with at least `need` bytes free below the stack pointer.
bool GrowStack(VMActivation* a, uint8_t** sp, uint64_t need) {
    const uint64_t used = static_cast<uint64_t>(a->StackEnd() - *sp);
    uint64_t size = static_cast<uint64_t>(a->stackSize) + kVMStackStep;
    if (used + need > size) size = RoundToStep(used + need);
    if (size > kVMMaxStackBytes) {
        VM_Error(a, "%s: the value stack would pass %llu MiB", a->name,
                 static_cast<unsigned long long>(kVMMaxStackBytes >> 20));
        return false;
    }
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size, kStackSource, 3194, false));
    if (!block) {
        VM_Error(a, "%s: no memory for a larger value stack", a->name);
        return false;
    }
    uint8_t* const end = block + size;
    std::memcpy(end - a->stackSize, a->stack, a->stackSize);
    const ptrdiff_t delta = end - a->StackEnd();
    const bool current_args_here = reinterpret_cast<uint8_t*>(g_CurrentArguments) >= a->stack &&
                                   reinterpret_cast<uint8_t*>(g_CurrentArguments) <= a->StackEnd();
    GiveBack(a->stack);
    a->stack = block;
    a->stackSize = static_cast<uint32_t>(size);
    *sp += delta;
    if (a->frame) a->frame += delta;
    a->args += delta;
    if (current_args_here)
        g_CurrentArguments =
            reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(g_CurrentArguments) + delta);
    return true;
}

// Puts a call's result where its arguments began: their references released, the result in the
// last slot (pushed when there was none).
uint8_t* PlaceResult(uint8_t* sp, int argc, const RValue& result) {
    for (int i = 0; i < argc; ++i) ReleaseItem(sp + i * kItem);
    uint8_t* at = argc > 0 ? sp + (argc - 1) * kItem : sp - kItem;
    StoreValue(at, result);
    return at;
}

// The arguments as a handler sees them: in place when aligned and long enough, else a copy padded
// with undefined values up to `slots`.
class CallArguments {
public:
    CallArguments(uint8_t* sp, int argc, int slots) : sp_(sp), argc_(argc) {
        if (slots < argc) slots = argc;
        if ((reinterpret_cast<uintptr_t>(sp) & 7) == 0 && slots == argc) {
            values_ = reinterpret_cast<RValue*>(sp);
            return;
        }
        values_ = slots <= kInline
                      ? inline_
                      : static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(slots),
                                                                  __FILE__, __LINE__, false));
        copied_ = true;
        if (argc > 0) std::memcpy(static_cast<void*>(values_), sp, static_cast<size_t>(argc) * kItem);
        for (int i = argc; i < slots; ++i) RValue_MakeUndefined(&values_[i]);
    }
    ~CallArguments() {
        if (!copied_) return;
        // The handler may have written to its arguments: they go back to the stack.
        if (argc_ > 0) std::memcpy(sp_, static_cast<void*>(values_), static_cast<size_t>(argc_) * kItem);
        if (values_ != inline_) MemoryManager::Free(values_);
    }
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;
    RValue* values() const { return values_; }

private:
    static constexpr int kInline = 16;
    uint8_t* sp_;
    int argc_;
    RValue* values_ = nullptr;
    bool copied_ = false;
    RValue inline_[kInline];
};

// The state a built-in call changes, restored also when it throws.
class BuiltinCallScope {
public:
    BuiltinCallScope(VMActivation* a, const BuiltinFunction& entry, int32_t id, uint8_t* sp, int argc)
        : a_(a),
          savedName_(CurrentBuiltinName),
          record_{g_GameCodeFrameTop, entry.name, -1},
          savedSp_(g_builtinCallSp),
          savedArgc_(g_builtinCallArgc) {
        if (g_Profiler.active) {
            CProfiler::Push(&g_Profiler, kProfilerBuiltin, id);
            marker_ = true;
        }
        CurrentBuiltinName = entry.name;
        g_GameCodeFrameTop = &record_;
        g_builtinCallSp = sp;
        g_builtinCallArgc = argc;
    }
    ~BuiltinCallScope() {
        CurrentBuiltinName = savedName_;
        g_GameCodeFrameTop = record_.previous;
        g_builtinCallSp = savedSp_;
        g_builtinCallArgc = savedArgc_;
        g_VMCurrentActivation = a_;
        TempString_Reset();
        if (marker_ && g_Profiler.active) CProfiler::Pop(&g_Profiler);
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

private:
    VMActivation* a_;
    const char* savedName_;
    GameCodeFrame record_;
    uint8_t* savedSp_;
    int32_t savedArgc_;
    bool marker_ = false;
};

// A local result that is released unless it was handed on.
struct ScratchResult {
    RValue value = RValue_Undefined();
    ~ScratchResult() { RValue_Free(&value); }
    RValue Take() {
        RValue v = value;
        RValue_MakeUndefined(&value);
        return v;
    }
};

uint8_t* CallBuiltin(int32_t id, int argc, uint8_t* sp, VMActivation* a) {
    const BuiltinFunction& entry = g_BuiltinTable.entries[id];
    ScratchResult result;
    {
        // A raise leaves the arguments dead: a handler resumes above them, or the run ends.
        struct ReleaseOnRaise {
            uint8_t* sp;
            int argc;
            bool armed = true;
            ~ReleaseOnRaise() {
                if (armed || Unwinding())
                    for (int i = 0; i < argc; ++i) ReleaseItem(sp + i * kItem);
            }
        } release{sp, argc};
        BuiltinCallScope scope(a, entry, id, sp, argc);
        CallArguments args(sp, argc, entry.argumentCount);
        GCRoot_Push(nullptr);
        struct PopRoot {
            ~PopRoot() { GCRoot_Pop(1); }
        } pop_root;
        entry.handler(result.value, a->self, a->other, argc, args.values());
        release.armed = false;
    }
    if (Unwinding()) return sp;
    return PlaceResult(sp, argc, result.Take());
}

uint8_t* CallExtension(int32_t index, int argc, uint8_t* sp, VMActivation* a) {
    ScratchResult result;
    {
        struct Current {
            VMActivation* a;
            ~Current() { g_VMCurrentActivation = a; }
        } current{a};
        CallArguments args(sp, argc, argc);
        Extension_CallById(a->self, a->other, index, argc, args.values(), &result.value);
    }
    if (Unwinding()) return sp;
    return PlaceResult(sp, argc, result.Take());
}

[[gnu::cold, gnu::noinline]] uint8_t* PushCodeMarker(uint8_t* frame, const CCode* code) {
    CProfiler::Push(&g_Profiler, kProfilerCode, code->m_index);
    return frame;
}

// The frame of a call that goes ahead, with its arguments at sp (argc of them, padding done), and
// the switch to the callee, which runs with `self`. `constructing`: the code's flag bit 31, passed
// in as the frame's stores could alias the code object.
template <bool MayProfile = true>
[[gnu::always_inline]] inline uint8_t* EnterCallee(CCode* code, int argc, uint8_t* sp, VMActivation* a,
                                                   HbObjectBase* locals, bool constructing, CInstance* self) {
    // Written field by field in place: a local copy would cost a second pass over the 120 bytes.
    // The reserved word is never read; the prototype link only by a constructing callee's return.
    // The caller's line table and source are its code's: the return takes them from there, so they
    // are left unwritten.
    uint8_t* frame = sp - sizeof(VMCallFrame);
    uint8_t* const end = a->StackEnd();
    STORE_PAIR(frame, VMCallFrame, magic, returnPc, kVMFrameMagic, a->pc);
    STORE_PAIR(frame, VMCallFrame, savedWord, callerArgCount, a->savedWord, a->argCount);
    // A run has a frame from its start.
    STORE_PAIR(frame, VMCallFrame, callerFrame, callerLocalsBorrowed, end - a->frame, a->localsBorrowed);
    STORE_PAIR(frame, VMCallFrame, callerArgs, callerNextIndex, end - a->args, a->nextIndex);
    FRAME_SET(frame, self, a->self);
    FRAME_SET(frame, other, a->other);
    FRAME_SET(frame, callerCode, a->code);
    FRAME_SET(frame, callerBuffer, a->buffer);
    FRAME_SET(frame, callerName, a->name);
    FRAME_SET(frame, callerLocals, a->locals);
    FRAME_SET(frame, tryList, nullptr);
    if (constructing) FRAME_SET(frame, selfPrototype, Struct_GetPrototype(AsObject(a->self)));

    TakeCode(a, code);
    if (self != a->self) a->self = self;
    const auto entry = static_cast<uint32_t>(code->m_entryOffset);
    a->savedWord = 0;
    a->frame = frame;
    a->args = sp;
    a->argCount = argc;
    if (constructing) Struct_SetPrototype(AsObject(self), code->GetMethodPrototype());
    // Offset 0 is always the first decoded instruction.
    STORE_PAIR(a, VMActivation, pc, nextIndex, entry, entry == 0 ? 0 : a->jumps[entry / 4]);
    g_CurrentArgumentCount = argc;
    g_CurrentArguments = reinterpret_cast<RValue*>(sp);
    CurrentArrayOwner = reinterpret_cast<int64_t>(self);
    if (code->m_flags & 4) {
        a->locals = nullptr;
        a->localsBorrowed = 1;
    } else if (locals) {
        a->locals = locals;
        a->localsBorrowed = 1;
    } else {
        a->locals = nullptr;
        a->localsBorrowed = VM_PendingLocals(code->LocalsCount());
    }
    ++a->depth;
    if (MayProfile && g_Profiler.active) return PushCodeMarker(frame, code);
    return frame;
}

// Every script call: VM_CallScript, and call.i when EnterScriptDirectly declines.
[[gnu::always_inline]] inline uint8_t* CallScriptInline(CScript* script, int argc, uint8_t* sp,
                                                        VMActivation* a, HbObjectBase* locals) {
    if (!script) {
        VM_Error(a, "call to non-existent script\n");
        return PlaceResult(sp, argc, RValue_Undefined());
    }
    CCode* code = script->GetCode();
    if (!code || !code->m_buffer || code->m_buffer->m_size == 0)
        return PlaceResult(sp, argc, RValue_Undefined());
    if (g_VMTrace) DebugConsole().Output("script call = %s\n", script->m_name ? script->m_name : "");
    if (!Decoded(code->m_buffer, code->m_name, a)) return PlaceResult(sp, argc, RValue_Undefined());

    const int n = std::max(argc, code->m_argumentCount);
    const uint64_t padding = static_cast<uint64_t>(n - argc) * kItem;
    const uint64_t need = sizeof(VMCallFrame) + padding + code->m_buffer->m_maxStackDepth + kVMStackMargin;
    if (static_cast<uint64_t>(sp - a->stack) < need && !GrowStack(a, &sp, need))
        return PlaceResult(sp, argc, RValue_Undefined());
    if (n > argc) {
        std::memmove(sp - padding, sp, static_cast<size_t>(argc) * kItem);
        sp -= padding;
        for (int i = argc; i < n; ++i) StoreUndefined(sp + i * kItem);
        argc = n;
    }
    return EnterCallee(code, argc, sp, a, locals, (static_cast<uint32_t>(code->m_flags) & 0x80000000u) != 0,
                       a->self);
}

// call.i of a script when nothing but the frame and the switch is to do: the script's code is
// decoded, takes no more arguments than it is given, does not construct, and its frame and depth
// fit below sp; no trace and no profiler marker. Null otherwise, for the general path.
[[gnu::always_inline]] inline uint8_t* EnterScriptDirectly(uint32_t word, const uint8_t* operand, uint8_t* sp,
                                                           VMActivation* a) {
    CScript* script = Script_Data(LE_ReadI32(operand) - kFirstScriptId);
    if (!script) return nullptr;
    CCode* code = script->GetCode();
    if (!code) return nullptr;
    const VMBuffer* buffer = code->m_buffer;
    if (!buffer || buffer->m_size == 0 || !buffer->m_pConvertedBuffer) return nullptr;
    const int argc = VMOpcode{word}.Immediate();
    if (code->m_argumentCount > argc || (static_cast<uint32_t>(code->m_flags) & 0x80000000u) || g_VMTrace ||
        g_Profiler.active)
        return nullptr;
    const uint64_t need = sizeof(VMCallFrame) + buffer->m_maxStackDepth + kVMStackMargin;
    if (static_cast<uint64_t>(sp - a->stack) < need) return nullptr;
    return EnterCallee<false>(code, argc, sp, a, nullptr, false, a->self);
}

// call.v of a method whose script keeps no locals (flag bit 2) and that has no properties (so no
// bound arguments and no declared length), with a struct to run on (its bound self, else the self
// value), when the rest is as EnterScriptDirectly asks: the callee and self items need no release
// and the call is a call.i's. Null otherwise, for DoCallValue.
[[gnu::always_inline]] inline uint8_t* EnterMethodDirectly(uint32_t word, uint8_t* sp, VMActivation* a) {
    const RValue callee = LoadValue(sp);
    if (callee.Kind() != kValueStruct || !callee.obj || callee.obj->m_kind != kObjectMethod ||
        callee.obj->m_map)
        return nullptr;
    const auto* method = static_cast<const CScriptRef*>(callee.obj);
    if (!method->m_script) return nullptr;
    CCode* code = method->m_script->GetCode();
    if (!code || !(code->m_flags & 4)) return nullptr;
    const VMBuffer* buffer = code->m_buffer;
    if (!buffer || buffer->m_size == 0 || !buffer->m_pConvertedBuffer) return nullptr;
    const RValue self_value = LoadValue(sp + kItem);
    CInstance* self;
    if (method->m_boundSelf.Kind() == kValueStruct && method->m_boundSelf.obj) {
        if (self_value.Kind() != kValueStruct && ((kReleasedKinds >> (self_value.kind & 31)) & 1))
            return nullptr;
        self = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
    } else if (self_value.Kind() == kValueStruct && self_value.obj) {
        self = reinterpret_cast<CInstance*>(self_value.obj);
    } else {
        return nullptr;
    }
    const int argc = VMOpcode{word}.Immediate();
    if (code->m_argumentCount > argc || (static_cast<uint32_t>(code->m_flags) & 0x80000000u) || g_VMTrace ||
        g_Profiler.active)
        return nullptr;
    uint8_t* const args = sp + 2 * kItem;
    const uint64_t need = sizeof(VMCallFrame) + buffer->m_maxStackDepth + kVMStackMargin;
    if (static_cast<uint64_t>(args - a->stack) < need) return nullptr;
    return EnterCallee<false>(code, argc, args, a, nullptr, false, self);
}

uint8_t* CallScriptById(int32_t id, int argc, uint8_t* sp, VMActivation* a) {
    return CallScriptInline(Script_Data(id - kFirstScriptId), argc, sp, a, nullptr);
}

// ---- Handlers ----

[[gnu::noinline]] uint8_t* CallById(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMOpcode op{word};
    if (op.T1() != 2) {
        VM_Error(a, "DoCall :: Execution Engine type error");
        return sp;
    }
    int argc = op.Immediate();
    const int32_t id = LE_ReadI32(operand);
    const VMFunctionTarget target = VM_ClassifyFunction(id);
    switch (target.kind) {
        case VMFunctionKind::Builtin:
            return CallBuiltin(id, argc, sp, a);
        case VMFunctionKind::Script:
            return CallScriptById(id, argc, sp, a);
        case VMFunctionKind::ScriptFromFirstArgument: {
            if (argc <= 0) return VM_CallScript(nullptr, 0, sp, a, nullptr);
            RValue first = LoadValue(sp);
            const int32_t script_id = RValue_ToInt32(&first);
            RValue_Free(&first);
            return CallScriptById(script_id, argc - 1, sp + kItem, a);
        }
        case VMFunctionKind::Extension:
            return CallExtension(target.index, argc, sp, a);
        case VMFunctionKind::Invalid:
            break;
    }
    VM_Error(a, "DoCall :: function id %d names nothing", id);
    return sp;
}

// call.v's direct entry apart from the rest, so that it saves no registers.
uint8_t* DoCall(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    if (VMOpcode{word}.T1() == 5) {
        if (uint8_t* frame = EnterMethodDirectly(word, sp, a)) return frame;
        return DoCallValue(word, sp, operand, a);
    }
    return CallById(word, sp, operand, a);
}

uint8_t* DoCallBuiltinFast(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    return CallBuiltin(LE_ReadI32(operand), VMOpcode{word}.Immediate(), sp, a);
}

uint8_t* DoCallScriptFast(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    if (uint8_t* frame = EnterScriptDirectly(word, operand, sp, a)) return frame;
    return CallScriptById(LE_ReadI32(operand), VMOpcode{word}.Immediate(), sp, a);
}

// The result of ret as a whole variable item.
RValue ReturnValue(int t1, const uint8_t* sp) {
    // A variable is taken as it lies: built in a local first, its halves would be read back
    // before the stores that wrote them could forward.
    if (t1 == 5 || t1 == 15) return LoadValue(sp);
    RValue v = RValue_Undefined();
    switch (t1) {
        case 0:
            v.real = Load<double>(sp);
            v.kind = kValueNumber;
            break;
        case 1:
            v.real = Load<float>(sp);
            v.kind = kValueNumber;
            break;
        case 2:
            v.v32 = Load<int32_t>(sp);
            v.kind = kValueInt32;
            break;
        case 3:
            v.v64 = Load<int64_t>(sp);
            v.kind = kValueInt64;
            break;
        case 4:
            v.real = Load<int32_t>(sp) != 0 ? 1.0 : 0.0;
            v.kind = kValueBool;
            break;
        case 6:
            v.str = Load<RefString*>(sp);
            v.kind = kValueString;
            break;
        default:
            break;
    }
    return v;
}

[[gnu::noinline]] uint8_t* RetWithFullPop(uint32_t word, uint8_t* sp, VMActivation* a) {
    const int t1 = VMOpcode{word}.T1();
    if (t1 == 15) {
        sp -= kItem;
        StoreUndefined(sp);
    }
    if (a->depth == 0) {
        a->pc = a->length;
        a->returned = true;
        if (t1 == 5 || t1 == 15) return sp;
        // The run's result is the top 16 bytes: a typed result becomes a whole value first.
        const RValue result = ReturnValue(t1, sp);
        sp += VM_StackTypeSize(t1) - kItem;
        StoreValue(sp, result);
        return sp;
    }
    const RValue result = ReturnValue(t1, sp);
    const int32_t depth = a->depth;
    uint8_t* above = PopPlainFrame(a);
    if (!above) above = PopFrameInline(a, false);
    if (a->depth == depth) return above;  // damaged: the run ends here
    above -= kItem;
    StoreValue(above, result);
    return above;
}

uint8_t* DoPopVariable(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);

// The result of a plain return in the caller's stack. A call statement (the call, then popz.v)
// drops its result at once: a plain one goes nowhere and the caller goes on past the popz, which
// would only have popped it. Not while a debugger may stop on the popz.
[[gnu::always_inline]] inline uint8_t* PlaceReturned(VMActivation* a, uint8_t* above, const RValue& result) {
    const uint32_t kind = result.Kind();
    if (!g_VMDebugServer && a->handlers[a->nextIndex] == reinterpret_cast<void*>(&DoPopVariable) &&
        kind != kValueUnset && !((kReleasedKinds >> (kind & 31)) & 1)) {
        a->pc += 4;
        ++a->nextIndex;
        return above;
    }
    above -= kItem;
    StoreValue(above, result);
    return above;
}

[[gnu::always_inline]] inline uint8_t* ReturnPlainValue(VMActivation* a, const RValue& result) {
    if (a->depth <= 0) return nullptr;
    uint8_t* above = PopPlainFrame(a);
    if (!above) return nullptr;
    return PlaceReturned(a, above, result);
}

// ret.v from a call with nothing to release, the common return, apart from the rest so that it
// saves no registers.
uint8_t* DoRet(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (VMOpcode{word}.T1() == 5)
        if (uint8_t* above = ReturnPlainValue(a, LoadValue(sp))) return above;
    return RetWithFullPop(word, sp, a);
}

[[gnu::noinline]] uint8_t* ExitWithFullPop(uint8_t* sp, VMActivation* a) {
    if (a->depth == 0) {
        a->pc = a->length;
        return sp;
    }
    const int32_t depth = a->depth;
    uint8_t* above = PopFrameInline(a, true);
    if (a->depth == depth) return above;
    above -= kItem;
    StoreUndefined(above);
    return above;
}

// The plain return apart from the full pop, so that it saves no registers.
uint8_t* DoExit(uint32_t, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (a->depth > 0)
        if (uint8_t* above = PopPlainFrame(a)) return PlaceReturned(a, above, RValue_Undefined());
    return ExitWithFullPop(sp, a);
}

RefString* NewString(const char* text) {
    auto* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record) record->Init(text ? text : "");
    return record;
}

// The game's string constants as records shared by every push of them: a push takes a reference
// instead of copying the text. Each entry holds a reference of its own, so a record never goes
// while the table has it. An entry is used while the string table's text at its index reads the
// same: a later game file may put another text there, even at the same address. VM_Shutdown lets
// go of them at the game's end. Main thread only, as the interpreter is.
struct SharedConstant {
    const char* source = nullptr;
    RefString* record = nullptr;
};
std::vector<SharedConstant>* g_sharedConstants = nullptr;

RefString* GameConstant(uint32_t index) {
    const char* text = VM_GameString(index);
    if (!text) return NewString(nullptr);
    if (!g_sharedConstants) g_sharedConstants = new std::vector<SharedConstant>();
    std::vector<SharedConstant>& table = *g_sharedConstants;
    if (index >= table.size()) table.resize(static_cast<size_t>(index) + 1);
    SharedConstant& entry = table[index];
    if (!entry.record || entry.source != text || std::strcmp(entry.record->m_text, text) != 0) {
        if (entry.record) RefString::Release(entry.record);
        entry = {};
        RefString* record = NewString(text);
        // A record whose copy failed holds no text: it goes to the stack alone, unshared.
        if (!record || !record->m_text) return record;
        entry = {text, record};
    }
    RefString::AddRef(entry.record);
    return entry.record;
}

uint8_t* DoPush(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMOpcode op{word};
    if (op.Opcode() == 0x80) return DoPushVariableStack(word, sp, operand, a);
    if (op.Opcode() != 0xC0) return VM_UnhandledInstruction(word, sp, operand, a);
    switch (op.T1()) {
        case 0:
        case 3:
            sp -= 8;
            std::memcpy(sp, operand, 8);
            return sp;
        case 1:
        case 2:
        case 4:
            sp -= 4;
            std::memcpy(sp, operand, 4);
            return sp;
        case 6:
            sp -= 8;
            Store<RefString*>(sp, GameConstant(LE_ReadU32(operand)));
            return sp;
        case 7: {
            const char* text = VM_DebuggerString(LE_ReadU32(operand));
            sp -= 8;
            Store<RefString*>(sp, text ? NewString(text) : nullptr);
            return sp;
        }
        case 5:
            return DoPushVariable(word, sp, operand, a);
        case 15:
            sp -= 4;
            Store<int32_t>(sp, op.Immediate());
            return sp;
        default:
            return VM_UnhandledInstruction(word, sp, operand, a);
    }
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, uint8_t*, VMActivation*) {
    sp -= 4;
    Store<int32_t>(sp, VMOpcode{word}.Immediate());
    return sp;
}

// The pre-decoder's form of conv.i.v: the integer becomes a number variable ending where it ended.
uint8_t* DoConvIntToVariable(uint32_t, uint8_t* sp, uint8_t*, VMActivation*) {
    const int32_t value = Load<int32_t>(sp);
    sp -= kItem - 4;
    StoreValue(sp, RValue_Real(value));
    return sp;
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const int32_t id = static_cast<int32_t>(LE_ReadU32(operand) & 0x07FFFFFFu);
    if (id >= g_BuiltinVariables.count) {
        VM_Error(a, "DoPushBuiltin :: variable index is out of range %d max is %d", id,
                 g_BuiltinVariables.count);
        return sp;
    }
    RValue value = RValue_Unset();
    // The activation's self, so an instance getter never reads through a null instance.
    BuiltinVar_Get(a->self, id, static_cast<int32_t>(kArrayNoIndex), &value);
    sp -= kItem;
    StoreValue(sp, value);
    return sp;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const VMOpcode op{word};
    if (op.Opcode() == 0xFF) return DoBreak(word, sp, operand, a);
    switch (op.T1()) {
        case 0:
        case 3:
            return sp + 8;
        case 1:
        case 2:
        case 4:
            return sp + 4;
        case 5: {
            RValue v = LoadValue(sp);
            if (v.Kind() == kValueUnset) {
                // The item goes whether or not a handler takes the error.
                JS_ThrowReferenceError("DoPopNull : Could not find variable");
                return sp + kItem;
            }
            RValue_Free(&v);
            return sp + kItem;
        }
        case 6:
            if (RefString* s = Load<RefString*>(sp)) RefString::Release(s);
            return sp + 8;
        default:
            return sp;
    }
}

[[gnu::noinline]] uint8_t* PopReleasing(uint8_t* sp) {
    RValue v = LoadValue(sp);
    RValue_FreeSlow(&v);
    return sp + kItem;
}

// popz.v, most often a call's unused result: no dispatch on the type, and the release out of
// line so that the plain pop saves no registers.
uint8_t* DoPopVariable(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const uint32_t kind = Load<uint32_t>(sp + offsetof(RValue, kind));
    if (__builtin_expect((kind & kValueKindMask) == kValueUnset, 0)) return DoPopNull(word, sp, operand, a);
    if ((kReleasedKinds >> (kind & 31)) & 1) return PopReleasing(sp);
    return sp + kItem;
}

uint8_t* Jump(uint32_t word, VMActivation* a) {
    a->pc = static_cast<uint32_t>(VMOpcode{word}.BranchTarget(a->current));
    SetNextIndex(a);
    return nullptr;
}

uint8_t* DoBranch(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    Jump(word, a);
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (Load<int32_t>(sp) != 0) Jump(word, a);
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
    if (Load<int32_t>(sp) == 0) Jump(word, a);
    return sp + 4;
}

// ---- Script exceptions ----

struct Handler {
    VMActivation* activation = nullptr;
    int32_t depth = 0;  // the call depth whose frame holds the record
};

// The innermost try handler over the activation chain; frames are only read.
bool FindHandler(Handler* found) {
    for (VMActivation* a = g_VMCurrentActivation; a; a = a->outer) {
        uint8_t* frame = a->frame;
        for (int32_t depth = a->depth; frame; --depth) {
            const VMCallFrame f = LoadFrame(frame);
            if (f.magic != kVMFrameMagic) {
                FrameDamaged(a);
                return false;
            }
            if (f.tryList) {
                if (f.tryList->catchOffset != -1 || f.tryList->finallyOffset != -1) {
                    *found = {a, depth};
                    return true;
                }
                break;
            }
            if (depth == 0 || f.callerFrame < 0) break;
            frame = FromDistance(a, f.callerFrame);
        }
    }
    return false;
}

bool UnwindToHandler() {
    Handler h;
    if (!FindHandler(&h)) return false;
    for (VMActivation* a = g_VMCurrentActivation; a && a != h.activation; a = a->outer) {
        CloseAllCalls(a);
        a->pc = a->length;
    }
    VMActivation* a = h.activation;
    while (a->depth > h.depth) PopFrame(a, true);
    const VMCallFrame f = LoadFrame(a->frame);
    const VMTryRecord& record = *f.tryList;
    const int32_t resume = record.catchOffset != -1 ? record.catchOffset : record.finallyOffset;
    const bool resume_ok = resume >= 0 && static_cast<uint32_t>(resume) < a->length && resume % 4 == 0 &&
                           a->jumps[resume / 4] >= 0;
    const bool stack_ok = record.resumeStack >= kItem &&
                          static_cast<uint32_t>(record.resumeStack) <= a->stackSize &&
                          record.argsPointer >= 0 && record.argsPointer <= a->stackSize;
    if (!resume_ok || !stack_ok) {
        a->pc = a->length;
        VM_Error(a, "%s: the try handler at 0x%x cannot be resumed", a->name, static_cast<uint32_t>(resume));
        return false;
    }
    a->pc = static_cast<uint32_t>(resume);
    SetNextIndex(a);
    g_PendingException.unwinding = true;
    g_PendingException.unwindContext = a;
    g_PendingException.resumeStack = record.resumeStack;
    g_PendingException.resumeStack2 = record.argsPointer;
    RValue_Free(&g_PendingException.resumeValue);
    g_PendingException.resumeValue = RValue_Real(record.argCount);
    return true;
}

// The pending exception resumes in this activation: its value on the stack at the handler.
uint8_t* Resume(VMActivation* a) {
    VM_FreeWithArraysBeyond(a, g_PendingException.resumeStack);
    uint8_t* sp = FromDistance(a, g_PendingException.resumeStack) - kItem;
    StoreValue(sp, g_PendingException.value);
    RValue_MakeUndefined(&g_PendingException.value);  // the reference moved to the stack
    g_PendingException.pending = false;
    g_PendingException.unwinding = false;
    g_CurrentArgumentCount = static_cast<int32_t>(g_PendingException.resumeValue.real);
    g_CurrentArguments = reinterpret_cast<RValue*>(FromDistance(a, g_PendingException.resumeStack2));
    a->args = reinterpret_cast<uint8_t*>(g_CurrentArguments);
    a->argCount = g_CurrentArgumentCount;
    return sp;
}

void TryHook(int32_t catch_offset, int32_t finally_offset) {
    VMActivation* a = g_VMCurrentActivation;
    if (!a || !a->frame || !g_builtinCallSp) return;
    VMCallFrame f = LoadFrame(a->frame);
    if (f.magic != kVMFrameMagic) {
        FrameDamaged(a);
        return;
    }
    auto* record =
        static_cast<VMTryRecord*>(MemoryManager::Alloc(sizeof(VMTryRecord), __FILE__, __LINE__, false));
    if (!record) return;
    record->self = a->self;
    record->other = a->other;
    record->catchOffset = catch_offset;
    record->finallyOffset = finally_offset;
    record->argCount = a->argCount;
    record->resumeStack = Distance(a, g_builtinCallSp + g_builtinCallArgc * kItem);
    record->argsPointer = Distance(a, a->args);
    record->previous = f.tryList;
    f.tryList = record;
    StoreFrame(a->frame, f);
}

void TryUnhook() {
    VMActivation* a = g_VMCurrentActivation;
    if (!a || !a->frame) return;
    VMCallFrame f = LoadFrame(a->frame);
    if (f.magic != kVMFrameMagic) {
        FrameDamaged(a);
        return;
    }
    VMTryRecord* record = f.tryList;
    if (!record) return;
    a->self = record->self;
    a->other = record->other;
    f.tryList = record->previous;
    StoreFrame(a->frame, f);
    MemoryManager::Free(record);
}

// ---- Stopped runs ----

// The level a run was in when an error stopped it: its items are released once the failing
// handler has returned its stack pointer.
struct StoppedLevel {
    VMActivation* activation = nullptr;
    VMBuffer* buffer = nullptr;
    uint32_t entry = 0;
    uint32_t pc = 0;
    int32_t base = 0;  // distance below the block's end where the level's items begin
} g_stopped;

// Releases the strings and variables the check knows a level to hold at `place` (only those
// beneath the instruction's operands when `beneath_only`), those lying wholly at or above `low`.
[[gnu::cold, gnu::noinline]] void ReleaseLevelItems(VMBuffer* buffer, uint32_t entry, uint32_t pc,
                                                    VMItemsPlace place, bool beneath_only, uint8_t* base,
                                                    const uint8_t* low) {
    VMStackItems found;
    if (!VM_StackItemsOfBlock(buffer, entry, pc, place, &found)) return;
    const size_t count = beneath_only ? found.beneath : found.items.size();
    uint8_t* at = base;
    for (size_t i = 0; i < count; ++i) {
        at -= found.items[i].bytes;
        if (at < low) return;
        if (found.items[i].kind == VMStackItem::Variable) {
            ReleaseItem(at);
        } else if (found.items[i].kind == VMStackItem::String) {
            if (RefString* s = Load<RefString*>(at)) RefString::Release(s);
            Store<RefString*>(at, nullptr);
        }
    }
}

uint32_t EntryOf(const CCode* code) {
    return code ? static_cast<uint32_t>(code->m_entryOffset) : 0;
}

// The callers' items beneath each open call of the activation, released before their frames go.
void ReleaseCallerItems(VMActivation* a) {
    uint8_t* frame = a->frame;
    for (int32_t depth = a->depth; depth > 0; --depth) {
        const VMCallFrame f = LoadFrame(frame);
        if (f.magic != kVMFrameMagic || f.callerFrame < 0 || !f.callerBuffer) break;
        uint8_t* caller = FromDistance(a, f.callerFrame);
        ReleaseLevelItems(f.callerBuffer, EntryOf(f.callerCode), f.returnPc, VMItemsPlace::CallEndingAt, true,
                          caller, a->stack);
        frame = caller;
    }
}

// The running handler still works on the innermost level's items, so that level waits for
// FinishStoppedLevel.
void StopActivation(VMActivation* a) {
    g_VMErrorPosition = a->current;
    if (g_stopped.activation != a && a->frame) {
        g_stopped = {a, a->buffer, EntryOf(a->code), a->current, Distance(a, a->frame)};
        ReleaseCallerItems(a);
    }
    CloseAllCalls(a);
    a->pc = a->length;
    a->depth = 0;
}

// After the failing handler returned `sp` (null: it never did), its level's items go: those at or
// above sp, or only those beneath the instruction's operands. False when the run was not stopped.
[[gnu::cold, gnu::noinline]] void FinishStopped(VMActivation* a, uint8_t* sp) {
    const StoppedLevel level = g_stopped;
    g_stopped = {};
    ReleaseLevelItems(level.buffer, level.entry, level.pc, VMItemsPlace::Before, sp == nullptr,
                      FromDistance(a, level.base), sp ? sp : a->stack);
}

bool FinishStoppedLevel(VMActivation* a, uint8_t* sp) {
    if (__builtin_expect(g_stopped.activation != a, 1)) return false;
    FinishStopped(a, sp);
    return true;
}

// What a run that ended without ret left on its stack, at or above sp, after the instruction that
// ended it.
[[gnu::cold, gnu::noinline]] void ReleaseLeftItems(VMActivation* a, uint8_t* sp) {
    ReleaseLevelItems(a->buffer, EntryOf(a->code), a->current, VMItemsPlace::EndAfter, false, a->frame, sp);
}

bool CurrentErrorPlace(VMErrorPlace* out) {
    VMActivation* a = g_VMCurrentActivation;
    if (!a) return false;
    out->name = a->name;
    out->frameIntact = !a->frame || Load<uint32_t>(a->frame) == kVMFrameMagic;
    out->line = -1;
    out->lineText = "";
    if (LineTableEntry entry = LineTable_Find(a->lineTable, a->current)) {
        out->line = SourceLine_GetNumber(entry, a->source, nullptr);
        out->lineText = SourceLine_GetText(entry, a->source);
    }
    return true;
}

// ---- The loop ----

enum class LoopEnd { Done, HandlerElsewhere };

// Fell off the end inside a call: the caller gets the number 0. False when the run ends here.
bool FellOffTheEnd(VMActivation* a, uint8_t** sp) {
    if (a->depth == 0) return false;
    const int32_t depth = a->depth;
    *sp = PopFrame(a, true);
    if (a->depth == depth) return false;
    *sp -= kItem;
    StoreValue(*sp, RValue_Real(0));
    return true;
}

// The loop without a debugger keeps pc, the next index and the code's tables in registers. Before
// each handler the activation gets pc, the instruction's offset and the next index, since whatever
// the handler calls may read them; a jump, a fused run, a call or a return changes pc or the tables,
// and either sends the loop back to take its registers from the activation. (Taking pc back after
// every handler would put the store before the call on the path to the next fetch.) The tables
// stand for the code: buffers share them only over the same bytes. Stepping in order, the table's
// trailing null is the end of the code, so only a pc taken back is checked against the length (the
// offset table maps the end to entry 0). Few values are live across a handler: they stay in
// registers.
[[gnu::noinline]] LoopEnd RunPlain(VMActivation* a, uint8_t** stack_pointer) {
    uint8_t* sp = *stack_pointer;
    uint32_t pc = a->pc;
    int32_t next = pc < a->length ? a->jumps[pc / 4] : 0;
    for (;;) {
        if (pc >= a->length) {
            if (!FellOffTheEnd(a, &sp)) break;
            pc = a->pc;
            next = a->nextIndex;
            continue;
        }
        const uint8_t* const code = a->codeBytes;
        void* const* const handlers = a->handlers;
        for (;;) {
            const auto handler = reinterpret_cast<VMHandler>(handlers[next++]);
            if (!handler) {
                pc = a->length;
                break;
            }
            const uint32_t word = LE_ReadU32(code + pc);
            const uint32_t after = pc + StepSize(word);
            a->current = pc;
            a->pc = after;
            a->nextIndex = next;
            sp = handler(word, sp, const_cast<uint8_t*>(code) + pc + 4, a);
            if (__builtin_expect(Unwinding(), 0)) {
                if (g_PendingException.unwindContext != a) {
                    *stack_pointer = sp;
                    return LoopEnd::HandlerElsewhere;
                }
                sp = Resume(a);  // the raiser set pc and the next index
            } else if (a->pc == after && a->handlers == handlers) {
                pc = after;
                continue;
            }
            pc = a->pc;
            next = a->nextIndex;
            break;
        }
    }
    *stack_pointer = sp;
    return LoopEnd::Done;
}

template <bool Debug>
LoopEnd RunInstructions(VMActivation* a, uint8_t** stack_pointer) {
    if constexpr (!Debug) return RunPlain(a, stack_pointer);
    uint8_t* sp = *stack_pointer;
    for (;;) {
        if (a->pc < a->length) {
            SetNextIndex(a);
            // One instruction at a time while a step or a breakpoint may fall inside a fused run;
            // the fused runs while nothing can stop. Asked again after every handler, since a
            // stop may set a breakpoint or a step; the tables are taken again only when a call
            // or return changes the buffer.
            const VMBuffer* buffer = a->buffer;
            void* const* single = buffer->m_pDecoded->single;
            void* const* fused = buffer->m_pConvertedBuffer;
            VMHandler handler =
                reinterpret_cast<VMHandler>((VM_NothingCanStop() ? fused : single)[a->nextIndex++]);
            do {
                a->current = a->pc;
                uint32_t word = LE_ReadU32(a->codeBytes + a->pc);
                uint8_t* operand = const_cast<uint8_t*>(a->codeBytes) + a->pc + 4;
                a->pc += StepSize(word);
                if constexpr (Debug) {
                    // Only a patched breakpoint differs from the decoded table.
                    if (VM_IsBreakpointWord(word)) handler = g_VMHandlers[31];
                    if (g_VMDebugServer && VM_StepRule(a)) {
                        a->pc = a->current + 4;
                        word = kVMStepBreakWord;
                        handler = g_VMHandlers[VMOpcode{word}.HandlerIndex()];
                    }
                }
                sp = handler(word, sp, operand, a);
                if constexpr (Debug) g_VMCurrentActivation = a;
                if (__builtin_expect(a->buffer != buffer, 0)) {
                    buffer = a->buffer;
                    single = buffer->m_pDecoded->single;
                    fused = buffer->m_pConvertedBuffer;
                }
                handler = reinterpret_cast<VMHandler>((VM_NothingCanStop() ? fused : single)[a->nextIndex++]);
                if (__builtin_expect(Unwinding(), 0)) {
                    if (g_PendingException.unwindContext != a) {
                        *stack_pointer = sp;
                        return LoopEnd::HandlerElsewhere;
                    }
                    // The raiser set pc and the next index: the fetch above took the handler's.
                    sp = Resume(a);
                }
            } while (a->pc < a->length);
        }
        if (a->depth == 0) break;
        // Fell off the end inside a call: the caller gets the number 0.
        const int32_t depth = a->depth;
        sp = PopFrame(a, true);
        if (a->depth == depth) break;
        sp -= kItem;
        StoreValue(sp, RValue_Real(0));
    }
    *stack_pointer = sp;
    return LoopEnd::Done;
}

template <bool Debug>
void ExecLoop(VMActivation* a, RValue* result) {
    const int32_t saved_argc = g_CurrentArgumentCount;
    const int32_t initial = Distance(a, a->frame);
    uint8_t* sp = a->frame;
    LoopEnd end = LoopEnd::Done;
    for (;;) {
        try {
            end = RunInstructions<Debug>(a, &sp);
            break;
        } catch (const HbTSKException& e) {
            g_VMCurrentActivation = a;
            Handler h;
            if (!FindHandler(&h)) {
                // The exception leaves the run: what its stack holds beneath the raising
                // instruction's operands goes (a raising handler has let go of those).
                if (!FinishStoppedLevel(a, nullptr) && a->frame) {
                    ReleaseCallerItems(a);
                    ReleaseLevelItems(a->buffer, EntryOf(a->code), a->current, VMItemsPlace::Before, true,
                                      a->frame, a->stack);
                }
                CloseAllCalls(a);
                g_CurrentArgumentCount = saved_argc;
                throw HbTSKException(e.value);
            }
            JS_ThrowValue(&e.value);
            if (!Unwinding()) break;
            if (g_PendingException.unwindContext != a) {
                end = LoopEnd::HandlerElsewhere;
                break;
            }
            sp = Resume(a);
        }
    }
    g_CurrentArgumentCount = saved_argc;
    const bool damaged = g_damagedRun == a;
    if (damaged) g_damagedRun = nullptr;
    const bool stopped = FinishStoppedLevel(a, end == LoopEnd::Done ? sp : nullptr);
    if (end != LoopEnd::Done || damaged || stopped || Distance(a, sp) <= initial) return;
    if (!a->returned) {
        // exit, or the end of the code, over items: the run has no result and they are let go.
        ReleaseLeftItems(a, sp);
        return;
    }
    if (result) {
        RValue_Free(result);
        std::memcpy(static_cast<void*>(result), sp, sizeof(RValue));  // the reference moves
    } else {
        ReleaseItem(sp);
    }
}

// Gives the run's block back, unlinks the activation and restores the caller's arguments, on
// every way out of VM_ExecuteCode.
struct RunScope {
    VMActivation* a;
    int32_t argc;
    RValue* callerArgs;
    int32_t argsDistance;
    int32_t savedArgc;
    RValue* savedArgs;
    ~RunScope() {
        if (a->outer) a->outer->inner = nullptr;
        g_VMCurrentActivation = a->outer;
        if (!Unwinding() && callerArgs && argc > 0)
            std::memcpy(static_cast<void*>(callerArgs), FromDistance(a, argsDistance),
                        static_cast<size_t>(argc) * kItem);
        g_CurrentArgumentCount = savedArgc;
        g_CurrentArguments = savedArgs;
        CloseAllCalls(a);  // the outermost frame's try records too
        VM_FreeWithArraysBeyond(a, -1);
        TempString_Reset();
        GiveBack(a->stack);
        if (!a->localsBorrowed) FreeLocals(a->locals);
        a->locals = nullptr;
        if (g_stopped.activation == a) g_stopped = {};  // the next run may take this address
        --g_nestedRuns;
    }
};

}  // namespace

int32_t VM_TotalDepth() {
    int32_t depth = 0;
    for (VMActivation* a = g_VMCurrentActivation; a; a = a->outer) depth += a->depth;
    return depth;
}

void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, HbObjectBase* locals,
                    int argc, RValue* args, int, HbObjectBase*) {
    if (!code || !code->m_buffer || code->m_buffer->m_size == 0) return;
    if (argc < 0 || !args) argc = 0;
    if (!g_pools.initialised) {
        g_pools = StackPools{};
        g_pools.initialised = true;
    }
    const char* name = code->m_name ? code->m_name : "<code>";
    if (g_nestedRuns >= kVMMaxNestedRuns) {
        VM_Error(g_VMCurrentActivation, "%s: more than %d nested interpreter runs", name, kVMMaxNestedRuns);
        return;
    }
    if (g_VMTrace) DebugConsole().Output("script = %s\n", name);
    if (g_VMDisassemble) VM_DisassembleBuffer(name, code->m_buffer, &DebugConsole());
    VMBuffer* buffer = code->m_buffer;
    if (!Decoded(buffer, name, g_VMCurrentActivation)) return;

    const int n = std::max(argc, code->m_argumentCount);
    const uint64_t need = kItem + static_cast<uint64_t>(n) * kItem + sizeof(VMCallFrame) +
                          buffer->m_maxStackDepth + kVMStackMargin;
    uint8_t* block = nullptr;
    uint32_t size = kVMStackStep;
    if (need <= kVMStackStep) {
        block = TakeSegment();
    } else if (need <= kVMMaxStackBytes) {
        size = RoundToStep(need);
        block = static_cast<uint8_t*>(MemoryManager::Alloc(size, kStackSource, 2600, false));
    }
    if (!block) {
        VM_Error(g_VMCurrentActivation, "%s: no value stack for the run", name);
        return;
    }

    // Every field is set below, none through a clear of the whole: that becomes a string store,
    // which costs more than the rest of a short run's set-up.
    VMActivation a;
    a.inner = nullptr;
    a.returned = false;
    a.savedWord = 0;
    a.nextIndex = 0;
    a.current = 0;
    a.stack = block;
    a.stackSize = size;
    a.args = a.StackEnd() - kItem - static_cast<size_t>(n) * kItem;
    if (argc > 0) std::memcpy(a.args, static_cast<void*>(args), static_cast<size_t>(argc) * kItem);
    for (int i = argc; i < n; ++i) StoreUndefined(a.args + i * kItem);
    a.argCount = n;
    ++g_nestedRuns;
    RunScope scope{&a, argc, args, Distance(&a, a.args), g_CurrentArgumentCount, g_CurrentArguments};
    g_CurrentArgumentCount = n;
    g_CurrentArguments = reinterpret_cast<RValue*>(a.args);
    CurrentArrayOwner = reinterpret_cast<int64_t>(self);

    a.frame = a.args - sizeof(VMCallFrame);
    // Field by field, as a call writes its frame: a block clear of 120 bytes becomes a string store.
    uint8_t* const outermost = a.frame;
    FRAME_SET(outermost, magic, kVMFrameMagic);
    FRAME_SET(outermost, returnPc, 0);
    FRAME_SET(outermost, savedWord, 0);
    FRAME_SET(outermost, callerArgCount, n);
    FRAME_SET(outermost, callerFrame, -1);
    FRAME_SET(outermost, callerLocalsBorrowed, 0);
    FRAME_SET(outermost, callerArgs, 0);
    FRAME_SET(outermost, callerNextIndex, 0);
    FRAME_SET(outermost, self, nullptr);
    FRAME_SET(outermost, other, nullptr);
    FRAME_SET(outermost, callerCode, nullptr);
    FRAME_SET(outermost, callerBuffer, nullptr);
    FRAME_SET(outermost, callerLineTable, nullptr);
    FRAME_SET(outermost, callerSource, nullptr);
    FRAME_SET(outermost, callerName, nullptr);
    FRAME_SET(outermost, tryList, nullptr);
    FRAME_SET(outermost, callerLocals, nullptr);
    FRAME_SET(outermost, reserved1, nullptr);
    FRAME_SET(outermost, selfPrototype, nullptr);
    a.self = self;
    a.other = other;
    TakeCode(&a, code);
    a.pc = static_cast<uint32_t>(code->m_entryOffset);
    a.depth = 0;

    a.outer = g_VMCurrentActivation;
    if (a.outer) a.outer->inner = &a;
    g_VMCurrentActivation = &a;

    if (locals) {
        a.locals = locals;
        a.localsBorrowed = 1;
    } else {
        a.locals = nullptr;
        a.localsBorrowed = VM_PendingLocals(Variable_MaxLocals());
    }
    if (g_VMDebugServer)
        VM_ExecLoopDebug(&a, result, false);
    else
        VM_ExecLoop(&a, result);
}

void VM_ExecLoop(VMActivation* activation, RValue* result) {
    ExecLoop<false>(activation, result);
}

void VM_ExecLoopDebug(VMActivation* activation, RValue* result, bool release_locals) {
    ExecLoop<true>(activation, result);
    if (release_locals && activation->localsBorrowed <= 0) {
        FreeLocals(activation->locals);
        activation->locals = nullptr;
        activation->localsBorrowed = 1;
    }
}

uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMActivation* a, HbObjectBase* locals) {
    return CallScriptInline(script, argc, sp, a, locals);
}

HbObjectBase* VM_MakeLocals(int32_t* borrowed, HbObjectBase** locals) {
    if (*borrowed >= 0) return *locals;
    *locals = CreateLocalsObject(-1 - *borrowed);
    *borrowed = 0;
    return *locals;
}

uint8_t* VM_PopFrame(VMActivation* activation) {
    return PopFrame(activation, true);
}

uint8_t* VM_ReturnPlainValue(VMActivation* activation, const RValue& result) {
    return ReturnPlainValue(activation, result);
}

void VM_Init() {
    Breakpoints_Forget();  // no write: a previous game's code may be gone
    g_VMTrace = RunnerOptions.trace || RunnerOptions.vmTrace;
}

void VM_Shutdown() {
    if (!g_sharedConstants) return;
    for (SharedConstant& entry : *g_sharedConstants)
        if (entry.record) RefString::Release(entry.record);
    delete g_sharedConstants;
    g_sharedConstants = nullptr;
}

VMStackPoolStats VM_StackPoolStats() {
    return {g_pools.poolCount, g_pools.freeCount, g_pools.inUse};
}

void VM_InstallInterpreter() {
    g_VMHandlers[0] = DoPush;
    g_VMHandlers[3] = DoPushBuiltin;
    g_VMHandlers[4] = DoPushImmediate;
    g_VMHandlers[22] = DoBranch;
    g_VMHandlers[23] = DoBranchTrue;
    g_VMHandlers[24] = DoBranchFalse;
    g_VMHandlers[25] = DoCall;
    g_VMHandlers[28] = DoRet;
    g_VMHandlers[29] = DoExit;
    g_VMHandlers[30] = DoPopNull;
    g_VMHandlers[31] = DoPopNull;
    VM_InstallVariableHandlers();
    VM_InstallOperators();
    VM_InstallBitwise();
    VM_InstallConversion();
    VM_InstallComparison();
    g_VMFuseRuns = true;
    VM_InstallWithHandlers();
    g_VMConvIntToVariableHandler = DoConvIntToVariable;
    g_VMCallBuiltinFastHandler = DoCallBuiltinFast;
    g_VMCallScriptFastHandler = DoCallScriptFast;
    g_VMPopVariableHandler = DoPopVariable;
    VM_Execute = VM_ExecuteCode;
    VM_TryHook = TryHook;
    VM_TryUnhook = TryUnhook;
    VM_UnwindToHandler = UnwindToHandler;
    VM_StopActivation = StopActivation;
    VM_CurrentErrorPlace = CurrentErrorPlace;
}
