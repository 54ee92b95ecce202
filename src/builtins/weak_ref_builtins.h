// The weak-reference built-ins weak_ref_create(struct) and weak_ref_alive(weak reference), with
// their final texts, and the maths family's registration.
// Interim: InitMathFunctions registers only these two until the maths family lands.
#pragma once

#include "core/object_base.h"

// result := a new weak reference to the struct argument.
void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := whether the weak reference's target is alive; undefined for another argument.
void F_WeakRefAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the maths family in the built-in function table.
void InitMathFunctions();
