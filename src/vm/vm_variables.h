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
#include "core/little_endian.h"
#include "core/rvalue.h"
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
// What those pushes copy when they need nothing but a copy: the set plain value of a push.v
// local.name, arg.argumentN or self.name, and the plain element at `index` of a push.v
// local.name[] or self.name[]; null when the push takes the general path.
// The fused runs read these at every instruction: the local and self forms inline.
const RValue* VM_PlainArgumentSource(int32_t id, VMActivation* a);
inline const RValue* VM_PlainPushSource(uint32_t word, const uint8_t* operand, VMActivation* a) {
    const int32_t id = static_cast<int32_t>(LE_ReadU32(operand) & 0x07FFFFFFu);
    switch (static_cast<int16_t>(word & 0xFFFF)) {
        case -1:
            return VariableAccess_PlainSlot(reinterpret_cast<HbObjectBase*>(a->self), id,
                                            static_cast<int32_t>(kArrayNoIndex));
        case -7:
            return VariableAccess_PlainSlot(a->locals, id, static_cast<int32_t>(kArrayNoIndex));
        case -15:
            return VM_PlainArgumentSource(id, a);
        default:
            return nullptr;
    }
}
const RValue* VM_PlainPushElement(uint32_t word, const uint8_t* operand, int32_t index, VMActivation* a);
// Slot 6.
uint8_t* DoDup(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);

// Fills slots 1, 2, 5 and 6, the store-to-local and the push fast forms.
void VM_InstallVariableHandlers();
