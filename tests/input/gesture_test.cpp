// The gesture framework and its recognisers, stepped with an explicit time. The services above
// input are replaced by small recorders: maps keep their keys in the order they were given,
// instances are rectangles listening to chosen subtypes, and dispatch records what it was given.
#include "input/gesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtin_test_values.h"
#include "core/path_text.h"
#include "input/gesture_builtins.h"
#include "input/gesture_internal.h"
#include "input/hooks.h"
#include "input/io_state.h"

namespace {

struct RecordedMap {
    std::vector<std::pair<std::string, double>> pairs;

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& [key, value] : pairs) keys.push_back(key);
        return keys;
    }
    double operator[](const std::string& key) const {
        for (const auto& [k, value] : pairs)
            if (k == key) return value;
        ADD_FAILURE() << "no key " << key;
        return std::numeric_limits<double>::quiet_NaN();
    }
    bool Has(const std::string& key) const {
        for (const auto& [k, value] : pairs)
            if (k == key) return true;
        return false;
    }
};

std::map<int, RecordedMap> g_Maps;
int g_NextMap = 0;

int RecordMap(int n, ...) {
    RecordedMap map;
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        va_arg(args, const char*);
        map.pairs.emplace_back(key, real);
    }
    va_end(args);
    g_Maps[g_NextMap] = map;
    return g_NextMap++;
}

bool RecordAdd(int id, const char* key, double real) {
    auto found = g_Maps.find(id);
    if (found == g_Maps.end()) return false;
    found->second.pairs.emplace_back(key, real);
    return true;
}

void RecordDestroy(int id) {
    g_Maps.erase(id);
}

struct Region {
    int32_t id;
    int32_t left, top, right, bottom;
    std::set<int> subtypes;
};
std::vector<Region> g_Regions;
int g_ObjectCount = 1;

void GatherRegions(int subtype, int32_t x, int32_t y, std::vector<int32_t>* ids) {
    for (const Region& region : g_Regions)
        if (region.subtypes.count(subtype) && x >= region.left && x < region.right && y >= region.top &&
            y < region.bottom)
            ids->push_back(region.id);
}

struct Dispatched {
    int subtype;
    RecordedMap map;
    std::vector<int32_t> ids;
};
std::vector<Dispatched> g_Dispatched;

void RecordDispatch(const GestureDispatch* events, int count) {
    for (int i = 0; i < count; ++i) {
        const GestureDispatch& e = events[i];
        auto found = g_Maps.find(e.mapId);
        g_Dispatched.push_back({e.subtype, found == g_Maps.end() ? RecordedMap{} : found->second,
                                std::vector<int32_t>(e.ids, e.ids + e.count)});
    }
}

float g_Dpi = 96.0f;
int64_t g_Now = 0;

class Gestures : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {Input_CreateMapWithPairs,
                  Input_MapAddReal,
                  Input_DestroyMap,
                  Input_GestureObjectCount,
                  Input_GatherGestureInstances,
                  Input_DispatchGestureEvents,
                  Input_GetDPIX,
                  Input_GetDPIY,
                  Gesture_Clock};
        savedLayerMode_ = GameDataV2;
        Input_CreateMapWithPairs = RecordMap;
        Input_MapAddReal = RecordAdd;
        Input_DestroyMap = RecordDestroy;
        Input_GestureObjectCount = [] { return g_ObjectCount; };
        Input_GatherGestureInstances = GatherRegions;
        Input_DispatchGestureEvents = RecordDispatch;
        Input_GetDPIX = Input_GetDPIY = [] { return g_Dpi; };
        Gesture_Clock = [] { return g_Now; };
        GameDataV2 = true;
        g_Maps.clear();
        g_Regions.clear();
        g_Dispatched.clear();
        g_ObjectCount = 1;
        g_Dpi = 96.0f;
        g_Now = 1000000;
        Gesture_Settings() = GestureSettings{};
        IO_Init();
    }
    void TearDown() override {
        Gestures_Free();
        for (int device = 0; device < kMouseDeviceCount; ++device) IO_SetStepButtonDown(1, device, false);
        Input_CreateMapWithPairs = saved_.create;
        Input_MapAddReal = saved_.add;
        Input_DestroyMap = saved_.destroy;
        Input_GestureObjectCount = saved_.count;
        Input_GatherGestureInstances = saved_.gather;
        Input_DispatchGestureEvents = saved_.dispatch;
        Input_GetDPIX = saved_.dpiX;
        Input_GetDPIY = saved_.dpiY;
        Gesture_Clock = saved_.clock;
        GameDataV2 = savedLayerMode_;
        Gesture_Settings() = GestureSettings{};
        Builtin_ClearTable();
    }

    // One step `dt` microseconds after the last; the events it dispatched.
    static const std::vector<Dispatched>& Step(int64_t dt = 16000) {
        g_Now += dt;
        g_Dispatched.clear();
        Gesture_Update();
        return g_Dispatched;
    }
    static void Down(int device, int32_t x, int32_t y) {
        IO_SetRawMouse(device, x, y);
        IO_SetStepButtonDown(1, device, true);
    }
    static void Up(int device) { IO_SetStepButtonDown(1, device, false); }
    static std::vector<int> Subtypes(const std::vector<Dispatched>& events) {
        std::vector<int> out;
        for (const Dispatched& event : events) out.push_back(event.subtype);
        return out;
    }
    // A press held for `held` steps of 16 ms, then released; the events of the release step.
    static std::vector<Dispatched> Click(int32_t x, int32_t y, int held = 2) {
        Down(0, x, y);
        for (int i = 0; i < held; ++i) EXPECT_TRUE(Step().empty()) << "nothing while held";
        Up(0);
        return Step();
    }

