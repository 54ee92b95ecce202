/*
 * Tests a value by its kind alone: numbers, bools and method objects pass, with no lookup of
 * whether a number names a script; the rest raise an error.
 */
#include "draw/script_reference.h"

#include "core/object_base.h"
#include "core/runtime_error.h"

bool CheckScriptReference(const RValue& value, const char* name) {
    switch (value.Kind()) {
        case kValueNumber:
        case kValueInt32:
        case kValueInt64:
        case kValueBool:
            return true;
        case kValueStruct:
            if (value.obj && value.obj->m_kind == kObjectMethod) return true;
            break;
        default:
            break;
    }
    Runtime_Error("%s :: invalid script reference", name);
    return false;
}
