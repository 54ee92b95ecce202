// Values for the operator, text-form, conversion and object-model tests: builders of each kind and
// the text form of a value as a std::string.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/gc_roots.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/script_ref.h"

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_text.h"

namespace value_test {

inline RValue Num(double d) {
    return RValue_Real(d);
}
inline RValue Str(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}
inline RValue I32(int32_t i) {
    RValue v;
    v.v64 = 0;
    v.v32 = i;
    v.flags = 0;
    v.kind = kValueInt32;
    return v;
}
inline RValue I64(int64_t i) {
    RValue v;
    v.v64 = i;
    v.flags = 0;
    v.kind = kValueInt64;
    return v;
}
inline RValue Bool(bool b) {
    RValue v = RValue_Real(b ? 1.0 : 0.0);
    v.kind = kValueBool;
    return v;
}
inline RValue Ptr(void* p) {
    RValue v;
    v.ptr = p;
    v.flags = 0;
    v.kind = kValuePtr;
    return v;
}
inline RValue OfKind(uint32_t kind) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}

// The text form, through the growable buffer as printing callers use it.
inline std::string Text(const RValue& value) {
    int32_t capacity = 4;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    buffer[0] = '\0';
    char* cursor = buffer;
    struct Free {
        char*& b;
        ~Free() { MemoryManager::Free(b); }
    } free_buffer{buffer};
    RValue_FormatText(cursor, buffer, capacity, &value);
    return std::string(buffer, static_cast<size_t>(cursor - buffer));
}

// Arrays, structs and function objects made by a test, freed when it ends (counted references
// among arrays are dropped first, while every array is alive).
class TrackedObjects {
public:
    TrackedObjects() = default;
    TrackedObjects(const TrackedObjects&) = delete;
    TrackedObjects& operator=(const TrackedObjects&) = delete;
    ~TrackedObjects() {
        for (int g = 0; g < kGCGenerations; ++g) {
            RememberedSet* set = GC_GetGeneration(g)->rememberedSet;
            for (HbObjectBase* obj : made_) set->Remove(obj);
        }
        for (HbObjectBase* obj : made_) {
            if (obj->m_kind != kObjectArray) continue;
            auto* array = static_cast<RefDynamicArrayOfRValue*>(obj);
            for (int32_t i = 0; i < array->m_length; ++i) {
                RValue_Free(&array->m_items[i]);
                RValue_MakeUndefined(&array->m_items[i]);
            }
        }
        for (HbObjectBase* obj : made_) {
            const bool instance =
                obj->m_kind == kObjectInstance;  // the collector leaves these to their owner
            HbObjectBase::FreeObject(obj, true);
            if (instance) delete obj;
        }
        HbObjectBase_FreePools();
    }

    // An array value holding copies of the elements (one counted reference: the value's).
    RValue Array(std::initializer_list<RValue> elements) {
        RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
        made_.push_back(array);
        array->Resize(static_cast<int64_t>(elements.size()));
        int32_t i = 0;
        for (const RValue& element : elements) {
            RValue_CopyConstruct(array->ElementAt(i++), &element);
        }
        RValue v;
        v.arr = array;
        v.flags = 0;
        v.kind = kValueArray;
        return v;
    }
    // A struct value (its object has the standard hooks, no prototype).
    RValue Struct() {
        RValue v;
        v.flags = 0;
        RValue_NewStruct(&v);
        made_.push_back(v.obj);
        return v;
    }
    HbObjectBase* Object() { return Struct().obj; }
    // An object of the kind with `slots` internal slots, all undefined.
    HbObjectBase* WithSlots(int32_t object_kind, int32_t slots) {
        HbObjectBase* obj = HbObjectBase::Alloc(slots, kValueUndefined, object_kind, true);
        made_.push_back(obj);
        return obj;
    }
    // A function value calling the native handler.
    RValue Function(BuiltinHandler handler) {
        auto* function = new CScriptRef(0, kValueUnset);
        function->m_builtin = handler;
        made_.push_back(function);
        RValue v;
        v.obj = function;
        v.flags = 0;
        v.kind = kValueStruct;
        return v;
    }

private:
    std::vector<HbObjectBase*> made_;
};

}  // namespace value_test
