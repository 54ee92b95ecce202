/*
 * Carries out property access on script objects: reads, definitions and deletions go to a hook
 * found on the object or further up its prototype chain, and the default hooks work on the
 * object's stored slots. Unset is the shared signal for "no such property", while undefined is a
 * stored value that a definition may replace freely. A put asks JS_CanPut first, then looks for an
 * own value, then for a setter on the chain, and otherwise ends in a definition. "Array" and
 * "Arguments" objects hold numeric names in a separate backing object whose slot count is the
 * length.
 */
#include "core/object_model.h"

#include <cstring>

#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"

namespace {

// Writes the 16 bytes without looking at what the destination held (out values may be raw).
void Place(RValue* destination, const RValue& source) {
    // No reference is added, so afterwards both values name the same string or object and only one
    // of them may release it.
    std::memcpy(static_cast<void*>(destination), &source, sizeof(RValue));
}

// The walk ends when a level's prototype is the starting object again, so a chain closed into a
// ring through obj is passed once. Null means that no level has a hook, which JS_GetOwnProperty
// turns into unset; the two searches below fall back to a default hook instead.
GetOwnPropertyHook GetOwnHook(const HbObjectBase* obj) {
    for (const HbObjectBase* level = obj; level; level = level->m_prototype) {
        if (level->m_getOwnProperty) return level->m_getOwnProperty;
        if (level->m_prototype == obj) break;
    }
    return nullptr;
}

DefineOwnPropertyHook DefineHook(const HbObjectBase* obj) {
    for (const HbObjectBase* level = obj; level; level = level->m_prototype) {
        if (level->m_defineOwnProperty) return level->m_defineOwnProperty;
        if (level->m_prototype == obj) break;
    }
    return JS_DefaultDefineOwnProperty;
}

DeletePropertyHook DeleteHook(const HbObjectBase* obj) {
    for (const HbObjectBase* level = obj; level; level = level->m_prototype) {
        if (level->m_deleteProperty) return level->m_deleteProperty;
        if (level->m_prototype == obj) break;
    }
    return JS_DefaultDeleteProperty;
}

bool IsClass(const HbObjectBase* obj, const char* name) {
    return obj->m_className && std::strcmp(obj->m_className, name) == 0;
}

bool IsArrayLike(const HbObjectBase* obj) {
    return IsClass(obj, "Array") || IsClass(obj, "Arguments");
}

// The backing object of an "Array" or "Arguments" object; null when it has none.
HbObjectBase* Backing(const HbObjectBase* obj) {
    // The backing sits in slot 1, so a slot count of 0 or 1 means there is none to read.
    if (!obj->m_slots || obj->m_slotCount <= kArrayBackingSlot) return nullptr;
    const RValue& slot = obj->m_slots[kArrayBackingSlot];
    return slot.Kind() == kValueStruct ? slot.obj : nullptr;
}

bool IsSet(const RValue* value) {
    return value->Kind() != kValueUnset;
}

bool IsSetAndDefined(const RValue* value) {
    return value->Kind() != kValueUnset && value->Kind() != kValueUndefined;
}

// Equal values of one kind: numbers by value, strings by text, objects by identity, undefined
// and null always; other kinds never.
bool SameValue(const RValue* a, const RValue* b) {
    // Kinds are compared before contents, so int32 5 and number 5.0 count as different values. A
    // NaN number is not equal to itself here, so redefining it is treated as a change.
    if (a->Kind() != b->Kind()) return false;
    switch (a->Kind()) {
        case kValueNumber:
        case kValueBool:
            return a->real == b->real;
        case kValueInt32:
            return a->v32 == b->v32;
        case kValueInt64:
            return a->v64 == b->v64;
        case kValueString:
            return std::strcmp(RValue_StringText(a), RValue_StringText(b)) == 0;
        case kValueStruct:
        case kValueArray:
        case kValuePtr:
            return a->ptr == b->ptr;
        case kValueUndefined:
        case kValueNull:
            return true;
        default:
            return false;
    }
}

// Copies the value into the stored property with the given attribute bits.
void Store(HbObjectBase* obj, const char* name, const RValue* value, uint32_t flags) {
    const int32_t slot = Variable_FindSlot(name);
    RValue* node = slot >= 0 ? obj->FindSlot(slot) : nullptr;
    if (!node) {
        obj->DefineValue(name, *value, flags);
        return;
    }
    *node = *value;
    // Written after the assignment, so the bits passed in win over whatever the value carried in
    // its own flags word.
    node->flags = flags;
}

// Stores the index as an element of an "Array" object's backing; false when it is not one.
bool PutElement(HbObjectBase* obj, const char* name, RValue* value) {
    int64_t index;
    if (!JS_IsNumericName(name, &index)) return false;
    if (IsClass(obj, "Array")) {
        if (HbObjectBase* backing = Backing(obj)) JS_ArraySetElement(backing, index, value);
    } else {
        // An object of another class can reach this through an inherited hook. It keeps the
        // element as an ordinary property named by the digits, with the value's own bits and
        // without the checks of JS_DefaultDefineOwnProperty.
        obj->DefineValue(name, *value, value->flags);
    }
    return true;
}

// Changes only the storage and leaves m_slotCount to the callers. On failure the block pointer and
// capacity stay as they were. Cells past the old capacity get new_kind: growing from 4 to 6 fills
// cells 4 and 5.
bool ResizeSlots(HbObjectBase* obj, int64_t capacity, uint32_t new_kind) {
    if (capacity > INT32_MAX) {
        MemoryManager_ReportFailure(static_cast<size_t>(capacity) * sizeof(RValue));
        return false;
    }
    auto* slots = static_cast<RValue*>(MemoryManager::ReAlloc(
        obj->m_slots, sizeof(RValue) * static_cast<size_t>(capacity), __FILE__, __LINE__));
    if (!slots && capacity > 0) return false;
    for (int64_t i = obj->m_slotCapacity; i < capacity; ++i) {
        slots[i].v64 = 0;
        slots[i].flags = 0;
        slots[i].kind = new_kind;
    }
    obj->m_slots = slots;
    obj->m_slotCapacity = static_cast<int32_t>(capacity);
    return true;
}

}  // namespace

