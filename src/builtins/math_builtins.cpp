#include "builtins/math_builtins.h"

#include "builtins/weak_ref_builtins.h"
#include "core/builtin_table.h"

void InitMathFunctions() {
    Builtin_Register("weak_ref_create", F_WeakRefCreate, 1);
    Builtin_Register("weak_ref_alive", F_WeakRefAlive, 1);
}
