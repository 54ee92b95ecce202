// The `method` built-in: a method value binding a self to a function. InitMathFunctions registers
// it; Builtins_InstallHooks hands it to Method_Call.
#pragma once

#include "core/object_base.h"

// method(self, function): argument 0 undefined (or a struct without object) binds nothing, a
// struct binds it, a number binds the first instance of that target ("Unable to find instance for
// id %d" when none); argument 1 a function object, a built-in index, a script id or index.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