bool JS_IsNumericName(const char* name, int64_t* index) {
    if (!name || !*name) return false;
    int64_t value = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        // When another digit could pass the 64-bit limit, the value sticks at INT64_MAX, which is
        // itself above the threshold, so later digits cannot bring it down. Leading zeros are
        // accepted: "007" gives 7, while "-1" and "1.5" are not numeric names.
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (*c - '0');
    }
    *index = value;
    return true;
}

bool JS_IsPrimitive(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueString:
        case kValueUndefined:
        case kValueInt32:
        case kValueInt64:
        case kValueNull:
        case kValueBool:
            return true;
        default:
            return false;
    }
}

bool JS_IsAccessor(const RValue* value) {
    return value->Kind() == kValueStruct && value->obj && value->obj->m_kind == kObjectAccessorPair;
}

void JS_DefaultGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name) {
    Place(out, RValue_Unset());
    if (!obj->m_map) return;
    const int32_t slot = Variable_FindOrAddSlot(name);
    if (slot < 0) return;
    if (const RValue* node = obj->FindSlot(slot))
        Place(out, *node);  // no reference: the caller takes its own
}

void JS_DefaultDeleteProperty(HbObjectBase* obj, RValue* out, const char* name, bool strict) {
    bool deleted = true;
    int64_t index;
    if (JS_IsNumericName(name, &index) && IsArrayLike(obj)) {
        HbObjectBase* backing = Backing(obj);
        // An element below the length is deleted without a look at its attribute bits. Undefined
        // takes its place, so the length and the later indexes do not move.
        deleted = backing && index < backing->m_slotCount;
        if (deleted) {
            RValue_Free(&backing->m_slots[index]);
            RValue_MakeUndefined(&backing->m_slots[index]);
        }
    } else {
        const int32_t slot = Variable_FindSlot(name);
        RValue* node = slot >= 0 ? obj->FindSlot(slot) : nullptr;
        // A name that is missing or already deleted skips this block and counts as deleted.
        if (node && IsSet(node)) {
            if (!(node->flags & kPropertyConfigurable)) {
                if (strict)
                    Runtime_ErrorText(
                        "Trying to delete a non-configurable variable in a strict mode script.");
                deleted = false;
            } else {
                RValue_Free(node);
                RValue_MakeUndefined(node);
                // The cell stays in the object. Its kind goes to unset last, which makes lookups
                // miss it, whereas undefined would still be found.
                node->kind = kValueUnset;
            }
        }
    }
    out->real = deleted ? 1.0 : 0.0;
    out->flags = 0;
    out->kind = kValueBool;
}

