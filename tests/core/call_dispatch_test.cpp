// Calls out of compiled code: built-ins by index, methods and numbers naming a function, and
// native extension functions.
#include "core/call_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "builtins/type_builtins.h"
#include "core/arg_access.h"
#include "core/hooks.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "script_test_support.h"
#include "support/script_error_catch.h"

namespace {

using script_test::ScriptTest;

// What the last handler or method body saw on entry. The argc of -1 is a value no call passes, so
// finding it afterwards means that nothing ran.
struct Seen {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    uint32_t resultKind = 0;
    std::string builtinName;
    int argc = -1;
    int32_t refCount = 0;
    double sum = 0;
};
Seen g_seen;
// When set, AddHandler records this string's reference count during the call. Copies made for the
// arguments may be released on return, so a check afterwards would miss them.
RefString* g_watched = nullptr;

// Built-ins receive their arguments as one contiguous array of values, while MethodBody below gets
// an array of pointers. The dispatcher has to convert between the two forms.
void AddHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_seen.self = self;
    g_seen.other = other;
    g_seen.resultKind = result.Kind();
    g_seen.builtinName = CurrentBuiltinName;
    g_seen.argc = argc;
    if (g_watched) g_seen.refCount = g_watched->m_refCount;
    result = RValue_Real(Arg_GetReal(args, 0) + Arg_GetReal(args, 1));
}

RValue& MethodBody(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    g_seen.self = self;
    g_seen.other = other;
    g_seen.resultKind = result.Kind();
    g_seen.argc = argc;
    g_seen.sum = 0;
    for (int i = 0; i < argc; ++i) g_seen.sum += args[i]->real;
    result = RValue_Real(g_seen.sum);
    // Compiled functions return the same result reference they were given, besides writing the
    // value through it.
    return result;
}

// Both names share one body, since these tests look at how a call is routed and not at which
// script it runs.
GameCodeScriptEntry g_entries[] = {
    {"tsk_Script_Zero", reinterpret_cast<void*>(MethodBody), nullptr},
    {"tsk_Script_Three", reinterpret_cast<void*>(MethodBody), nullptr},
};

class CallTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_seen = Seen{};
        g_watched = nullptr;
        // The order matters: the tests call built-in 0 and expect "add".
        Builtin_Register("add", AddHandler, 2);
        Builtin_Register("method", F_Method, 2);
        Builtins_InstallHooks();
        GameCode_SetScriptTable(g_entries, 2);
        // Record 3 pairs script id 100003 with compiled entry 1. Records 1 and 2 are empty, so
        // 100001 lies inside the range but names nothing to call.
        const ScriptRecord records[] = {
            {"tsk_Script_Zero", 0}, {nullptr, 0}, {nullptr, 0}, {"tsk_Script_Three", 1}};
        Script_LoadRecords(records, 4);
        Script_Prepare();
        self_ = reinterpret_cast<CInstance*>(gc_test::NewStruct());
        other_ = reinterpret_cast<CInstance*>(gc_test::NewStruct());
    }
    void TearDown() override {
        // The saved value was taken when the fixture was constructed, before SetUp installed the
        // hooks.
        Method_Builtin = saved_method_;
        ScriptTest::TearDown();
    }
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    decltype(Method_Builtin) saved_method_ = Method_Builtin;
};

