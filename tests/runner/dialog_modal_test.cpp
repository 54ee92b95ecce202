// Modal dialogs beside a real game window: the call blocks in the modal event loop, so a second X
// client on another thread waits for the dialog window to be mapped and sends it the player's keys
// and clicks. If the dialog never shows up in time, the helper closes it through the window
// manager so the test fails instead of hanging.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "builtins/interaction_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "platform/dialog_window.h"
#include "platform/hooks.h"
#include "platform/linux_window.h"
#include "runner/main_loop.h"
#include "support/test_support.h"
#include "support/waiting.h"
#include "support/x_display.h"

namespace {

std::string g_log;
// Dialogs the player gave up waiting for; any is a failure.
std::atomic<int> g_missedDialogs{0};

// What the player does once the dialog is on screen.
struct Action {
    enum Kind { kClick, kKey, kClose } kind;
    int x, y;
    KeySym keysym;
};

// The second client: plays `actions` into the dialog window once it is viewable, or closes it
// through the window manager when it is not viewable within the time limit.
class Player {
public:
    Player(unsigned long dialog, std::vector<Action> actions)
        : dialog_(dialog), actions_(std::move(actions)), thread_([this] { Run(); }) {}
    ~Player() { thread_.join(); }

private:
    void Run() {
        Display* display = tessel_test::OpenTestDisplay();
        if (!display) return;
        saw_ = tessel_test::WaitUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display, dialog_, &attributes) && attributes.map_state == IsViewable;
        });
        if (!saw_) {
            ++g_missedDialogs;
            Close(display);
        }
        for (const Action& action : saw_ ? actions_ : std::vector<Action>{}) {
            if (action.kind == Action::kClick) {
                Button(display, ButtonPress, action.x, action.y);
                Button(display, ButtonRelease, action.x, action.y);
            } else if (action.kind == Action::kKey) {
                Key(display, action.keysym);
            } else {
                Close(display);
            }
        }
        XSync(display, False);
        XCloseDisplay(display);
    }
    void Close(Display* display) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = dialog_;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, dialog_, False, NoEventMask, &event);
    }
    void Button(Display* display, int type, int x, int y) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = dialog_;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.button = Button1;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.same_screen = True;
        XSendEvent(display, dialog_, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
    }
    void Key(Display* display, KeySym keysym) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.window = dialog_;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.keycode = XKeysymToKeycode(display, keysym);
        event.xkey.same_screen = True;
        XSendEvent(display, dialog_, False, KeyPressMask, &event);
    }

    unsigned long dialog_;
    std::vector<Action> actions_;
    bool saw_ = false;
    std::thread thread_;
};

// Button centres of the 480 x 240 layouts (buttons are 100 x 40).
constexpr Action kOk{Action::kClick, 240, 210, 0};
constexpr Action kYes{Action::kClick, 120, 200, 0};
constexpr Action kNo{Action::kClick, 360, 200, 0};
constexpr Action kClose{Action::kClose, 0, 0, 0};

class ModalDialog : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
        g_log.clear();
        g_DebuggerConsoleOutput = [](const char* text) { g_log += text; };
        Dialog_InstallHooks();
        Dialog_RunModalPump = Window_ProcessModalEvents;
        RunnerOptions.displayName = "Modal Dialog";
        CreateDesktopWindow(320, 200);
        dialog_ = Window_GetDialogWindow();
        ASSERT_NE(dialog_, 0u);
        ASSERT_TRUE(Dialog_Enabled());
        GameRunning = true;
    }
    void TearDown() override {
        EXPECT_EQ(g_missedDialogs.exchange(0), 0) << "a dialog never became viewable";
        GameRunning = false;
        Window_Destroy();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    }

    unsigned long dialog_ = 0;
};

TEST_F(ModalDialog, QuestionReturnsTheButtonThePlayerClicked) {
    for (const auto& [click, expected] : {std::pair{kYes, 1}, std::pair{kNo, 0}}) {
        SCOPED_TRACE(expected);
        int answer = -1;
        {
            Player player(dialog_, {click});
            answer = Dialog_Question("Quit", "Leave the track?");
            // Leaving the scope waits for the player, who is done by then.
            EXPECT_FALSE(Dialog_IsVisible());
        }
        EXPECT_EQ(answer, expected);
    }
    EXPECT_EQ(g_log.find("Dialog Window closed"), std::string::npos) << g_log;
}

