// Calls the vertex-format and vertex-buffer built-ins by name through the built-in table, as
// compiled code does, with the families registered once per process and the console captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/rvalue.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_format.h"
#include "support/script_error_catch.h"

namespace gfx_test {

inline void RegisterVertexBuiltins() {
    static const bool registered = [] {
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
        return true;
    }();
    (void)registered;
}

// The result as a number (-12345 for anything else); the arguments are numbers.
inline double VCall(const char* name, std::vector<double> args = {}) {
    RegisterVertexBuiltins();
    int32_t id = -1;
    EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
    std::vector<RValue> values;
    for (double a : args) values.push_back(RValue_Real(a));
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result = RValue_Undefined();
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(values.size()), id, pointers.data());
    const double number = result.Kind() == kValueNumber ? result.real : -12345.0;
    RValue_Free(&result);
    return number;
}

// The script error a call raised, "" for none.
inline std::string VError(const char* name, std::vector<double> args = {}) {
    return ScriptErrorOf([&] { VCall(name, args); });
}

// Finishes a format from add built-in names ("position", "colour", ...); its id.
inline int FormatOf(const std::vector<std::string>& adds) {
    VCall("vertex_format_begin");
    for (const std::string& a : adds) VCall(("vertex_format_add_" + a).c_str());
    return static_cast<int>(VCall("vertex_format_end"));
}

}  // namespace gfx_test
