// Calls a registered built-in by name as compiled code does, with `self` as both self and other.
// The call takes the argument values and releases them afterwards, also when the call raises.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/rvalue.h"

namespace tessel_test {

inline const RValue& CallBuiltin(CInstance* self, RValue& result, const char* name,
                                 std::vector<RValue> args) {
    struct Release {
        std::vector<RValue>& values;
        ~Release() {
            for (RValue& v : values) RValue_Free(&v);
        }
    } release{args};
    int32_t id = -1;
    EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    Builtin_Call(self, self, result, static_cast<int>(args.size()), id, pointers.data());
    return result;
}

}  // namespace tessel_test