// Works in two halves: a name that is absent or holds undefined is created if the object is
// extensible; otherwise the old attribute bits decide which changes pass before Store writes the
// result. The current value comes through the hook, so a class with its own lookup is judged by
// what that lookup gives.
int JS_DefaultDefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error) {
    GCRootScope root(obj);
    const int refused = throw_error ? 2 : 0;
    RValue current;
    JS_GetOwnProperty(obj, &current, name);

    if (!IsSetAndDefined(&current)) {
        if (!obj->IsExtensible()) return refused;
        const int32_t slot = Variable_FindOrAddSlot(name);
        if (slot < 0) return 1;
        RValue* node =
            obj->m_slots && slot < obj->m_slotCapacity ? &obj->m_slots[slot] : obj->FindOrAllocSlot(slot);
        if (!node) return 1;
        *node = *value;
        return 1;
    }
    if (!IsSet(value)) return 1;
    // Repeating the same value with the same bits succeeds even on a locked property, because it
    // is settled before the checks below.
    if (current.flags == value->flags && SameValue(&current, value)) return 1;

    uint32_t flags = value->flags;
    const bool configurable = (current.flags & kPropertyConfigurable) != 0;
    // A non-configurable property can gain neither the configurable nor the enumerable bit: with
    // current bits 4, new bits 5 are refused, while new bits 4 go on to the next checks.
    if (!configurable) {
        if (flags & kPropertyConfigurable) return refused;
        if ((flags & kPropertyEnumerable) && !(current.flags & kPropertyEnumerable)) return refused;
    }
    const bool current_accessor = JS_IsAccessor(&current);
    const bool new_accessor = JS_IsAccessor(value);
    if (current_accessor != new_accessor) {
        if (!configurable) return refused;
        // When a plain value and an accessor pair replace each other, bits the old property lacked
        // stay off. With current bits 6 and new bits 7, ~6 & 3 is 1, so 6 is stored.
        flags &= ~(~current.flags & (kPropertyEnumerable | kPropertyConfigurable));
    } else if (current_accessor) {
        Runtime_ErrorText("these are both accessors i guess??");
    } else if (!configurable && !(current.flags & kPropertyWritable)) {
        // A locked read-only value can only be restated, without the writable bit. With current
        // bits 2 the property is configurable, so this check is skipped and a definition may
        // replace the value, although JS_CanPut refuses a put on it.
        if ((flags & kPropertyWritable) || !SameValue(&current, value)) return refused;
    }
    Store(obj, name, value, flags);
    return 1;
}

void JS_ArgumentsGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name) {
    int64_t index;
    if (JS_IsNumericName(name, &index)) {
        HbObjectBase* backing = Backing(obj);
        if (backing && index < backing->m_slotCount) {
            RValue_CopyConstruct(out, &backing->m_slots[index]);
            return;
        }
    }
    // An index at or past the length is looked up among the ordinary properties, since
    // JS_ArgumentsPut sends such names to a definition.
    JS_DefaultGetOwnProperty(obj, out, name);
}

void JS_GetOwnProperty(HbObjectBase* obj, RValue* out, const char* name) {
    if (GetOwnPropertyHook hook = GetOwnHook(obj)) {
        hook(obj, out, name);
    } else {
        Place(out, RValue_Unset());
    }
}

int JS_DefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error) {
    return DefineHook(obj)(obj, name, value, throw_error);
}

void JS_DeleteProperty(HbObjectBase* obj, RValue* out, const char* name, bool strict) {
    DeleteHook(obj)(obj, out, name, strict);
}

namespace {

// The first object of the chain with the name, its value in `found`; null when none has it.
HbObjectBase* FindOnChain(HbObjectBase* obj, RValue* found, const char* name) {
    for (HbObjectBase* level = obj; level; level = level->m_prototype) {
        // The hook is searched anew from each level, so every object is read by its own rules.
        // Unset moves the walk on, but undefined ends it and so hides a property of the same name
        // further up.
        JS_GetOwnProperty(level, found, name);
        if (IsSet(found)) return level;
        if (level->m_prototype == obj) break;
    }
    Place(found, RValue_Unset());
    return nullptr;
}

}  // namespace

bool JS_HasProperty(HbObjectBase* obj, const char* name) {
    RValue found;
    return FindOnChain(obj, &found, name) != nullptr;
}

void JS_GetProperty(HbObjectBase* obj, RValue* out, const char* name) {
    FindOnChain(obj, out, name);
}