private:
    struct Saved {
        int (*create)(int, ...);
        bool (*add)(int, const char*, double);
        void (*destroy)(int);
        int (*count)();
        void (*gather)(int, int32_t, int32_t, std::vector<int32_t>*);
        void (*dispatch)(const GestureDispatch*, int);
        float (*dpiX)();
        float (*dpiY)();
        int64_t (*clock)();
    } saved_{};
    bool savedLayerMode_ = false;
};

const std::vector<std::string> kSingleKeys = {
    "gesture",      "touch",        "posX",         "posY",          "rawposX",
    "rawposY",      "guiposX",      "guiposY",      "diffX",         "diffY",
    "rawdiffX",     "rawdiffY",     "guidiffX",     "guidiffY",      "rawstartposX",
    "rawstartposY", "guistartposX", "guistartposY", "viewstartposX", "viewstartposY"};

TEST_F(Gestures, RecognitionNeedsLayerModeAndAGestureObject) {
    struct Case {
        bool layerMode;
        int objects;
        bool touches;
    };
    for (const Case& c : {Case{false, 3, false}, Case{true, 0, false}, Case{true, 3, true}}) {
        Gestures_Free();
        GameDataV2 = c.layerMode;
        g_ObjectCount = c.objects;
        Down(0, 50, 50);
        Step();
        Step();
        EXPECT_EQ(Gesture_TouchCount() > 0, c.touches) << c.layerMode << " " << c.objects;
        EXPECT_EQ(Gesture_LiveCount() > 0, c.touches);
        Up(0);
        Step();
        Step();
    }
}

TEST_F(Gestures, PresenceIsCountedOnceSoLaterObjectsDoNotSwitchItOn) {
    g_ObjectCount = 0;
    Step();
    g_ObjectCount = 4;  // objects with Gesture events created after the first step
    Down(0, 50, 50);
    Step();
    Step();
    EXPECT_EQ(Gesture_TouchCount(), 0);
    EXPECT_EQ(Gesture_LiveCount(), 0);
}

TEST_F(Gestures, ShortClickIsOneTapUnderTheReleasePoint) {
    g_Regions = {{7, 0, 0, 200, 200, {kGestureTap}},
                 {8, 300, 300, 400, 400, {kGestureTap}},
                 {9, 0, 0, 200, 200, {kGestureDoubleTap}}};
    const auto events = Click(120, 80, 3);
    ASSERT_EQ(Subtypes(events), std::vector<int>{kGestureTap});
    EXPECT_EQ(events[0].ids, std::vector<int32_t>{7});
    const RecordedMap& map = events[0].map;
    std::vector<std::string> keys = kSingleKeys;
    keys.push_back("tapcount");
    EXPECT_EQ(map.Keys(), keys);
    EXPECT_EQ(map["tapcount"], 1);
    EXPECT_EQ(map["rawposX"], 120);
    EXPECT_EQ(map["rawposY"], 80);
    EXPECT_EQ(map["touch"], 0);
    // The first tap is measured from (0, 0).
    EXPECT_EQ(map["rawdiffX"], map["rawposX"]);
    EXPECT_EQ(map["rawdiffY"], map["rawposY"]);
    EXPECT_EQ(map["rawstartposX"], 120);
    // Without a room the window point is the room and GUI point.
    EXPECT_EQ(map["posX"], 120);
    EXPECT_EQ(map["guiposY"], 80);
    // The tap waits for a second click, then goes without another event.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Step().empty());
    EXPECT_EQ(Gesture_LiveCount(), 0);
}

