/*
 * Reads, writes, tests, lists and removes variables whose names are known only at run time, on the
 * global object, instances and structs. A name is turned into an id, trying the built-ins before
 * the user slots, and in ReadByName and SetByName that id picks the path: the object's own
 * property slots, or the general Variable_ReadFromObject and Variable_WriteToObject. Lookups only
 * search for a slot id, while writes may add one. The handlers find their target object with
 * FindObject or the instance iterator, and kVariableRows binds them to their script names.
 */
#include "builtins/variable_builtins.h"

#include "core/arg_access.h"
#include "core/array.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/gc_roots.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"
#include "run/instance.h"
#include "run/instance_iterator.h"
#include "run/variable_access.h"

namespace {

bool IsUnset(const RValue& value) {
    return value.Kind() == kValueUnset;
}

// Ids from the first global built-in on are global: every such id, and every user id, lives in
// the object's own property map rather than behind an instance built-in's getter.
bool IsOwnPropertyId(int32_t id) {
    return id >= g_BuiltinVariables.instanceVarCount;
}

// The built-in index, else the known user slot id, else -1.
int32_t NameId(const char* name) {
    const int32_t builtin = BuiltinVar_Find(name);
    // The slot is only searched for, not added, so asking about an unknown name does not enlarge
    // the name table.
    return builtin >= 0 ? builtin : Variable_FindSlot(name);
}

// A struct yields its object directly, which may be null. Anything else is read as an instance
// number, and only the first match is used. Callers must be ready for null.
HbObjectBase* FindObject(CInstance* self, CInstance* other, const RValue& target) {
    if (target.Kind() == kValueStruct) return target.obj;
    InstanceIterator it;
    InstanceIterator_Init(&it, Arg_GetInt32(&target, 0), self, other, false);
    return InstanceIterator_Current(&it);
}

// A missing slot and an unset value both come out as undefined, so scripts do not receive the
// unset kind from here. The value must not live inside the result, which is freed first.
void ReturnCopy(RValue& result, const RValue* value) {
    RValue_Free(&result);
    if (value && !IsUnset(*value))
        RValue_CopyConstruct(&result, value);
    else
        RValue_MakeUndefined(&result);
}

// An own slot wins even when it holds an unset value, so it hides the prototype's. Only one
// prototype level is searched.
RValue* OwnOrPrototypeSlot(HbObjectBase* object, int32_t id) {
    RValue* slot = object->FindSlot(id);
    if (!slot && object->m_prototype) slot = object->m_prototype->FindSlot(id);
    return slot;
}

void ReadByName(RValue& result, HbObjectBase* object, const char* name) {
    if (!object) return;
    const int32_t id = NameId(name);
    // A missing object or a name with no id leaves the result untouched, while a known name that
    // the object lacks returns undefined.
    if (id < 0) return;
    if (object != g_pGlobalObject && IsOwnPropertyId(id)) {
        ReturnCopy(result, OwnOrPrototypeSlot(object, id));
        return;
    }
    // This temporary belongs to the function: ReturnCopy copies it, so it has to be freed
    // afterwards.
    RValue value = RValue_Unset();
    Variable_ReadFromObject(object, id, static_cast<int32_t>(kArrayNoIndex), &value, false, false);
    ReturnCopy(result, &value);
    RValue_Free(&value);
}

// kPlain leaves the result alone, kPre returns the value being assigned, and kPost returns the
// value held before the assignment.
enum class SetForm { kPlain, kPre, kPost };

void SetByName(RValue* result, HbObjectBase* object, const char* name, const RValue& value, SetForm form) {
    // The && keeps the second character from being read when the name is empty. Refused names
    // return before any slot id is added for them.
    if (name[0] == '@' && name[1] == '@') {
        Runtime_Error("illegal to use internal names (names that start with @@)");
        return;
    }
    // This test comes before the slot lookup, so writing to a missing target adds no new name.
    if (!object) return;
    const int32_t builtin = BuiltinVar_Find(name);
    const int32_t slot_id = builtin >= 0 ? builtin : Variable_FindOrAddSlot(name);
    RValue* assigned = const_cast<RValue*>(&value);
    if (object != g_pGlobalObject && IsOwnPropertyId(slot_id)) {
        // The object is held as a root for the rest of this block, because allocating the slot and
        // storing the value may give the collector a chance to run.
        GCRootScope root(object);
        RValue* slot = object->FindOrAllocSlot(slot_id);
        if (!slot) return;
        // The old value has to be copied before Array_SetElement overwrites the slot, or the
        // caller would get the new one back.
        if (form == SetForm::kPost) {
            RValue_Free(result);
            RValue_CopyConstruct(result, slot);
        }
        Array_SetElement(slot, assigned, object, static_cast<int32_t>(kArrayNoIndex));
    } else {
        if (form == SetForm::kPost) {
            // The value read here is moved into the result by plain assignment. Ownership passes
            // with it, so `before` must not be freed as well.
            RValue before = RValue_Unset();
            Variable_ReadFromObject(object, slot_id, static_cast<int32_t>(kArrayNoIndex), &before, false,
                                    false);
            RValue_Free(result);
            *result = before;
        }
        Variable_WriteToObject(object, slot_id, static_cast<int32_t>(kArrayNoIndex), assigned);
    }
    // This returns a copy of the argument and does not read the variable again, so a setter that
    // adjusts the value does not show in the result.
    if (form == SetForm::kPre) {
        RValue_Free(result);
        RValue_CopyConstruct(result, &value);
    }
}

// Own property map lookups of the id, then of the name's user slot id for a built-in name.
PropertyMap::Slot* FindOwnEntry(HbObjectBase* object, int32_t id, const char* name, bool builtin) {
    if (!object->m_map) return nullptr;
    if (PropertyMap::Slot* entry = object->m_map->Find(id)) return entry;
    // For a user name the first lookup already used its slot id, so only a built-in name has a
    // second id to try.
    if (!builtin) return nullptr;
    const int32_t user = Variable_FindSlot(name);
    return user >= 0 ? object->m_map->Find(user) : nullptr;
}

bool HasProperty(HbObjectBase* object, int32_t id) {
    const RValue* slot = OwnOrPrototypeSlot(object, id);
    return slot && !IsUnset(*slot);
}

void SetBool(RValue& result, bool value) {
    RValue_Free(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = NameId(Arg_GetString(args, 0));
    bool exists = false;
    if (id >= 0 && g_pGlobalObject) {
        RValue value = RValue_Unset();
        // The read must succeed and also yield something other than unset. The temporary is freed
        // in both cases.
        exists = Variable_ReadFromObject(g_pGlobalObject, id, static_cast<int32_t>(kArrayNoIndex), &value,
                                         false, false) &&
                 !IsUnset(value);
        RValue_Free(&value);
    }
    SetBool(result, exists);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const int32_t builtin = BuiltinVar_Find(name);
    // A name that belongs to an instance built-in has no global value, so the result is left
    // untouched.
    if ((builtin >= 0 && !IsOwnPropertyId(builtin)) || !g_pGlobalObject) return;
    const int32_t id = builtin >= 0 ? builtin : Variable_FindSlot(name);
    if (id < 0) return;
    ReturnCopy(result, g_pGlobalObject->FindSlot(id));
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const int32_t builtin = BuiltinVar_Find(name);
    // A built-in name never falls through to a user variable of the same name. For an instance
    // built-in the write is dropped silently.
    if (builtin >= 0) {
        if (IsOwnPropertyId(builtin) && g_pGlobalObject)
            Variable_WriteToObject(g_pGlobalObject, builtin, static_cast<int32_t>(kArrayNoIndex), &args[1]);
        return;
    }
    Variable_WriteGlobal(Variable_FindOrAddSlot(name), static_cast<int32_t>(kArrayNoIndex), &args[1]);
}

void F_VariableInstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const char* name = Arg_GetString(args, 1);
    bool exists = false;
    if (args[0].Kind() == kValueStruct) {
        exists = Variable_ExistsInObject(args[0].obj, name);
    } else {
        InstanceIterator it;
        InstanceIterator_Init(&it, Arg_GetInt32(args, 0), self, other, false);
        // Any one instance covered by the target is enough, so the search stops at the first that
        // has the variable.
        for (CInstance* instance; !exists && (instance = InstanceIterator_Current(&it));
             InstanceIterator_Next(&it)) {
            // The deactivated and deleted states are consulted only for real instances, since the
            // iterator may hand out objects of another kind. The skip still advances the iterator.
            if (instance->m_kind == kObjectInstance &&
                (instance->IsDeactivated() || (instance->m_instanceFlags & kInstanceDeleted)))
                continue;
            exists = Variable_ExistsInObject(instance, name);
        }
    }
    SetBool(result, exists);
}

void F_VariableInstanceGet(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    ReadByName(result, FindObject(self, other, args[0]), Arg_GetString(args, 1));
}

void F_VariableInstanceSet(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    Variable_SetByName(self, other, args[0], args[1], args[2]);
}

void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    HbObjectBase* object = FindObject(self, other, args[0]);
    SetByName(&result, object, Arg_GetString(args, 1), args[2], SetForm::kPre);
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    HbObjectBase* object = FindObject(self, other, args[0]);
    SetByName(&result, object, Arg_GetString(args, 1), args[2], SetForm::kPost);
}

