// Gesture events reaching fixture instances through the mouse stage, with real maps: the local form
// under the touch, the global form everywhere, event_data during the events, and instances made
// by one event kept out of the later ones.
#include "core/path_text.h"
#include "core/rvalue.h"
#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/ds_map.h"
#include "draw/sprite.h"
#include "input/gesture.h"
#include "input/io_state.h"
#include "input/io_x11.h"
#include "run/collision_index.h"
#include "run/input_events.h"
#include "run/run_test_support.h"

namespace {

using run_test::Handle;
using run_test::Object;

std::string& GestureLog() {
    static std::string log;
    return log;
}

// The real value of `key` in the map of event_data; -1 when there is no map or no such key.
double EventDataReal(const char* key) {
    CDS_Map* map = DsMap_Get(EventDataMapId);
    if (!map) return -1;
    for (const RValue* k = map->FindFirst(); k; k = map->FindNext(*k)) {
        const char* text = RValue_StringText(k);
        if (text && std::string(text) == key) return map->Find(*k)->value.real;
    }
    return -1;
}

// "<subtype><instance letter>", with ":<tapcount>" for taps.
void LogGesture(CInstance* self, CInstance*) {
    if (!GestureLog().empty()) GestureLog() += ' ';
    const int32_t subtype = CurrentEvent().subtype;
    GestureLog() += std::to_string(subtype) + static_cast<char>('A' + (self->m_id - 100001));
    if (subtype % 64 == kGestureTap)
        GestureLog() += ":" + std::to_string(static_cast<int>(EventDataReal("tapcount")));
}

bool g_Spawned = false;
CInstance* (*g_Spawn)() = nullptr;

void SpawnOnce(CInstance* self, CInstance* other) {
    LogGesture(self, other);
    if (!g_Spawned && g_Spawn) {
        g_Spawned = true;
        g_Spawn();
    }
}

int64_t g_Now = 0;

class GestureEvents : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Data_InstallHooks();
        savedClock_ = Gesture_Clock;
        Gesture_Clock = [] { return g_Now; };
        g_Now = 5000000;
        Gestures_Free();
        IO_Init();
        IO_Update();
        Code_DestroyTable();
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_gesture", reinterpret_cast<void*>(&LogGesture), nullptr},
            {"tsk_Object_spawn", reinterpret_cast<void*>(&SpawnOnce), nullptr}};
        GameCode_SetScriptTable(table, 2);
        Code_InitTable(2);
        Code_Add(0, 0);
        Code_Add(1, 0);
        GestureLog().clear();
        g_Spawned = false;
        GameDataV2 = true;
        Sprite_ClearForTest();
        square_.m_preciseMasks = false;
        square_.m_frameCount = 1;
        square_.m_width = square_.m_height = 32;
        square_.m_bboxRight = square_.m_bboxBottom = 31;
        square_.m_xOrigin = square_.m_yOrigin = 16;
        square_index_ = Sprite_AddForTest(&square_);

        // oButton: tap and double tap under the touch, and the global tap; oWatcher: the global
        // tap and double tap; oSpawner: the global tap, making one oWatcher the first time.
        pack::ObjectRecord button = Object("oButton");
        for (int32_t subtype : {0, 1, 64}) Handle(button, kEventGesture, subtype, 0);
        pack::ObjectRecord watcher = Object("oWatcher");
        for (int32_t subtype : {64, 65}) Handle(watcher, kEventGesture, subtype, 0);
        pack::ObjectRecord spawner = Object("oSpawner");
        Handle(spawner, kEventGesture, 64, 1);
        ASSERT_EQ(run_test::LoadObjects({button, watcher, spawner}), "");
        Object_BuildEventLists();
        Shown(0, 100001, 100, 100);  // A: box 84..116
        Shown(0, 100002, 300, 300);  // B
        Make(1, 100003);             // C
        Make(2, 100004);             // D
        static GestureEvents* self;
        self = this;
        g_Spawn = [] { return self->Make(1, 100005); };  // E
    }
    void TearDown() override {
        Gestures_Free();
        Gesture_Clock = savedClock_;
        IO_End();
        RunTest::TearDown();
        delete g_CollisionTree;
        g_CollisionTree = nullptr;
        Sprite_ClearForTest();
        GameDataV2 = false;
        g_Spawn = nullptr;
    }

    CInstance* Shown(int32_t object, int32_t id, float x, float y) {
        CInstance* instance = Make(object, id, x, y);
        instance->SetSprite(square_index_);
        return instance;
    }
    // One step's mouse stage 16 ms after the last, the mouse at (x, y); the gestures it fired.
    static std::string Step(int32_t x, int32_t y) {
        g_Now += 16000;
        IO_WindowMouseX = x;
        IO_WindowMouseY = y;
        IO_Update();
        HandleMouse();
        EXPECT_EQ(EventDataMapId, -1) << "event_data outside the gesture events";
        std::string log = GestureLog();
        GestureLog().clear();
        return log;
    }
    // Press, two held steps, release; what the release step fired.
    static std::string Click(int32_t x, int32_t y) {
        IO_X11ButtonDown(1);
        std::string held = Step(x, y) + Step(x, y) + Step(x, y);
        EXPECT_EQ(held, "") << "nothing while held";
        IO_X11ButtonUp(1);
        return Step(x, y);
    }

    CSprite square_;
    int32_t square_index_ = 0;
    int64_t (*savedClock_)() = nullptr;
};