TEST_F(Gestures, HoldOrJumpBecomesADrag) {
    struct Case {
        const char* name;
        int heldSteps;      // 16 ms each, still
        int32_t jump;       // pixels moved in one step after that
        int dragStartStep;  // the step (from the press) whose events hold drag start
    };
    // 0.1 inch at 96 dots per inch is 9.6 pixels; 0.16 s is ten steps of 16 ms.
    for (const Case& c : {Case{"hold", 14, 0, 12}, Case{"jump", 1, 12, 2}}) {
        SCOPED_TRACE(c.name);
        Gestures_Free();
        g_Regions = {{3, 0, 0, 100, 100, {kGestureDragStart, kGestureDragEnd}}};
        Down(0, 40, 40);
        int step = 0, startStep = -1;
        std::vector<Dispatched> seen;
        for (; step < c.heldSteps; ++step) {
            const auto& events = Step();
            if (!events.empty() && startStep < 0) startStep = step + 1;
            seen.insert(seen.end(), events.begin(), events.end());
        }
        if (c.jump) {
            Down(0, 40 + c.jump, 40);
            for (int i = 0; i < 2; ++i, ++step) {
                const auto& events = Step();
                if (!events.empty() && startStep < 0) startStep = step + 1;
                seen.insert(seen.end(), events.begin(), events.end());
            }
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].subtype, kGestureDragStart);
        EXPECT_EQ(startStep, c.dragStartStep);
        EXPECT_EQ(seen[0].ids, std::vector<int32_t>{3});  // kept once for its second subtype
        EXPECT_EQ(seen[0].map.Keys(), kSingleKeys);
        EXPECT_EQ(seen[0].map["rawposX"], 40);  // (start, start)
        EXPECT_EQ(seen[0].map["rawdiffX"], 0);
        for (const Dispatched& event : seen) EXPECT_NE(event.subtype, kGestureTap);
        Up(0);
        Step();
    }
}

TEST_F(Gestures, DraggingOnlyInStepsThatMoveAndFlickAboveTheSpeed) {
    struct Case {
        int32_t lastMove;  // pixels in the last held step of 16 ms
        bool flick;
    };
    // 2 inches per second over 16 ms is about 3.1 pixels.
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{10, true}}) {
        SCOPED_TRACE(c.lastMove);
        Gestures_Free();
        g_Regions = {{5, 0, 0, 500, 500, {kGestureDragStart, kGestureFlick}}};
        Down(0, 100, 100);
        Step();
        Down(0, 130, 100);  // a jump: drag
        ASSERT_EQ(Subtypes(Step()), std::vector<int>{kGestureDragStart});
        EXPECT_TRUE(Step().empty()) << "still: no dragging";
        Down(0, 140, 100);
        const auto moved = Step();
        ASSERT_EQ(Subtypes(moved), std::vector<int>{kGestureDragging});
        EXPECT_EQ(moved[0].map["rawdiffX"], 10);
        Down(0, 140 + c.lastMove, 100);
        EXPECT_EQ(Subtypes(Step()), c.lastMove ? std::vector<int>{kGestureDragging} : std::vector<int>{});
        Up(0);
        const auto end = Step();
        ASSERT_FALSE(end.empty());
        EXPECT_EQ(end[0].subtype, kGestureDragEnd);
        EXPECT_EQ(end[0].map["isflick"], c.flick ? 1 : 0);
        EXPECT_EQ(end[0].map.Keys().size(), 21u);
        if (c.flick) {
            ASSERT_EQ(Subtypes(end), (std::vector<int>{kGestureDragEnd, kGestureFlick}));
            EXPECT_EQ(end[1].ids, std::vector<int32_t>{5});
        } else {
            EXPECT_EQ(end.size(), 1u);
        }
        Step();
    }
}

