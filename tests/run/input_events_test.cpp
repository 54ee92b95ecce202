// The keyboard and mouse stages firing the events of fixture objects that log what ran.
#include "run/input_events.h"

#include "core/path_text.h"
#include "draw/sprite.h"
#include "input/io_state.h"
#include "input/io_x11.h"
#include "run/collision_index.h"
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
    IO_X11ButtonDown(5);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Codes(), "1");
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Codes(), "");
}

// Mouse events of instances showing a 32 x 32 square centred on their position, logged as the
// subtype and a letter for the instance (A for id 100001).
std::string& MouseLog() {
    static std::string log;
    return log;
}

void LogMouse(CInstance* self, CInstance*) {
    if (!MouseLog().empty()) MouseLog() += ' ';
    MouseLog() += std::to_string(CurrentEvent().subtype) + static_cast<char>('A' + (self->m_id - 100001));
}

class MouseEvents : public InputEvents {
protected:
    void SetUp() override {
        InputEvents::SetUp();
        Code_DestroyTable();
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_mouse", reinterpret_cast<void*>(&LogMouse), nullptr}};
        GameCode_SetScriptTable(table, 1);
        Code_InitTable(1);
        Code_Add(0, 0);
        MouseLog().clear();
        GameDataV2 = false;
        Sprite_ClearForTest();
        square_.m_preciseMasks = false;
        square_.m_frameCount = 1;
        square_.m_width = square_.m_height = 32;
        square_.m_bboxRight = square_.m_bboxBottom = 31;
        square_.m_xOrigin = square_.m_yOrigin = 16;
        square_index_ = Sprite_AddForTest(&square_);

        // oButton has the instance events and the global ones; oWatcher only global ones.
        pack::ObjectRecord button = Object("oButton");
        for (int32_t subtype : {0, 3, 4, 7, 10, 11, 12, 13, 50, 53, 56})
            Handle(button, kEventMouse, subtype, 0);
        pack::ObjectRecord watcher = Object("oWatcher");
        for (int32_t subtype : {12, 50, 53, 56}) Handle(watcher, kEventMouse, subtype, 0);
        ASSERT_EQ(run_test::LoadObjects({button, watcher}), "");
        Object_BuildEventLists();
        Shown(0, 100001, 100, 100);  // A: box 84..116
        Shown(0, 100002, 300, 300);  // B
        Make(1, 100003);             // C: no sprite, never under the mouse
    }
    void TearDown() override {
        InputEvents::TearDown();
        delete g_CollisionTree;
        g_CollisionTree = nullptr;
        Sprite_ClearForTest();
        GameDataV2 = false;
    }

    CInstance* Shown(int32_t object, int32_t id, float x, float y) {
        CInstance* instance = Make(object, id, x, y);
        instance->SetSprite(square_index_);
        return instance;
    }
    // One step's mouse stage with the mouse at the window position (x, y); what it fired.
    static std::string Step(int32_t x, int32_t y) {
        IO_WindowMouseX = x;
        IO_WindowMouseY = y;
        IO_Update();
        HandleMouse();
        std::string log = MouseLog();
        MouseLog().clear();
        return log;
    }

    CSprite square_;
    int32_t square_index_ = 0;
};

TEST_F(MouseEvents, AClickFiresPressedHeldAndReleasedForTheInstanceAndEveryGlobalListener) {
    // First stage: A is under the mouse (no button, enter); B starts outside and gets no leave.
    EXPECT_EQ(Step(100, 100), "3A 10A");
    IO_X11ButtonDown(1);
    EXPECT_EQ(Step(100, 100), "0A 50A 50B 50C 4A 12A 12B 12C 53A 53B 53C");
    EXPECT_EQ(Step(101, 101), "0A 50A 50B 50C");  // held
    IO_X11ButtonUp(1);
    EXPECT_EQ(Step(101, 101), "3A 7A 13A 13B 56A 56B 56C");
    // The mouse moves onto B: no button over B, B enters, A leaves.
    EXPECT_EQ(Step(300, 300), "3B 10B 11A");
    EXPECT_EQ(Step(300, 300), "3B");
    // Right and middle buttons fire their own global events only (none handled here).
    IO_X11ButtonDown(3);
    EXPECT_EQ(Step(300, 300), "12A 12B 12C");
    IO_X11ButtonUp(3);
    EXPECT_EQ(Step(300, 300), "3B 13A 13B");
    // Away from every box nothing local fires.
    EXPECT_EQ(Step(500, 20), "11B");
}

TEST_F(MouseEvents, ATapBetweenStepsAndLayerModeOrder) {
    Step(100, 100);
    // Pressed and released in one step: held, pressed and released all fire, in that order.
    IO_X11ButtonDown(1);
    IO_X11ButtonUp(1);
    EXPECT_EQ(Step(100, 100), "0A 50A 50B 50C 4A 12A 12B 12C 53A 53B 53C 7A 13A 13B 56A 56B 56C");
    // In layer mode the held block follows the pressed one.
    GameDataV2 = true;
    IO_X11ButtonDown(1);
    EXPECT_EQ(Step(100, 100), "4A 12A 12B 12C 53A 53B 53C 0A 50A 50B 50C");
    EXPECT_EQ(Step(100, 100), "0A 50A 50B 50C");
    IO_X11ButtonUp(1);
    EXPECT_EQ(Step(100, 100), "3A 7A 13A 13B 56A 56B 56C");
}

TEST_F(MouseEvents, AnInstanceCreatedUnderTheMouseEntersInItsFirstStage) {
    Step(300, 300);  // B entered
    Shown(0, 100004, 290, 290);
    EXPECT_EQ(Step(300, 300), "3B 3D 10D");
    // Destroyed or deactivated instances get nothing.
    InstanceIdMap_Find(100004)->m_instanceFlags |= kInstanceDeleted;
    EXPECT_EQ(Step(300, 300), "3B");
}

}  // namespace
