#include "vm/vm_fused.h"

#include <cstring>
#include <type_traits>

#include "core/array.h"
#include "core/little_endian.h"
#include "core/rvalue.h"
#include "core/vm_buffer.h"
#include "run/variable_access.h"
#include "vm/bytecode.h"
#include "vm/interpreter.h"
#include "vm/stack_items.h"
#include "vm/vm_compare.h"
#include "vm/vm_operators.h"
#include "vm/vm_variables.h"

namespace {

using namespace vm_stack;

constexpr int kItem = 16;
constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);
constexpr int16_t kSelf = -1;
constexpr int16_t kLocal = -7;
constexpr int16_t kArgument = -15;

// ---- Shapes of the runs' instructions ----

// push.v with its instance in the immediate: a plain reference without an index (0xA) or with
// one on the stack (0x2).
bool IsPushVariable(uint32_t word, uint32_t ref, uint32_t form) {
    return (word & 0xFF0F0000u) == 0xC0050000u && (ref & 0xF0000000u) == form;
}
int16_t InstanceOf(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}
bool IsPushPlain(uint32_t word, uint32_t ref) {
    const int16_t instance = InstanceOf(word);
    return IsPushVariable(word, ref, 0xA0000000u) &&
           (instance == kSelf || instance == kLocal || instance == kArgument);
}
bool IsPushLocal(uint32_t word, uint32_t ref) {
    return IsPushVariable(word, ref, 0xA0000000u) && InstanceOf(word) == kLocal;
}
bool IsPushElement(uint32_t word, uint32_t ref) {
    const int16_t instance = InstanceOf(word);
    return IsPushVariable(word, ref, 0x20000000u) && (instance == kSelf || instance == kLocal);
}
// pop.v.v local.name without an index.
bool IsStoreLocal(uint32_t word, uint32_t ref) {
    return word == 0x4555FFF9u && (ref & 0xF0000000u) == 0xA0000000u;
}
// Typed (mode 0) add or sub of the types t1, t2: the opcode byte, the types and no mode bits.
bool IsAddOrSub(uint32_t word, uint32_t types) {
    const uint32_t op = word >> 24;
    return (op == 0x0C || op == 0x0D) && ((word >> 16) & 0xFF) == types && VMOpcode{word}.Mode() == 0;
}
bool IsPushImmediate(uint32_t word) {
    return (word >> 24) == 0x84;
}
// set.v.v, or set.i.v against a pushed constant.
bool IsTypedSet(uint32_t word, uint32_t types) {
    const int kind = VMOpcode{word}.Mode();
    return (word >> 16) == (0x1500u | types) && kind >= 1 && kind <= 6;
}
bool IsConditionalBranch(uint32_t word) {
    return (word >> 24) == 0xB7 || (word >> 24) == 0xB8;
}
bool IsConvVariableToInt(uint32_t word) {
    return (word >> 16) == 0x0725u && VMOpcode{word}.Mode() == 0;
}
// ret.v.
bool IsReturnOfVariable(uint32_t word) {
    return word == 0x9C050000u;
}

int32_t IdOf(const uint8_t* operand) {
    return VMVariableRef{LE_ReadU32(operand)}.Id();
}

// Past a run's last instruction: `bytes` from the first, `count` instructions in all (the loop
// has already stepped past the first).
void Finish(VMActivation* a, uint32_t bytes, int32_t count) {
    a->pc = a->current + bytes;
    a->nextIndex += count - 1;
}

// The run's `count` instructions from the current one, each through its own handler with the
// activation as the loop would leave it; stops early where one jumps, calls, returns or raises.
uint8_t* RunParts(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a, int count) {
    const int32_t depth = a->depth;
    for (int i = 0;;) {
        const uint32_t after = a->pc;
        const auto handler = reinterpret_cast<VMHandler>(a->buffer->m_pDecoded->single[a->nextIndex - 1]);
        sp = handler(word, sp, operand, a);
        if (++i == count || VM_Unwinding() || a->pc != after || a->depth != depth) return sp;
        word = LE_ReadU32(a->codeBytes + after);
        operand = const_cast<uint8_t*>(a->codeBytes) + after + 4;
        a->current = after;
        a->pc = after + VM_InstructionSize(word, true);
        ++a->nextIndex;
    }
}

// ---- The fused handlers ----