TEST_F(Gestures, FlickVelocityStaysFiniteForTinyAndZeroTimes) {
    // A last held step that moved, released with no time passed: dt 0 gives velocity 0.
    Gestures_Free();
    Down(0, 0, 0);
    Step();
    Down(0, 50, 0);
    Step();
    Down(0, 100000, 0);
    Step();
    Up(0);
    const auto end = Step(0);
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end[0].map["isflick"], 0);
    Gestures_Free();
    Down(0, 0, 0);
    Step();
    Down(0, 50, 0);
    Step();
    Down(0, 100000, 0);
    Step();
    Up(0);
    const auto fast = Step(1);
    ASSERT_EQ(Subtypes(fast), (std::vector<int>{kGestureDragEnd, kGestureFlick}));
}

TEST_F(Gestures, DoubleClickWithTapCountGivesSecondTapAndDoubleTap) {
    g_Regions = {{1, 0, 0, 100, 100, {kGestureTap, kGestureDoubleTap}}};
    ASSERT_EQ(Subtypes(Click(50, 50, 1)), std::vector<int>{kGestureTap});
    Down(0, 52, 51);  // 16 ms later, 2 pixels away
    EXPECT_TRUE(Step().empty());
    Up(0);
    const auto events = Step();
    ASSERT_EQ(Subtypes(events), (std::vector<int>{kGestureTap, kGestureDoubleTap}));
    EXPECT_EQ(events[0].map["tapcount"], 2);
    EXPECT_EQ(events[0].ids, std::vector<int32_t>{1});
    EXPECT_EQ(events[1].ids, std::vector<int32_t>{1});
    EXPECT_FALSE(events[1].map.Has("tapcount"));
    EXPECT_EQ(events[1].map.Keys(), kSingleKeys);
    EXPECT_EQ(events[1].map["rawposX"], 52);
}

TEST_F(Gestures, SecondClickTooLateOrTooFarIsASecondSingleTap) {
    struct Case {
        int64_t gap;  // microseconds between the first release and the second press
        int32_t dx;
    };
    for (const Case& c : {Case{150000, 0}, Case{16000, 40}}) {
        SCOPED_TRACE(c.gap);
        Gestures_Free();
        ASSERT_EQ(Subtypes(Click(50, 50, 1)), std::vector<int>{kGestureTap});
        Down(0, 50 + c.dx, 50);
        Step(c.gap);
        Up(0);
        const auto events = Step();
        ASSERT_EQ(Subtypes(events), std::vector<int>{kGestureTap});
        EXPECT_EQ(events[0].map["tapcount"], 1);
        Step(200000);
    }
}

TEST_F(Gestures, SettingsChangedByScriptsApplyFromTheNextStep) {
    Gesture_RegisterFunctions();
    g_Regions = {{1, 0, 0, 100, 100, {kGestureTap, kGestureDoubleTap}}};
    // A double-tap window shorter than one step: the second click is a tap of its own.
    Call("gesture_double_tap_time", {0.01});
    ASSERT_EQ(Subtypes(Click(50, 50, 1)), std::vector<int>{kGestureTap});
    Down(0, 50, 50);
    Step();
    Up(0);
    auto events = Step();
    ASSERT_EQ(Subtypes(events), std::vector<int>{kGestureTap});
    EXPECT_EQ(events[0].map["tapcount"], 1);
    Step(200000);
    Call("gesture_double_tap_time", {0.1});
    ASSERT_EQ(Subtypes(Click(50, 50, 1)), std::vector<int>{kGestureTap});
    Down(0, 50, 50);
    Step();
    Up(0);
    EXPECT_EQ(Subtypes(Step()), (std::vector<int>{kGestureTap, kGestureDoubleTap}));
}

TEST_F(Gestures, WithoutTapCountTheTapWaitsAndADoubleClickIsOnlyADoubleTap) {
    Gesture_Settings().tapCount = false;
    EXPECT_TRUE(Click(50, 50, 1).empty()) << "the tap waits for the double tap time";
    std::vector<int> later;
    for (int i = 0; i < 8; ++i)
        for (int s : Subtypes(Step())) later.push_back(s);
    EXPECT_EQ(later, std::vector<int>{kGestureTap});

    Gestures_Free();
    EXPECT_TRUE(Click(50, 50, 1).empty());
    Down(0, 51, 50);
    EXPECT_TRUE(Step().empty());
    Up(0);
    std::vector<int> all = Subtypes(Step());
    for (int i = 0; i < 10; ++i)
        for (int s : Subtypes(Step())) all.push_back(s);
    EXPECT_EQ(all, std::vector<int>{kGestureDoubleTap});
}

