// The dialog window and the asynchronous dialog queue, driven by X events on a real window of the
// test display (asynchronous shows only, so nothing blocks).
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/hooks.h"
#include "builtins/interaction_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/console.h"
#include "core/hooks.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "platform/dialog_window.h"
#include "runner/dialog_queue.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// Drives the dialog window and the queue of asynchronous dialogs with hand-built X events, handed
// straight to Dialog_HandleEvent. Queue tests add requests, answer the dialog on screen and then
// call HandleAsyncEvents, which reaches Record through PerformAsyncEvent; Record copies the event
// map into g_events. Dialogs shown directly report through a callback that sets g_result. These
// globals are shared by the tests, so SetUp resets them before each one.
struct Event63 {
    double id = -1, status = -1, value = -1;
    std::string result, username, password;
};
std::vector<Event63> g_events;
std::string g_console;
int g_result = -1;

// The key is wrapped in a temporary RValue that is freed before the entry is read, since the entry
// belongs to the map. The two bracketed results keep a missing key and a non-string value apart
// from an empty string.
std::string Text(CDS_Map* map, const char* key) {
    RValue name;
    RValue_InitString(&name, key);
    const DsMapEntry* entry = map->Find(name);
    RValue_Free(&name);
    if (!entry) return "<absent>";
    if (entry->value.Kind() != kValueString) return "<number>";
    return entry->value.str->m_text ? entry->value.str->m_text : "";
}

// Gives -999 for a missing key or a non-number, so neither can pass for the status 0 or 1 that the
// tests expect.
double Real(CDS_Map* map, const char* key) {
    RValue name;
    RValue_InitString(&name, key);
    const DsMapEntry* entry = map->Find(name);
    RValue_Free(&name);
    return entry && entry->value.Kind() == kValueNumber ? entry->value.real : -999;
}

// A failed ASSERT returns from here without adding an event, so the size checks in the tests fail
// as well. The values are copied out so that they can be checked after HandleAsyncEvents has
// returned.
void Record(int32_t kind) {
    ASSERT_EQ(kind, 63);
    CDS_Map* map = DsMap_Get(AsyncLoadMapId);
    ASSERT_NE(map, nullptr);
    g_events.push_back({Real(map, "id"), Real(map, "status"), Real(map, "value"), Text(map, "result"),
                        Text(map, "username"), Text(map, "password")});
}

