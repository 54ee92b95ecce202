// Shared by the code-object, script, call and with suites: a game with its global object, a
// compiled function table of the test's own functions, and the console captured.
#pragma once

#include <string>

#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "gc_test_support.h"

namespace script_test {

inline std::string& Console() {
    static std::string text;
    return text;
}

class ScriptTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        Console().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Console() += text; };
    }
    void TearDown() override {
        Script_Free();
        Code_DestroyTable();
        GameCode_SetScriptTable(nullptr, 0);
        Builtin_ClearTable();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        g_CodeExecutionEnabled = true;
        RequestedRoom = kRoomNone;
        CollectorTest::TearDown();
    }
};

}  // namespace script_test
