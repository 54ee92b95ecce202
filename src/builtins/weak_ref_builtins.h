// The weak-reference built-ins weak_ref_create(struct) and weak_ref_alive(weak reference), with
// their final texts; the maths family registers them (builtins/math_builtins.h).
#pragma once

#include "core/object_base.h"

// result := a new weak reference to the struct argument.
void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := whether the weak reference's target is alive; undefined for another argument.
void F_WeakRefAlive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
