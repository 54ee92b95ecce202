// The internal built-ins: literals, construction, typeof and instanceof, the reporters, the
// unhandled-exception handler, statics and the struct text.
#include "core/runtime_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "builtins/type_builtins.h"
#include "core/call_dispatch.h"
#include "core/error_object.h"
#include "core/function_object.h"
#include "core/gc_object_container.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/object_model.h"
#include "core/ref_array.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "script_test_support.h"
#include "support/script_error_catch.h"

namespace {

using script_test::Console;
using script_test::ScriptTest;

struct Seen {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    std::vector<double> args;
};
// The script functions below are free functions without state, so what they were called with is
// left here. args only grows: a test that compares it after several calls has to reset g_seen
// first.
Seen g_seen;

// Reads the real member straight from each argument without looking at the kind, so only numbers
// may be passed to it.
RValue& Constructor(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    g_seen.self = self;
    g_seen.other = other;
    for (int i = 0; i < argc; ++i) g_seen.args.push_back(args[i]->real);
    result = RValue_Real(-1);  // discarded
    return result;
}

RValue& PlainBody(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    return Constructor(self, other, result, argc, args);
}

GameCodeScriptEntry g_entries[] = {
    {"tsk_Script_Point", reinterpret_cast<void*>(Constructor), nullptr},
    {"tsk_Script_Plain", reinterpret_cast<void*>(PlainBody), nullptr},
};

// Wraps a bare pointer, which may be null, without pinning the object. Whatever is passed in has
// to be kept alive by other means, such as gc_test::Keep.
RValue Struct(HbObjectBase* obj) {
    RValue v;
    v.obj = obj;
    v.flags = 0;
    v.kind = kValueStruct;
    return v;
}

// The value starts with one reference to the new string. Copying an RValue in these tests does not
// add one, so copies share it and only one of them may free it.
RValue String(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

class RuntimeBuiltinsTest : public ScriptTest {
protected:
    // Only the first record has the top bit set, and the tests below expect Point to be accepted
    // by new and Plain to be refused. self_ and other_ are really structs behind a cast, so they
    // may be used only as HbObjectBase.
    void SetUp() override {
        ScriptTest::SetUp();
        g_seen = Seen{};
        Builtin_Register("method", F_Method, 2);
        Builtins_InstallHooks();
        JS_RegisterRuntimeBuiltins();
        GameCode_SetScriptTable(g_entries, 2);
        const ScriptRecord records[] = {{"tsk_Script_Point", 0x80000000u}, {"tsk_Script_Plain", 1}};
        Script_LoadRecords(records, 2);
        Script_Prepare();
        self_ = reinterpret_cast<CInstance*>(gc_test::NewStruct());
        other_ = reinterpret_cast<CInstance*>(gc_test::NewStruct());
        gc_test::Keep("self", Self());
        gc_test::Keep("other", reinterpret_cast<HbObjectBase*>(other_));
    }
    // The handler, the method hook and the pending exception are process-wide. The handler is
    // freed and then made undefined, so that later code doesn't find the released value in it.
    void TearDown() override {
        RValue_Free(&UnhandledExceptionHandler());
        RValue_MakeUndefined(&UnhandledExceptionHandler());
        Method_Builtin = saved_method_;
        JS_ResetPendingException();
        ScriptTest::TearDown();
    }
    // Initialised when the fixture is constructed, which is before SetUp installs the hooks, so it
    // holds the earlier value.
    decltype(Method_Builtin) saved_method_ = Method_Builtin;
    HbObjectBase* Self() const { return reinterpret_cast<HbObjectBase*>(self_); }
    // Calls the named built-in through the table with the values.
    RValue Call(const char* name, std::vector<RValue> values) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        // The pointers refer to the elements of values, which is a copy: if a built-in overwrites
        // an argument, the test's own variable doesn't change.
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue result = RValue_Undefined();
        Builtin_Call(self_, other_, result, static_cast<int>(values.size()), id, pointers.data());
        return result;
    }
    // Gives -999 when the property is missing or is no number, so a failed lookup can't pass for
    // an expected value. flags receives the property's flags only if asked for.
    static double Number(HbObjectBase* obj, const char* name, uint32_t* flags = nullptr) {
        RValue v = RValue_Unset();
        JS_GetProperty(obj, &v, name);
        if (flags) *flags = v.flags;
        return v.Kind() == kValueNumber ? v.real : -999;
    }

    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
};

TEST_F(RuntimeBuiltinsTest, TheRowsAreRegisteredInOrderWithTheirCounts) {
    const std::vector<std::pair<std::string, int>> rows = {{"@@NewTSKObject@@", 0},
                                                           {"@@NewTSKArray@@", 0},
                                                           {"@@This@@", 0},
                                                           {"@@Global@@", 0},
                                                           {"@@try_hook@@", 2},
                                                           {"@@try_unhook@@", 0},
                                                           {"@@throw@@", 1},
                                                           {"@@finish_catch@@", 0},
                                                           {"@@finish_finally@@", 0},
                                                           {"$PRINT", 1},
                                                           {"$FAIL", 1},
                                                           {"$ERROR", 1},
                                                           {"ERROR", 1},
                                                           {"testFailed", 1},
                                                           {"@@typeof@@", 1},
                                                           {"@@new@@", 1},
                                                           {"@@delete@@", 1},
                                                           {"exception_unhandled_handler", 1},
                                                           {"@@instanceof@@", 2},
                                                           {"@@Null@@", 0},
                                                           {"@@NullObject@@", 0},
                                                           {"@@Other@@", 0},
                                                           {"@@GetInstance@@", 1},
                                                           {"@@GlobalScope@@", 0},
                                                           {"@@NewObject@@", 0},
                                                           {"@@NewProperty@@", 0},
                                                           {"@@CopyStatic@@", 1}};
    int32_t first = -1;
    ASSERT_TRUE(Builtin_FindId("@@NewTSKObject@@", &first));
    // The count has to be first + 27 exactly, so these rows are the last in the table. As an
    // ASSERT it also keeps the loop below inside the entries.
    ASSERT_EQ(g_BuiltinTable.count, first + 27);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(g_BuiltinTable.entries[first + i].name, rows[i].first);
        EXPECT_EQ(g_BuiltinTable.entries[first + i].argumentCount, rows[i].second) << rows[i].first;
    }
}