// x += k, x -= k on a number, and with Branch the b after it (a for loop's step and its way back).
template <bool Branch>
uint8_t* DoStepLocal(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    constexpr int kCount = Branch ? 5 : 4;
    RValue* slot = VariableAccess_PlainSlot(a->locals, IdOf(operand), kNoIndex);
    if (!slot || slot->Kind() != kValueNumber) return RunParts(word, sp, operand, a, kCount);
    const double step = VMOpcode{LE_ReadU32(operand + 4)}.Immediate();
    const bool add = (LE_ReadU32(operand + 8) >> 24) == 0x0C;
    Put(slot, RValue_Real(add ? slot->real + step : slot->real - step));
    if constexpr (Branch) {
        a->pc = static_cast<uint32_t>(VMOpcode{LE_ReadU32(operand + 20)}.BranchTarget(a->current + 24));
        a->nextIndex = a->jumps[a->pc / 4];
    } else {
        Finish(a, 24, 4);
    }
    return sp;
}

// A typed comparison of two numbers, the right one a variable (from Right) or, when Right is 0, a
// constant, and the branch on it; with Return, the return x that follows where the branch is not
// taken (if (n < 2) return n), when it needs nothing released.
template <int16_t Left, int16_t Right, bool Return = false>
uint8_t* DoCompareAndBranch(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    constexpr bool Constant = Right == 0;
    // The right push takes 4 bytes when it is push.i.e, 8 when it is push.v.
    constexpr uint32_t kRight = Constant ? 4 : 8;
    const RValue* left = VM_PlainSource<Left>(IdOf(operand), a);
    double right = 0;
    bool ready = left && left->Kind() == kValueNumber;
    if constexpr (Constant) {
        right = VMOpcode{LE_ReadU32(operand + 4)}.Immediate();
    } else if (ready) {
        const RValue* variable = VM_PlainSource<Right>(IdOf(operand + 8), a);
        ready = variable && variable->Kind() == kValueNumber;
        if (ready) right = variable->real;
    }
    bool holds;
    if (!ready ||
        !VM_QuickComparison(VMOpcode{LE_ReadU32(operand + 4 + kRight)}.Mode(), left->real, right, &holds))
        return RunParts(word, sp, operand, a, 4);
    const uint32_t branch = LE_ReadU32(operand + 8 + kRight);
    if (holds == ((branch >> 24) == 0xB7)) {
        a->pc = static_cast<uint32_t>(VMOpcode{branch}.BranchTarget(a->current + 12 + kRight));
        a->nextIndex = a->jumps[a->pc / 4];
        return sp;
    }
    if constexpr (Return) {
        const uint8_t* push = operand + 12 + kRight;
        if (const RValue* value = VM_PlainPushSource(LE_ReadU32(push), push + 4, a)) {
            // A copy first: the return clears the arguments.
            const RValue result = *value;
            if (uint8_t* above = VM_ReturnPlainValue(a, result)) return above;
        }
    }
    Finish(a, 16 + kRight, 4);
    return sp;
}

// push.v a; push.i.e k; add.i.v (or sub.i.v) of a number: a + k (a - k) pushed. False, with
// nothing pushed, where a holds no number.
template <int16_t Source>
bool PushOffset(uint8_t** sp, const uint8_t* operand, VMActivation* a) {
    const RValue* value = VM_PlainSource<Source>(IdOf(operand), a);
    if (!value || value->Kind() != kValueNumber) return false;
    const double step = VMOpcode{LE_ReadU32(operand + 4)}.Immediate();
    const bool add = (LE_ReadU32(operand + 8) >> 24) == 0x0C;
    *sp -= kItem;
    StoreValue(*sp, RValue_Real(add ? value->real + step : value->real - step));
    return true;
}

// A number variable plus or minus a constant, pushed.
template <int16_t Source>
uint8_t* DoPushOffset(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    if (!PushOffset<Source>(&sp, operand, a)) return RunParts(word, sp, operand, a, 3);
    Finish(a, 16, 3);
    return sp;
}

// f(a + k), f(a - k): the pushed number, then the call.i of a script as the loop would run it,
// from the call's own offset with pc and the next index past it.
template <int16_t Source>
uint8_t* DoCallWithOffset(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    if (!PushOffset<Source>(&sp, operand, a)) return RunParts(word, sp, operand, a, 4);
    a->current += 16;
    a->pc = a->current + 8;
    a->nextIndex += 3;
    return g_VMCallScriptFastHandler(LE_ReadU32(operand + 12), sp, operand + 16, a);
}

