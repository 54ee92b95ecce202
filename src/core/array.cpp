/*
 * Carries out the array accesses that the inline paths decline: creating, copying, growing and
 * storing. A write first settles which array may be changed, by comparing m_owner with
 * CurrentArrayOwner and looking at the reference count, then grows it to cover the index, and only
 * then touches the element. Failed accesses leave their details in g_ArrayError. Newly stored
 * arrays are reported to the collector through GC_WriteBarrier, and each GCRoot_Push is matched by
 * a GCRoot_Pop.
 */
#include "core/array.h"

#include <cstring>

#include "core/gc_roots.h"
#include "core/property_object.h"
#include "core/runtime_error.h"

ArrayErrorRecord g_ArrayError = {0, 0, 0, 0, -1};
bool g_ArrayCopyOnWrite = true;

namespace {

// The object a new or copied array is reported under: the one being written into, else the
// global object.
HbObjectBase* BarrierContainer() {
    HbObjectBase* top = GCRoot_Top();
    return top ? top : g_pGlobalObject;
}

bool IsArray(const RValue* value) {
    return value->Kind() == kValueArray;
}

// value := a new empty array with one reference; nothing is released first.
RefDynamicArrayOfRValue* MakeNewArray(RValue* value, HbObjectBase* container) {
    // The old payload is simply overwritten, so callers release the value beforehand when it holds
    // something.
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    value->arr = array;
    value->flags = 0;
    value->kind = kValueArray;
    GC_WriteBarrier(container, array);
    return array;
}

void SetError(int32_t index, const RefDynamicArrayOfRValue* array) {
    // Index 7 on an array of 3 elements records {1, 7, 0, 3, -1}.
    g_ArrayError = {1, index, 0, array ? array->m_length : 0, -1};
}

// The copy-on-write decision: a shared array owned by another scope is replaced by a copy.
RefDynamicArrayOfRValue* WritableArray(RValue* value) {
    RefDynamicArrayOfRValue* array = value->arr;
    // All three conditions are needed: an array with a single reference is written in place even
    // when another scope owns it, because nobody else can see the change.
    if (g_ArrayCopyOnWrite && array->m_owner != CurrentArrayOwner && array->m_refCount != 1) {
        array = Array_Clone(array, CurrentArrayOwner);
        // A plain pointer store is right here, since Array_Clone has already dropped this value's
        // reference to the old array and the clone arrives with a count of one.
        value->arr = array;
        GC_WriteBarrier(BarrierContainer(), array);
    }
    return array;
}

// Grows to cover the index; *moved, when it points into the old storage, follows the elements.
bool Cover(RefDynamicArrayOfRValue* array, int32_t index, const RValue** moved) {
    // A negative index also passes this test and reports success, so callers must reject negatives
    // themselves before using ElementAt.
    if (index < array->m_length) return true;
    // Resize may move the storage, so the old range is noted first. For a[5] = a[1] on 3 elements,
    // the value pointer is old_items + 1 and must become m_items + 1 after growth.
    const RValue* old_items = array->m_items;
    const int32_t old_length = array->m_length;
    // Widened before adding, so that the largest 32-bit index does not overflow.
    if (!array->Resize(int64_t{index} + 1)) return false;
    if (moved && *moved >= old_items && *moved < old_items + old_length)
        *moved = array->m_items + (*moved - old_items);
    return true;
}

void RefuseImmutable(const RefDynamicArrayOfRValue* array) {
    if (array->IsImmutable()) Runtime_Error("Unable to write to immutable array");
}

}  // namespace

RefDynamicArrayOfRValue* Array_Clone(RefDynamicArrayOfRValue* source, int64_t owner) {
    if (!source) return nullptr;
    RefDynamicArrayOfRValue* clone = RefDynamicArrayOfRValue::New();
    clone->m_owner = owner;
    if (!clone->Resize(source->m_length)) return clone;
    // Roots the clone while payloads are copied, as nothing else refers to it yet.
    GCRoot_Push(clone);
    // A plain copy of the block, then the bookkeeping of the strings, arrays and structs in it.
    const RValue* from = source->m_items;
    RValue* to = clone->m_items;
    // The byte copy brings over kinds, flags and plain numbers. The length test avoids calling
    // memcpy for an empty array, which may have no storage.
    if (source->m_length > 0) std::memcpy(static_cast<void*>(to), from, sizeof(RValue) * source->m_length);
    for (int32_t i = 0; i < source->m_length; ++i)
        if (RValue_IsManaged(from[i].kind)) RValue_CopyPayload(&to[i], &from[i]);
    GCRoot_Pop(1);
    // Released last, because the source's elements are read until the loop ends. A source shared
    // by two values goes from 2 references to 1.
    source->DecRef();
    return clone;
}

