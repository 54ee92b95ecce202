// The script array built-ins: lengths, element reads and writes (with the pre, post and 2D forms),
// equality, creation, copy, resize, push, pop, insert, delete, sort and @@array_set_owner@@. They
// act on the array object in place, so every holder of the array sees the change. InitMathFunctions
// registers them.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object_base.h"

void F_ArrayLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayLength2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayHeight2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayGet2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayEquals(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayPush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayPop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayInsert(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArraySetOwner(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Equal lengths and equal elements in order: inner arrays compared the same way, other pairs with
// RValue_Compare under MathEpsilon.
bool Array_CompareDeep(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b);

[[gnu::cold]] void Array_GetEntryOutOfRange(int32_t index, const RValue* array);
// The rest of Array_GetEntry: by-reference reads, values that are not arrays, engine references.
[[gnu::cold]] RValue* Array_GetEntrySlow(RValue* result, RValue* array, int32_t index, bool by_reference);

// The typed read of compiled code: array_get without messages for a value that is not an array.
// A by-reference read gives a reference the engine issued (array and index), which keeps the array
// alive and stays valid when it grows.
[[gnu::always_inline]] inline RValue* Array_GetEntry(RValue* result, RValue* array, int32_t index,
                                                     bool by_reference) {
    if (__builtin_expect(!by_reference && array->Kind() == kValueArray && array->arr != nullptr, 1)) {
        if (__builtin_expect(!Array_GetElementRef(result, array, nullptr, index, false, false), 0))
            Array_GetEntryOutOfRange(index, array);
        return result;
    }
    return Array_GetEntrySlow(result, array, index, by_reference);
}

// The typed write of compiled code: array_set's checks and messages.
void Array_SetEntry(RValue* array_value, int32_t index, const RValue* value);