void F_VariableInstanceGetNames(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    HbObjectBase* object = FindObject(self, other, args[0]);
    // The empty array is in place before the object is tested, so a missing target returns an
    // empty list, where F_VariableInstanceNamesCount returns -1.
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
    if (!object || !object->m_map) return;
    int32_t next = 0;
    // This walks the map's raw table, where a hash of 0 marks an unused slot. Names therefore come
    // in table order, which scripts cannot take as the order of creation.
    for (uint32_t i = 0; i < object->m_map->Capacity(); ++i) {
        const PropertyMap::Slot& entry = object->m_map->SlotAt(i);
        if (entry.hash == 0) continue;
        // The array grows by one for each name found, so if it cannot grow, the names gathered so
        // far are still returned.
        if (!result.arr->Resize(next + 1)) return;
        RValue_InitString(result.arr->ElementAt(next++), Variable_GetName(entry.key));
    }
}

void F_VariableInstanceNamesCount(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    HbObjectBase* object = FindObject(self, other, args[0]);
    // The answer is -1 without an object and 0 for an object that has no map yet.
    SetReal(result, !object ? -1.0 : object->m_map ? static_cast<double>(object->m_map->Count()) : 0.0);
}

void F_VariableStructRemove(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    Variable_RemoveByName(self, other, args[0], args[1]);
}

