#include "physics/physics_assert.h"

#include "core/console.h"

void (*Physics_AssertHandler)(int holds, const wchar_t* expression) = nullptr;

bool Physics_Check(bool holds, const wchar_t* expression) {
    if (holds) return true;
    if (Physics_AssertHandler)
        Physics_AssertHandler(0, expression);
    else
        DebugConsole().Output("%ls\n", expression);
    return false;
}
