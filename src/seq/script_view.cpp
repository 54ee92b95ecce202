/*
 * Converts between script values and the plain C++ values of the sequence classes. Getters check
 * the access index before they touch the result, so a refused access leaves it unchanged. List
 * writes go through ReadList, which checks the whole array before handing anything over, and the
 * caller then applies the list.
 */
#include "seq/script_view.h"

#include "core/console.h"
#include "core/conversions.h"

namespace ScriptView {

bool WholeOnly(int64_t index) {
    if (index == kArrayNoIndex) return true;
    Runtime_Error("trying to index a property which is not an array");
    return false;
}

void SetStruct(RValue& result, HbObjectBase* obj) {
    RValue_Free(&result);
    result.obj = obj;
    result.flags = 0;
    result.kind = kValueStruct;
}

// A call without arguments gives null with no message; only a wrong index is reported.
const RValue* WholeValue(int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return nullptr;
    return args[0];
}

RValue& SetStructOrMinusOne(RValue& result, HbObjectBase* obj) {
    if (obj) {
        SetStruct(result, obj);
        return result;
    }
    RValue_Free(&result);
    result = RValue_Real(-1);
    return result;
}

RValue& SetInt32(RValue& result, int32_t value) {
    RValue_Free(&result);
    // The wide field is zeroed before the 32-bit one is written, so nothing of the old value stays
    // in it.
    result.v64 = 0;
    result.v32 = value;
    result.flags = 0;
    result.kind = kValueInt32;
    return result;
}

RValue& SetNumberArray(RValue& result, int32_t count, const double* values) {
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    // If the resize fails, the result is still an array, just without the numbers.
    if (array.arr->Resize(count))
        for (int32_t i = 0; i < count; ++i) *array.arr->ElementAt(i) = RValue_Real(values[i]);
    result = array;
    RValue_Free(&array);
    return result;
}

RValue& GetNumber(RValue& result, int argc, RValue** args, double value) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    RValue_Free(&result);
    result = RValue_Real(value);
    return result;
}

RValue& GetText(RValue& result, int argc, RValue** args, const char* text) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    RValue_AssignString(&result, text ? text : "");
    return result;
}

// Scripts receive a real 1 or 0, not a separate boolean kind.
RValue& GetBool(RValue& result, int argc, RValue** args, bool value) {
    return GetNumber(result, argc, args, value ? 1.0 : 0.0);
}

bool ReadList(int argc, RValue** args, const ListRules& rules, std::vector<HbObjectBase*>* out) {
    if (argc < 1) return false;
    if (NativeClass_SetterIndex(args) != kArrayNoIndex) {
        Runtime_Error("%s", rules.elementWrite);
        return false;
    }
    const RValue& value = *args[0];
    if (value.Kind() != kValueArray) return false;
    RefDynamicArrayOfRValue* array = value.arr;
    // An array value without storage counts as length 0 and passes, so it reads as an empty list.
    const int32_t length = array ? array->Length() : 0;
    if (length > rules.maxLength || (length > 0 && !array->m_items)) {
        if (rules.invalidArray)
            Runtime_Error("%s", rules.invalidArray);
        else
            Runtime_Error(rules.invalidEntry, -1);
        return false;
    }
    // Objects are gathered locally, so a bad entry halfway through leaves `out` untouched.
    std::vector<HbObjectBase*> objects;
    objects.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        const RValue* e = array->ElementAt(i);
        if (e->Kind() != kValueStruct || !e->obj || e->obj->m_kind != rules.kind) {
            Runtime_Error(rules.invalidEntry, i);
            return false;
        }
        objects.push_back(e->obj);
    }
    *out = std::move(objects);
    return true;
}

void SetEnum(int32_t* field, const RValue& value, uint32_t count, const char* warning) {
    const int32_t v = RValue_ToInt32(&value);
    // As unsigned, -1 becomes 4294967295 and fails the same test as a value that is too large.
    // With count 3, only 0, 1 and 2 are stored.
    if (static_cast<uint32_t>(v) < count) {
        *field = v;
        return;
    }
    // The value is passed as a double, so the warning text needs a floating-point format such as
    // %f.
    DebugConsole().Output(warning, static_cast<double>(v));
}

}  // namespace ScriptView