TEST_F(RuntimeBuiltinsTest, ArrayLiteralsHoldTheirArgumentsInOrder) {
    RValue empty = Call("@@NewTSKArray@@", {});
    ASSERT_EQ(empty.Kind(), kValueArray);
    EXPECT_EQ(empty.arr->Length(), 0);
    // An owner other than 0 is set so that two things show: the new array still gets owner 0, and
    // the global is back at 77 after the call.
    CurrentArrayOwner = 77;
    RValue three = Call("@@NewTSKArray@@", {RValue_Real(1), String("two"), RValue_Real(3)});
    EXPECT_EQ(CurrentArrayOwner, 77);
    ASSERT_EQ(three.arr->Length(), 3);
    EXPECT_EQ(three.arr->ElementAt(0)->real, 1);
    EXPECT_STREQ(RValue_StringText(three.arr->ElementAt(1)), "two");
    EXPECT_EQ(three.arr->ElementAt(2)->real, 3);
    EXPECT_EQ(three.arr->m_owner, 0);
    EXPECT_EQ(three.arr->m_refCount, 2);  // New's count and one for the result
    CurrentArrayOwner = 0;
}

// Arguments are read as name and value pairs, so the fifth, a name without a value, defines
// nothing. The object has no prototype, and its properties get flags 7.
TEST_F(RuntimeBuiltinsTest, ObjectLiteralsReadPairsAndAccessorLiteralsSwapTheirArguments) {
    RValue made =
        Call("@@NewObject@@", {String("a"), RValue_Real(1), String("b"), RValue_Real(2), String("c")});
    HbObjectBase* obj = made.obj;
    EXPECT_STREQ(obj->m_className, "Object");
    EXPECT_EQ(obj->m_prototype, nullptr);
    uint32_t flags = 0;
    EXPECT_EQ(Number(obj, "a", &flags), 1);
    EXPECT_EQ(flags, 7u);
    EXPECT_EQ(Number(obj, "b"), 2);
    EXPECT_FALSE(JS_HasProperty(obj, "c"));

    CScriptRef* setter = JS_CreateBuiltinFunction(nullptr, 1, false);
    CScriptRef* getter = JS_CreateBuiltinFunction(nullptr, 0, false);
    gc_test::Keep("setter", setter);
    gc_test::Keep("getter", getter);
    // The setter comes first in the call, but slot 0 holds the getter and slot 1 the setter.
    RValue pair = Call("@@NewProperty@@", {Struct(setter), Struct(getter)});
    ASSERT_EQ(pair.obj->m_kind, kObjectAccessorPair);
    EXPECT_EQ(pair.obj->m_slots[0].obj, getter);
    EXPECT_EQ(pair.obj->m_slots[1].obj, setter);
    EXPECT_EQ(pair.obj->m_slots[0].Kind(), kValueAccessor);
    EXPECT_EQ(pair.obj->m_slots[1].Kind(), kValueAccessor);
}