struct VariableRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// Most variable_struct names share the handler of their variable_instance counterpart, so a change
// to such a handler alters both. The pre, post and remove forms exist for structs only.
const VariableRow kVariableRows[] = {
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_global_get", F_VariableGlobalGet, 1},
    {"variable_global_set", F_VariableGlobalSet, 2},
    {"variable_instance_exists", F_VariableInstanceExists, 2},
    {"variable_instance_get", F_VariableInstanceGet, 2},
    {"variable_instance_set", F_VariableInstanceSet, 3},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1},
    {"variable_instance_names_count", F_VariableInstanceNamesCount, 1},
    {"variable_struct_exists", F_VariableInstanceExists, 2},
    {"variable_struct_get", F_VariableInstanceGet, 2},
    {"variable_struct_set", F_VariableInstanceSet, 3},
    {"variable_struct_set_pre", F_VariableStructSetPre, 3},
    {"variable_struct_set_post", F_VariableStructSetPost, 3},
    {"variable_struct_get_names", F_VariableInstanceGetNames, 1},
    {"variable_struct_names_count", F_VariableInstanceNamesCount, 1},
    {"variable_struct_remove", F_VariableStructRemove, 2},
};

}  // namespace

void Variable_SetByName(CInstance* self, CInstance* other, const RValue& target, const RValue& name,
                        const RValue& value) {
    HbObjectBase* object = FindObject(self, other, target);
    // SetByName expects a result to write to, but the plain form leaves it alone, so this
    // placeholder stays undefined.
    RValue ignored = RValue_Undefined();
    SetByName(&ignored, object, Arg_GetString(&name, 0), value, SetForm::kPlain);
    RValue_Free(&ignored);
}

void Variable_RemoveByName(CInstance* self, CInstance* other, const RValue& target, const RValue& name) {
    HbObjectBase* object = FindObject(self, other, target);
    if (!object) return;
    const char* text = Arg_GetString(&name, 0);
    const int32_t builtin = BuiltinVar_Find(text);
    const int32_t id = builtin >= 0 ? builtin : Variable_FindSlot(text);
    if (id < 0) return;
    // Only the object's own map is searched, so a value inherited from the prototype stays visible
    // after the removal.
    PropertyMap::Slot* entry = FindOwnEntry(object, id, text, builtin >= 0);
    if (!entry) return;
    // The key is taken from the entry because a built-in name may have been found under its user
    // slot id, in which case `id` would remove the wrong key.
    const int32_t key = entry->key;
    if (RValue* node = entry->value) {
        // The value is freed and reset to undefined before its node returns to the pool, so that
        // the node carries no stale pointer. The map entry goes last, because `entry` points into
        // the map.
        RValue_Free(node);
        RValue_MakeUndefined(node);
        ValuePool_Release(node, nullptr);
    }
    object->m_map->Remove(key);
}

bool Variable_ExistsInObject(HbObjectBase* object, const char* name) {
    if (!object) return false;
    const int32_t builtin = BuiltinVar_Find(name);
    const int32_t id = builtin >= 0 ? builtin : Variable_FindSlot(name);
    if (id < 0) return false;
    // Instances are asked through the general read, so built-ins served by a getter count as
    // existing. Other objects are judged by their own slots and their prototype's.
    if (object->m_kind == kObjectInstance) {
        RValue value = RValue_Unset();
        const bool exists =
            Variable_ReadFromObject(object, id, static_cast<int32_t>(kArrayNoIndex), &value, false, false) &&
            !IsUnset(value);
        RValue_Free(&value);
        return exists;
    }
    if (HasProperty(object, id)) return true;
    // On a struct, a variable with a built-in name may be stored under a user slot id instead, so
    // that id is tried too, as FindOwnEntry does for removal.
    if (builtin < 0) return false;
    const int32_t user = Variable_FindSlot(name);
    return user >= 0 && HasProperty(object, user);
}

void Variable_RegisterFunctions() {
    for (const VariableRow& row : kVariableRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}
