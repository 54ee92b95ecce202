#include "core/runtime_error.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/function_object.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/object_base.h"
#include "core/ref_array.h"

namespace {

// Frames the long message in the report of an unhandled exception: one rule before it and one
// after.
const std::string kRule = std::string(92, '#') + "\n";

// A fresh error state and stand-in names, restored afterwards.
class RuntimeErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        // The returned pointer refers to one static buffer, so a name is valid only until the next
        // call. The lambdas here capture nothing, which is what lets them convert to the plain
        // function pointers the hooks are.
        Event_GetName = [](int type, int subtype) -> const char* {
            static char name[64];
            std::snprintf(name, sizeof name, "Event %d/%d", type, subtype);
            return name;
        };
        Object_GetName = [](int index) -> const char* { return index == 4 ? "oPlayer" : "<undefined>"; };
        TimeLine_GetName = [](int index) -> const char* { return index == 2 ? "tlWaves" : "<undefined>"; };
        Room_Name = [](int index) -> const char* { return index == 1 ? "rTitle" : "<undefined>"; };
        IO_Clear = [] { ++clears; };
    }
    void TearDown() override {
        Event_GetName = saved_event_;
        Object_GetName = saved_object_;
        TimeLine_GetName = saved_timeline_;
        Room_Name = saved_room_;
        IO_Clear = saved_clear_;
        JS_CallValue = saved_call_value_;
        // The handler test leaves a method object here, and a later test of an unhandled error
        // would otherwise call it.
        RValue_MakeUndefined(&UnhandledExceptionHandler());
        Reset();
    }
    // Runs before and after each test. These globals get fixed values rather than saved ones,
    // unlike the hooks, so a test may change any of them without cleaning up itself.
    static void Reset() {
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        g_ErrorOccurred = false;
        g_ErrorAborting = false;
        g_ErrorsAreFatal = false;
        g_ShowErrors = false;
        HeadlessMode = true;
        RequestedRoom = kRoomNone;
        CurrentEvent() = CurrentEventState{};
        // Frame scopes are locals of the test bodies, so they are already gone when TearDown gets
        // here.
        g_GameCodeFrameTop = nullptr;
        clears = 0;
    }

    static inline int clears = 0;

private:
    const char* (*saved_event_)(int, int) = Event_GetName;
    const char* (*saved_object_)(int) = Object_GetName;
    const char* (*saved_timeline_)(int) = TimeLine_GetName;
    const char* (*saved_room_)(int) = Room_Name;
    void (*saved_clear_)() = IO_Clear;
    int (*saved_call_value_)(CInstance*, RValue*, RValue*, int, RValue*) = JS_CallValue;
};

// The exception a call raises; fails the test when it raises none.
template <typename F>
HbTSKException Raised(F call) {
    // The exception is returned by value, so the caller can inspect it after the catch block has
    // ended.
    try {
        call();
    } catch (const HbTSKException& e) {
        return e;
    }
    // ASSERT_ and FAIL need a void function, so this records a plain failure and a placeholder
    // value is returned.
    ADD_FAILURE() << "no exception";
    return HbTSKException(RValue_Undefined());
}

// The exception must hold a struct, as obj is followed unchecked. An absent field gives a readable
// mismatch instead of a null dereference.
std::string Field(const HbTSKException& e, const char* name) {
    RValue* field = e.value.obj->GetVarByName(name);
    return field ? RValue_StringText(field) : "<missing>";
}

TEST_F(RuntimeErrorTest, ThrowsAnExceptionStructWithItsFields) {
    // The later scope is the inner one, so the script is the running code and comes first in the
    // trace.
    GameCodeFrameScope event("tsk_Object_oPlayer_Step_0", 12);
    GameCodeFrameScope script("tsk_Script_Approach", -1);
    const HbTSKException e = Raised([] { Runtime_Error("bad value %d", 7); });

    // Fatal on purpose: the lines below follow obj, which only makes sense for a struct.
    ASSERT_EQ(e.value.Kind(), static_cast<uint32_t>(kValueStruct));
    HbObjectBase* object = e.value.obj;
    EXPECT_STREQ(object->m_className, "HbTSKException");
    ASSERT_NE(object->m_prototype, nullptr);
    EXPECT_STREQ(object->m_prototype->m_className, "[[HbTSKException]]");
    EXPECT_TRUE(object->m_prototype->IsExtensible());
    EXPECT_STREQ(e.Message(), "bad value 7");
    EXPECT_EQ(Field(e, "message"), "bad value 7");
    EXPECT_EQ(Field(e, "script"), "tsk_Script_Approach");
    RValue* line = object->GetVarByName("line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Kind(), static_cast<uint32_t>(kValueNumber));
    // The innermost frame was given line -1, and the field reports it as 0.
    EXPECT_EQ(line->real, 0.0);
    RValue* stack = object->GetVarByName("stacktrace");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->Kind(), static_cast<uint32_t>(kValueArray));
    ASSERT_EQ(stack->arr->Length(), 2);
    EXPECT_STREQ(RValue_StringText(stack->arr->ElementAt(0)), "tsk_Script_Approach");
    EXPECT_STREQ(RValue_StringText(stack->arr->ElementAt(1)), "tsk_Object_oPlayer_Step_0 (line 12)");
}