TEST_F(RuntimeBuiltinsTest, ObjectLiteralsFollowANameMovedToAnotherId) {
    // Literals name properties with the same string record call after call.
    RValue name = String("moving_name");
    RValue first = Call("@@NewObject@@", {name, RValue_Real(1)});
    EXPECT_EQ(Number(first.obj, "moving_name"), 1);
    const int32_t old_id = Variable_FindSlot("moving_name");
    ASSERT_GE(old_id, kFirstUserVariableId);
    // The name now maps to another id. Had the first id been kept with the string record, the
    // second object would store its value under old_id and a lookup by name would miss it.
    Variable_SetSlot("moving_name", old_id + 50000);
    RValue second = Call("@@NewObject@@", {name, RValue_Real(2)});
    EXPECT_EQ(second.obj->FindSlot(old_id), nullptr);
    EXPECT_EQ(Number(second.obj, "moving_name"), 2);
    RValue_Free(&name);
}

TEST_F(RuntimeBuiltinsTest, ArrayLiteralsHoldTheirOwnReferences) {
    RValue text = String("kept");
    RValue array = Call("@@NewTSKArray@@", {text, RValue_Real(2)});
    // One count belongs to text and one to the array element; the copies made on the way to the
    // call add none.
    EXPECT_EQ(text.str->m_refCount, 2);
    RValue_Free(&text);  // the caller's temporary goes; the element stays
    ASSERT_EQ(array.arr->Length(), 2);
    EXPECT_STREQ(RValue_StringText(array.arr->ElementAt(0)), "kept");
}

TEST_F(RuntimeBuiltinsTest, TypeofNamesEveryKind) {
    RValue method = RValue_Undefined();
    RValue_NewMethod(&method, Constructor, nullptr);
    gc_test::Keep("method", method.obj);
    RValue array = Call("@@NewTSKArray@@", {});
    RValue i32, i64, boolean, null, ptr;
    i32.v64 = i64.v64 = boolean.v64 = null.v64 = ptr.v64 = 0;
    i32.flags = i64.flags = boolean.flags = null.flags = ptr.flags = 0;
    i32.kind = kValueInt32, i64.kind = kValueInt64, boolean.kind = kValueBool, null.kind = kValueNull;
    ptr.kind = kValuePtr;
    // A struct value with a null pointer and the null kind are both object, and an unset value is
    // undefined. Arrays and raw pointers have no type name of their own.
    const std::vector<std::pair<RValue, const char*>> cases = {{RValue_Real(1), "number"},
                                                               {i32, "number"},
                                                               {i64, "number"},
                                                               {String("s"), "string"},
                                                               {RValue_Undefined(), "undefined"},
                                                               {RValue_Unset(), "undefined"},
                                                               {method, "function"},
                                                               {Struct(Self()), "object"},
                                                               {Struct(nullptr), "object"},
                                                               {null, "object"},
                                                               {boolean, "boolean"},
                                                               {array, "[[unknown]]"},
                                                               {ptr, "[[unknown]]"}};
    for (const auto& [value, name] : cases) {
        RValue type = Call("@@typeof@@", {value});
        EXPECT_STREQ(RValue_StringText(&type), name);
        RValue_Free(&type);
    }
}

