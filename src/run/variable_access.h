// How compiled code reads and writes variables: on an object (an instance or a struct), through a
// target number (-1 self, -2 other, -3 all, -4 noone, -5 global, an object index, an instance id)
// or through a value holding either. On instances the ids of the built-in instance variables go to
// their getters and setters; everything else lives in the object's slots, read from the object,
// then its prototype, and created on a nested write (a[2][0] = v makes `a` an array first).
// Reads pass the write and grow flags on to Array_GetElementRef. Failures are runtime errors.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/builtin_variables.h"
#include "core/object_base.h"
#include "core/property_cache.h"
#include "core/rvalue.h"

class tagIConsole;

// Set when a first-instance read or a target name found no instance; chooses the middle message
// of the read failures. Every target read clears it first.
extern bool g_VariableNoInstance;

// Whether an instance counts for searches by object index and over all instances.
bool Instance_IsLive(const CInstance* instance);

// Values that need no counting, releasing or barrier: a plain 16-byte copy moves them.
inline bool VariableAccess_IsPlain(uint32_t kind_word) {
    return (((kValueManagedMask | (1u << kValuePtr)) >> (kind_word & 31)) & 1) == 0;
}

// Word by word: a value just built on the stack is stored as two words, and one 16-byte load of
// it would wait for both stores to retire instead of taking them forwarded. The empty asm keeps
// the compiler from joining the two loads into one.
inline void VariableAccess_CopyPlain(RValue* to, const RValue* from) {
    static_assert(sizeof(RValue) == 2 * sizeof(uint64_t));
    uint64_t value;
    uint64_t tag;
    std::memcpy(&value, from, sizeof(value));
    std::memcpy(&tag, reinterpret_cast<const char*>(from) + sizeof(value), sizeof(tag));
    asm("" : "+r"(value), "+r"(tag));
    std::memcpy(static_cast<void*>(to), &value, sizeof(value));
    std::memcpy(reinterpret_cast<char*>(to) + sizeof(value), &tag, sizeof(tag));
}

// The own set slot of a user variable when the access needs nothing but a plain copy; else null.
inline RValue* VariableAccess_PlainSlot(HbObjectBase* object, int32_t id, int32_t index) {
    if (!object || index != static_cast<int32_t>(kArrayNoIndex) || !object->m_map) return nullptr;
    // The id first: user variables lie past the built-in range, so the kind is rarely read.
    if (static_cast<uint32_t>(id) < static_cast<uint32_t>(g_BuiltinVariables.instanceVarCount) &&
        object->m_kind == kObjectInstance)
        return nullptr;
    RValue* slot = PropertyCache_FindOwn(object, id);
    return slot && VariableAccess_IsPlain(slot->kind) && slot->Kind() != kValueUnset ? slot : nullptr;
}

bool Variable_ReadFromObjectSlow(HbObjectBase* object, int32_t id, int32_t index, RValue* out, bool write,
                                 bool grow);
bool Variable_WriteToObjectSlow(HbObjectBase* object, int32_t id, int32_t index, RValue* value);

// The common read, a plain own value whole, is inline.
inline bool Variable_ReadFromObject(HbObjectBase* object, int32_t id, int32_t index, RValue* out, bool write,
                                    bool grow) {
    if (!write && VariableAccess_IsPlain(out->kind)) {
        if (const RValue* slot = VariableAccess_PlainSlot(object, id, index)) {
            VariableAccess_CopyPlain(out, slot);
            return true;
        }
    }
    return Variable_ReadFromObjectSlow(object, id, index, out, write, grow);
}

// Built-ins through their setter (read-only ones are an error); other ids into the own slot, or a
// "Property" object the prototype holds, never into the prototype otherwise.
inline bool Variable_WriteToObject(HbObjectBase* object, int32_t id, int32_t index, RValue* value) {
    if (VariableAccess_IsPlain(value->kind)) {
        if (RValue* slot = VariableAccess_PlainSlot(object, id, index)) {
            VariableAccess_CopyPlain(slot, value);
            return true;
        }
    }
    return Variable_WriteToObjectSlow(object, id, index, value);
}

// The first live instance of -3 or an object index, or the instance of an id unless deleted.
CInstance* Instance_FindFirst(int32_t target);
bool Variable_ReadFromFirstInstance(int32_t target, int32_t id, int32_t index, RValue* out, bool write,
                                    bool grow);
// The first-instance read of a dotted target, reporting its failure.
bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t index, RValue* out);

// Slots only (no built-in dispatch). -3 reads every live instance that has the variable, the last
// one winning; -4 gives undefined. A failure is reported.
bool Variable_ReadFromTarget(int32_t target, int32_t id, int32_t index, RValue* out, bool write, bool grow);
bool Variable_ReadFromValue(const RValue* target, int32_t id, int32_t index, RValue* out, bool write,
                            bool grow);
bool Variable_ReadFromValueFirst(const RValue* target, int32_t id, int32_t index, RValue* out);

bool Variable_WriteToValue(const RValue* target, int32_t id, int32_t index, RValue* value);
// Slots only: every live instance the target designates takes the value.
bool Variable_WriteToTarget(int32_t target, int32_t id, int32_t index, RValue* value);
bool Variable_WriteToValueChecked(const RValue* target, int32_t id, int32_t index, RValue* value);
// Through Variable_WriteToObject, reporting a target without instances.
bool Variable_WriteToTargetChecked(int32_t target, int32_t id, int32_t index, RValue* value);

// The instance compiled code reaches through an object index or an instance id (the id map's
// instance whatever its flags); null after the error for anything else.
CInstance* Instance_FindForObjectOrId(int32_t target);

// The name messages use for the first object the target designates.
const char* Variable_GetTargetName(const RValue* target, CInstance* self, CInstance* other);

// The global object's variables. Slots keep their property flags word; a new slot gets 7.
void Variable_WriteGlobal(int32_t id, int32_t index, const RValue* value);
bool Variable_ReadGlobalScope(int32_t id, int32_t index, RValue* out);
void Variable_WriteGlobalScope(int32_t id, int32_t index, const RValue* value);
// False when the set element's flags lack the writable bit (2).
bool Variable_UnsetGlobal(int32_t id, int32_t index);
// An unset global named like a built-in function reads as a method value of that built-in.
bool Variable_ReadGlobalElement(int32_t id, int32_t index, RValue* out, bool write, bool grow);

// One line of debug text for a value (arrays show at most 30 elements).
void RValue_DumpToConsole(tagIConsole* console, const RValue* value);
