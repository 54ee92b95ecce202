/*
 * Resolves the target of a script variable access, then reads or writes one variable slot on what
 * it finds. A target is an object reference or a number naming the global object, all instances,
 * the instances of one object or a single instance id. Numbers go through the instance lists, the
 * pending queues or the id map; the access then ends in the object's property map or, on some
 * paths, a built-in getter or setter. Functions that report errors pick the message from two
 * shared signals, g_VariableNoInstance and g_ArrayError, so a read through a target clears both
 * before it starts.
 */
#include "run/variable_access.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/console.h"
#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/object_model.h"
#include "core/property_object.h"
#include "core/runtime_error.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/value_kinds.h"
#include "core/variable_names.h"
#include "core/with_iterator.h"
#include "room/room.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/instance_iterator.h"
#include "run/object.h"

// Tells "no instance to read from" apart from "the instance lacks the variable", which both come
// back as false. It stays raised until the next ClearFailureSignals, so test it directly after the
// failing call.
bool g_VariableNoInstance = false;

namespace {

// One int32 carries several kinds of target: the negative values here are keywords, 0 to 99999 are
// object indexes, and 100000 upwards are instance ids. Thus 99999 is looked up as an object and
// 100000 as an instance.
constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetSelf = -1;
constexpr int32_t kFirstInstanceId = 100000;

bool IsObjectIndex(int32_t target) {
    return target >= 0 && target < kFirstInstanceId;
}

// The exact index is compared first, so an instance whose m_object is null can still match by its
// own index; only the ancestor test needs the object.
bool IsOfObject(const CInstance* instance, int32_t object_index) {
    return instance->m_objectIndex == object_index ||
           (instance->m_object && instance->m_object->InheritsFrom(object_index));
}

// The unsigned casts check both bounds with one comparison: an id of -1 becomes 4294967295 and
// fails like any id past the end of the table.
bool IsBuiltinInstanceVariable(const HbObjectBase* object, int32_t id) {
    return object->m_kind == kObjectInstance &&
           static_cast<uint32_t>(id) < static_cast<uint32_t>(g_BuiltinVariables.instanceVarCount);
}

// A slot that holds a value; nodes made by plain reads stay unset and count as missing.
inline RValue* SetSlot(HbObjectBase* object, int32_t id) {
    // Uses Find, which does not allocate, so asking for a variable never creates it. A missing
    // map, a missing entry and an entry without a value all give null.
    const PropertyMap::Slot* entry = object->m_map ? object->m_map->Find(id) : nullptr;
    RValue* slot = entry ? entry->value : nullptr;
    return slot && slot->Kind() != kValueUnset ? slot : nullptr;
}

// Values that need no counting, releasing or barrier: a plain 16-byte copy stores them.

RValue* NewEmptyArraySlot(HbObjectBase* object, int32_t id) {
    RValue* slot = object->FindOrAllocSlot(id);
    if (!slot) return nullptr;
    // Whatever the slot held is released before the pointer is overwritten; otherwise its
    // reference would be lost.
    RValue_Free(slot);
    slot->arr = RefDynamicArrayOfRValue::New();
    slot->flags = 0;
    slot->kind = kValueArray;
    // The collector must learn that this object now refers to the new array, because the field was
    // stored directly and not through Array_SetElement.
    GC_WriteBarrier(object, slot->arr);
    return slot;
}

// Own slot, then the prototype's (which then publishes itself as the slot's container), then, for
// a nested write, a new own slot holding an empty array.
bool ReadSlots(HbObjectBase* object, int32_t id, int32_t index, RValue* out, bool write, bool grow) {
    HbObjectBase* container = object;
    RValue* slot = SetSlot(object, id);
    if (!slot && object->m_prototype) {
        slot = SetSlot(object->m_prototype, id);
        container = object->m_prototype;
    }
    if (!slot) {
        // A plain read of an unknown variable stops here and leaves the map unchanged; only a
        // nested write such as a[0][1] = 5 on a missing a goes on to create the array.
        if (!write) return false;
        container = object;
        slot = NewEmptyArraySlot(object, id);
        if (!slot) return false;
    }
    // A whole value that is no "Property" object is a copy.
    if (!write && index == static_cast<int32_t>(kArrayNoIndex) && !RValue_IsPropertyObject(slot)) {
        RValue_CopyConstruct(out, slot);
        return true;
    }
    // The root is the object that really holds the slot, which may be the prototype, while the
    // element access is still told that the original object is the owner.
    GCRootScope scope(container);
    return Array_GetElementRef(out, slot, object, index, write, grow);
}

// Searches the same two places as ReadSlots, the object and one prototype, without side effects.
// The read over all instances needs this check first, since ReadSlots with write set would give an
// empty array to each instance that lacks the variable.
bool HasVariable(HbObjectBase* object, int32_t id) {
    if (SetSlot(object, id)) return true;
    return object->m_prototype && SetSlot(object->m_prototype, id);
}

// Writes straight to the object's own slot: built-in setters are not consulted, and a value on the
// prototype is hidden, not changed. Variable_WriteToObjectSlow is the path that handles both.
void WriteSlot(HbObjectBase* object, int32_t id, int32_t index, const RValue* value) {
    GCRootScope scope(object);
    RValue* slot = object->FindOrAllocSlot(id);
    if (slot) Array_SetElement(slot, value, object, index);
}

CInstance* FirstLive(const SLinkedList<CInstance*>& list) {
    for (CInstance* instance : list)
        if (Instance_IsLive(instance)) return instance;
    return nullptr;
}

// The first live instance of a queue whose object (or, with ancestors, an ancestor) is the index.
CInstance* FirstLiveInQueue(const InstanceQueue& queue, int32_t object_index, bool ancestors) {
    for (int32_t i = 0; i < queue.count; ++i) {
        CInstance* instance = queue.items[i];
        if (!Instance_IsLive(instance)) continue;
        if (ancestors ? IsOfObject(instance, object_index) : instance->m_objectIndex == object_index)
            return instance;
    }
    return nullptr;
}

// The instance an id names, unless it is deleted (deactivated instances are reached by id).
CInstance* InstanceById(int32_t id) {
    CInstance* instance = InstanceIdMap_Find(id);
    return instance && !(instance->m_instanceFlags & kInstanceDeleted) ? instance : nullptr;
}

// The object's own list comes first, then instances waiting in the object-change queue, then those
// waiting for activation. The flag affects the queues only: with object 5 a child of object 3, a
// queued instance of 5 answers a search for 3 only when the flag is true.
CInstance* FirstOfObject(int32_t object_index, bool ancestors_in_queues) {
    if (const CObject* object = Object_Data(object_index))
        if (CInstance* instance = FirstLive(object->m_allInstances)) return instance;
    if (CInstance* instance = FirstLiveInQueue(Run_ObjectChangeQueue(), object_index, ancestors_in_queues))
        return instance;
    return FirstLiveInQueue(Run_ActivationQueue(), object_index, ancestors_in_queues);
}

// Despite the name this does not return null: an unknown index gives the text "(null)", so the
// result can go straight into a %s format.
const char* ObjectNameOrNull(int32_t object_index) {
    const CObject* object = Object_Data(object_index);
    return object ? object->m_name.c_str() : "(null)";
}

// Compiled code records its self as the current array owner.
int32_t RunningInstanceId() {
    // Used for error messages, to replace the self keyword with a real instance id. With no owner
    // recorded, or an owner that is no instance, the keyword -1 is returned unchanged.
    auto* self = reinterpret_cast<HbObjectBase*>(CurrentArrayOwner);
    if (!self || self->m_kind != kObjectInstance) return kTargetSelf;
    return static_cast<CInstance*>(self)->m_id;
}

bool IsNumericTarget(const RValue* value) {
    return RValue_IsNumeric(*value);
}

// A struct value with a null pointer does not count, so Variable_ReadFromValue and
// Variable_WriteToValue send it down the numeric path and nothing dereferences it.
bool IsObjectReference(const RValue* value) {
    return value->Kind() == kValueStruct && value->obj;
}

// The old content is released first, so out must hold an initialised value on entry; raw stack
// memory would be freed as if it were one.
void MakeUnset(RValue* out) {
    RValue_Free(out);
    *out = RValue_Unset();
}

bool IsAccessorObject(const RValue* value) {
    return value->Kind() == kValueStruct && value->obj && value->obj->m_kind == kObjectAccessorPair;
}

// The value a global slot's element reads; null when the slot or the element is not set.
RValue* GlobalElement(int32_t id, int32_t index) {
    if (!g_pGlobalObject) return nullptr;
    RValue* slot = SetSlot(g_pGlobalObject, id);
    // Without an index the whole slot is the element. With one, the slot must be an array and the
    // index inside it: for length 3, indexes 0 to 2 can give a value and 3 or -2 gives null.
    if (!slot || index == static_cast<int32_t>(kArrayNoIndex)) return slot;
    if (slot->Kind() != kValueArray || !slot->arr || index < 0 || index >= slot->arr->m_length)
        return nullptr;
    RValue* element = slot->arr->ElementAt(index);
    return element->Kind() != kValueUnset ? element : nullptr;
}

// Writes with the slot's flags word kept (7 for a slot that held nothing).
void WriteKeepingFlags(HbObjectBase* object, int32_t id, int32_t index, const RValue* value) {
    GCRootScope scope(object);
    RValue* slot = object->FindOrAllocSlot(id);
    if (!slot) return;
    const uint32_t flags = slot->Kind() == kValueUnset ? kPropertyDefault : slot->flags;
    Array_SetElement(slot, value, object, index);
    // Put back after the store, so that a global keeps its own flags, including the writable bit
    // that Variable_UnsetGlobal tests, whatever the assignment did to the flags word.
    slot->flags = flags;
}

// Both failure signals describe the access under way only; one left by an earlier access would
// choose another access's message.
void ClearFailureSignals() {
    g_VariableNoInstance = false;
    g_ArrayError.error = 0;
}

}  // namespace