TEST_F(RuntimeBuiltinsTest, SelfOtherGlobalNullAndDelete) {
    EXPECT_EQ(Call("@@This@@", {}).obj, Self());
    EXPECT_EQ(Call("@@Other@@", {}).obj, reinterpret_cast<HbObjectBase*>(other_));
    EXPECT_EQ(Call("@@Global@@", {}).obj, g_pGlobalObject);
    EXPECT_EQ(Call("@@GlobalScope@@", {}).obj, g_pGlobalObject);
    EXPECT_EQ(Call("@@Null@@", {}).Kind(), kValueNull);
    RValue none = Call("@@NullObject@@", {});
    EXPECT_EQ(none.Kind(), kValueStruct);
    EXPECT_EQ(none.obj, nullptr);
    // For -1 the result still has the struct kind, with a null object, so a caller has to look at
    // the pointer and not just the kind.
    RValue instance = Call("@@GetInstance@@", {RValue_Real(-1)});
    EXPECT_EQ(instance.Kind(), kValueStruct);
    EXPECT_EQ(instance.obj, nullptr);

    RValue text = String("kept");
    // F_Delete is called directly because Call would hand it a copy and hide the change. argument
    // shares the string of text without a count of its own, so emptying it must not lower the
    // count.
    RValue argument = text;
    RValue result = RValue_Real(1);
    F_Delete(result, self_, other_, 1, &argument);
    EXPECT_EQ(argument.Kind(), kValueUndefined);
    EXPECT_EQ(result.Kind(), kValueUndefined);
    EXPECT_EQ(text.str->m_refCount, 1);  // the caller's reference is untouched
    RValue_Free(&text);
}

// The percent signs must come out unchanged: used as a format string, the text would make %d and
// %s look for arguments that don't exist.
TEST_F(RuntimeBuiltinsTest, PrintWritesItsTextAndFailRaisesIt) {
    Call("$PRINT", {String("50%d done %s")});
    EXPECT_EQ(Console(), "50%d done %s");
    for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"})
        EXPECT_EQ(ScriptErrorOf([&] { Call(name, {String("bad %s %d")}); }), "bad %s %d") << name;
}

TEST_F(RuntimeBuiltinsTest, InstanceofAnswersAndReportsItsErrors) {
    CScriptRef* function = JS_CreateBuiltinFunction(nullptr, 0, true);
    gc_test::Keep("function", function);
    HbObjectBase* prototype = gc_test::NewStruct();
    gc_test::Keep("prototype", prototype);
    CScriptRef* hookless = JS_CreateBuiltinFunction(nullptr, 0, true);
    hookless->m_hasInstance = nullptr;
    gc_test::Keep("hookless", hookless);
    struct Case {
        RValue constructor;
        RValue value;
        std::string error;
    };
    // The constructor is the first argument and the value the second. The last case relies on
    // function having no prototype to offer yet, so this loop has to run before the slot is added
    // below.
    const std::vector<Case> cases = {
        {Struct(function), RValue_Unset(), ""},  // the hook answers no for a value that is no struct
        {RValue_Unset(), Struct(Self()), "Trying to look for instances of something which isn't an object"},
        {RValue_Real(3), Struct(Self()), "Trying to look for instances of something which isn't an object"},
        {Struct(Self()), Struct(Self()), "Trying to find instances of something which isn't a function (2)"},
        {Struct(hookless), Struct(Self()),
         "Trying to find instances of something which isn't a function (1)"},
        {Struct(function), Struct(Self()), "Left-hand side of instanceof is not an object"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { Call("@@instanceof@@", {c.constructor, c.value}); }), c.error);
    // The unset operands raised reference errors first: the last one is pending.
    ASSERT_EQ(g_PendingException.value.Kind(), kValueStruct);
    RValue message = RValue_Unset();
    JS_GetProperty(g_PendingException.value.obj, &message, "message");
    EXPECT_STREQ(RValue_StringText(&message), "rhs of instanceof does not exist");

    // This gives the function one slot, holding the prototype that instanceof looks for in the
    // value. Before Self gets that prototype the answer is 0, after it 1, and neither raises an
    // error.
    function->m_slots = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue), __FILE__, __LINE__, true));
    function->m_slotCount = function->m_slotCapacity = 1;
    function->m_slots[0] = Struct(prototype);
    RValue no = Call("@@instanceof@@", {Struct(function), Struct(Self())});
    EXPECT_EQ(no.Kind(), kValueBool);
    EXPECT_EQ(no.real, 0);
    Self()->m_prototype = prototype;
    EXPECT_EQ(Call("@@instanceof@@", {Struct(function), Struct(Self())}).real, 1);
    EXPECT_EQ(Call("@@instanceof@@", {Struct(nullptr), Struct(Self())}).real, 0);
}

