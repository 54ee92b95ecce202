/*
 * Builds a script array in a local value, fills it if it can be sized (else it stays empty), then
 * assigns it to the result; the variadic real form gathers its arguments and hands them to the
 * memory form.
 */
#include "core/real_array.h"

#include <cstdarg>
#include <vector>

#include "core/ref_array.h"

void RValue_CreateRealArrayFrom(RValue* result, int count, const double* values) {
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    if (count > 0 && array.arr->Resize(count)) {
        for (int i = 0; i < count; ++i) *array.arr->ElementAt(i) = RValue_Real(values[i]);
    }
    *result = array;
    // Drops the reference that New gave the local, now that result has been assigned.
    RValue_Free(&array);
}

void RValue_CreateRealOrStringArray(RValue* result, int count, ...) {
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    va_list list;
    va_start(list, count);
    if (count > 0 && array.arr->Resize(count)) {
        for (int i = 0; i < count; ++i) {
            // Both halves of a pair are read each round, even the unused one, to stay in step:
            // (1.0, null), (0.0, "a") gives 1 and "a".
            const double real = va_arg(list, double);
            const char* text = va_arg(list, const char*);
            if (text)
                RValue_InitString(array.arr->ElementAt(i), text);
            else
                *array.arr->ElementAt(i) = RValue_Real(real);
        }
    }
    va_end(list);
    *result = array;
    RValue_Free(&array);
}

void RValue_CreateRealArray(RValue* result, int count, ...) {
    // A negative count would turn into a huge vector size.
    std::vector<double> values(count > 0 ? count : 0);
    va_list list;
    va_start(list, count);
    for (double& v : values) v = va_arg(list, double);
    va_end(list);
    RValue_CreateRealArrayFrom(result, count, values.data());
}