// Null counts as not live, so list and queue entries can be passed without a check. Deactivated
// instances fail too; code that must reach them tests kInstanceDeleted alone, as InstanceById
// does.
bool Instance_IsLive(const CInstance* instance) {
    return instance && (instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) == 0;
}

bool Variable_ReadFromObjectSlow(HbObjectBase* object, int32_t id, int32_t index, RValue* out, bool write,
                                 bool grow) {
    MakeUnset(out);
    if (!object) return false;
    // Built-ins are tried before the property map, so a slot with the same id cannot shadow them.
    // The getter's result is returned as it is, and write and grow have no effect on this path.
    if (IsBuiltinInstanceVariable(object, id))
        return g_BuiltinVariables.entries[id].getter(static_cast<CInstance*>(object), index, out);
    return ReadSlots(object, id, index, out, write, grow);
}

bool Variable_WriteToObjectSlow(HbObjectBase* object, int32_t id, int32_t index, RValue* value) {
    if (!object) return false;
    if (IsBuiltinInstanceVariable(object, id)) {
        const BuiltinVariable& entry = g_BuiltinVariables.entries[id];
        // An entry without a setter is read-only: the write raises an error and the property map
        // is not touched.
        if (entry.setter) return entry.setter(static_cast<CInstance*>(object), index, value);
        Runtime_Error("unable to set built in variable %s\n", entry.name);
        return false;
    }
    RValue* slot = SetSlot(object, id);
    GCRootScope scope(object);
    // An inherited slot is written only when it holds a "Property" object, which must handle the
    // assignment itself. An ordinary inherited value is left alone for other objects sharing the
    // prototype, and the object gets its own slot below.
    if (!slot && object->m_prototype) {
        RValue* inherited = SetSlot(object->m_prototype, id);
        if (inherited && RValue_IsPropertyObject(inherited)) slot = inherited;
    }
    if (!slot) slot = object->FindOrAllocSlot(id);
    if (!slot) return false;
    Array_SetElement(slot, value, object, index);
    return true;
}

