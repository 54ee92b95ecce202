// The interpreter's fixture: a game of assembled programs loaded by the real loader, the
// interpreter's handlers and hooks installed, the try built-ins behind their real handlers, and a
// few built-ins of the tests' own that read and report what the running code sees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/error_object.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/runtime_builtins.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "vm/assembled_game_support.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/vm_install.h"

namespace vm_test {

// Puts the handler behind the name, registering it first when the table lacks it.
inline void EnsureBuiltin(const char* name, BuiltinHandler handler, int argc) {
    int32_t id;
    if (Builtin_FindId(name, &id))
        Builtin_ReplaceHandler(name, handler);
    else
        Builtin_Register(name, handler, argc);
}

inline int32_t BuiltinId(const char* name) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    return id;
}

class InterpreterTest : public AssembledGameTest {
protected:
    void SetUp() override {
        // Every load appends the built-ins again: start from an empty table so that the tests'
        // own stay below the script ids.
        Builtin_ClearTable();
        AssembledGameTest::SetUp();
        saved_execute_ = VM_Execute;
        VM_InstallHooks();
        EnsureBuiltin("@@try_hook@@", F_TryHook, 2);
        EnsureBuiltin("@@try_unhook@@", F_TryUnhook, 0);
        JS_ResetPendingException();
        saved_headless_ = HeadlessMode;
        HeadlessMode = true;  // errors shown without a dialog
    }
    void TearDown() override {
        for (CCode* c : codes_) delete c;
        codes_.clear();
        Builtin_ReplaceHandler("@@try_hook@@", Nothing);
        Builtin_ReplaceHandler("@@try_unhook@@", Nothing);
        JS_ResetPendingException();
        g_VMTrace = g_VMDisassemble = g_VMDebugServer = false;
        g_RuntimeErrorsSuppressed = false;
        g_ErrorAborting = false;
        EXPECT_EQ(g_VMCurrentActivation, nullptr) << "every run unlinks itself";
        EXPECT_EQ(VM_StackPoolStats().segmentsInUse, 0) << "every run gives its segment back";
        VM_Execute = saved_execute_;
        HeadlessMode = saved_headless_;
        VM_ResetHandlers();
        AssembledGameTest::TearDown();
    }

    // Loads the program with its scripts (named "scr_<code name>" for every code but the first,
    // which is the main program) and prepares the scripts.
    // Code objects of an earlier load read its freed image: they go first, so that no decoded
    // table keyed by their code address outlives them.
    void Load(const std::string& text, std::vector<std::string> script_codes = {},
              const std::vector<pack::ObjectRecord>& objects = {}) {
        for (CCode* c : codes_) delete c;
        codes_.clear();
        pack::AssembledProgram program;
        std::string error;
        ASSERT_TRUE(pack::AssembleBytecode(text, &program, &error)) << error;
        std::vector<pack::ScriptEntry> scripts;
        for (const std::string& name : script_codes) {
            const int32_t index = program.CodeIndex(name);
            ASSERT_GE(index, 0) << name;
            scripts.push_back({false, "scr_" + name, static_cast<uint32_t>(index), false});
        }
        LoadAssembled(text, scripts, objects);
        ASSERT_TRUE(Script_Prepare());
    }

    CCode* Code(int32_t index = 0) {
        codes_.push_back(new CCode(index, 0));
        return codes_.back();
    }

    // Runs code 0 through Code_Execute and answers its result.
    RValue Run(CInstance* self = nullptr) {
        RValue result = RValue_Undefined();
        Code_Execute(self, self, Code(0), &result, 0);
        return result;
    }

    // The message of the script exception the call throws; "" when none.
    template <typename F>
    static std::string ExceptionOf(F&& f) {
        try {
            f();
        } catch (const HbTSKException& e) {
            return e.Message();
        }
        return "";
    }

    std::vector<CCode*> codes_;
    decltype(VM_Execute) saved_execute_ = nullptr;
    bool saved_headless_ = false;
};

}  // namespace vm_test