void JS_Get(HbObjectBase* obj, RValue* out, const char* name) {
    RValue found;
    FindOnChain(obj, &found, name);
    if (JS_IsAccessor(&found)) {
        RValue result = RValue_Undefined();
        // The getter runs on obj, not on the level that holds the pair, so an inherited getter
        // sees the object that was asked.
        JS_CallGetter(reinterpret_cast<CInstance*>(obj), &result, &found);
        Place(out, result);
        return;
    }
    RValue_CopyConstruct(out, &found);
}

bool JS_CanPut(HbObjectBase* obj, const char* name) {
    RValue own;
    JS_GetOwnProperty(obj, &own, name);
    if (JS_IsAccessor(&own)) {
        const HbObjectBase* pair = own.obj;
        // An own accessor accepts a put only if slot 1 of its pair, the setter's place, is filled.
        return pair->m_slots && pair->m_slotCount > 1 && IsSetAndDefined(&pair->m_slots[1]);
    }
    if (IsSetAndDefined(&own)) return (own.flags & kPropertyWritable) != 0;
    if (!obj->m_prototype) return obj->IsExtensible();
    RValue found;
    if (!FindOnChain(obj, &found, name)) return obj->IsExtensible();
    // The walk starts at obj again, so an own property holding undefined also ends here and needs
    // only an extensible object. An inherited read-only value refuses the put, even though the new
    // value would be stored on obj.
    if (found.Kind() == kValueUndefined || JS_IsAccessor(&found)) return obj->IsExtensible();
    return (found.flags & kPropertyWritable) != 0;
}

void JS_Put(HbObjectBase* obj, RValue* value, const char* name, bool throw_error) {
    if (!JS_CanPut(obj, name)) {
        if (throw_error) Runtime_ErrorText("NoMessage");
        return;
    }
    RValue own;
    JS_GetOwnProperty(obj, &own, name);
    if (IsSet(&own) && !JS_IsAccessor(&own)) {
        RValue written = *value;
        // The value takes over the bits of the property it replaces, so a write leaves the
        // attributes alone: a property with bits 6 stays non-enumerable.
        written.flags = own.flags;
        if (IsClass(obj, "Array")) {
            JS_ArrayPut(obj, name, &written, throw_error);
        } else if (IsClass(obj, "Arguments")) {
            JS_ArgumentsPut(obj, name, &written, throw_error);
        } else {
            JS_DefineOwnProperty(obj, name, &written, throw_error);
        }
        return;
    }
    RValue found;
    // Reached with no own property or with an own accessor. The walk finds an own pair before an
    // inherited one, and an inherited plain value is shadowed by the own property made below.
    if (FindOnChain(obj, &found, name) && JS_IsAccessor(&found)) {
        JS_CallSetter(reinterpret_cast<CInstance*>(obj), value, &found);
        return;
    }
    RValue fresh = *value;
    fresh.flags = kPropertyDefault;
    JS_DefineOwnProperty(obj, name, &fresh, throw_error);
}

void JS_ArrayPut(HbObjectBase* obj, const char* name, RValue* value, bool throw_error) {
    if (PutElement(obj, name, value)) return;
    JS_DefineOwnProperty(obj, name, value, throw_error);
}

int JS_ArrayDefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error) {
    if (PutElement(obj, name, value)) return 1;
    return JS_DefaultDefineOwnProperty(obj, name, value, throw_error);
}

void JS_ArrayGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name) {
    int64_t index;
    // The class is checked because objects of other classes can inherit this hook; for them the
    // digits are an ordinary name, matching how PutElement stores them.
    if (JS_IsNumericName(name, &index) && IsClass(obj, "Array")) {
        const HbObjectBase* backing = Backing(obj);
        if (backing && index < backing->m_slotCount) {
            Place(out, backing->m_slots[index]);
        } else {
            // Undefined rather than unset stops FindOnChain at the array: index 9 of a
            // three-element array reads as undefined without asking the prototype, and
            // JS_HasProperty answers true for it.
            Place(out, RValue_Undefined());
        }
        return;
    }
    JS_DefaultGetOwnProperty(obj, out, name);
}

