// Error objects, the pending exception and its raise without an interpreter.
#include "core/error_object.h"

#include <gtest/gtest.h>

#include <string>

#include "core/function_object.h"
#include "core/object_model.h"
#include "core/script.h"
#include "script_test_support.h"
#include "support/script_error_catch.h"

namespace {

using script_test::ScriptTest;

// Prepares the script system for each test and clears the pending exception afterwards. That
// exception is global state, so a value left over from one test would otherwise show up in the
// checks of the next.
class ErrorObjectTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Script_Prepare();
    }
    void TearDown() override {
        // Must come before the base teardown, while the objects the pending value may refer to
        // still belong to a running script system.
        JS_ResetPendingException();
        ScriptTest::TearDown();
    }
    // Looks the property up into an unset value and hands its flags out through the pointer. A
    // value that is not a string yields a marker text, so it cannot pass for an expected empty
    // string.
    static std::string Text(HbObjectBase* obj, const char* name, uint32_t* flags) {
        RValue value = RValue_Unset();
        JS_GetProperty(obj, &value, name);
        *flags = value.flags;
        return value.Kind() == kValueString ? RValue_StringText(&value) : "<not a string>";
    }
};

void SaysBoom(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    RValue_InitString(&result, "boom");
}

TEST_F(ErrorObjectTest, AnErrorObjectHoldsItsMessageNameAndConstructor) {
    RValue message;
    RValue_InitString(&message, "it broke");
    // The same message is passed both times, but with argc 0 it has to be ignored, and the
    // "message" property then reads as an empty string.
    for (int argc : {1, 0}) {
        RValue error = RValue_Undefined();
        JS_CreateError("RangeError", nullptr, &error, argc, &message);
        HbObjectBase* obj = error.obj;
        gc_test::Keep(argc ? "e1" : "e0", obj);
        ASSERT_EQ(error.Kind(), kValueStruct);
        EXPECT_STREQ(obj->m_className, "Error");
        EXPECT_TRUE(obj->IsExtensible());
        EXPECT_EQ(obj->m_prototype, nullptr);
        uint32_t flags = 99;
        EXPECT_EQ(Text(obj, "message", &flags), argc ? "it broke" : "");
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(Text(obj, "name", &flags), "RangeError");
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(Text(obj, "callstack", &flags), "");
        EXPECT_EQ(flags, 0u);
        ASSERT_EQ(obj->m_slots[0].Kind(), kValueStruct);
        RValue constructor = RValue_Unset();
        // Slot 0 holds a struct whose "constructor" property points back at the error object, so
        // the two refer to each other.
        JS_GetProperty(obj->m_slots[0].obj, &constructor, "constructor");
        EXPECT_EQ(constructor.obj, obj);
        EXPECT_EQ(constructor.flags, 6u);
    }
    RValue_Free(&message);
}

TEST_F(ErrorObjectTest, AReferenceErrorBecomesPendingAndWithoutATextFormRaisesNothing) {
    RValue old;
    RValue_InitString(&old, "previous");
    RefString* record = old.str;
    // The count goes from 1 to 2 here and to 3 with the pending copy. Freeing old brings it to 2,
    // and replacing the pending value later leaves 1.
    RefString::AddRef(record);  // kept alive to watch the pending copy being released
    // With errors suppressed the throw returns here after storing the pending value, so no catch
    // is needed.
    g_RuntimeErrorsSuppressed = true;
    JS_ThrowValue(&old);
    g_RuntimeErrorsSuppressed = false;
    RValue_Free(&old);
    EXPECT_EQ(record->m_refCount, 2);  // ours and the pending copy

    EXPECT_EQ(ScriptErrorOf([] { JS_ThrowReferenceError("no such thing"); }), "");
    EXPECT_EQ(record->m_refCount, 1);
    RefString::Release(record);
    EXPECT_TRUE(g_PendingException.pending);
    const RValue& pending = g_PendingException.value;
    ASSERT_EQ(pending.Kind(), kValueStruct);
    uint32_t flags = 0;
    EXPECT_EQ(Text(pending.obj, "message", &flags), "no such thing");
    EXPECT_EQ(Text(pending.obj, "name", &flags), "ReferenceError");
}

TEST_F(ErrorObjectTest, RaisesReportWhatTheyThrow) {
    RValue number = RValue_Real(42);
    EXPECT_EQ(ScriptErrorOf([&] { JS_ThrowValue(&number); }), "Unable to find a handler for exception 42\n");
    EXPECT_TRUE(g_PendingException.pending);

    // A struct with a text form and a call stack names both.
    HbObjectBase* thrown = JS_NewPlainObject("Object");
    gc_test::Keep("thrown", thrown);
    // The report takes its text from calling this function, which gives "boom", and puts the call
    // stack on the line after it.
    thrown->DefineObject("toString", JS_CreateBuiltinFunction(SaysBoom, 0, false), 7);
    thrown->DefineString("callstack", "at step", 0);
    RValue value;
    value.obj = thrown;
    value.flags = 0;
    value.kind = kValueStruct;
    EXPECT_EQ(ScriptErrorOf([&] { JS_ThrowValue(&value); }),
              "Unable to find a handler for exception boom\nat step\n");

    // An exception struct leaves as the native exception and stays pending.
    RValue exception = RValue_Undefined();
    HbTSKException_Create(&exception, "native", "long native", "", 0, nullptr, 0);
    // Caught by hand because the test compares the object inside the exception, which a returned
    // text could not show.
    try {
        JS_ThrowValue(&exception);
        ADD_FAILURE() << "no exception";
    } catch (const HbTSKException& e) {
        EXPECT_EQ(e.value.obj, exception.obj);
        EXPECT_STREQ(e.Message(), "native");
    }
    EXPECT_TRUE(g_PendingException.pending);
    EXPECT_EQ(g_PendingException.value.obj, exception.obj);
    RValue_Free(&exception);

    // A TypeError is a plain runtime error.
    JS_ResetPendingException();
    // The percent sign has to come back untouched, which shows that the message is not used as a
    // format string.
    EXPECT_EQ(ScriptErrorOf([] { JS_ThrowTypeError("not %s a format"); }), "not %s a format");
    EXPECT_FALSE(g_PendingException.pending);
}

TEST_F(ErrorObjectTest, FinishFinallyRaisesAgainAndCopiesThePendingValue) {
    RValue result = RValue_Real(5);
    JS_FinishFinally(&result);  // nothing pending
    EXPECT_EQ(result.real, 5);
    RValue number = RValue_Real(8);
    g_RuntimeErrorsSuppressed = true;
    JS_ThrowValue(&number);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    // Cleared so that the next check can only be met by JS_FinishFinally raising the error again.
    g_RuntimeErrorFlag = false;
    JS_FinishFinally(&result);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(result.real, 8);
    JS_FinishCatch();
    EXPECT_FALSE(g_PendingException.pending);
}

}  // namespace
