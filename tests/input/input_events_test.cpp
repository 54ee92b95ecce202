// The keyboard and mouse stages firing the events of fixture objects that log what ran.
#include "input/input_events.h"

#include "input/io_state.h"
#include "input/io_x11.h"
#include "run/run_test_support.h"

namespace {

using run_test::Handle;
using run_test::Object;
using run_test::Ran;

class InputEvents : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        IO_Init();
        IO_Update();
    }
    void TearDown() override {
        IO_End();
        RunTest::TearDown();
    }
    // The codes that ran, in order ("0" Keyboard 65, "1" Key Press 65, "2" Key Release 65, "3" Keyboard 0).
    static std::string Codes() {
        std::string codes;
        for (const std::string& r : Ran()) codes += r.substr(0, r.find(':'));
        Ran().clear();
        return codes;
    }
};

TEST_F(InputEvents, HeldKeyFiresKeyboardEachStepPressOnceReleaseOnce) {
    pack::ObjectRecord o = Object("oKeys");
    Handle(o, kEventKeyboard, 65, 0);
    Handle(o, kEventKeyPress, 65, 1);
    Handle(o, kEventKeyRelease, 65, 2);
    Handle(o, kEventKeyboard, 0, 3);
    Handle(o, kEventMouse, 60, 0);
    Handle(o, kEventMouse, 61, 1);
    ASSERT_EQ(run_test::LoadObjects({o}), "");
    Object_BuildEventLists();
    Make(0, 100001);
    auto step = [] {
        IO_Update();
        HandleKeyboard();
        return Codes();
    };
    EXPECT_EQ(step(), "3");  // Keyboard 0 with no key held
    IO_X11KeyDown(0x61, 'a', 38);
    EXPECT_EQ(step(), "01");
    EXPECT_EQ(step(), "0");
    EXPECT_EQ(step(), "0");
    IO_X11KeyUp(0x61, 'a', 38);
    EXPECT_EQ(step(), "23");
    // A tap between two steps fires all three once.
    IO_X11KeyDown(0x61, 'a', 38);
    IO_X11KeyUp(0x61, 'a', 38);
    EXPECT_EQ(step(), "012");
    // Wheel events reach every instance wherever the mouse is.
    // Wheel events reach every instance wherever the mouse is.
    IO_X11ButtonDown(5);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Codes(), "1");
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Codes(), "");
}

}  // namespace