TEST_F(Gestures, MapsLiveOneStepAndThousandClicksLeakNothing) {
    const auto events = Click(10, 10);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(g_Maps.size(), 1u);
    Step();
    EXPECT_TRUE(g_Maps.empty()) << "the next step's recognition destroys the maps";
    for (int i = 0; i < 1000; ++i) {
        Click(10 + i % 50, 10);
        Step(200000);
    }
    EXPECT_TRUE(g_Maps.empty());
    EXPECT_EQ(Gesture_LiveCount(), 0);
    EXPECT_EQ(Gesture_TouchCount(), 0);
    // Shutdown in the middle of a click frees the events, their maps and the gestures.
    Click(10, 10);
    EXPECT_FALSE(g_Maps.empty());
    Gestures_Free();
    EXPECT_TRUE(g_Maps.empty());
    EXPECT_EQ(Gesture_LiveCount(), 0);
}

TEST_F(Gestures, TouchRingKeepsTheLatest64SamplesWithVelocities) {
    Down(3, 0, 0);
    Step();
    ASSERT_EQ(Gesture_Touches().size(), 1u);
    const GestureTouch& touch = *Gesture_Touches()[0];
    EXPECT_EQ(touch.device, 3);
    EXPECT_EQ(touch.Latest().vx, 0);  // the first sample has no velocity
    Down(3, 48, 0);                   // half an inch
    Step(250000);                     // in a quarter of a second
    EXPECT_FLOAT_EQ(touch.Latest().ix, 0.5f);
    EXPECT_FLOAT_EQ(touch.Latest().vx, 2.0f);
    Step(0);
    EXPECT_EQ(touch.Latest().vx, 0) << "no time passed";
    for (int i = 0; i < 70; ++i) Step();
    EXPECT_EQ(touch.count, GestureTouch::kRingSize);
    EXPECT_EQ(touch.Back(63).time, g_Now - 63 * 16000);
    EXPECT_EQ(touch.start.x, 0);
    const int32_t id = touch.id;
    Up(3);
    Step();
    ASSERT_EQ(Gesture_Touches().size(), 1u);
    EXPECT_TRUE(Gesture_Touches()[0]->released);
    Step();
    EXPECT_TRUE(Gesture_Touches().empty()) << "removed the step after its release";
    Down(3, 0, 0);
    Step();
    ASSERT_EQ(Gesture_Touches().size(), 1u);
    EXPECT_GT(Gesture_Touches()[0]->id, id);
}

TEST_F(Gestures, UnusableDotsPerInchCountAs96) {
    for (float dpi :
         {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        g_Dpi = dpi;
        EXPECT_EQ(Gesture_DpiX(), 96.0f) << dpi;
        EXPECT_EQ(Gesture_DpiY(), 96.0f) << dpi;
    }
    g_Dpi = 192.0f;
    EXPECT_EQ(Gesture_DpiX(), 192.0f);
    // With no physical size a click is still a tap, not a drag.
    g_Dpi = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Subtypes(Click(20, 20)), std::vector<int>{kGestureTap});
}

// Two touches on devices 1 and 2, moved by (dx1, dy1) and (dx2, dy2) per step.
struct PairMotion {
    int32_t x1, y1, x2, y2;
    int32_t dx1, dy1, dx2, dy2;
};

class TwoFingerGestures : public Gestures {
protected:
    std::vector<Dispatched> Move(PairMotion& m, int steps) {
        std::vector<Dispatched> all;
        for (int i = 0; i < steps; ++i) {
            m.x1 += m.dx1;
            m.y1 += m.dy1;
            m.x2 += m.dx2;
            m.y2 += m.dy2;
            Down(1, m.x1, m.y1);
            Down(2, m.x2, m.y2);
            const auto& events = Step();
            all.insert(all.end(), events.begin(), events.end());
        }
        return all;
    }
    static std::vector<Dispatched> Only(const std::vector<Dispatched>& events, int first, int last) {
        std::vector<Dispatched> out;
        for (const Dispatched& event : events)
            if (event.subtype >= first && event.subtype <= last) out.push_back(event);
        return out;
    }
};