// Handles "all", object indexes and instance ids; the other keywords (-5, -4, -1) give null. A
// lookup by id can return a deactivated instance, while the other two return live ones only.
CInstance* Instance_FindFirst(int32_t target) {
    if (target == kTargetAll) {
        if (!Run_Room) return nullptr;
        for (CInstance* instance = Run_Room->m_active.first; instance; instance = instance->m_roomNext)
            if (Instance_IsLive(instance)) return instance;
        return nullptr;
    }
    if (IsObjectIndex(target)) return FirstOfObject(target, true);
    if (target >= kFirstInstanceId) return InstanceById(target);
    return nullptr;
}

bool Variable_ReadFromFirstInstance(int32_t target, int32_t id, int32_t index, RValue* out, bool write,
                                    bool grow) {
    ClearFailureSignals();
    CInstance* instance = Instance_FindFirst(target);
    if (!instance) {
        MakeUnset(out);
        // Lets the caller report a missing instance and not a missing variable; out is already
        // unset here, so no earlier value can be mistaken for a result.
        g_VariableNoInstance = true;
        return false;
    }
    return Variable_ReadFromObject(instance, id, index, out, write, grow);
}

bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t index, RValue* out) {
    if (Variable_ReadFromFirstInstance(target, id, index, out, false, false)) return true;
    Variable_ReportTargetReadFailure(target == kTargetSelf ? RunningInstanceId() : target, id, index,
                                     g_VariableNoInstance, Object_Name(target));
    return false;
}