class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        display_ = tessel_test::OpenTestDisplay();
        ASSERT_NE(display_, nullptr);
        // The size must agree with the one given to DialogWindow_Init, as the tests check control
        // positions against a 480 by 240 layout.
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 480, 240, 0, 0, 0);
        DialogWindow_Init(display_, window_, 480, 240);
        ASSERT_TRUE(Dialog_Enabled());
        g_events.clear();
        g_console.clear();
        g_result = -1;
        PerformAsyncEvent = Record;
        // Installed after DialogWindow_Init, so g_console holds only what is printed during the
        // test itself.
        g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
    }
    void TearDown() override {
        // Both hooks are replaced before the clean-up calls, so nothing those calls trigger can
        // still reach Record or g_console.
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        PerformAsyncEvent = [](int32_t) {};
        Async_ClearRequests();
        // The dialog goes before the X window and the connection it was initialised with.
        DialogWindow_Destroy();
        // TearDown also runs when SetUp ended early, and display_ is still null if the connection
        // was never opened.
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    // Also serves MotionNotify, because XMotionEvent has the same layout as XButtonEvent up to x
    // and y. The zeroed event leaves the button number at 0.
    void Send(int type, int x, int y) {
        XEvent event{};
        event.type = type;
        event.xbutton.display = display_;
        event.xbutton.window = window_;
        event.xbutton.x = x;
        event.xbutton.y = y;
        Dialog_HandleEvent(&event);
    }
    // Presses and releases the button with this caption.
    void Click(const std::string& caption) {
        // Kind 0 is a button, as kind 1 is an edit field and kind 2 a label in the helpers below.
        // The copy in c supplies the release position too, and the loop ends at the first match
        // because the release may close the dialog and change the controls.
        for (int i = 0; i < Dialog_ControlCount(); ++i) {
            const DialogControlInfo c = Dialog_GetControl(i);
            if (c.kind == 0 && c.text == caption) {
                Send(ButtonPress, c.x + c.width, c.y);  // edges count
                Send(ButtonRelease, c.x + 1, c.y + c.height);
                return;
            }
        }
        // This failure is not fatal: the test goes on, and its later checks fail too.
        ADD_FAILURE() << "no button " << caption;
    }
    // A key event carries a keycode, so the keysym is mapped back through the display's keyboard.
    // The modifier state stays 0, as if no Shift were held.
    void Key(KeySym keysym) {
        XEvent event{};
        event.type = KeyPress;
        event.xkey.display = display_;
        event.xkey.window = window_;
        event.xkey.keycode = XKeysymToKeycode(display_, keysym);
        Dialog_HandleEvent(&event);
    }
    void Type(const char* text) {
        // The cast works because the keysyms of printable ASCII characters equal their character
        // codes; 'a' and XK_a are both 0x61.
        for (const char* c = text; *c; ++c) Key(static_cast<KeySym>(*c));
    }
    // Only the atom in data.l[0] marks this as a close request; message_type stays 0.
    void CloseByWindowManager() {
        XEvent event{};
        event.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        Dialog_HandleEvent(&event);
    }
    std::string EditText(int nth = 0) {
        for (int i = 0; i < Dialog_ControlCount(); ++i) {
            const DialogControlInfo c = Dialog_GetControl(i);
            // The count drops only at edit fields, as && skips nth-- for other kinds. With nth 1
            // the first field compares 1 with 0 and fails, and the second compares 0 with 0 and is
            // returned.
            if (c.kind == 1 && nth-- == 0) return c.text;
        }
        return "<none>";
    }
    std::string Label() {
        for (int i = 0; i < Dialog_ControlCount(); ++i) {
            if (Dialog_GetControl(i).kind == 2) return Dialog_GetControl(i).text;
        }
        return "<none>";
    }

    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(Dialog, LayoutsHaveTheirSizesAndButtons) {
    Dialog_ShowQuestion("Q", "Sure?", nullptr, false);
    ASSERT_EQ(Dialog_ControlCount(), 3);
    EXPECT_EQ(Dialog_GetControl(1).text, "YES");
    // The two x positions mirror each other for a button 100 wide: 310 + 100 + 70 is the window's
    // 480.
    EXPECT_EQ(Dialog_GetControl(1).x, 70);
    EXPECT_EQ(Dialog_GetControl(1).y, 180);
    EXPECT_EQ(Dialog_GetControl(2).text, "NO");
    EXPECT_EQ(Dialog_GetControl(2).x, 310);
    // Shown while the question is still open: the new layout replaces the old controls, so the
    // count goes from 3 to 6.
    Dialog_ShowLogin("me", "pw", nullptr);
    ASSERT_EQ(Dialog_ControlCount(), 6);
    EXPECT_EQ(Dialog_GetControl(2).width, 350);
    EXPECT_TRUE(Dialog_GetControl(2).focused);
    EXPECT_TRUE(Dialog_GetControl(3).password);
    // Polling without an answer must leave the dialog open.
    Dialog_Poll();
    EXPECT_TRUE(Dialog_IsVisible());
}

TEST_F(Dialog, ButtonsCloseOnlyWhenReleasedOverThem) {
    Dialog_ShowMessage(
        "M", "Hello", [](int r) { g_result = r; }, false);
    const DialogControlInfo ok = Dialog_GetControl(1);
    EXPECT_EQ(ok.x, 190);
    EXPECT_EQ(ok.y, 190);
    // A press only marks the button; the answer waits for the release.
    Send(ButtonPress, ok.x + 5, ok.y + 5);
    EXPECT_TRUE(Dialog_GetControl(1).pressed);
    Send(ButtonRelease, 5, 5);
    EXPECT_TRUE(Dialog_IsVisible());
    Send(MotionNotify, 5, 5);  // leaving drops the press
    EXPECT_FALSE(Dialog_GetControl(1).pressed);
    // The press was dropped by the motion above, so this release over the button is no click and
    // g_result keeps its starting -1.
    Send(ButtonRelease, ok.x + 5, ok.y + 5);
    EXPECT_EQ(g_result, -1);
    Click("OK");
    EXPECT_EQ(g_result, 1);
    EXPECT_FALSE(Dialog_IsVisible());

    Dialog_ShowError(
        "bad", [](int r) { g_result = r; }, false);  // modal: returns without a game window
    // The error dialog has its own size, not the 480 by 240 given to DialogWindow_Init.
    EXPECT_EQ(Dialog_Width(), 800);
    EXPECT_EQ(Dialog_Height(), 640);
    EXPECT_EQ(Dialog_ControlCount(), 2);
}

TEST_F(Dialog, TheWindowManagerCloseAnswersZero) {
    Dialog_ShowQuestion(
        "Q", "Sure?", [](int r) { g_result = r; }, false);
    // Closing must still run the callback, otherwise whoever waits for the answer would never get
    // one.
    CloseByWindowManager();
    EXPECT_EQ(g_result, 0);
    EXPECT_FALSE(Dialog_IsVisible());
    EXPECT_NE(g_console.find("Dialog Window closed\n"), std::string::npos);
}

TEST_F(Dialog, EditingKeepsWithin1022BytesAndBackspaceStopsAtEmpty) {
    char buffer[kDialogTextSize] = "";
    Dialog_ShowInput("I", "Name", buffer, nullptr, false);
    // Backspace on an empty field must not step in front of the buffer's start.
    Key(XK_BackSpace);
    EXPECT_EQ(EditText(), "");
    Type("ab");
    // XK_KP_Add lies outside the ASCII range, so it has to be translated to '+' and cannot be used
    // as a character code.
    Key(XK_KP_Add);  // a keypad keysym
    EXPECT_EQ(EditText(), "ab+");
    // Delete takes away the last character, just as backspace does.
    Key(XK_Delete);
    EXPECT_EQ(EditText(), "ab");
    // With 1021 bytes present there is room for one more: 'y' lands at index 1021, making 1022,
    // and 'z' is dropped. The dialog edits the caller's buffer in place, which is why the buffer
    // itself is checked.
    std::memset(buffer, 'x', 1021);
    buffer[1021] = 0;
    Dialog_ShowInput("I", "Name", buffer, nullptr, false);
    Type("yz");
    EXPECT_EQ(std::strlen(buffer), 1022u);
    EXPECT_EQ(buffer[1021], 'y');
}

TEST_F(Dialog, QueuedRequestsAreShownOldestFirstAndDeliveredAsEvent63) {
    const int32_t input = InputQuery_Add("Number", "How many?", "7");
    const int32_t question = InputQuery_AddQuestion("Q", "Again?");
    const int32_t message = InputQuery_AddMessage("M", "Bye");
    EXPECT_EQ(InputQuery_QueueLength(), 3);
    // The first request is on screen as soon as it is added, before any call to HandleAsyncEvents.
    EXPECT_EQ(EditText(), "7");
    // Removes the default "7", so that the typed text stands alone.
    Key(XK_BackSpace);
    Type("12abc");
    Click("OK");
    // Delivers the finished request and brings up the next one; a click alone does not produce the
    // event.
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].id, input);
    EXPECT_EQ(g_events[0].result, "12abc");
    // The number is read from the leading digits of "12abc", while the result keeps the whole
    // text.
    EXPECT_EQ(g_events[0].value, 12);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(Label(), "Again?");  // the next one is on screen
    Click("NO");
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].id, question);
    EXPECT_EQ(g_events[1].result, "");
    EXPECT_EQ(g_events[1].status, 0);
    EXPECT_EQ(Label(), "Bye");
    CloseByWindowManager();  // still finished, with status 0
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[2].id, message);
    EXPECT_EQ(g_events[2].status, 0);
    EXPECT_EQ(InputQuery_QueueLength(), 0);
    EXPECT_EQ(Async_CountRequests(), 0);
}

