// Shared by the variable suites: the run-loop game with the built-in variables registered, three
// objects (oEnemy, its child oEnemyFast, oPlayer with Other 6 and Other 9 handlers) and helpers
// that read and write built-ins by name.
#pragma once

#include <string>

#include "builtins/builtins_install.h"
#include "core/array.h"
#include "core/builtin_variables.h"
#include "core/variable_names.h"
#include "run/builtin_vars.h"
#include "run/game_commands.h"
#include "run/run_install.h"
#include "run/run_test_support.h"
#include "run/variable_access.h"

namespace variable_test {

constexpr int32_t kEnemy = 0;
constexpr int32_t kEnemyFast = 1;
constexpr int32_t kPlayer = 2;
constexpr int32_t kMissingObject = 77;

inline RValue Real(double value) {
    return RValue_Real(value);
}

inline RValue Text(const char* text) {
    RValue value = RValue_Unset();
    RValue_InitString(&value, text);
    return value;
}

// Built-ins read and written by name through the registry, as compiled code reaches them by id.
struct RegistryAccess {
    static int32_t Id(const char* name) {
        const int32_t id = BuiltinVar_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    static RValue Get(CInstance* self, const char* name,
                      int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
        RValue out = RValue_Unset();
        BuiltinVar_Get(self, Id(name), index, &out);
        return out;
    }
    static double GetReal(CInstance* self, const char* name,
                          int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
        RValue out = Get(self, name, index);
        EXPECT_EQ(out.Kind(), kValueNumber) << name;
        return out.real;
    }
    static std::string GetText(CInstance* self, const char* name) {
        RValue out = Get(self, name);
        std::string text = RValue_StringText(&out);
        RValue_Free(&out);
        return text;
    }
    static bool Set(CInstance* self, const char* name, RValue value,
                    int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
        const bool done = BuiltinVar_Set(self, Id(name), index, &value);
        RValue_Free(&value);
        return done;
    }
    static bool Set(CInstance* self, const char* name, double value,
                    int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
        return Set(self, name, Real(value), index);
    }

    // The message of the runtime error the operation raises; "" when it raises none.
    template <typename Operation>
    static std::string ErrorOf(Operation operation) {
        try {
            operation();
        } catch (const HbTSKException& e) {
            return e.Message();
        }
        return "";
    }
};

class VariableTest : public run_test::RunTest, public RegistryAccess {
protected:
    void SetUp() override {
        RunTest::SetUp();
        pack::ObjectRecord enemy = run_test::Object("oEnemy");
        pack::ObjectRecord fast = run_test::Object("oEnemyFast", kEnemy);
        pack::ObjectRecord player = run_test::Object("oPlayer");
        run_test::Handle(player, kEventOther, 6, 0);
        run_test::Handle(player, kEventOther, 9, 1);
        ASSERT_EQ(run_test::LoadObjects({enemy, fast, player}), "");
        Run_InstallHooks();
        Builtins_InstallHooks();
        Game_InitRunState();
        GlobalVars_Reset();
        BuiltinVar_Init();
        g_ArrayError = {};
        g_VariableNoInstance = false;
    }
    void TearDown() override {
        BuiltinVar_Clear();
        Game_FreeRunState();
        RunTest::TearDown();
    }
};

}  // namespace variable_test