TEST_F(CallTest, BuiltinCallPassesPlainCopiesAndNamesTheBuiltin) {
    RValue text;
    RValue_InitString(&text, "seven");
    g_watched = text.str;
    RValue a = RValue_Real(2), b = RValue_Real(5);
    RValue* args[] = {&a, &b, &text};
    RValue result;
    // The result starts as a string, so the handler seeing undefined proves that the old value was
    // cleared before the call.
    RValue_InitString(&result, "old");
    CurrentBuiltinName = "caller";
    Builtin_Call(self_, other_, result, 3, 0, args);
    EXPECT_EQ(g_seen.resultKind, kValueUndefined);
    EXPECT_EQ(g_seen.builtinName, "add");
    EXPECT_EQ(g_seen.self, self_);
    EXPECT_EQ(g_seen.other, other_);
    EXPECT_EQ(g_seen.argc, 3);
    EXPECT_EQ(g_seen.refCount, 1);  // no count taken for the copies
    EXPECT_EQ(result.real, 7);
    EXPECT_STREQ(CurrentBuiltinName, "caller");

    // An argument error inside names the built-in, and the name is restored as it unwinds.
    RValue* bad[] = {&text, &b};
    EXPECT_EQ(
        ScriptErrorOf([&] { Builtin_Call(self_, other_, result, 2, 0, bad); }).rfind("add argument 1 ", 0),
        0u);
    EXPECT_STREQ(CurrentBuiltinName, "caller");
    CurrentBuiltinName = "";
    RValue_Free(&text);
}

// The kinds of the first N positions a handler is handed, and the count it sees.
std::vector<uint32_t> g_kinds;
// N is how many positions the handler reads, whatever argc says, so it must not exceed the larger
// of the registered count and argc.
template <int N>
void ReadsPositions(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    g_seen.argc = argc;
    g_kinds.clear();
    for (int i = 0; i < N; ++i) g_kinds.push_back(args[i].Kind());
}

// A handler reads up to its registered count whatever the caller passed: the missing positions
// are undefined, also past the stack buffer, and the handler sees the caller's count.
TEST_F(CallTest, ShortCallsArePaddedToTheRegisteredCount) {
    struct Case {
        int registered;
        BuiltinHandler handler;
        int argc;
    };
    // The cases are one argument of three, none of three, two of twenty, a count of -1 with
    // nothing to pad, and four arguments to a built-in registered with two. In the last one the
    // extra arguments must still arrive.
    const Case cases[] = {{3, ReadsPositions<3>, 1},
                          {3, ReadsPositions<3>, 0},
                          {20, ReadsPositions<20>, 2},
                          {-1, ReadsPositions<0>, 0},
                          {2, ReadsPositions<4>, 4}};
    RValue values[4] = {RValue_Real(1), RValue_Real(2), RValue_Real(3), RValue_Real(4)};
    RValue* args[] = {&values[0], &values[1], &values[2], &values[3]};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered);
        // Two cases share the count 3, so argc is part of the name, giving "padded3_1" and
        // "padded3_0". With equal names the lookup would return the first entry for both.
        const std::string name = "padded" + std::to_string(c.registered) + "_" + std::to_string(c.argc);
        ASSERT_TRUE(Builtin_Register(name.c_str(), c.handler, c.registered));
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(name.c_str(), &id));
        RValue result = RValue_Undefined();
        Builtin_Call(self_, other_, result, c.argc, id, args);
        EXPECT_EQ(g_seen.argc, c.argc);
        // Positions below argc hold the caller's numbers and the rest are undefined. For twenty
        // registered and two passed, 0 and 1 are numbers and 2 to 19 are undefined.
        for (size_t i = 0; i < g_kinds.size(); ++i)
            EXPECT_EQ(g_kinds[i], static_cast<int>(i) < c.argc ? kValueNumber : kValueUndefined) << i;
    }
}

TEST_F(CallTest, BuiltinCallRefusesIndicesOutsideTheTable) {
    RValue result = RValue_Undefined();
    // The table's count is the first index past its end. The value 100000 lies in the script
    // range, which this call does not accept either.
    for (int index : {-1, g_BuiltinTable.count, 100000}) {
        EXPECT_EQ(ScriptErrorOf([&] { Builtin_Call(self_, other_, result, 0, index, nullptr); }),
                  "attempting to call invalid function with script index " + std::to_string(index));
    }
    EXPECT_EQ(g_seen.argc, -1);
}