TEST_F(Dialog, LoginSplitsUserAndPasswordAndClearsTheSharedBuffers) {
    InputQuery_AddLogin("ann", "");
    Click("OK");
    // Added after the first login was answered but before it was delivered. Its defaults must not
    // overwrite the shared buffers yet, or "ann" would be lost.
    InputQuery_AddLogin("bob", "secret");
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].username, "ann");
    EXPECT_EQ(g_events[0].password, "");
    EXPECT_EQ(g_events[0].status, 4);
    EXPECT_EQ(EditText(0), "bob");
    EXPECT_EQ(EditText(1), "secret");
    Click("OK");
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].username, "bob");
    EXPECT_EQ(g_events[1].password, "secret");
    // A password left in the shared buffer would outlive the login it belongs to.
    EXPECT_EQ(g_DialogPassword[0], 0);
    EXPECT_EQ(g_DialogText[0], 0);
}

TEST_F(Dialog, LongDefaultsAreCutInsideTheSharedBuffer) {
    const std::string longText(9000, 'd');
    InputQuery_Add("C", "P", longText.c_str());
    // A default is cut at 1023 bytes, one more than typing allows. The cut must happen on the way
    // in, as 9000 bytes would overrun the buffer.
    EXPECT_EQ(EditText().size(), 1023u);
    Click("Cancel");
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].status, 0);
    // Cancel drops the text: the long default is not handed back as a result.
    EXPECT_EQ(g_events[0].result, "");
}