bool Variable_ReadFromTarget(int32_t target, int32_t id, int32_t index, RValue* out, bool write, bool grow) {
    ClearFailureSignals();
    MakeUnset(out);
    bool found = false;
    if (target == kTargetGlobal) {
        found = g_pGlobalObject && Variable_ReadFromObject(g_pGlobalObject, id, index, out, write, grow);
    } else if (target == kTargetAll) {
        // Without a current room the read fails quietly, skipping the error report at the end.
        if (!Run_Room) return false;
        for (CInstance* instance = Run_Room->m_active.first; instance; instance = instance->m_roomNext) {
            if (!Instance_IsLive(instance) || !HasVariable(instance, id)) continue;
            // The loop does not stop at the first match. Each live instance that has the variable
            // is read into out in room order, and the value from the one before must be released
            // first.
            MakeUnset(out);
            if (ReadSlots(instance, id, index, out, write, grow)) found = true;
        }
    } else if (target == kTargetNoone) {
        // Reading from noone counts as success and gives undefined, so no error is raised.
        RValue_MakeUndefined(out);
        return true;
    } else if (IsObjectIndex(target)) {
        // Queued instances must match the object index exactly here, unlike in Instance_FindFirst.
        // ReadSlots is called directly, so built-in getters are not consulted.
        if (CInstance* instance = FirstOfObject(target, false))
            found = ReadSlots(instance, id, index, out, write, grow);
    } else if (target >= kFirstInstanceId) {
        if (CInstance* instance = InstanceById(target))
            found = ReadSlots(instance, id, index, out, write, grow);
    }
    if (found) return true;
    Variable_ReportTargetReadFailure(target == kTargetSelf ? RunningInstanceId() : target, id, index,
                                     g_VariableNoInstance, Object_Name(target));
    return false;
}

bool Variable_ReadFromValue(const RValue* target, int32_t id, int32_t index, RValue* out, bool write,
                            bool grow) {
    ClearFailureSignals();
    // Anything that is no object reference is converted to a number and treated as a target;
    // Variable_ReadFromTarget then does its own error reporting.
    if (!IsObjectReference(target))
        return Variable_ReadFromTarget(RValue_ToInt32(target), id, index, out, write, grow);
    HbObjectBase* object = target->obj;
    if (Variable_ReadFromObject(object, id, index, out, write, grow)) return true;
    // The order decides the message: an array index error is the most specific, then a missing
    // instance, and a missing variable is what remains. Objects that are no instances appear as -1
    // in the first two.
    if (g_ArrayError.error) {
        const int32_t target_id =
            object->m_kind == kObjectInstance ? static_cast<CInstance*>(object)->m_id : -1;
        Runtime_Error("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayError.index,
                      g_ArrayError.length, target_id, id, id, index);
    } else if (g_VariableNoInstance) {
        const int32_t object_index =
            object->m_kind == kObjectInstance ? static_cast<CInstance*>(object)->m_objectIndex : -1;
        Runtime_Error("Unable to find any instance for object index '%d' name '%s'", object_index,
                      Object_Name(object_index));
    } else {
        Runtime_Error("Unable to get variable %s from object %p\n", Variable_GetName(id),
                      static_cast<void*>(object));
    }
    return false;
}

// A numeric target is reported on failure, an object reference is not. Any other kind of value
// returns false with out left untouched, so the caller must have initialised it.
bool Variable_ReadFromValueFirst(const RValue* target, int32_t id, int32_t index, RValue* out) {
    if (IsNumericTarget(target)) return Variable_GetFromTarget(RValue_ToInt32(target), id, index, out);
    if (IsObjectReference(target)) return Variable_ReadFromObject(target->obj, id, index, out, false, false);
    return false;
}