TEST_F(RuntimeErrorTest, OutsideCompiledCodeTheScriptIsUnknown) {
    const HbTSKException e = Raised([] { Runtime_Error("x"); });
    EXPECT_EQ(Field(e, "script"), "unknown");
    EXPECT_EQ(e.value.obj->GetVarByName("stacktrace")->arr->Length(), 0);
}

TEST_F(RuntimeErrorTest, MessagesAreCutTo1023Characters) {
    const std::string longer(1500, 'm');
    // The format is only two characters long, so this shows that the expanded text is what gets
    // cut: 1500 characters in, 1023 out.
    const HbTSKException e = Raised([&] { Runtime_Error("%s", longer.c_str()); });
    EXPECT_EQ(std::string(e.Message()), std::string(1023, 'm'));
}

TEST_F(RuntimeErrorTest, TextsAreDataNeverFormats) {
    // Treated as a format, this text would make the formatter read arguments that were never
    // passed.
    EXPECT_STREQ(Raised([] { Runtime_ErrorText("100%s done %d"); }).Message(), "100%s done %d");
}

TEST_F(RuntimeErrorTest, SuppressedErrorsOnlySetTheFlag) {
    g_RuntimeErrorsSuppressed = true;
    // Called without Raised on purpose: an exception escaping here would fail the test.
    Runtime_Error("ignored %s", "here");
    Runtime_ErrorText("ignored");
    EXPECT_TRUE(g_RuntimeErrorFlag);
    // Cleared so that the next check proves VM_Error sets the flag itself.
    g_RuntimeErrorFlag = false;
    VM_Error(nullptr, "ignored");
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_FALSE(g_ErrorOccurred);
}

