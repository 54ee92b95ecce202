// A fixture that calls the ds_* built-ins as scripts do: through the registered table entry, with
// the arguments in an array and the result preset to undefined.
#pragma once

#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "data/ds_ids.h"
#include "ds_tables_fixture.h"

namespace data_test {

class DsBuiltinsTest : public DsTablesTest {
protected:
    void SetUp() override {
        DsTablesTest::SetUp();
        Builtin_ClearTable();
        InitDSFunctions();
    }
    void TearDown() override {
        Builtin_ClearTable();
        DsTablesTest::TearDown();
    }

    // Calls the named built-in; the arguments are released afterwards, the result is the caller's.
    static RValue Call(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        BuiltinHandler handler = nullptr;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        Builtin_GetById(id, nullptr, &handler, nullptr);
        RValue result = Undefined();
        const char* previous = CurrentBuiltinName;
        CurrentBuiltinName = name;
        struct Release {
            std::vector<RValue>& args;
            const char* previous;
            ~Release() {
                for (RValue& arg : args) RValue_Free(&arg);
                CurrentBuiltinName = previous;
            }
        } release{args, previous};
        handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    static double Num(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        EXPECT_EQ(r.Kind(), kValueNumber) << name;
        return r.real;
    }
    // The message a call raises ("" for none).
    static std::string Error(const char* name, std::vector<RValue> args) {
        return ErrorOf([&] {
            RValue r = Call(name, args);
            RValue_Free(&r);
        });
    }
    static std::string Text(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        EXPECT_EQ(r.Kind(), kValueString);
        std::string text = RValue_StringText(&r);
        RValue_Free(&r);
        return text;
    }
};

}  // namespace data_test