bool Variable_WriteToValue(const RValue* target, int32_t id, int32_t index, RValue* value) {
    if (IsObjectReference(target)) return Variable_WriteToObject(target->obj, id, index, value);
    return Variable_WriteToTarget(RValue_ToInt32(target), id, index, value);
}

// The unchecked write: a room, object or id that matches nothing still returns true. Only targets
// outside the handled groups, such as global, noone and self, return false.
bool Variable_WriteToTarget(int32_t target, int32_t id, int32_t index, RValue* value) {
    if (target == kTargetAll) {
        if (!Run_Room) return true;
        for (CInstance* instance = Run_Room->m_active.first; instance;) {
            // The next link is taken before the write, so the walk does not depend on what happens
            // to this instance's links during it.
            CInstance* next = instance->m_roomNext;
            if (Instance_IsLive(instance)) WriteSlot(instance, id, index, value);
            instance = next;
        }
        return true;
    }
    if (IsObjectIndex(target)) {
        if (const CObject* object = Object_Data(target)) {
            for (auto* node = object->m_allInstances.First(); node;) {
                auto* next = node->next;
                if (Instance_IsLive(node->item)) WriteSlot(node->item, id, index, value);
                node = next;
            }
        }
        // Instances in the object-change queue are written as well, but only on an exact index
        // match; the activation queue is left out, unlike in Variable_WriteToTargetChecked.
        const InstanceQueue& queue = Run_ObjectChangeQueue();
        for (int32_t i = 0; i < queue.count; ++i) {
            CInstance* instance = queue.items[i];
            if (Instance_IsLive(instance) && instance->m_objectIndex == target)
                WriteSlot(instance, id, index, value);
        }
        return true;
    }
    if (target >= kFirstInstanceId) {
        if (CInstance* instance = InstanceById(target)) WriteSlot(instance, id, index, value);
        return true;
    }
    return false;
}

// Stricter than Variable_WriteToValue: a value that is neither numeric nor an object reference is
// refused, not converted to a number.
bool Variable_WriteToValueChecked(const RValue* target, int32_t id, int32_t index, RValue* value) {
    if (IsNumericTarget(target))
        return Variable_WriteToTargetChecked(RValue_ToInt32(target), id, index, value);
    if (IsObjectReference(target)) return Variable_WriteToObject(target->obj, id, index, value);
    return false;
}

bool Variable_WriteToTargetChecked(int32_t target, int32_t id, int32_t index, RValue* value) {
    if (target == kTargetAll) {
        if (!Run_Room) return false;
        bool found = false;
        for (CInstance* instance = Run_Room->m_active.first; instance;) {
            CInstance* next = instance->m_roomNext;
            if (Instance_IsLive(instance)) {
                // Counts live instances, not successful writes: the result of each single write is
                // dropped, so true means that at least one target existed.
                found = true;
                Variable_WriteToObject(instance, id, index, value);
            }
            instance = next;
        }
        if (!found) Runtime_Error("Unable to find any instance for object index '%d'", target);
        return found;
    }
    if (target >= kFirstInstanceId) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (!instance) {
            Runtime_Error("Unable to find any instance for object index '%d'", target);
            return false;
        }
        // An unknown id raises an error, a deleted instance fails silently, and a deactivated one
        // is still written.
        if (instance->m_instanceFlags & kInstanceDeleted) return false;
        return Variable_WriteToObject(instance, id, index, value);
    }
    if (IsObjectIndex(target)) {
        bool found = false;
        if (const CObject* object = Object_Data(target)) {
            for (auto* node = object->m_allInstances.First(); node;) {
                auto* next = node->next;
                if (Instance_IsLive(node->item)) {
                    found = true;
                    Variable_WriteToObject(node->item, id, index, value);
                }
                node = next;
            }
        }
        for (const InstanceQueue* queue : {&Run_ObjectChangeQueue(), &Run_ActivationQueue()}) {
            for (int32_t i = 0; i < queue->count; ++i) {
                CInstance* instance = queue->items[i];
                if (!IsOfObject(instance, target)) continue;
                // Set before the live test: a queued instance that is deactivated or deleted is
                // not written, but it does prevent the "unable to find" error.
                found = true;
                if (Instance_IsLive(instance)) Variable_WriteToObject(instance, id, index, value);
            }
        }
        if (!found)
            Runtime_Error("Unable to find any instance for object index '%d' name '%s'", target,
                          ObjectNameOrNull(target));
        return found;
    }
    return false;
}