TEST_F(RuntimeBuiltinsTest, TheUnhandledHandlerIsReplacedAndPinned) {
    // A script id is accepted in place of a function and turned into a callable object. There was
    // no handler before, so the previous one comes back as undefined.
    RValue previous = Call("exception_unhandled_handler", {RValue_Real(kFirstScriptId)});
    EXPECT_EQ(previous.Kind(), kValueUndefined);
    RValue& handler = UnhandledExceptionHandler();
    ASSERT_TRUE(JS_IsCallable(&handler));
    HbObjectBase* first = handler.obj;
    // The handler is held in the object container so that a collection can't take it while nothing
    // else refers to it. Replacing it has to remove the old entry, or that object would stay
    // pinned.
    EXPECT_NE(g_pObjectContainer->m_objects->Find(first), nullptr);

    CScriptRef* function = JS_CreateBuiltinFunction(nullptr, 1, false);
    RValue old = Call("exception_unhandled_handler", {Struct(function)});
    EXPECT_EQ(old.obj, first);
    EXPECT_EQ(g_pObjectContainer->m_objects->Find(first), nullptr);
    EXPECT_NE(g_pObjectContainer->m_objects->Find(function), nullptr);

    // Undefined is accepted too: it clears the handler and releases its pin.
    EXPECT_EQ(Call("exception_unhandled_handler", {RValue_Undefined()}).obj, function);
    EXPECT_EQ(UnhandledExceptionHandler().Kind(), kValueUndefined);
    EXPECT_EQ(g_pObjectContainer->m_objects->Find(function), nullptr);

    EXPECT_EQ(ScriptErrorOf([&] { Call("exception_unhandled_handler", {RValue_Real(99999)}); }),
              "attempting to call invalid function with script index 99999");
    for (RValue bad : {String("f"), Struct(Self())})
        EXPECT_EQ(ScriptErrorOf([&] { Call("exception_unhandled_handler", {bad}); }),
                  "argument needs to be callable");
    RValue vec;
    vec.v64 = 0;
    vec.flags = 0;
    vec.kind = kValueVec3;
    EXPECT_EQ(ScriptErrorOf([&] { Call("exception_unhandled_handler", {vec}); }),
              "unhandled type for JS_IsCallable 4");
    // With errors suppressed the call carries on past the failed check, so even a value that can't
    // be called becomes the handler. TearDown clears it.
    g_RuntimeErrorsSuppressed = true;
    Call("exception_unhandled_handler", {vec});
    EXPECT_EQ(UnhandledExceptionHandler().Kind(), kValueVec3);  // stored anyway
}

TEST_F(RuntimeBuiltinsTest, NewBuildsAStructThroughAScriptConstructor) {
    const int32_t point = kFirstScriptId;
    RValue made = Call("@@NewTSKObject@@", {RValue_Real(point), RValue_Real(4), RValue_Real(5)});
    ASSERT_EQ(made.Kind(), kValueStruct);
    HbObjectBase* obj = made.obj;
    // The constructor runs with the new struct as self and the caller's self as other. The first
    // argument, the script id, is used up by the built-in, so only 4 and 5 arrive.
    EXPECT_EQ(g_seen.self, reinterpret_cast<CInstance*>(obj));
    EXPECT_EQ(g_seen.other, self_);
    EXPECT_EQ(g_seen.args, (std::vector<double>{4, 5}));
    EXPECT_STREQ(obj->m_className, "Point");
    EXPECT_EQ(obj->m_prototype, Script_GetStatic(point));
    // The method made for the script is now the global "Point", used from then on.
    RValue* global = g_pGlobalObject->GetVarByName("Point");
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(JS_IsCallable(global));
    EXPECT_EQ(global->flags, 0u);
    HbObjectBase* method = global->obj;
    // A second construction must reuse the method stored in the global, not make another one.
    Call("@@NewTSKObject@@", {RValue_Real(point)});
    EXPECT_EQ(g_pGlobalObject->GetVarByName("Point")->obj, method);

    // Errors leave the empty struct as the result.
    g_RuntimeErrorsSuppressed = true;
    RValue empty = Call("@@NewTSKObject@@", {RValue_Real(3)});
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_STREQ(empty.obj->m_className, "Object");
    g_RuntimeErrorsSuppressed = false;
    // An unset constructor: the reference error has no text form, the construction reports.
    EXPECT_EQ(ScriptErrorOf([&] { Call("@@NewTSKObject@@", {RValue_Unset()}); }),
              "Trying to construct something that isn't a function");
    EXPECT_TRUE(g_PendingException.pending);
    EXPECT_EQ(ScriptErrorOf([&] { Call("@@NewTSKObject@@", {RValue_Real(point + 1)}); }),
              "target function for 'new' must be a constructor");
    // While suppressed, a function without the constructor flag is still called.
    g_RuntimeErrorsSuppressed = true;
    // Clears the 4 and 5 from the first construction, since args would otherwise hold those as
    // well as the 9.
    g_seen = Seen{};
    Call("@@NewTSKObject@@", {RValue_Real(point + 1), RValue_Real(9)});
    EXPECT_EQ(g_seen.args, (std::vector<double>{9}));
}

