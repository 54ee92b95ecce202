/*
 * Makes weak-reference structs and reports whether one still has a target. Creation links both
 * sides: the weak reference points at its target, and the target is told of the weak reference.
 * The alive test then needs no search, just a look at the stored pointer.
 */
#include "builtins/weak_ref_builtins.h"

#include "core/runtime_error.h"
#include "core/weak_ref.h"

void F_WeakRefCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_Error("incorrect number of arguments to weak_ref_create");
        return;
    }
    if (args[0].Kind() != kValueStruct || !args[0].obj) {
        Runtime_Error("invalid argument passed to weak_ref_create");
        return;
    }
    HbObjectBase* target = args[0].obj;
    auto* weak = new CWeakRef();
    weak->SetTarget(target);
    target->AddWeakRef(weak);
    RValue_Free(&result);
    result.obj = weak;
    result.flags = 0;
    result.kind = kValueStruct;
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_Error("incorrect number of arguments to weak_ref_alive");
        return;
    }
    RValue_Free(&result);
    const RValue& argument = args[0];
    // The struct kind alone is not enough: the cast below is valid only for an object whose m_kind
    // is kObjectWeakRef.
    if (argument.Kind() != kValueStruct || !argument.obj || argument.obj->m_kind != kObjectWeakRef) {
        RValue_MakeUndefined(&result);
        return;
    }
    result.real = static_cast<const CWeakRef*>(argument.obj)->m_target ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}
