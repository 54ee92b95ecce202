// Script array semantics: creation and copy-on-write by owner, element reads and writes (nested
// writes such as a[i][j] = v create the inner arrays), growth to index + 1, the immutable flag and
// the record of the last failed element access. Indices are 32-bit; kArrayNoIndex (0x80000000)
// stands for the whole value.
#pragma once

#include <cstdint>

#include "core/property_object.h"
#include "core/ref_array.h"

// The last failed element access: {1, the index, 0, the array's length (0 without array), -1}.
struct ArrayErrorRecord {
    uint8_t error;
    int32_t index;
    int32_t zero;
    int32_t length;
    int32_t minusOne;
};
extern ArrayErrorRecord g_ArrayError;

// Copy-on-write switch, on by default; the game-data options may turn it off (writes in place).
extern bool g_ArrayCopyOnWrite;

// A copy for copy-on-write: count 1, the given owner, elements copied with the value copy rules
// (strings and inner arrays shared); the source loses the reference that moves to the copy.
RefDynamicArrayOfRValue* Array_Clone(RefDynamicArrayOfRValue* source, int64_t owner);

// Element access for reads (write false: result := the element, or a "Property" getter's result)
// and nested writes (write true: result := a ptr value to the element, which becomes an array when
// it is not one; with grow the array first covers the index). False, with result the number 0 and
// the error record set, for a negative index or one past the end. `result` must hold a value.
bool Array_GetElementRef(RValue* result, RValue* source, HbObjectBase* self, int32_t index, bool write,
                         bool grow);
bool Array_GetElementRefSlow(RValue* result, RValue* source, HbObjectBase* self, int32_t index, bool write,
                             bool grow);

// Stores into an element of the array that `array_value` holds, growing it to index + 1; a
// negative index only sets the error record.
void Array_SetValue(RValue* array_value, const RValue* value, HbObjectBase* self, int32_t index);

// The indexed store of variables and built-ins (target[index] := value): makes the target an array
// when needed and copies on write; with kArrayNoIndex assigns the whole value.
void Array_SetElement(RValue* target, const RValue* value, HbObjectBase* self, int32_t index);
// Pushes the value onto the target's array; nothing for a target that is not an array with storage,
// or no value.
void RValue_ArrayPush(RValue* target, const RValue* value);
void Array_SetElementSlow(RValue* target, const RValue* value, HbObjectBase* self, int32_t index);

// The write entry of compiled code: the value holds an array this scope may write, covering the
// index; the element's address, or null for a negative index or a growth that failed.
RValue* RValue_EnsureWritableArray(RValue* value, int32_t index);
RValue* RValue_EnsureWritableArraySlow(RValue* value, int32_t index);

// Read-only element address: null for a non-array, a negative index or one past the end; an unset
// value raises "ARRAY argument is unset".
RValue* RValue_ArrayElementPtr(const RValue* value, int32_t index);

// The common cases inline: an element inside an owned, writable array; plain values that need no
// counting, no barrier and no accessor. Everything else takes the full paths above.

// The array held by the value when it may be written in place at the index, else null.
inline RefDynamicArrayOfRValue* Array_InPlaceTarget(const RValue* value, int32_t index) {
    if (value->Kind() != kValueArray) return nullptr;
    RefDynamicArrayOfRValue* array = value->arr;
    if (!array || static_cast<uint32_t>(index) >= static_cast<uint32_t>(array->m_length) ||
        array->IsImmutable() || array->m_owner == 0)
        return nullptr;
    if (array->m_owner != CurrentArrayOwner && g_ArrayCopyOnWrite && array->m_refCount != 1) return nullptr;
    return array;
}

inline RValue* RValue_EnsureWritableArray(RValue* value, int32_t index) {
    if (RefDynamicArrayOfRValue* array = Array_InPlaceTarget(value, index)) return array->m_items + index;
    return RValue_EnsureWritableArraySlow(value, index);
}

inline void Array_SetElement(RValue* target, const RValue* value, HbObjectBase* self, int32_t index) {
    if (RefDynamicArrayOfRValue* array = Array_InPlaceTarget(target, index)) {
        RValue* element = array->m_items + index;
        if (!RValue_IsManaged(value->kind) && !RValue_IsManaged(element->kind)) {
            *element = *value;
            return;
        }
    }
    Array_SetElementSlow(target, value, self, index);
}

inline bool Array_GetElementRef(RValue* result, RValue* source, HbObjectBase* self, int32_t index, bool write,
                                bool grow) {
    if (!write && source->Kind() == kValueArray) {
        const RefDynamicArrayOfRValue* array = source->arr;
        if (array && array->m_owner != 0 &&
            static_cast<uint32_t>(index) < static_cast<uint32_t>(array->m_length)) {
            const RValue* element = array->m_items + index;
            if (!RValue_IsManaged(element->kind) && !RValue_IsManaged(result->kind)) {
                *result = *element;
                return true;
            }
        }
    }
    return Array_GetElementRefSlow(result, source, self, index, write, grow);
}