TEST_F(CallTest, NumbersNamingAFunctionBecomeUnboundMethods) {
    RValue a = RValue_Real(2), b = RValue_Real(5);
    RValue* args[] = {&a, &b};
    RValue result = RValue_Undefined();
    // Id 100003 leads through record 3 to MethodBody. The number carries no bound struct, so the
    // caller's self and other are passed on, and 2 + 5 gives 7.
    Method_Call(self_, other_, result, 2, RValue_Real(100003), args);
    EXPECT_EQ(g_seen.self, self_);
    EXPECT_EQ(g_seen.other, other_);
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_EQ(result.real, 7);

    // The record is reset so that the argc checked next can only come from the call to built-in 0.
    g_seen = Seen{};
    Method_Call(self_, other_, result, 2, RValue_Real(0), args);  // built-in 0
    EXPECT_EQ(g_seen.argc, 2);
    EXPECT_EQ(result.real, 7);

    EXPECT_EQ(ScriptErrorOf([&] { Method_Call(self_, other_, result, 0, RValue_Real(99999), args); }),
              "attempting to call invalid function with script index 99999");
    // The linker binds a compiled name the table lacks to -1.
    EXPECT_EQ(ScriptErrorOf([&] { Method_Call(self_, other_, result, 0, RValue_Real(-1), args); }),
              "attempting to call invalid function with script index -1");
    EXPECT_EQ(ScriptErrorOf([&] { Method_Call(self_, other_, result, 0, RValue_Real(100001), args); }),
              "attempting to call invalid function with script index 100001");  // an empty entry
    // With errors suppressed, the same bad id sets the flag and the call returns without running
    // anything, so code after it continues.
    g_RuntimeErrorsSuppressed = true;
    g_seen = Seen{};
    Method_Call(self_, other_, result, 0, RValue_Real(99999), args);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(g_seen.argc, -1);
}

TEST_F(CallTest, OnlyMethodsAreCalled) {
    RValue result = RValue_Undefined();
    RValue plain;
    plain.flags = 0;
    // A plain struct has the same value kind as a method but is not callable, so the check has to
    // look at the object and not just the kind.
    RValue_NewStruct(&plain);
    RValue text;
    RValue_InitString(&text, "script");
    for (const RValue* callee : {&plain, &text}) {
        EXPECT_EQ(ScriptErrorOf([&] { Method_Call(self_, other_, result, 0, *callee, nullptr); }),
                  "argument is not a method, unable to call");
    }
    RValue_Free(&text);
}

TEST_F(CallTest, ABoundMethodRunsWithItsStructAsSelf) {
    HbObjectBase* bound = gc_test::NewStruct();
    RValue method;
    RValue_NewMethod(&method, MethodBody, reinterpret_cast<CInstance*>(bound));
    RValue a = RValue_Real(1);
    RValue* args[] = {&a};
    RValue result;
    RValue_InitString(&result, "old");
    // The bound struct replaces only self; other is still the caller's. The old string in the
    // result is cleared first, as for built-ins.
    Method_Call(self_, other_, result, 1, method, args);
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(bound));
    EXPECT_EQ(g_seen.other, other_);
    EXPECT_EQ(g_seen.resultKind, kValueUndefined);
    EXPECT_EQ(result.real, 1);

    RValue unbound;
    // A null self leaves the method unbound, so the caller's self is used.
    RValue_NewMethod(&unbound, MethodBody, nullptr);
    Method_Call(self_, other_, result, 1, unbound, args);
    EXPECT_EQ(g_seen.self, self_);
}

TEST_F(CallTest, AScriptObjectFunctionGetsCountedCopies) {
    RValue method;
    RValue_NewScriptRef(&method);
    // This object carries a built-in style function, so the call has to go through the contiguous
    // argument array and not the pointer array.
    static_cast<CScriptRef*>(method.obj)->m_builtin = AddHandler;
    RValue text;
    RValue_InitString(&text, "x");
    g_watched = text.str;
    RValue a = RValue_Real(3);
    RValue* args[] = {&a, &a, &text};
    RValue result = RValue_Undefined();
    Method_Call(self_, other_, result, 3, method, args);
    // The count is 2 during the call, one for the test's string and one for the copy, and drops
    // back to 1 when the copy is released. Builtin_Call differs here: its copies take no count.
    EXPECT_EQ(g_seen.refCount, 2);
    EXPECT_EQ(text.str->m_refCount, 1);
    EXPECT_EQ(result.real, 6);
    RValue_Free(&text);
}

