// What every script-visible class of the sequences shares: an accessor is called with the array
// index of the access (kArrayNoIndex for the property as a whole), scalars refuse element
// indices, lists read as new arrays of struct references and are replaced whole after the whole
// array has been checked, and enumerations out of range only warn on the console.
#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/native_class.h"
#include "core/object_base.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"

namespace ScriptView {

// The engine object an accessor was called on.
template <typename T>
T* Self(CInstance* self) {
    return static_cast<T*>(reinterpret_cast<HbObjectBase*>(self));
}

// True for the whole-value index; otherwise reports "trying to index a property which is not an
// array".
bool WholeOnly(int64_t index);

// The result becomes a struct reference to the object (its old value released).
void SetStruct(RValue& result, HbObjectBase* obj);

// The value a whole-value setter was given; null (the index error reported) otherwise.
const RValue* WholeValue(int argc, RValue** args);

// The result becomes a struct reference to the object, or -1 when there is none.
RValue& SetStructOrMinusOne(RValue& result, HbObjectBase* obj);
// The result becomes an int32 value.
RValue& SetInt32(RValue& result, int32_t value);
// The result becomes a new array of the numbers.
RValue& SetNumberArray(RValue& result, int32_t count, const double* values);

// Scalar getters: the value, or the result left as it was after the index error.
RValue& GetNumber(RValue& result, int argc, RValue** args, double value);
RValue& GetText(RValue& result, int argc, RValue** args, const char* text);
RValue& GetBool(RValue& result, int argc, RValue** args, bool value);

// The text a sequence class reports for an element outside its list.
inline constexpr const char* kIndexOutOfRange = "trying to access index %d from an array with %d elements";

// A list read: as a whole, a new array of struct references to at(0) … at(count - 1); with an
// index, that entry, or `out_of_range` (index, count) for an index outside the list.
template <typename At>
RValue& GetList(RValue& result, int64_t index, int32_t count, At at,
                const char* out_of_range = kIndexOutOfRange);

// The messages a list property reports when it is written.
struct ListRules {
    int32_t kind;              // the object kind every element must have
    const char* elementWrite;  // an element index was given
    const char* invalidArray;  // a positive length with no element storage; null: none
    const char* invalidEntry;  // the first element of another kind (its index for a %d)
    // Longer arrays report `invalidArray`, or `invalidEntry` with -1 when there is none.
    int32_t maxLength = INT32_MAX;
};

// Reads a whole-list write: true with `out` holding every element's object when the value is an
// array that passes the rules. A value that is not an array is ignored without a message.
bool ReadList(int argc, RValue** args, const ListRules& rules, std::vector<HbObjectBase*>* out);
// ReadList for elements of one engine class.
template <typename T>
bool ReadListOf(int argc, RValue** args, const ListRules& rules, std::vector<T*>* out) {
    std::vector<HbObjectBase*> objects;
    if (!ReadList(argc, args, rules, &objects)) return false;
    out->clear();
    out->reserve(objects.size());
    for (HbObjectBase* obj : objects) out->push_back(static_cast<T*>(obj));
    return true;
}

// A value in 0 .. count - 1 (tested unsigned) is stored; any other prints the warning with the
// value as a real and leaves the field.
void SetEnum(int32_t* field, const RValue& value, uint32_t count, const char* warning);

// ---- The list getter's body ----

template <typename At>
RValue& GetList(RValue& result, int64_t index, int32_t count, At at, const char* out_of_range) {
    if (index == kArrayNoIndex) {
        RValue array;
        array.arr = RefDynamicArrayOfRValue::New();
        array.flags = 0;
        array.kind = kValueArray;
        if (array.arr->Resize(count))
            for (int32_t i = 0; i < count; ++i) SetStruct(*array.arr->ElementAt(i), at(i));
        result = array;
        RValue_Free(&array);
        return result;
    }
    if (index < 0 || index >= count) {
        Runtime_Error(out_of_range, static_cast<int>(index), static_cast<int>(count));
        return result;
    }
    SetStruct(result, at(static_cast<int32_t>(index)));
    return result;
}

}  // namespace ScriptView