const std::vector<std::string> kPinchKeys = {
    "gesture",      "touch1",       "touch2",       "posX1",         "posY1",        "rawposX1",
    "rawposY1",     "guiposX1",     "guiposY1",     "posX2",         "posY2",        "rawposX2",
    "rawposY2",     "guiposX2",     "guiposY2",     "midpointX",     "midpointY",    "rawmidpointX",
    "rawmidpointY", "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};

TEST_F(TwoFingerGestures, TouchesClosingInStartAPinchThatEndsOnRelease) {
    g_Regions = {{11, 150, 150, 250, 250, {kGesturePinchIn}}};
    PairMotion m{100, 200, 300, 200, 0, 0, 0, 0};
    Move(m, 1);
    m.dx1 = 4;
    m.dx2 = -4;
    const auto events = Only(Move(m, 6), kGesturePinchStart, kGesturePinchEnd);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].subtype, kGesturePinchStart);
    EXPECT_EQ(events[0].ids, std::vector<int32_t>{11});
    EXPECT_EQ(events[0].map.Keys(), kPinchKeys);
    EXPECT_EQ(events[0].map["relativescale"], 1);
    EXPECT_EQ(events[0].map["absolutescale"], 1);
    EXPECT_EQ(events[0].map["touch1"], 1);
    EXPECT_EQ(events[0].map["touch2"], 2);
    EXPECT_EQ(events[0].map["rawmidpointX"], 200);
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].subtype, kGesturePinchIn);
        EXPECT_LT(events[i].map["relativescale"], 1);
        EXPECT_LT(events[i].map["absolutescale"], events[i - 1].map["absolutescale"]);
    }
    m.dx1 = -4;  // opening again
    m.dx2 = 4;
    EXPECT_EQ(Subtypes(Only(Move(m, 1), kGesturePinchStart, kGesturePinchEnd)),
              std::vector<int>{kGesturePinchOut});
    Up(2);
    Down(1, m.x1, m.y1);
    const auto end = Only(Step(), kGesturePinchStart, kGesturePinchEnd);
    ASSERT_EQ(Subtypes(end), std::vector<int>{kGesturePinchEnd});
    EXPECT_EQ(end[0].map["relativescale"], 1);
    EXPECT_EQ(end[0].map["absolutescale"], 1);
}

TEST_F(TwoFingerGestures, TouchesMovingTheSameWayOrOneStillSideways) {
    struct Case {
        const char* name;
        PairMotion motion;
        bool pinch;
    };
    for (const Case& c : {Case{"same way", {100, 200, 300, 200, 4, 0, 4, 0}, false},
                          Case{"one still, the other sideways", {100, 200, 300, 200, 0, 0, 0, 4}, false},
                          Case{"one still, the other closing", {100, 200, 300, 200, 0, 0, -4, 0}, true}}) {
        SCOPED_TRACE(c.name);
        Gestures_Free();
        PairMotion m = c.motion;
        const int32_t dx1 = m.dx1, dy1 = m.dy1, dx2 = m.dx2, dy2 = m.dy2;
        m.dx1 = m.dy1 = m.dx2 = m.dy2 = 0;
        Move(m, 1);
        m.dx1 = dx1, m.dy1 = dy1, m.dx2 = dx2, m.dy2 = dy2;
        const auto events = Only(Move(m, 6), kGesturePinchStart, kGesturePinchEnd);
        EXPECT_EQ(!events.empty(), c.pinch);
        Up(1);
        Up(2);
        Step();
        Step();
    }
}

TEST_F(TwoFingerGestures, ASingleMouseNeverPinchesOrRotates) {
    for (int i = 0; i < 30; ++i) {
        Down(0, 100 + 5 * i, 100 + 3 * i);
        for (const Dispatched& event : Step()) EXPECT_LT(event.subtype, kGesturePinchStart);
    }
}

// Both touches on a circle of radius r around (cx, cy), opposite each other, at angle a.
void PlaceOnCircle(double a, int32_t cx, int32_t cy, double r) {
    const int32_t ox = static_cast<int32_t>(std::lround(r * std::sin(a)));
    const int32_t oy = static_cast<int32_t>(std::lround(r * std::cos(a)));
    IO_SetRawMouse(1, cx - ox, cy - oy);
    IO_SetRawMouse(2, cx + ox, cy + oy);
    IO_SetStepButtonDown(1, 1, true);
    IO_SetStepButtonDown(1, 2, true);
}