TEST_F(CallTest, MethodBuiltinBindsAndWraps) {
    HbObjectBase* bound = gc_test::NewStruct();
    RValue args[2];
    // The value is filled in by hand to refer to the existing struct, so the method's bound self
    // can be compared with that same object.
    args[0].obj = bound;
    args[0].flags = 0;
    args[0].kind = kValueStruct;
    args[1] = RValue_Real(100003);
    RValue method = RValue_Undefined();
    F_Method(method, self_, other_, 2, args);
    ASSERT_EQ(method.Kind(), kValueStruct);
    auto* ref = static_cast<CScriptRef*>(method.obj);
    EXPECT_STREQ(ref->m_className, "method");
    EXPECT_EQ(ref->m_prototype, Method_SharedPrototype());
    EXPECT_EQ(ref->m_function, &MethodBody);
    EXPECT_EQ(ref->m_boundSelf.obj, bound);
    // The method shares the static object of script 100003 and does not get its own, so state kept
    // there is common to every method made from that script.
    EXPECT_EQ(ref->m_static, Script_GetStatic(100003));
    EXPECT_EQ(Method_GetFunctionIndex(&method), 100003);

    // A number as the first argument is looked up as an instance id, and an id with no instance
    // raises an error instead of giving an unbound method.
    args[0] = RValue_Real(100123);  // no such instance
    EXPECT_EQ(ScriptErrorOf([&] { F_Method(method, self_, other_, 2, args); }),
              "Unable to find instance for id 100123");
}

int g_kind = -1;
std::vector<std::string> g_extensionCalls;

TEST_F(CallTest, ExtensionCallsGoByCallKind) {
    auto saved_kind = Extension_GetCallKind;
    auto saved_external = External_Call;
    auto saved_script = Extension_CallByScriptIndex;
    // The added 10 makes the two index forms differ, so the log shows which one each route uses.
    // Id 500004 is extension index 4, which becomes native index 14.
    Extension_GetCallKind = [](int index, int* native_index) {
        *native_index = index + 10;
        return g_kind;
    };
    External_Call = [](CInstance*, CInstance*, int native_index, int argc, RValue* args, RValue* result) {
        // The reference count is logged while the call runs. The expected 2 means that the native
        // function works on a counted copy of the string.
        g_extensionCalls.push_back("native " + std::to_string(native_index) + " " + std::to_string(argc) +
                                   " " + std::to_string(args[0].str->m_refCount));
        *result = RValue_Real(1);
    };
    Extension_CallByScriptIndex = [](CInstance*, CInstance*, int index, int argc, RValue*, RValue* result) {
        g_extensionCalls.push_back("script " + std::to_string(index) + " " + std::to_string(argc));
        *result = RValue_Real(2);
    };
    RValue text;
    RValue_InitString(&text, "x");
    RValue* args[] = {&text};
    RValue result = RValue_Undefined();
    // Kind 0 goes to the native call and kind 2 to the script call, while kind 1 calls neither.
    // Kind 1 runs last, so the log still has two entries and the result is still the 2 from the
    // script call.
    for (int kind : {0, 2, 1}) {
        g_kind = kind;
        Extension_CallFunction(self_, other_, result, 1, 500004, args);
    }
    EXPECT_EQ(g_extensionCalls, (std::vector<std::string>{"native 14 1 2", "script 4 1"}));
    // The copies have been released by now, leaving the test's own reference as the last one.
    EXPECT_EQ(text.str->m_refCount, 1);
    EXPECT_EQ(result.real, 2);
    RValue_Free(&text);
    // These three hooks are replaced only in this test and the fixture does not save them, so they
    // are put back here.
    Extension_GetCallKind = saved_kind;
    External_Call = saved_external;
    Extension_CallByScriptIndex = saved_script;
}

}  // namespace