TEST_F(Dialog, WithoutAFontEverythingReturnsAtOnce) {
    // Undoes the set-up of the fixture, so that the dialog can be initialised again without a
    // display.
    DialogWindow_Destroy();
    DialogWindow_Init(nullptr, 0, 480, 240);
    EXPECT_FALSE(Dialog_Enabled());
    // Starts as true, so the check below proves that the call itself writes false.
    bool confirmed = true;
    EXPECT_EQ(Dialog_InputString("C", "P", "keep", &confirmed), "keep");
    EXPECT_FALSE(confirmed);
    Dialog_ShowMessage("M", "x", nullptr, true);
    EXPECT_FALSE(Dialog_IsVisible());
    InputQuery_AddMessage("M", "x");
    InputQuery_AddMessage("M", "y");
    // First and last position agree only when the warning was printed at most once for the two
    // messages. Both would also agree if it were absent, which the next check rules out.
    EXPECT_EQ(g_console.find("dialogs are disabled"), g_console.rfind("dialogs are disabled"));
    EXPECT_NE(g_console.find("dialogs are disabled"), std::string::npos);
    HandleAsyncEvents();
    EXPECT_TRUE(g_events.empty());
}

// The asynchronous dialog built-ins over the queue, as the runner wires them.
TEST_F(Dialog, AsyncBuiltinsQueueTheirDialogsAndEachAnswersWithItsOwnId) {
    // These are global hooks, and TearDown does not restore them, so the end of this test does.
    Builtins_QueueMessage = InputQuery_AddMessage;
    Builtins_QueueInput = InputQuery_Add;
    InitInteractionFunctions();
    // Calls a built-in by name, the way a script would. The pointers are taken once the argument
    // vector is complete, so they stay valid during the call; the arguments are freed afterwards
    // and the result is passed to the caller.
    auto call = [](const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        RValue result = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, result, static_cast<int>(args.size()), id, pointers.data());
        for (RValue& a : args) RValue_Free(&a);
        return result;
    };
    auto text = [](const char* t) {
        RValue value = RValue_Undefined();
        RValue_InitString(&value, t);
        return value;
    };
    const RValue first = call("show_message_async", {text("First#line")});
    const RValue second = call("show_message_async", {text("Second")});
    const RValue input = call("get_integer_async", {text("Age"), RValue_Real(42)});
    ASSERT_EQ(first.Kind(), kValueNumber);
    EXPECT_NE(first.real, second.real);
    EXPECT_EQ(InputQuery_QueueLength(), 3);
    EXPECT_EQ(Label(), "First\nline");  // dialog text: '#' is a line break
    Click("OK");
    HandleAsyncEvents();
    EXPECT_EQ(Label(), "Second");  // shown only after the first closed
    Click("OK");
    HandleAsyncEvents();
    // The numeric default 42 reaches the edit field as text and is turned back into a number when
    // the event is delivered.
    EXPECT_EQ(EditText(), "42");
    Click("OK");
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].id, first.real);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(g_events[1].id, second.real);
    EXPECT_EQ(g_events[2].id, input.real);
    EXPECT_EQ(g_events[2].value, 42);
    // Empties the table filled by InitInteractionFunctions, so later tests do not find these
    // built-ins registered.
    Builtin_ClearTable();
    Builtins_QueueMessage = [](const char*, const char*) { return -1; };
    Builtins_QueueInput = [](const char*, const char*, const char*) { return -1; };
}

}  // namespace