TEST_F(RuntimeBuiltinsTest, NewThroughTheConstructorHook) {
    // The last argument decides whether the function can construct: with true, new yields a plain
    // object even though the first argument is null, and with false it reports the missing
    // constructor.
    CScriptRef* constructor = JS_CreateBuiltinFunction(nullptr, 0, true);
    CScriptRef* plain = JS_CreateBuiltinFunction(nullptr, 0, false);
    gc_test::Keep("constructor", constructor);
    gc_test::Keep("plain", plain);
    RValue made = Call("@@new@@", {Struct(constructor)});
    EXPECT_STREQ(made.obj->m_className, "Object");
    // The unset value raises a reference error, which has no text form, hence the empty string;
    // the other cases each report a message of their own.
    const std::vector<std::pair<RValue, std::string>> cases = {
        {Struct(plain), "Trying to construct something that does not have a constructor"},
        {Struct(Self()), "Trying to construct something that isn't a function"},
        {RValue_Unset(), ""},
        {RValue_Real(1), "Trying to construct something which isn't an object"}};
    for (const auto& [value, error] : cases)
        EXPECT_EQ(ScriptErrorOf([&] { Call("@@new@@", {value}); }), error);
}

TEST_F(RuntimeBuiltinsTest, CopyStaticFillsThePrototypeOnce) {
    HbObjectBase* statics = Script_GetStatic(kFirstScriptId);
    statics->DefineReal("count", 3, 7);
    HbObjectBase* prototype = gc_test::NewStruct();
    gc_test::Keep("prototype", prototype);
    Self()->m_prototype = prototype;
    // The statics go into the prototype that the caller's self already has; the prototype object
    // itself stays the same.
    Call("@@CopyStatic@@", {RValue_Real(kFirstScriptId)});
    EXPECT_EQ(Number(prototype, "count"), 3);
    EXPECT_EQ(Self()->m_prototype, prototype);

    // The static changes to 4 before the second call. The prototype still says 3 afterwards, so
    // the copy happened only the first time. As a plain index, 0 names the same script as
    // kFirstScriptId.
    statics->DefineReal("count", 4, 7);
    prototype->FindOrAllocSlot(99999)[0] = RValue_Real(1);
    Call("@@CopyStatic@@", {RValue_Real(0)});  // a script index
    EXPECT_EQ(Number(prototype, "count"), 3);
}

TEST_F(RuntimeBuiltinsTest, StructTextListsOwnPropertiesInMapOrder) {
    RValue result = RValue_Undefined();
    HbObjectBase* one = gc_test::NewStruct();
    gc_test::Keep("one", one);
    one->DefineReal("a", 1, 7);
    Struct_ToString(&result, one);
    EXPECT_STREQ(RValue_StringText(&result), "{ a : 1 }");

    // This struct has several properties, and their order in the text depends on the map, so the
    // checks look for pieces instead of comparing the whole text.
    HbObjectBase* obj = gc_test::NewStruct();
    gc_test::Keep("obj", obj);
    obj->DefineValue("u", RValue_Undefined(), 7);
    // An unset property is left out of the text, while one holding undefined is listed.
    obj->DefineValue("gone", RValue_Unset(), 7);
    // The struct contains itself. Without a recursion check the conversion would never end; the
    // inner occurrence is replaced by the warning text.
    obj->DefineObject("me", obj, 7);
    Struct_ToString(&result, obj);
    const std::string text = RValue_StringText(&result);
    EXPECT_NE(text.find("u : undefined"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Warning: recursive struct found\""), std::string::npos) << text;
    EXPECT_EQ(text.rfind("{ ", 0), 0u);
    EXPECT_NE(text.find(", "), std::string::npos);
    RValue_Free(&result);
}

}  // namespace
