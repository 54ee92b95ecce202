// Variables by name: globals, the variables of instances and the members of structs whose names
// are only known at run time. A name becomes its name id (the built-in variable's index, else the
// user slot id) and the chosen object's property of that id is read or written whole.
// InitMiscFunctions registers the sixteen names.
#pragma once

#include "core/object_base.h"

// Compiled code's forms. The target is a struct or a target number (instance id, object index,
// -1 self, -2 other, -3 all, -5 global); the first instance of the walk is used.
void Variable_SetByName(CInstance* self, CInstance* other, const RValue& target, const RValue& name,
                        const RValue& value);
void Variable_RemoveByName(CInstance* self, CInstance* other, const RValue& target, const RValue& name);
// Whether the object has the named variable (instances through their built-ins too).
bool Variable_ExistsInObject(HbObjectBase* object, const char* name);

void Variable_RegisterFunctions();