TEST_F(ModalDialog, ShowMessageBlocksUntilOkAndLogsTheMessage) {
    Player player(dialog_, {kOk});
    ShowMessage("Track saved.");
    EXPECT_FALSE(Dialog_IsVisible());
    EXPECT_EQ(g_log.find("Dialog Window closed"), std::string::npos) << g_log;
    EXPECT_NE(g_log.find("ShowMessage: Track saved.\n"), std::string::npos) << g_log;
}

// The next pass starts without a window: what it has to say goes to the console, and no message box
// of the ended pass answers for it.
TEST_F(ModalDialog, TheMessageBoxGoesWithItsWindow) {
    Window_Destroy();
    EXPECT_EQ(g_ShowMessageDialog, Dialog_NoMessageBox);
    EXPECT_EQ(g_ErrorFormDialog, Dialog_NoErrorForm);
    g_log.clear();
    ShowMessage("Unable to find game!!: missing.unx");
    EXPECT_EQ(g_log, "ShowMessage: Unable to find game!!: missing.unx\n");

    Dialog_InstallHooks();
    CreateDesktopWindow(320, 200);
    ASSERT_TRUE(Dialog_Enabled());
    // The second window shows its own message box: the player finds it (TearDown counts a miss).
    Player player(Window_GetDialogWindow(), {kOk});
    ShowMessage("Second pass.");
}

TEST_F(ModalDialog, InputStringGivesTheTypedTextAndWhetherOkWasChosen) {
    struct Case {
        Action button;
        bool confirmed;
    };
    // OK and Cancel of the input layout sit where YES and NO do.
    for (const Case& c : {Case{kYes, true}, Case{kNo, false}}) {
        SCOPED_TRACE(c.confirmed);
        std::vector<Action> actions;
        for (KeySym key : {XK_BackSpace, XK_4, XK_2}) actions.push_back({Action::kKey, 0, 0, key});
        actions.push_back(c.button);
        bool confirmed = !c.confirmed;
        std::string text;
        {
            Player player(dialog_, actions);
            text = Dialog_InputString("Name", "Your initials:", "AB", &confirmed);
        }
        EXPECT_EQ(text, "A42");
        EXPECT_EQ(confirmed, c.confirmed);
    }
}

TEST_F(ModalDialog, ClosingThroughTheWindowManagerAnswersNo) {
    int answer = -1;
    {
        Player player(dialog_, {kClose});
        answer = Dialog_Question("Quit", "Leave the track?");
    }
    EXPECT_EQ(answer, 0);
    EXPECT_NE(g_log.find("Dialog Window closed\n"), std::string::npos) << g_log;
}

// The modal built-ins: get_integer reads the confirmed text as a number and gives nothing when
// cancelled; show_question answers 1 or 0.
TEST_F(ModalDialog, ModalBuiltinsGiveTheNumberTheTextOrTheAnswer) {
    InitInteractionFunctions();
    auto call = [](const char* name, const char* prompt, RValue second) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        RValue args[2] = {RValue_Undefined(), second};
        RValue_InitString(&args[0], prompt);
        RValue* pointers[2] = {&args[0], &args[1]};
        RValue result = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, result, 2, id, pointers);
        RValue_Free(&args[0]);
        RValue_Free(&args[1]);
        return result;
    };
    {
        Player player(dialog_, {kYes});  // OK, the default unchanged
        const RValue age = call("get_integer", "Age", RValue_Real(42));
        ASSERT_EQ(age.Kind(), kValueNumber);
        EXPECT_EQ(age.real, 42);
    }
    {
        Player player(dialog_, {kNo});
        const RValue age = call("get_integer", "Age", RValue_Real(42));
        EXPECT_EQ(age.Kind(), kValueUndefined);
    }
    {
        Player player(dialog_,
                      {{Action::kKey, 0, 0, XK_BackSpace}, {Action::kKey, 0, 0, XK_BackSpace}, kYes});
        RValue name = call("get_string", "Name", RValue_Real(12));
        EXPECT_STREQ(RValue_StringText(&name), "");
        RValue_Free(&name);
    }
    {
        Player player(dialog_, {kYes});
        RValue second = RValue_Undefined();
        RValue_InitString(&second, "unused");
        EXPECT_EQ(call("show_question", "Again?", second).real, 1);
    }
    Builtin_ClearTable();
}

}  // namespace