// Searches in the opposite order to FirstOfObject, queues before the object's list, so the two can
// return different instances for one index. The id branch returns what the map holds without
// testing flags; a caller that needs a live instance must test it.
CInstance* Instance_FindForObjectOrId(int32_t target) {
    if (IsObjectIndex(target)) {
        if (CInstance* queued = FirstLiveInQueue(Run_ActivationQueue(), target, true)) return queued;
        if (CInstance* queued = FirstLiveInQueue(Run_ObjectChangeQueue(), target, true)) return queued;
        if (const CObject* object = Object_Data(target))
            if (CInstance* instance = FirstLive(object->m_allInstances)) return instance;
    } else if (target >= kFirstInstanceId) {
        if (CInstance* instance = InstanceIdMap_Find(target)) return instance;
    }
    Runtime_Error("Unable to find any instance for object index '%d' name '%s'", target,
                  ObjectNameOrNull(target));
    return nullptr;
}

const char* Variable_GetTargetName(const RValue* target, CInstance* self, CInstance* other) {
    HbObjectBase* object = nullptr;
    if (IsObjectReference(target)) {
        object = target->obj;
    } else if (IsNumericTarget(target)) {
        // The iterator turns a numeric target, relative to self and other, into an instance; only
        // the first one is used for the name.
        InstanceIterator it;
        InstanceIterator_Init(&it, RValue_ToInt32(target), self, other, false);
        object = InstanceIterator_Current(&it);
    }
    const char* name = nullptr;
    if (object) {
        switch (object->m_kind) {
            case kObjectMethod:
                return "function";
            case kObjectAccessorPair:
                return "accessor";
            case kObjectInstance: {
                const CObject* definition = static_cast<CInstance*>(object)->m_object;
                name = definition ? definition->m_name.c_str() : "<unknown_object>";
                break;
            }
            default:
                name = object->m_className;
                // Skips the ten-character prefix and one separator: "tsk_Script_foo" gives "foo".
                // The length test keeps the pointer inside the string, so a bare "tsk_Script"
                // gives an empty name and does not step past its terminator.
                if (name && std::strncmp(name, "tsk_Script", 10) == 0)
                    name = std::strlen(name) > 11 ? name + 11 : "";
                else if (name && std::strncmp(name, "___struct___", 12) == 0)
                    name = "struct";
                break;
        }
    }
    // Reached when the target resolved to nothing or the object has no class name. An instance
    // without an object definition gets the same text above, but does not raise the signal.
    if (!name) {
        g_VariableNoInstance = true;
        return "<unknown_object>";
    }
    return name;
}

void Variable_WriteGlobal(int32_t id, int32_t index, const RValue* value) {
    if (g_pGlobalObject) WriteKeepingFlags(g_pGlobalObject, id, index, value);
}

bool Variable_ReadGlobalScope(int32_t id, int32_t index, RValue* out) {
    MakeUnset(out);
    RValue* slot = g_pGlobalObject ? SetSlot(g_pGlobalObject, id) : nullptr;
    if (!slot) return false;
    // An accessor pair is run with the global object as self, and its result is returned whole:
    // the index is not applied to it.
    if (IsAccessorObject(slot)) {
        JS_CallGetter(reinterpret_cast<CInstance*>(g_pGlobalObject), out, slot);
        return true;
    }
    GCRootScope scope(g_pGlobalObject);
    return Array_GetElementRef(out, slot, g_pGlobalObject, index, false, false);
}

void Variable_WriteGlobalScope(int32_t id, int32_t index, const RValue* value) {
    if (!g_pGlobalObject) return;
    RValue* slot = SetSlot(g_pGlobalObject, id);
    if (slot && IsAccessorObject(slot)) {
        // The setter takes a non-const value, so it works on a private copy that is released after
        // the call, and the caller's value stays unchanged.
        RValue copy;
        RValue_CopyConstruct(&copy, value);
        JS_CallSetter(reinterpret_cast<CInstance*>(g_pGlobalObject), &copy, slot);
        RValue_Free(&copy);
        return;
    }
    WriteKeepingFlags(g_pGlobalObject, id, index, value);
}