TEST_F(GestureEvents, TapGoesToTheInstanceUnderItThenGloballyWithItsMap) {
    g_Spawned = true;  // no spawning here
    EXPECT_EQ(Click(100, 100), "0A:1 64A:1 64B:1 64C:1 64D:1");
    for (int i = 0; i < 10; ++i) Step(100, 100);
    // Away from every box only the global form fires.
    EXPECT_EQ(Click(500, 20), "64A:1 64B:1 64C:1 64D:1");
    for (int i = 0; i < 10; ++i) Step(500, 20);
    // A deactivated instance gets neither form.
    InstanceIdMap_Find(100001)->m_instanceFlags |= kInstanceFlagDeactivated;
    EXPECT_EQ(Click(100, 100), "64B:1 64C:1 64D:1");
}

TEST_F(GestureEvents, AnInstanceMadeByAGestureEventGetsNoneOfTheStepsLaterEvents) {
    // A double click's release step holds the second tap, whose 64 makes E in D, then the double
    // tap, which E would answer through its 65.
    g_Spawned = true;
    EXPECT_EQ(Click(100, 100), "0A:1 64A:1 64B:1 64C:1 64D:1");
    g_Spawned = false;
    IO_X11ButtonDown(1);
    EXPECT_EQ(Step(101, 100), "");
    IO_X11ButtonUp(1);
    EXPECT_EQ(Step(101, 100), "0A:2 64A:2 64B:2 64C:2 64D:2 1A 65C");
    ASSERT_NE(InstanceIdMap_Find(100005), nullptr);
    // In the next double click E is an ordinary listener.
    for (int i = 0; i < 10; ++i) Step(100, 100);
    EXPECT_EQ(Click(100, 100), "0A:1 64A:1 64B:1 64C:1 64E:1 64D:1");
    IO_X11ButtonDown(1);
    Step(100, 100);
    IO_X11ButtonUp(1);
    EXPECT_EQ(Step(100, 100), "0A:2 64A:2 64B:2 64C:2 64E:2 64D:2 1A 65C 65E");
}

TEST_F(GestureEvents, AClickInsideOneFrameIsNoTouch) {
    IO_X11ButtonDown(1);
    IO_X11ButtonUp(1);
    EXPECT_EQ(Step(100, 100), "");
    EXPECT_EQ(Gesture_TouchCount(), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Step(100, 100), "");
    EXPECT_EQ(Gesture_LiveCount(), 0);
}

TEST_F(GestureEvents, OutsideLayerModeNothingIsRecognised) {
    GameDataV2 = false;
    EXPECT_EQ(Click(100, 100), "");
    EXPECT_EQ(Gesture_TouchCount(), 0);
}

TEST_F(GestureEvents, AThousandClicksLeaveNoMapOrGestureBehind) {
    g_Spawned = true;
    int table = 0;
    const int before = DsMap_CountLive(&table);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Click(100, 100), "0A:1 64A:1 64B:1 64C:1 64D:1");
        for (int j = 0; j < 8; ++j) Step(100, 100);
    }
    EXPECT_EQ(DsMap_CountLive(&table), before);
    EXPECT_EQ(Gesture_LiveCount(), 0);
    Click(100, 100);
    EXPECT_EQ(DsMap_CountLive(&table), before + 1);
    Gestures_Free();
    EXPECT_EQ(DsMap_CountLive(&table), before);
}

}  // namespace