// The element push of a run that starts with push.v i at `operand - 4`: conv.v.i and push.v
// t[] follow it. Null where the index or the element needs the instructions one by one.
template <int16_t IndexSource>
[[gnu::always_inline]] inline const RValue* ElementAt(const uint8_t* operand, VMActivation* a) {
    const RValue* index = VM_PlainSource<IndexSource>(IdOf(operand), a);
    if (!index) return nullptr;
    const uint32_t kind = index->Kind();
    int32_t at;
    if (kind == kValueNumber || kind == kValueBool)
        at = VM_TruncateToInt32(index->real);
    else if (kind == kValueInt32)
        at = index->v32;
    else
        return nullptr;
    const int32_t id = IdOf(operand + 12);
    return InstanceOf(LE_ReadU32(operand + 8)) == kSelf ? VM_PlainElement<kSelf>(id, at, a)
                                                        : VM_PlainElement<kLocal>(id, at, a);
}

// The plain element of a local or self array at a number index.
template <int16_t Source>
uint8_t* DoPushElementAt(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const RValue* element = ElementAt<Source>(operand, a);
    if (!element) return RunParts(word, sp, operand, a, 3);
    sp -= kItem;
    std::memcpy(sp, static_cast<const void*>(element), kItem);
    Finish(a, 20, 3);
    return sp;
}

// x = a + t[i], x = a - t[i] of numbers, into a local holding a plain value.
template <int16_t Source, int16_t IndexSource>
uint8_t* DoElementArithmeticToLocal(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    const RValue* left = VM_PlainSource<Source>(IdOf(operand), a);
    const RValue* right =
        left && left->Kind() == kValueNumber ? ElementAt<IndexSource>(operand + 8, a) : nullptr;
    RValue* slot = nullptr;
    if (right && right->Kind() == kValueNumber) {
        const int32_t id = IdOf(operand + 32);
        // s = s + t[i]: the left local is the set plain slot the store needs.
        slot = Source == kLocal && id == IdOf(operand) ? const_cast<RValue*>(left)
                                                       : VariableAccess_PlainSlot(a->locals, id, kNoIndex);
    }
    if (!slot) return RunParts(word, sp, operand, a, 6);
    Put(slot, RValue_Real((LE_ReadU32(operand + 24) >> 24) == 0x0C ? left->real + right->real
                                                                   : left->real - right->real));
    Finish(a, 40, 6);
    return sp;
}

// The sum or difference of two numbers into a local holding a plain value.
uint8_t* DoArithmeticToLocal(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    double left, right;
    uint8_t* past;
    RValue* slot = nullptr;
    if (VM_QuickReals(word, sp, &left, &right, &past))
        slot = VariableAccess_PlainSlot(a->locals, IdOf(operand + 4), kNoIndex);
    if (!slot) return RunParts(word, sp, operand, a, 2);
    Put(slot, RValue_Real((word >> 24) == 0x0C ? left + right : left - right));
    Finish(a, 12, 2);
    return past;
}

// return x, for a variable without an index, from a call with nothing to release.
template <int16_t Source>
uint8_t* DoReturnVariable(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    if (const RValue* value = VM_PlainSource<Source>(IdOf(operand), a)) {
        // A copy first: the return clears the arguments.
        const RValue result = *value;
        if (uint8_t* above = VM_ReturnPlainValue(a, result)) return above;
    }
    return RunParts(word, sp, operand, a, 2);
}

// return a + b, return a - b, of numbers, from a call with nothing to release.
uint8_t* DoReturnArithmetic(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a) {
    double left, right;
    uint8_t* past;
    if (VM_QuickReals(word, sp, &left, &right, &past))
        if (uint8_t* above =
                VM_ReturnPlainValue(a, RValue_Real((word >> 24) == 0x0C ? left + right : left - right)))
            return above;
    return RunParts(word, sp, operand, a, 2);
}

// The form of a handler for the instance of a plain push: self, local or argument.
VMHandler BySource(int16_t instance, VMHandler self, VMHandler local, VMHandler argument) {
    return instance == kSelf ? self : instance == kLocal ? local : argument;
}

template <int16_t Instance>
using SourceOf = std::integral_constant<int16_t, Instance>;

// The same for runs of two plain pushes: `form(first, second)` names the handler for the two
// instances, each given as a SourceOf.
template <typename Form>
VMHandler ByTwoSources(int16_t first, int16_t second, Form form) {
    const auto row = [&](auto left) {
        return BySource(second, form(left, SourceOf<kSelf>{}), form(left, SourceOf<kLocal>{}),
                        form(left, SourceOf<kArgument>{}));
    };
    return BySource(first, row(SourceOf<kSelf>{}), row(SourceOf<kLocal>{}), row(SourceOf<kArgument>{}));
}

}  // namespace