TEST_F(RuntimeErrorTest, HeadersNameTheRunningEvent) {
    const struct {
        CurrentEventState event;
        const char* header;
    } cases[] = {
        {{3, 0, 0, 4, "", false}, "ERROR in\naction number 1\nof Event 3/0\nfor object oPlayer:\n\n\noops"},
        {{7, 10, 2, 9, "", false},
         "ERROR in\naction number 3\nof Event 7/10\nfor object <undefined>:\n\n\noops"},
        {{kEventTypeTimeLine, 60, 0, 2, "", false},
         "ERROR in\naction number 1\nat time step60\nof time line tlWaves:\n\n\noops"},
        {{kEventTypeShader, 0, 0, 0, "shBlur", true},
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shBlur\n\n\noops\n"},
        {{kEventTypeShader, 0, 0, 0, "shWave", false},
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: shWave\n\n\noops\n"},
        {{kEventTypeRoomCreation, 0, 0, 1, "", false},
         "FATAL ERROR in Room Creation Code for room rTitle\n\n\noops\n"},
    };
    for (const auto& c : cases) {
        CurrentEvent() = c.event;
        EXPECT_STREQ(Raised([] { Runtime_Error("oops"); }).LongMessage(), c.header);
    }
}

TEST_F(RuntimeErrorTest, LongHeadersAreCutNotOverrun) {
    // Static storage starts zeroed and the memset leaves the last byte alone, so the name is a
    // terminated string of 39999 characters, longer than the whole message may be.
    static char long_name[40000];
    std::memset(long_name, 'n', sizeof long_name - 1);
    Object_GetName = [](int) -> const char* { return long_name; };
    const HbTSKException e = Raised([] { Runtime_Error("oops"); });
    EXPECT_EQ(std::strlen(e.LongMessage()), 32766u);
}

TEST_F(RuntimeErrorTest, ShowingAnErrorRecordsIt) {
    testing::internal::CaptureStdout();
    // The %s must survive into both the output and the stored text, so the message is never used
    // as a format.
    Error_Show("first %s error", false);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("ERROR!!! :: first %s error\n"), std::string::npos) << output;
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_EQ(clears, 1);
    ASSERT_NE(Error_LastText(), nullptr);
    EXPECT_STREQ(Error_LastText()->m_text, "first %s error");
    EXPECT_FALSE(g_ErrorAborting);
    EXPECT_EQ(RequestedRoom, kRoomNone);

    // A second error replaces the text; suppressed errors are not printed.
    RefString* held = Error_LastText();
    // Without this extra reference the string could be freed when the second error replaces it,
    // and the later read of held would be invalid. The Release at the end balances it.
    RefString::AddRef(held);  // as `error_last` hands it out
    g_RuntimeErrorsSuppressed = true;
    testing::internal::CaptureStdout();
    // Suppression stops only the printing; the text is still recorded.
    Error_Show("second", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("ERROR!!!"), std::string::npos);
    g_RuntimeErrorsSuppressed = false;
    EXPECT_STREQ(Error_LastText()->m_text, "second");
    EXPECT_STREQ(held->m_text, "first %s error");
    RefString::Release(held);
}

TEST_F(RuntimeErrorTest, AnAbortingErrorEndsTheGameOnce) {
    g_ErrorsAreFatal = true;
    testing::internal::CaptureStdout();
    // The second argument is false, so the abort comes from g_ErrorsAreFatal alone.
    Error_Show("fatal", false);
    // Once aborting, a further error changes nothing: no output, no new text and no second clear.
    Error_Show("after", true);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(RequestedRoom, kRoomEndForNewGame);
    EXPECT_EQ(output.find("after"), std::string::npos);
    EXPECT_STREQ(Error_LastText()->m_text, "fatal");
    EXPECT_EQ(clears, 1);
}

TEST_F(RuntimeErrorTest, WithAWindowTheBackEndIsPreparedForTheDialog) {
    static int prepared = 0;
    // Needed as well as the initializer, since the static keeps its count if the test is repeated
    // in one process.
    prepared = 0;
    void (*saved)() = Graphics_PrepareForDialog;
    Graphics_PrepareForDialog = [] { ++prepared; };
    testing::internal::CaptureStdout();
    Error_Show("headless", false);
    HeadlessMode = false;
    g_ShowErrors = true;
    Error_Show("windowed", false);  // the interim dialog answers "abort"
    testing::internal::GetCapturedStdout();
    // The fixture does not save this hook, so it is put back by hand. The count of 1 shows that
    // only the windowed call prepared the back end.
    Graphics_PrepareForDialog = saved;
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(g_ErrorAborting);
    EXPECT_EQ(RequestedRoom, kRoomEndForNewGame);
}

TEST_F(RuntimeErrorTest, RaiseWithShowDisplaysTheLongMessage) {
    CurrentEvent() = {0, 0, 0, 4, "", false};
    testing::internal::CaptureStdout();
    // With the last argument true the error is printed and the call returns; it is not wrapped in
    // Raised, so a throw would fail the test.
    Error_Raise("shown", false, true);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        output.find("ERROR!!! :: ERROR in\naction number 1\nof Event 0/0\nfor object oPlayer:\n\n\nshown\n"),
        std::string::npos)
        << output;
}

