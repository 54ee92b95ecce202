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
[[gnu::cold]] RValue* Array_GetEntryNotArray(RValue* result);

// The typed read of compiled code: array_get without messages for a value that is not an array.
[[gnu::always_inline]] inline RValue* Array_GetEntry(RValue* result, RValue* array, int32_t index,
                                                     bool by_reference) {
    if (__builtin_expect(array->Kind() == kValueArray && array->arr != nullptr, 1)) {
        if (__builtin_expect(!Array_GetElementRef(result, array, nullptr, index, by_reference, false), 0))
            Array_GetEntryOutOfRange(index, array);
        return result;
    }
    return Array_GetEntryNotArray(result);
}