VMHandler VM_ChooseFused(const uint8_t* code, uint32_t length, uint32_t pc) {
    if (!g_VMFuseRuns) return nullptr;
    // Up to ten words from pc, zero past the end (no run's shape ends in a zero word).
    uint32_t w[10] = {};
    for (uint32_t i = 0; i < 10 && pc + 4 * i + 4 <= length; ++i) w[i] = LE_ReadU32(code + pc + 4 * i);
    if (IsPushLocal(w[0], w[1]) && IsPushImmediate(w[2]) && IsAddOrSub(w[3], 0x52) &&
        IsStoreLocal(w[4], w[5]) && VMVariableRef{w[1]}.Id() == VMVariableRef{w[5]}.Id())
        return (w[6] >> 24) == 0xB6 ? DoStepLocal<true> : DoStepLocal<false>;
    const int16_t first = InstanceOf(w[0]);
    if (IsPushPlain(w[0], w[1]) && IsPushPlain(w[2], w[3]) && IsConvVariableToInt(w[4]) &&
        IsPushElement(w[5], w[6]) && IsAddOrSub(w[7], 0x55) && IsStoreLocal(w[8], w[9]))
        return ByTwoSources(first, InstanceOf(w[2]), [](auto left, auto index) -> VMHandler {
            return DoElementArithmeticToLocal<decltype(left)::value, decltype(index)::value>;
        });
    if (IsPushPlain(w[0], w[1]) && IsPushPlain(w[2], w[3]) && IsTypedSet(w[4], 0x55) &&
        IsConditionalBranch(w[5])) {
        if (IsPushPlain(w[6], w[7]) && IsReturnOfVariable(w[8]))
            return ByTwoSources(first, InstanceOf(w[2]), [](auto left, auto right) -> VMHandler {
                return DoCompareAndBranch<decltype(left)::value, decltype(right)::value, true>;
            });
        return ByTwoSources(first, InstanceOf(w[2]), [](auto left, auto right) -> VMHandler {
            return DoCompareAndBranch<decltype(left)::value, decltype(right)::value>;
        });
    }
    if (IsPushPlain(w[0], w[1]) && IsPushImmediate(w[2]) && IsTypedSet(w[3], 0x52) &&
        IsConditionalBranch(w[4])) {
        if (IsPushPlain(w[5], w[6]) && IsReturnOfVariable(w[7]))
            return BySource(first, DoCompareAndBranch<kSelf, 0, true>, DoCompareAndBranch<kLocal, 0, true>,
                            DoCompareAndBranch<kArgument, 0, true>);
        return BySource(first, DoCompareAndBranch<kSelf, 0>, DoCompareAndBranch<kLocal, 0>,
                        DoCompareAndBranch<kArgument, 0>);
    }
    if (IsPushPlain(w[0], w[1]) && IsPushImmediate(w[2]) && IsAddOrSub(w[3], 0x52) && pc + 24 <= length &&
        VM_ChooseHandler(w[4], code + pc + 20) == g_VMCallScriptFastHandler)
        return BySource(first, DoCallWithOffset<kSelf>, DoCallWithOffset<kLocal>,
                        DoCallWithOffset<kArgument>);
    if (IsPushPlain(w[0], w[1]) && IsPushImmediate(w[2]) && IsAddOrSub(w[3], 0x52))
        return BySource(first, DoPushOffset<kSelf>, DoPushOffset<kLocal>, DoPushOffset<kArgument>);
    if (IsPushPlain(w[0], w[1]) && IsConvVariableToInt(w[2]) && IsPushElement(w[3], w[4]))
        return BySource(first, DoPushElementAt<kSelf>, DoPushElementAt<kLocal>, DoPushElementAt<kArgument>);
    if (IsAddOrSub(w[0], 0x55) && IsStoreLocal(w[1], w[2])) return DoArithmeticToLocal;
    if (IsPushPlain(w[0], w[1]) && IsReturnOfVariable(w[2]))
        return BySource(first, DoReturnVariable<kSelf>, DoReturnVariable<kLocal>,
                        DoReturnVariable<kArgument>);
    if (IsAddOrSub(w[0], 0x55) && IsReturnOfVariable(w[1])) return DoReturnArithmetic;
    return nullptr;
}