void JS_ArraySetElement(HbObjectBase* backing, int64_t index, const RValue* value) {
    if (index < 0) return;
    GCRootScope root(backing);
    if (index >= backing->m_slotCapacity) {
        // Growing by half keeps repeated appends from resizing each time. From capacity 4, index 4
        // gives 6; index 10 needs more than that and gives 11.
        int64_t capacity = int64_t{backing->m_slotCapacity} * 3 / 2;
        if (capacity < index + 1) capacity = index + 1;
        if (!ResizeSlots(backing, capacity, kValueUnset)) return;
    }
    if (index >= backing->m_slotCount) {
        // Cells added by the growth are unset. Those the new length takes in become undefined:
        // with length 2 and index 5, these are cells 2, 3 and 4.
        for (int64_t i = backing->m_slotCount; i < index; ++i)
            if (!IsSet(&backing->m_slots[i])) RValue_MakeUndefined(&backing->m_slots[i]);
        backing->m_slotCount = static_cast<int32_t>(index + 1);
    }
    RValue& element = backing->m_slots[index];
    element = *value;
    element.flags = kPropertyWritable | kPropertyConfigurable;
}

void JS_ArraySetLength(HbObjectBase* array, int64_t length) {
    if (!IsClass(array, "Array") || length < 0) return;
    HbObjectBase* backing = Backing(array);
    if (!backing) return;
    for (int64_t i = length; i < backing->m_slotCount; ++i) {
        RValue_Free(&backing->m_slots[i]);
        // The loop over the capacity below frees these same cells again, so they must not keep
        // their old content.
        RValue_MakeUndefined(&backing->m_slots[i]);
    }
    if (length < backing->m_slotCount) backing->m_slotCount = static_cast<int32_t>(length);
    if (length != backing->m_slotCapacity) {
        if (length < backing->m_slotCapacity) {
            for (int64_t i = length; i < backing->m_slotCapacity; ++i) RValue_Free(&backing->m_slots[i]);
            // Length 0 gives the block back outright, so no resize to zero bytes is asked for.
            if (length == 0) {
                MemoryManager::Free(backing->m_slots);
                backing->m_slots = nullptr;
                backing->m_slotCapacity = 0;
                return;
            }
            // Lowered before the resize, so that if the resize fails the object no longer counts
            // the released cells as its own.
            backing->m_slotCapacity = static_cast<int32_t>(length);
        }
        ResizeSlots(backing, length, kValueUndefined);
    }
}

double JS_ArrayGetLength(const HbObjectBase* array) {
    if (!IsClass(array, "Array")) return 0.0;
    const HbObjectBase* backing = Backing(array);
    return backing ? backing->m_slotCount : 0.0;
}

void JS_ArgumentsPut(HbObjectBase* obj, const char* name, RValue* value, bool throw_error) {
    int64_t index;
    HbObjectBase* backing = Backing(obj);
    // Only elements that already exist are written here; an index at or past the length does not
    // grow the backing.
    if (JS_IsNumericName(name, &index) && backing && index < backing->m_slotCount) {
        GCRootScope root(backing);
        backing->m_slots[index] = *value;
        return;
    }
    JS_DefineOwnProperty(obj, name, value, throw_error);
}

bool JS_GetByValue(const RValue* object, const RValue* key, RValue* out) {
    if (object->Kind() != kValueStruct || !object->obj) return false;
    HbObjectBase* obj = object->obj;
    RValue found = RValue_Undefined();
    if (IsClass(obj, "Array")) {
        const HbObjectBase* backing = Backing(obj);
        // Stays -1 for keys that are not numbers, which fails the range test below.
        double index = -1;
        switch (key->Kind()) {
            case kValueNumber:
            case kValueBool:
                index = key->real;
                break;
            case kValueInt32:
                index = key->v32;
                break;
            case kValueInt64:
                index = static_cast<double>(key->v64);
                break;
            default:
                break;
        }
        // Only whole indexes below the length reach an element: 2.0 reads element 2, while 2.5,
        // NaN and negative keys leave the result undefined. A string key such as "2" takes the
        // JS_Get path instead.
        if (index >= 0 && index == static_cast<double>(static_cast<int64_t>(index)) && backing &&
            index < backing->m_slotCount) {
            RValue_CopyConstruct(&found, &backing->m_slots[static_cast<int64_t>(index)]);
        } else if (key->Kind() == kValueString) {
            JS_Get(obj, &found, RValue_StringText(key));
        }
    } else if (key->Kind() == kValueString) {
        JS_Get(obj, &found, RValue_StringText(key));
    }
    if (!IsSet(&found)) Place(&found, RValue_Undefined());
    // Released only after the result is complete, so out may be the same value as object or key.
    RValue_Free(out);
    Place(out, found);
    return true;
}
