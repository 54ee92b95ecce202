/*
 * Routes failed physics checks to an installed handler, or to the debug console while there is
 * none. The engine's handler joins the expression and the shared context text into one runtime
 * error.
 */
#include "physics/physics_assert.h"

#include <cstdio>

#include "core/console.h"
#include "core/runtime_error.h"

void (*Physics_AssertHandler)(int holds, const wchar_t* expression) = nullptr;
char Physics_AssertContext[kPhysicsAssertContextSize] = {};

void Physics_SetAssertHandler() {
    Physics_AssertHandler = Physics_ReportAssert;
    Physics_AssertContext[0] = '\0';
}

void Physics_ReportAssert(int holds, const wchar_t* expression) {
    if (holds != 0) return;
    char text[kPhysicsAssertReportSize];
    // Longer text is cut to fit the buffer, and a null expression prints as nothing.
    std::snprintf(text, sizeof text, "%ls %s", expression ? expression : L"", Physics_AssertContext);
    Runtime_ErrorText(text);
}

bool Physics_CheckFailed(const wchar_t* expression) {
    if (Physics_AssertHandler)
        Physics_AssertHandler(0, expression);
    else
        DebugConsole().Output("%ls\n", expression);
    return false;
}
