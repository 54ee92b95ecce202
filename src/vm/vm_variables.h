// The variable instructions: push and pop of a variable through the reference word (every instance
// form), pushv and popv, push.l and push.g, the store-to-local fast form, dup and the stack move.
// Reads and writes go through the run loop's variable operations (run/variable_access.h), so
// interpreted and compiled code see the same variables with the same failure texts.
//
// Locals are numbered like every other user variable: a local's id is 100000 + its name's index,
// as the loader links it, and a "Locals" struct holds it under that id. The locals count only
// sizes the struct; the one place a slot number stands for an id is the level form (-13), whose
// slot is id - 100000 and is bounded by the struct's slot count.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/builtin_variables.h"
#include "core/little_endian.h"
#include "core/property_cache.h"
#include "core/rvalue.h"
#include "core/variable_names.h"
#include "run/variable_access.h"
#include "vm/interpreter.h"

// Handler slot 0 for push with t1 = 5, and for pushv.
uint8_t* DoPushVariable(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
uint8_t* DoPushVariableStack(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
// Slots 1 and 2.
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
// Slot 5: pop with t1 = 2, 5 or 15, and popv.
uint8_t* DoPop(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
// The pre-decoded pop.v.v into a local.
uint8_t* DoStoreLocal(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
// The pre-decoded push.v of a local, an argument and a self variable, and of an element of a
// local or self array.
uint8_t* DoPushLocalPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
uint8_t* DoPushArgumentPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
uint8_t* DoPushSelfPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
uint8_t* DoPushElementPlain(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
// The id of "argument" (argument_relative's id + 1; argumentN is N ids on), found again whenever
// the built-in variable table changes; -1 when the table has none. Out of line, so that the reads
// around it save no registers.
extern int32_t g_VMArgumentBase;
extern int32_t g_VMArgumentBaseCount;
[[gnu::cold, gnu::noinline]] int32_t VM_FindArgumentBase();
inline int32_t VM_ArgumentBase() {
    if (__builtin_expect(g_VMArgumentBaseCount != g_BuiltinVariables.count, 0)) return VM_FindArgumentBase();
    return g_VMArgumentBase;
}

// What those pushes copy when they need nothing but a copy: the set plain value of a push.v
// local.name, arg.argumentN or self.name (by its instance, -1 self, -7 local, -15 argument), and
// the plain element at `index` of a push.v local.name[] or self.name[]; null when the push takes
// the general path. Inline: the fused runs read them at every instruction.
template <int16_t Instance>
inline const RValue* VM_PlainSource(int32_t id, const VMActivation* a) {
    static_assert(Instance == -1 || Instance == -7 || Instance == -15);
    if constexpr (Instance == -1) {
        return VariableAccess_PlainSlot(reinterpret_cast<HbObjectBase*>(a->self), id,
                                        static_cast<int32_t>(kArrayNoIndex));
    } else if constexpr (Instance == -7) {
        return VariableAccess_PlainSlot(a->locals, id, static_cast<int32_t>(kArrayNoIndex));
    } else {
        const int32_t base = VM_ArgumentBase();
        const int32_t number = id - (base + 1);
        if (base < 0 || number < 0 || id >= kFirstUserVariableId || number >= a->argCount || !a->args)
            return nullptr;
        const auto* item = reinterpret_cast<const RValue*>(a->args + static_cast<size_t>(number) * 16);
        return VariableAccess_IsPlain(item->kind) && item->Kind() != kValueUnset ? item : nullptr;
    }
}
inline const RValue* VM_PlainArgument(int32_t id, const VMActivation* a) {
    return VM_PlainSource<-15>(id, a);
}
inline const RValue* VM_PlainPushSource(uint32_t word, const uint8_t* operand, VMActivation* a) {
    const int32_t id = static_cast<int32_t>(LE_ReadU32(operand) & 0x07FFFFFFu);
    switch (static_cast<int16_t>(word & 0xFFFF)) {
        case -1:
            return VM_PlainSource<-1>(id, a);
        case -7:
            return VM_PlainSource<-7>(id, a);
        case -15:
            return VM_PlainSource<-15>(id, a);
        default:
            return nullptr;
    }
}
// The plain element at `index` of an array the object holds itself under the id; else null.
inline const RValue* VM_PlainElementOf(HbObjectBase* object, int32_t id, int32_t index) {
    if (!object || !object->m_map) return nullptr;
    if (static_cast<uint32_t>(id) < static_cast<uint32_t>(g_BuiltinVariables.instanceVarCount) &&
        object->m_kind == kObjectInstance)
        return nullptr;
    const RValue* slot = PropertyCache_FindOwn(object, id);
    if (!slot || slot->Kind() != kValueArray || !slot->arr || slot->arr->m_owner == 0 ||
        static_cast<uint32_t>(index) >= static_cast<uint32_t>(slot->arr->m_length))
        return nullptr;
    const RValue* element = slot->arr->m_items + index;
    return RValue_IsManaged(element->kind) || element->Kind() == kValueUnset ? nullptr : element;
}
// The same for a push.v self.name[] (Holder -1) or local.name[] (-7).
template <int16_t Holder>
inline const RValue* VM_PlainElement(int32_t id, int32_t index, const VMActivation* a) {
    static_assert(Holder == -1 || Holder == -7);
    if constexpr (Holder == -1)
        return VM_PlainElementOf(reinterpret_cast<HbObjectBase*>(a->self), id, index);
    else
        return VM_PlainElementOf(a->locals, id, index);
}
// Slot 6.
uint8_t* DoDup(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);

// Fills slots 1, 2, 5 and 6, the store-to-local and the push fast forms.
void VM_InstallVariableHandlers();