TEST_F(RuntimeErrorTest, DialogTextEndsEveryLineWithCrLf) {
    // A CR and LF next to each other, in either order, count as one break, while two LFs are two.
    // Each tab becomes seven spaces.
    const struct {
        const char* text;
        const char* dialog;
    } cases[] = {
        {"", ""},
        {"one", "one"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\nb"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"\tx\t", "       x       "},
    };
    const std::string opening = "\r\n" + std::string(43, '_') + "\r\n";
    for (const auto& c : cases) {
        char* text = ErrorDialog_Text(c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text, opening + c.dialog) << c.text;
        // The caller owns the returned buffer and must hand it back to MemoryManager.
        MemoryManager::Free(text);
    }
    // Tabs grow the text sevenfold.
    const std::string tabs(5000, '\t');
    char* text = ErrorDialog_Text(tabs.c_str());
    // 5000 tabs at seven spaces each are 35000 characters, after an opening of 2 + 43 + 2 = 47.
    EXPECT_EQ(std::strlen(text), opening.size() + 35000);
    MemoryManager::Free(text);
}

TEST_F(RuntimeErrorTest, CallstackListsCompiledFramesInnermostFirst) {
    GameCodeFrameScope event("tsk_Object_oPlayer_Step_0", 4);
    GameCodeFrameScope native("tsk_Native", -1);
    GameCodeFrameScope script("tsk_Script_Approach", 9);
    RValue result = RValue_Undefined();
    RValue depth = RValue_Real(1);
    debug_get_callstack(result, nullptr, nullptr, 1, &depth);
    ASSERT_EQ(result.Kind(), static_cast<uint32_t>(kValueArray));
    // The array is the requested number of frames plus a closing numeric 0, so a depth of 1 gives
    // two elements.
    ASSERT_EQ(result.arr->Length(), 2);
    // The callstack prints the stored line plus one, 9 as 10, whereas the exception's stacktrace
    // prints it as stored.
    EXPECT_STREQ(RValue_StringText(result.arr->ElementAt(0)), "tsk_Script_Approach:10");
    EXPECT_EQ(result.arr->ElementAt(1)->Kind(), static_cast<uint32_t>(kValueNumber));
    EXPECT_EQ(result.arr->ElementAt(1)->real, 0.0);

    debug_get_callstack(result, nullptr, nullptr, 0, nullptr);
    // With no depth argument all three frames are listed, plus the closing 0.
    ASSERT_EQ(result.arr->Length(), 4);
    EXPECT_STREQ(RValue_StringText(result.arr->ElementAt(1)), "tsk_Native");
    EXPECT_STREQ(RValue_StringText(result.arr->ElementAt(2)), "tsk_Object_oPlayer_Step_0:5");
    RValue_Free(&result);
    // Stays empty even though three compiled frames are active.
    EXPECT_STREQ(CallStack_GetText(), "");
}

TEST_F(RuntimeErrorTest, ExceptionCopiesKeepTheirValue) {
    RValue text = RValue_Undefined();
    RValue_InitString(&text, "thrown");
    text.flags = 0;
    HbTSKException first(text);
    // Drops the source value, so the text can only be read below if the exceptions hold it
    // themselves.
    RValue_Free(&text);
    const HbTSKException second(first);
    EXPECT_STREQ(RValue_StringText(&second.value), "thrown");
    // A thrown value that is not an exception struct gives an empty message rather than null.
    EXPECT_STREQ(second.Message(), "");
}

using RuntimeErrorDeathTest = RuntimeErrorTest;

// Runs the unhandled path with the debug console's output on standard error, where death tests
// look for it.
void HandleOnStderr(const RValue& exception) {
    dup2(2, 1);
    Exception_HandleUnhandled(exception);
}

// GoogleTest runs suites whose name ends in DeathTest before the others.
TEST_F(RuntimeErrorDeathTest, WithoutAHandlerTheErrorIsShownAndTheExitStatusIs1) {
    // In this style the child starts the test binary again and repeats the test up to the
    // EXPECT_EXIT, so the setup above that statement runs in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CurrentEvent() = {3, 0, 0, 4, "", false};
    GameCodeFrameScope event("tsk_Object_oPlayer_Step_0", 12);
    GameCodeFrameScope script("tsk_Script_Approach", 3);
    const HbTSKException e = Raised([] { Runtime_Error("division by zero"); });
    // Used as a regular expression, hence the escaped parentheses. The closing rule follows the
    // message directly, with no line break between.
    const std::string expected =
        "ERROR!!! :: " + kRule +
        "ERROR in\naction number 1\nof Event 3/0\nfor object oPlayer:\n\n\ndivision by zero" + kRule +
        "tsk_Script_Approach \\(line 3\\)\ntsk_Object_oPlayer_Step_0 \\(line 12\\)\n";
    EXPECT_EXIT(HandleOnStderr(e.value), testing::ExitedWithCode(1), expected);
}

TEST_F(RuntimeErrorDeathTest, AnyOtherValueIsShownAsItsText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HandleOnStderr(RValue_Real(42.5)), testing::ExitedWithCode(1), "ERROR!!! :: 42.5\n");
}

TEST_F(RuntimeErrorDeathTest, TheGameHandlersResultIsTheExitStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // These are static so that the captureless lambda below can reach them.
    static HbObjectBase* method = HbObjectBase::Alloc(0, kValueUnset, kObjectMethod, false);
    static int calls = 0;
    RValue& handler = UnhandledExceptionHandler();
    handler.obj = method;
    handler.flags = 0;
    handler.kind = kValueStruct;
    // Watches the call of the game's handler, which returns 3; the fixture puts the call back.
    JS_CallValue = [](CInstance* self, RValue* result, RValue* callee, int argc, RValue* args) {
        // A call with the wrong callee, self or argument count returns before the result is set to
        // 3, the value the exit status is checked against.
        if (callee->Kind() != kValueStruct || callee->obj != method || self != nullptr || argc != 1) return 1;
        if (!HbTSKException(args[0]).Message()[0]) return 1;
        ++calls;
        *result = RValue_Real(3.0);
        return 0;
    };
    const HbTSKException e = Raised([] { Runtime_Error("handled"); });
    // The exit status, and that nothing was shown: the child's output is read back whole.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // Text still buffered at the fork would be copied into the child and could be written to the
    // pipe when it exits, spoiling the check for empty output.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Standard error goes to the pipe first; HandleOnStderr then points standard output at the
        // same place, so both streams are collected.
        dup2(pipe_ends[1], 2);
        close(pipe_ends[0]);
        HandleOnStderr(e.value);
    }
    // The read loop ends only when every write end is closed, so the parent has to give up its own
    // copy.
    close(pipe_ends[1]);
    std::string output;
    char chunk[256];
    for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    // Waiting comes after reading, because a child blocked on a full pipe would never exit.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(output, "");
}

}  // namespace