bool Variable_UnsetGlobal(int32_t id, int32_t index) {
    RValue* element = GlobalElement(id, index);
    if (!element) return true;
    // A missing element already counts as unset and returned true above; false therefore means
    // just one thing, a value that is not writable and was kept.
    if (!(element->flags & kPropertyWritable)) return false;
    // Only the content goes: clearing index 1 of a three-element array leaves its length at 3,
    // with an unset element in the middle.
    RValue_Free(element);
    *element = RValue_Unset();
    return true;
}

bool Variable_ReadGlobalElement(int32_t id, int32_t index, RValue* out, bool write, bool grow) {
    MakeUnset(out);
    if (!g_pGlobalObject) return false;
    bool result = false;
    if (write) {
        RValue* slot = g_pGlobalObject->FindOrAllocSlot(id);
        if (!slot) return false;
        // A nested write needs an array to write into, so another value is released and replaced:
        // a global holding 5 becomes an empty array before the element access.
        if (slot->Kind() != kValueArray) {
            RValue_Free(slot);
            slot->arr = RefDynamicArrayOfRValue::New();
            slot->flags = 0;
            slot->kind = kValueArray;
            GC_WriteBarrier(g_pGlobalObject, slot->arr);
        }
        GCRootScope scope(g_pGlobalObject);
        result = Array_GetElementRef(out, slot, g_pGlobalObject, index, write, grow);
    } else if (RValue* slot = g_pGlobalObject->FindSlot(id)) {
        GCRootScope scope(g_pGlobalObject);
        result = Array_GetElementRef(out, slot, g_pGlobalObject, index, false, grow);
    }
    // Only when the variable gave no value is its name looked up among the built-ins, so a global
    // that is set takes precedence over a function of the same name.
    if (out->Kind() != kValueUnset) return result;
    // A built-in function's name reads as a method value of that built-in.
    int32_t builtin = -1;
    BuiltinHandler handler = nullptr;
    if (Builtin_FindId(Variable_GetName(id), &builtin) && builtin >= 0 && builtin < 100000 &&
        Builtin_GetById(builtin, nullptr, &handler, nullptr)) {
        RValue_NewScriptRef(out);
        static_cast<CScriptRef*>(out->obj)->m_builtin = handler;
        return true;
    }
    return result;
}

void RValue_DumpToConsole(tagIConsole* console, const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber: {
            const double real = value->real;
            // Whole numbers print without decimals: 3.0 gives "3" and 2.5 gives "2.500000". The
            // size limit keeps the cast to int in range, and NaN and infinities fall through to
            // %f.
            if (std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 2147483648.0)
                console->Output("%d", static_cast<int>(real));
            else
                console->Output("%f", real);
            break;
        }
        case kValueString:
            console->Output("\"%s\"", RValue_StringText(value));
            break;
        case kValueArray: {
            console->Output("{ ");
            const RefDynamicArrayOfRValue* array = value->arr;
            const int32_t length = array ? array->m_length : 0;
            // Prints at most 30 elements, each through this same function, so nested arrays have
            // the limit too. With 31 elements, 30 are shown, followed by " ... "; a null array
            // prints as empty.
            const int32_t shown = length < 30 ? length : 30;
            for (int32_t i = 0; i < shown; ++i) {
                if (i > 0) console->Output(" ,");
                RValue_DumpToConsole(console, &array->m_items[i]);
            }
            if (length > 30) console->Output(" ... ");
            console->Output(" }");
            break;
        }
        case kValuePtr:
            console->Output("%p", value->ptr);
            break;
        case kValueUndefined:
            console->Output("undefined");
            break;
        case kValueStruct:
            console->Output("[[Object %p]]", static_cast<void*>(value->obj));
            break;
        case kValueInt32:
            console->Output("%d", value->v32);
            break;
        case kValueInt64:
            console->Output("%" PRId64, value->v64);
            break;
        case kValueBool:
            console->Output("%s", value->real != 0 ? "true" : "false");
            break;
        case kValueIterator:
            console->Output("iterator");
            break;
        case kValueUnset:
            console->Output("unset");
            break;
        default:
            console->Output("UNKNOWN TYPE!!!");
            break;
    }
}