TEST_F(TwoFingerGestures, TurningLineStartsARotationWhoseEndHoldsTheTotal) {
    g_Regions = {{21, 150, 150, 250, 250, {kGestureRotating}}};
    constexpr double kStep = 3.0 * 3.14159265358979 / 180;  // 3 degrees a step
    double a = 0;  // starts vertical: dx 0, the acos argument at its limit
    std::vector<Dispatched> all;
    for (int i = 0; i < 16; ++i, a += kStep) {
        PlaceOnCircle(a, 200, 200, 150);
        const auto& events = Step();
        all.insert(all.end(), events.begin(), events.end());
    }
    auto rotate = Only(all, kGestureRotateStart, kGestureRotateEnd);
    ASSERT_FALSE(rotate.empty());
    EXPECT_EQ(rotate[0].subtype, kGestureRotateStart);
    EXPECT_EQ(rotate[0].ids, std::vector<int32_t>{21});
    EXPECT_EQ(rotate[0].map["relativeangle"], 0);
    EXPECT_EQ(rotate[0].map["absoluteangle"], 0);
    EXPECT_EQ(rotate[0].map.Keys()[15], "pivotX");
    EXPECT_EQ(rotate[0].map.Keys()[21], "relativeangle");
    EXPECT_EQ(rotate[0].map["rawpivotX"], 200);
    double total = 0;
    for (size_t i = 1; i < rotate.size(); ++i) {
        EXPECT_EQ(rotate[i].subtype, kGestureRotating);
        EXPECT_FALSE(std::isnan(rotate[i].map["relativeangle"]));
        total += rotate[i].map["relativeangle"];
        EXPECT_NEAR(rotate[i].map["absoluteangle"], total, 1e-3);
    }
    EXPECT_GT(rotate.size(), 2u);
    Up(1);
    const auto end = Only(Step(), kGestureRotateStart, kGestureRotateEnd);
    ASSERT_EQ(Subtypes(end), std::vector<int>{kGestureRotateEnd});
    EXPECT_EQ(end[0].map["relativeangle"], 0);
    EXPECT_NEAR(end[0].map["absoluteangle"], total, 1e-3);
    EXPECT_GT(total, 0) << "turning from the y axis towards x";
}

TEST_F(TwoFingerGestures, TurnAcrossTheZeroAngleIsTheShortWay) {
    // From just below 2 pi across 0: each step is a few degrees, never a whole turn back.
    constexpr double kStep = 4.0 * 3.14159265358979 / 180;
    double a = -12 * kStep;
    std::vector<Dispatched> all;
    for (int i = 0; i < 24; ++i, a += kStep) {
        PlaceOnCircle(a, 200, 200, 150);
        const auto& events = Step();
        all.insert(all.end(), events.begin(), events.end());
    }
    const auto rotating = Only(all, kGestureRotating, kGestureRotating);
    ASSERT_FALSE(rotating.empty());
    for (const Dispatched& event : rotating) EXPECT_LT(std::fabs(event.map["relativeangle"]), 10);
}

TEST_F(TwoFingerGestures, ClaimedPairsAndHalfClaimedPairs) {
    // A pinch on (1, 2) with the line turning: the pair may still start a rotation.
    PairMotion m{100, 200, 300, 200, 0, 0, 0, 0};
    Move(m, 1);
    m.dx1 = 5;
    m.dy1 = 3;
    m.dx2 = -5;
    m.dy2 = -3;
    std::vector<Dispatched> all = Move(m, 14);
    EXPECT_FALSE(Only(all, kGesturePinchStart, kGesturePinchStart).empty());
    EXPECT_FALSE(Only(all, kGestureRotateStart, kGestureRotateStart).empty());
    // A third touch coming straight at touch 1 along its path: that pair alone would pinch, but
    // touch 1 is already used by a two-finger gesture.
    int32_t x3 = m.x1 + 150, y3 = m.y1 + 90;
    std::vector<Dispatched> more;
    for (int i = 0; i < 6; ++i) {
        Down(3, x3, y3);
        x3 -= 5;
        y3 -= 3;
        const auto moved = Move(m, 1);
        more.insert(more.end(), moved.begin(), moved.end());
    }
    int pinchStarts = 0;
    for (const Dispatched& event : more)
        if (event.subtype == kGesturePinchStart || event.subtype == kGestureRotateStart) ++pinchStarts;
    EXPECT_EQ(pinchStarts, 0);
}

}  // namespace