bool Array_GetElementRefSlow(RValue* result, RValue* source, HbObjectBase* self, int32_t index, bool write,
                             bool grow) {
    // For a nested write such as a[2][3] = v with a holding a number, a is replaced by an empty
    // array here, and the code below then treats it as an array. The whole-value index is excluded
    // so that the content is not discarded.
    if (write && index != kArrayNoIndex && !IsArray(source)) {
        RValue_Free(source);
        MakeNewArray(source, BarrierContainer());
    }
    if (!IsArray(source)) {
        if (index != kArrayNoIndex && !RValue_IsPropertyObject(source))
            Runtime_Error("trying to index a variable which is not an array");
        Property_Get(result, source, self, index);
        return true;
    }
    RefDynamicArrayOfRValue* array = source->arr;
    // Done for reads too, because the inline paths refuse an array whose owner is 0.
    if (array) array->SetOwnerIfNone();
    if (index == kArrayNoIndex) {
        *result = *source;
        return true;
    }
    if (index >= 0 && array) {
        if (write && grow) {
            if (!Cover(array, index, nullptr)) {
                SetError(index, array);
                RValue_Free(result);
                *result = RValue_Real(0);
                return false;
            }
            if (g_ArrayCopyOnWrite && array->m_owner != CurrentArrayOwner) {
                array = Array_Clone(array, CurrentArrayOwner);
                source->arr = array;
                GC_WriteBarrier(BarrierContainer(), array);
            }
        }
        if (index < array->m_length) {
            RValue* element = array->ElementAt(index);
            if (!write) {
                Property_Get(result, element, self, index);
                return true;
            }
            // The inner level of a nested write must be an array. The outer array is passed as
            // container because the new one is stored directly inside it.
            if (!IsArray(element)) {
                RValue_Free(element);
                MakeNewArray(element, array);
            }
            RValue_Free(result);
            // This is a borrowed address inside the array's storage, so it holds only until that
            // storage is resized or released.
            result->ptr = element;
            result->flags = 0;
            result->kind = kValuePtr;
            return true;
        }
    }
    // Reached for a negative index, one past the end, or a value without array storage, which
    // records length 0.
    SetError(index, array);
    RValue_Free(result);
    *result = RValue_Real(0);
    return false;
}

void Array_SetValue(RValue* array_value, const RValue* value, HbObjectBase* self, int32_t index) {
    RefDynamicArrayOfRValue* array = array_value->arr;
    if (!IsArray(array_value) || !array) return;
    RefuseImmutable(array);
    // Passing the value's address lets it follow the elements if it lies in this same array and
    // growth moves them.
    if (!Cover(array, index, &value)) return;
    // Cover accepts negatives without growing, so this check has to come before ElementAt.
    if (index < 0) {
        SetError(index, array);
        return;
    }
    // While the store runs, the array is also the top root, which is what BarrierContainer reports
    // new arrays under.
    GCRoot_Push(array);
    Property_Set(array->ElementAt(index), value, self, index);
    GCRoot_Pop(1);
}

void RefDynamicArrayOfRValue::Push(const RValue& value) {
    GCRoot_Push(this);
    // The old length is the new element's index: pushing onto 3 elements resizes to 4 and stores
    // at 3.
    const int32_t at = m_length;
    if (Resize(int64_t{at} + 1)) Property_Set(ElementAt(at), &value, nullptr, at);
    GCRoot_Pop(1);
}

void RValue_ArrayPush(RValue* target, const RValue* value) {
    if (!target || !value || !IsArray(target) || !target->arr) return;
    target->arr->Push(*value);
}

void Array_SetElementSlow(RValue* target, const RValue* value, HbObjectBase* self, int32_t index) {
    if (index == kArrayNoIndex && !IsArray(target)) {
        Property_Set(target, value, self, index);
        return;
    }
    if (index == kArrayNoIndex) {
        // Stamped before the assignment, so both values refer to an array that already has its
        // owner set.
        if (IsArray(value) && value->arr) value->arr->SetOwnerIfNone();
        *target = *value;
        return;
    }
    // Must precede the array handling below, which would otherwise replace the property object
    // with a new array.
    if (RValue_IsPropertyObject(target)) {
        Property_Set(target, value, self, index);
        return;
    }
    // The target's old content may be what the value refers to: hold it across the release.
    RValue held;
    // For x[0] = x with x holding 5, the 5 is copied to held, x becomes a new array, and element 0
    // receives the 5.
    const bool aliased = value == target;
    if (aliased) {
        RValue_CopyConstruct(&held, value);
        value = &held;
    }
    RefDynamicArrayOfRValue* array;
    if (IsArray(target) && target->arr) {
        // May swap in a copy, so the array pointer is taken from the result and not from an
        // earlier read of the target.
        array = WritableArray(target);
    } else {
        if (target->Kind() != kValueStruct) RValue_Free(target);
        array = MakeNewArray(target, GCRoot_Top());
    }
    array->SetOwnerIfNone();
    Array_SetValue(target, value, self, index);
    if (aliased) RValue_Free(&held);
}

RValue* RValue_EnsureWritableArraySlow(RValue* value, int32_t index) {
    RefDynamicArrayOfRValue* array;
    if (!IsArray(value) || !value->arr) {
        RValue_Free(value);
        array = MakeNewArray(value, BarrierContainer());
        array->SetOwnerIfNone();
    } else {
        array = WritableArray(value);
    }
    // Tested after any copy, so the flag examined is that of the array about to be written.
    RefuseImmutable(array);
    if (!Cover(array, index, nullptr)) return nullptr;
    // Negative indices get through Cover and are turned into null here, without setting the error
    // record.
    return index < 0 ? nullptr : array->ElementAt(index);
}

RValue* RValue_ArrayElementPtr(const RValue* value, int32_t index) {
    if (value->Kind() == kValueUnset) {
        Runtime_Error("ARRAY argument is unset");
        return nullptr;
    }
    // With 3 elements, indices 0 to 2 give an address and 3 gives null. The array is neither grown
    // nor copied, so the address may belong to shared storage.
    if (!IsArray(value) || !value->arr || index < 0 || index >= value->arr->m_length) return nullptr;
    return value->arr->ElementAt(index);
}
