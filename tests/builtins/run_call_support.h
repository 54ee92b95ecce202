// Calls of registered built-ins on an instance (self and other), for the suites of the built-ins
// that act on the run: the names registered by InitMiscFunctions around each test.
#pragma once

#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "builtins/misc_builtins.h"
#include "core/path_text.h"
#include "support/script_error_catch.h"

inline V CallOn(CInstance* self, const char* name, const std::vector<V>& args = {}) {
    int32_t id = -1;
    EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (const V& a : args) pointers.push_back(const_cast<RValue*>(&a.Raw()));
    V result = V::Undefined();
    Builtin_Call(self, self, result.Raw(), static_cast<int>(pointers.size()), id, pointers.data());
    return result;
}

inline std::string ErrorOfCall(CInstance* self, const char* name, const std::vector<V>& args = {}) {
    return ScriptErrorOf([&] { CallOn(self, name, args); });
}

// A struct member of a result by name ("" kind check left to the caller).
inline V Member(const V& object, const char* name) {
    if (object.Raw().Kind() != kValueStruct || !object.Raw().obj) return V::Undefined();
    const RValue* value = object.Raw().obj->GetVarByName(name);
    return value ? V::Of(*value) : V::Undefined();
}

// InitMiscFunctions with version-2 game data around each test.
class MiscTableScope {
public:
    MiscTableScope() {
        saved_ = GameDataV2;
        GameDataV2 = true;
        InitMiscFunctions();
    }
    ~MiscTableScope() {
        Builtin_ClearTable();
        GameDataV2 = saved_;
    }

private:
    bool saved_;
};
