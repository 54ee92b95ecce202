// The file family registered on a game with its own save area and bundle: calls go through the
// real built-in table, console lines are collected, and every open file is closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builtin_test_values.h"
#include "builtins/file_builtins.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/runtime_error.h"
#include "core/save_area_fixture.h"
#include "data/data_install.h"
#include "support/script_error_catch.h"

class FileFamilyTest : public tessel_test::GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        Data_InstallHooks();
        InitFileFunctions();
        console_.clear();
        g_DebuggerConsoleOutput = [](const char* text) { console_ += text; };
    }
    void TearDown() override {
        File_CloseAll();
        Builtin_ClearTable();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        GameFilesTest::TearDown();
    }

    // The message of the script error the call raised, "" when none.
    static std::string ErrorOf(const char* name, std::initializer_list<V> args = {}) {
        const std::vector<V> copy(args);
        return ScriptErrorOf([&] { CallArgs(name, copy); });
    }
    // The result of a call whose error is suppressed, as a handler leaves it after reporting.
    static V Suppressed(const char* name, std::initializer_list<V> args = {}) {
        g_RuntimeErrorsSuppressed = true;
        V result = CallArgs(name, std::vector<V>(args));
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        return result;
    }
    static const std::string& ConsoleText() { return console_; }
    static void ClearConsole() { console_.clear(); }

    static inline std::string console_;
};
