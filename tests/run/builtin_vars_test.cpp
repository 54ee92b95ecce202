/*
 * Reads and writes built-in variables by name and checks the converted value, the engine state
 * behind it, or the error text. Instance variables are given an instance as self, while global,
 * room, view and background ones are given null. The recurring subjects are how a number is
 * converted (truncated, rounded or kept), which slot an index outside the range means, and what is
 * read when a room, body or record is absent. Several tests change globals such as Run_Room or the
 * argument pointers and put them back before they end, since later tests share them.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "core/game_header.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/timing.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "gfx/graphics_view.h"
#include "input/io_state.h"
#include "physics/physics_world.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room_list.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/variable_test_support.h"

using variable_test::kEnemy;
using variable_test::kPlayer;
using variable_test::Real;
using variable_test::Text;

namespace {

// Adds to the shared variable fixture a probe for setters that must mark the cull bounds as out of
// date.
class BuiltinVarsTest : public variable_test::VariableTest {
protected:
    // Whether the operation leaves the cull bounds to be computed again: bounds computed over one
    // view area keep it until something marks them stale.
    template <typename Operation>
    static bool CullBoundsGoStale(Operation operation) {
        g_ViewAreaBounds = {0, 0, 10, 10};
        // Needed so that the first update really computes over the 10 wide area; otherwise bounds
        // left by an earlier call could be kept and the comparison would start from the wrong
        // value.
        Graphics_InvalidateViewBounds();
        Graphics_UpdateViewBounds();
        // Changes the area without marking anything stale. The second update then yields 20 only
        // if the operation did the marking, and 10 otherwise.
        g_ViewAreaBounds = {0, 0, 20, 20};
        operation();
        Graphics_UpdateViewBounds();
        return Graphics_GetCullBounds().right != 10;
    }
};

TEST_F(BuiltinVarsTest, DirectionWrapsAndDrivesTheComponents) {
    CInstance* self = Make(kEnemy, 100001);
    Set(self, "speed", 2);
    // -90 wraps to 270, which points down the screen; y grows downwards, so vspeed is +2. The
    // components come from sine and cosine, hence the tolerance.
    Set(self, "direction", -90);
    EXPECT_EQ(GetReal(self, "direction"), 270);
    EXPECT_NEAR(GetReal(self, "hspeed"), 0, 1e-5);
    EXPECT_NEAR(GetReal(self, "vspeed"), 2, 1e-5);
    Set(self, "direction", 720);
    EXPECT_EQ(GetReal(self, "direction"), 0);
    EXPECT_NEAR(GetReal(self, "hspeed"), 2, 1e-5);
    EXPECT_NEAR(GetReal(self, "vspeed"), 0, 1e-5);

    // The same speed again changes nothing, not even the box flag.
    self->m_instanceFlags &= ~kInstanceBBoxDirty;
    // Writing an equal value must return early, so the flag cleared just before stays clear. A
    // write to x, by contrast, sets it.
    Set(self, "speed", 2);
    EXPECT_FALSE(self->m_instanceFlags & kInstanceBBoxDirty);
    Set(self, "x", 10.5);
    EXPECT_EQ(self->m_x, 10.5f);
    EXPECT_TRUE(self->m_instanceFlags & kInstanceBBoxDirty);
}

TEST_F(BuiltinVarsTest, AlarmsTakeTwelveSlotsAndTruncate) {
    CInstance* self = Make(kEnemy, 100001);
    struct Case {
        int32_t index;
        double value;
        int32_t slot;
        int32_t stored;
    };
    // Indices outside 0..11 go to slot 0, as do -1 and a missing index, while 11 is still its own
    // slot. Values are cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3.
    for (const Case& c : {Case{12, 5, 0, 5}, Case{0, 2.9, 0, 2}, Case{0, -2.9, 0, -2}, Case{11, 7, 11, 7},
                          Case{-1, 4, 0, 4}, Case{static_cast<int32_t>(kArrayNoIndex), 3, 0, 3}}) {
        Set(self, "alarm", c.value, c.index);
        EXPECT_EQ(self->m_alarms[c.slot], c.stored) << c.index << " " << c.value;
        EXPECT_EQ(GetReal(self, "alarm", c.index), c.stored);
    }
}

TEST_F(BuiltinVarsTest, FlagsRoundTheirValues) {
    CInstance* self = Make(kEnemy, 100001);
    Set(self, "solid", 1);
    EXPECT_TRUE(self->m_instanceFlags & kInstanceSolid);
    EXPECT_EQ(GetReal(self, "solid"), 1);
    // The value is rounded before it is taken as a flag: 0.4 counts as off although it is not
    // zero, and 0.6 counts as on.
    Set(self, "solid", 0.4);
    EXPECT_FALSE(self->m_instanceFlags & kInstanceSolid);
    Set(self, "visible", 0.4);
    EXPECT_EQ(GetReal(self, "visible"), 0);
    Set(self, "persistent", 0.6);
    EXPECT_EQ(GetReal(self, "persistent"), 1);
    Set(self, "timeline_running", 0.6);
    EXPECT_EQ(GetReal(self, "timeline_running"), 1);
    Set(self, "timeline_loop", 0.4);
    EXPECT_EQ(GetReal(self, "timeline_loop"), 0);
    // Read-only ones have no setter.
    for (const char* name :
         {"id", "object_index", "in_collision_tree", "bbox_left", "image_number", "path_index"})
        EXPECT_FALSE(Set(self, name, 1)) << name;
    EXPECT_EQ(GetReal(self, "id"), 100001);
    EXPECT_EQ(GetReal(self, "object_index"), kEnemy);
    self->m_className = "Object";
    // With a class name set, id reads -1 while the stored id stays what it was.
    EXPECT_EQ(GetReal(self, "id"), -1);
    // Takes the literal off the instance again, before the fixture deals with it.
    self->m_className = nullptr;
}

TEST_F(BuiltinVarsTest, DepthQueuesTheInstanceOnce) {
    CInstance* self = Make(kEnemy, 100001);
    // Starts from an empty queue, so the count does not include anything queued while the instance
    // was made.
    Run_DepthQueue().Clear();
    Set(self, "depth", 5);
    Set(self, "depth", 6);
    Set(self, "depth", 6);
    // Two changes leave one entry, so the queue holds instances and not single writes. The getter
    // already answers with the newest depth.
    EXPECT_EQ(Run_DepthQueue().count, 1);
    EXPECT_EQ(GetReal(self, "depth"), 6);
}

TEST_F(BuiltinVarsTest, BoxEdgesReadInsideUnlessWholePixels) {
    CInstance* self = Make(kEnemy, 100001);
    self->m_bbox[0] = 0;
    self->m_bbox[1] = 1;
    self->m_bbox[2] = 32;
    self->m_bbox[3] = 16;
    // With the flag clear, the getters use the box written above and do not work it out again from
    // the instance.
    self->m_instanceFlags &= ~kInstanceBBoxDirty;
    // The small step is taken off in double precision. As a float, 32 - 0.00001 would land on a
    // neighbouring value and fail the comparison.
    EXPECT_DOUBLE_EQ(GetReal(self, "bbox_right"), 32 - static_cast<double>(1e-5f));
    EXPECT_NEAR(GetReal(self, "bbox_right"), 31.99999, 1e-7);
    EXPECT_DOUBLE_EQ(GetReal(self, "bbox_bottom"), 16 - static_cast<double>(1e-5f));
    EXPECT_EQ(GetReal(self, "bbox_top"), 1);
    CollisionCompatibilityMode = true;
    EXPECT_EQ(GetReal(self, "bbox_right"), 32);
    // A global switch: left on, it would change the box edges read by later tests.
    CollisionCompatibilityMode = false;
}

TEST_F(BuiltinVarsTest, SpriteAndImageValues) {
    CInstance* self = Make(kEnemy, 100001);
    // An instance without a sprite has a width of 0 and raises no error.
    EXPECT_EQ(GetReal(self, "sprite_width"), 0);
    CSprite sprite;
    sprite.m_width = 20;
    sprite.m_height = 10;
    sprite.m_xOrigin = 4;
    sprite.m_yOrigin = 2;
    sprite.m_frameCount = 4;
    const int32_t index = Sprite_AddForTest(&sprite);
    Set(self, "sprite_index", index);
    Set(self, "image_xscale", 2);
    Set(self, "image_yscale", -1);
    EXPECT_EQ(GetReal(self, "sprite_index"), index);
    // Sizes and offsets are the sprite's figures times the scale, sign included: 20 * 2 = 40, 10 *
    // -1 = -10, 4 * 2 = 8 and 2 * -1 = -2.
    EXPECT_EQ(GetReal(self, "sprite_width"), 40);
    EXPECT_EQ(GetReal(self, "sprite_height"), -10);
    EXPECT_EQ(GetReal(self, "sprite_xoffset"), 8);
    EXPECT_EQ(GetReal(self, "sprite_yoffset"), -2);

    // image_single has no storage of its own in what is seen here. Writing -1 sets the speed to 1
    // and reads back as -1; writing 3 sets the frame to 3 and the speed to 0, and then the frame
    // is read.
    Set(self, "image_single", -1);
    EXPECT_EQ(self->m_imageSpeed, 1);
    EXPECT_EQ(GetReal(self, "image_single"), -1);
    Set(self, "image_single", 3);
    EXPECT_EQ(GetReal(self, "image_index"), 3);
    EXPECT_EQ(self->m_imageSpeed, 0);
    EXPECT_EQ(GetReal(self, "image_single"), 3);

    Set(self, "image_xscale", 1);
    Set(self, "image_yscale", 1);
    // The flag is worked out again on each of these writes: it comes back once both scales are 1,
    // goes with alpha 0.5, returns at alpha 1, and goes again with a blend of 255.
    EXPECT_TRUE(self->m_instanceFlags & kInstanceSimpleTransform);
    Set(self, "image_alpha", 0.5);
    EXPECT_FALSE(self->m_instanceFlags & kInstanceSimpleTransform);
    Set(self, "image_alpha", 1);
    EXPECT_TRUE(self->m_instanceFlags & kInstanceSimpleTransform);
    Set(self, "image_blend", 255);
    EXPECT_EQ(self->m_blend, 255u);
    EXPECT_FALSE(self->m_instanceFlags & kInstanceSimpleTransform);
    // The sprite is a local variable, so its entry must leave the table before the test returns.
    Sprite_ClearForTest();
}

TEST_F(BuiltinVarsTest, PathAndTimelineRecordsAreMadeOnFirstWrite) {
    CInstance* self = Make(kEnemy, 100001);
    EXPECT_EQ(GetReal(self, "timeline_position"), -1);
    EXPECT_EQ(GetReal(self, "timeline_speed"), -1);
    EXPECT_EQ(GetReal(self, "timeline_index"), -1);
    EXPECT_EQ(GetReal(self, "path_speed"), 0);
    // The reads above gave their defaults without creating the record; it takes a write to make
    // one.
    EXPECT_EQ(self->m_pathState, nullptr);
    Set(self, "path_position", 1.5);
    ASSERT_NE(self->m_pathState, nullptr);
    EXPECT_EQ(GetReal(self, "path_position"), 1);
    EXPECT_EQ(GetReal(self, "path_index"), -1);
    // Paths and timelines share one record. The write to path_position made it, so timeline_speed
    // now reads the record's 1 in place of the -1 for no record.
    EXPECT_EQ(GetReal(self, "timeline_speed"), 1);
    Set(self, "path_endaction", 2.5);
    EXPECT_EQ(GetReal(self, "path_endaction"), 2);
    Set(self, "timeline_index", 3.5);
    // 3.5 gives 4, so this setter does not truncate. Together with 2.5 giving 2 above, the results
    // fit rounding halves to the even neighbour.
    EXPECT_EQ(GetReal(self, "timeline_index"), 4);
}

TEST_F(BuiltinVarsTest, EngineWideValues) {
    CInstance* self = Make(kEnemy, 100001);
    struct Case {
        const char* name;
        double value;
    };
    for (const Case& c :
         {Case{"async_load", -1}, Case{"event_data", -1}, Case{"iap_data", -1}, Case{"display_aa", 0},
          Case{"webgl_enabled", 1}, Case{"in_sequence", 0}, Case{"layer", -1}})
        EXPECT_EQ(GetReal(self, c.name), c.value) << c.name;
    EXPECT_EQ(Get(self, "sequence_instance").Kind(), kValueUndefined);
    // The value depends on the clock, so just its kind is checked.
    EXPECT_EQ(Get(self, "delta_time").Kind(), kValueNumber);
}

TEST_F(BuiltinVarsTest, PhysicsWithoutABodyGivesUndefinedAndRefusesWrites) {
    CInstance* self = Make(kPlayer, 100001);
    for (const char* name :
         {"phy_rotation", "phy_mass", "phy_speed_x", "phy_collision_points", "phy_collision_x"})
        EXPECT_EQ(Get(self, name).Kind(), kValueUndefined) << name;
    EXPECT_EQ(
        ErrorOf([&] { EXPECT_FALSE(Set(self, "phy_rotation", 1)); }),
        "Can not set the physics property for object \"oPlayer\", as physics have not been enabled for this "
        "object.");
    // A bad index is an error even without a body, whereas the same kind of read without an index
    // gives undefined quietly.
    EXPECT_EQ(ErrorOf([&] { Get(self, "phy_col_normal_y", -1); }),
              "Invalid index passed to phy_col_normal_y -1");
    EXPECT_EQ(ErrorOf([&] { Get(self, "phy_collision_x", -3); }),
              "Invalid index passed to phy_collision_x -3");

    // Position, velocity and speed need the room's world first, and nothing happens without a room.
    EXPECT_EQ(ErrorOf([&] { Set(self, "phy_position_x", 1); }),
              "Can not set any physics properties as physics has not been in this room.");
    CPhysicsWorld world(60, 0.1f);
    room_.m_physicsWorld = &world;
    // With a world in place the first check passes, and the message changes to the one about the
    // object having no physics.
    EXPECT_NE(ErrorOf([&] { Set(self, "phy_speed_y", 1); }).find("as physics have not been enabled"),
              std::string::npos);
    // The world is a local variable, so the room must let go of it before it ends.
    room_.m_physicsWorld = nullptr;
    Run_Room = nullptr;
    // Without a room the write counts as handled: it returns true and raises nothing, though no
    // value is stored.
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(Set(self, "phy_linear_velocity_x", 1)); }), "");
    Run_Room = &room_;
}

// The global family.

TEST_F(BuiltinVarsTest, ArgumentsOfTheRunningScript) {
    RValue args[2] = {Real(10), Text("two")};
    g_CurrentArguments = args;
    g_CurrentArgumentCount = 2;
    EXPECT_EQ(GetReal(nullptr, "argument_count"), 2);
    EXPECT_EQ(GetReal(nullptr, "argument", 0), 10);
    EXPECT_EQ(GetText(nullptr, "argument1"), "two");
    EXPECT_EQ(Get(nullptr, "argument3").Kind(), kValueUndefined);
    // The array form is strict where the named form is not: argument[3] raises an error, but
    // argument3 reads as undefined. Index 2 is the first one past the two arguments passed.
    for (int32_t bad : {3, 2, -1})
        EXPECT_EQ(ErrorOf([&] { Get(nullptr, "argument", bad); }),
                  "illegal access of argument, argument is not provided to script");
    // Writes past the passed arguments are dropped.
    Set(nullptr, "argument", 5, 7);
    Set(nullptr, "argument5", 5);
    Set(nullptr, "argument", 11, 0);
    // argument[0] and argument0 are the same slot, and both write straight into the caller's
    // array.
    EXPECT_EQ(args[0].real, 11);
    Set(nullptr, "argument0", 12);
    EXPECT_EQ(args[0].real, 12);
    // The array is local, so the globals must not point to it after the test.
    g_CurrentArguments = nullptr;
    g_CurrentArgumentCount = 0;
    RValue_Free(&args[1]);
}

TEST_F(BuiltinVarsTest, Constants) {
    RValue nan = Get(nullptr, "NaN");
    uint64_t bits;
    // A NaN is not equal even to itself, so the bits are compared; this also fixes which NaN
    // scripts get.
    std::memcpy(&bits, &nan.real, sizeof bits);
    EXPECT_EQ(bits, 0x7FF8000000000000ull);
    EXPECT_TRUE(std::isinf(GetReal(nullptr, "infinity")));
    RValue invalid = Get(nullptr, "pointer_invalid");
    EXPECT_EQ(invalid.Kind(), kValuePtr);
    EXPECT_EQ(invalid.v64, -1);
    EXPECT_EQ(Get(nullptr, "pointer_null").ptr, nullptr);
    EXPECT_EQ(Get(nullptr, "undefined").Kind(), kValueUndefined);
    g_GameHeader.debuggerDisabled = false;
    EXPECT_EQ(GetReal(nullptr, "debug_mode"), 1);
    g_GameHeader.debuggerDisabled = true;
    EXPECT_EQ(GetReal(nullptr, "debug_mode"), 0);
}

TEST_F(BuiltinVarsTest, LivesAndHealthSendTheirEventsOnTheWayDown) {
    // The events need an instance to run on.
    Make(kPlayer, 100001);
    struct Case {
        const char* name;
        double from, to;
        size_t events;
    };
    // An event is sent when the value goes from above zero to zero or below, so 0 to -1 sends
    // none. Lives are whole numbers, so 3 to 0.4 arrives at 0 and sends one; health keeps its
    // fraction, so 5 to 0.5 does not.
    for (const Case& c : {Case{"lives", 1, 0, 1}, Case{"lives", 0, -1, 0}, Case{"lives", 3, 0.4, 1},
                          Case{"health", 5, 0, 1}, Case{"health", 0, -10, 0}, Case{"health", 5, 0.5, 0}}) {
        Set(nullptr, c.name, c.from);
        // Forgets anything sent by the starting write, so that the count covers the step under
        // test.
        run_test::Ran().clear();
        Set(nullptr, c.name, c.to);
        EXPECT_EQ(run_test::Ran().size(), c.events) << c.name << " " << c.from << " -> " << c.to;
    }
    EXPECT_EQ(GetReal(nullptr, "health"), 0.5);
    Set(nullptr, "score", 2.5);
    EXPECT_EQ(GetReal(nullptr, "score"), 2);
}

TEST_F(BuiltinVarsTest, RoomFlowAndTransitions) {
    while (!Room_Exists(3)) Room_Add();
    Set(nullptr, "room", 2.6);
    // 2.6 is rounded to room 3 and not cut to 2, which is why rooms are added until 3 exists.
    EXPECT_EQ(RequestedRoom, 3);
    Room_FreeAll();
    // The write is accepted but not kept: the kind stays 0 and the console says why.
    Set(nullptr, "transition_kind", 3);
    EXPECT_EQ(GetReal(nullptr, "transition_kind"), 0);
    EXPECT_NE(run_test::Console().find("BUG: Room transitions don't function well - setting to 0"),
              std::string::npos);
    Set(nullptr, "transition_steps", 9);
    EXPECT_EQ(GetReal(nullptr, "transition_steps"), 0);
}

TEST_F(BuiltinVarsTest, CaptionsTakeStringsOnly) {
    EXPECT_EQ(GetText(nullptr, "caption_health"), "Health: ");
    EXPECT_EQ(GetText(nullptr, "caption_score"), "");
    Set(nullptr, "caption_score", Text("Points: "));
    // Written twice, so that the second string has to replace the first. The number after it is
    // ignored and not turned into text.
    Set(nullptr, "caption_score", Text("Score: "));
    Set(nullptr, "caption_score", 5);
    EXPECT_EQ(GetText(nullptr, "caption_score"), "Score: ");
    Set(nullptr, "show_lives", 0.6);
    EXPECT_EQ(GetReal(nullptr, "show_lives"), 1);
    Set(nullptr, "show_score", 0);
    EXPECT_EQ(GetReal(nullptr, "show_score"), 0);
    // Set even though the value written was 0: the flag records that a script has made a choice,
    // not what it chose.
    EXPECT_TRUE(g_RunState.showScoreSetByScript);
}

TEST_F(BuiltinVarsTest, DirectoriesEndInASeparator) {
    EXPECT_EQ(GetText(nullptr, "working_directory"), "assets/");
    const std::string temp = GetText(nullptr, "temp_directory");
    // A lone separator would mean that the directory was empty and just the ending had been added.
    EXPECT_NE(temp, "/");
    EXPECT_EQ(temp.back(), '/');
    const std::string program = GetText(nullptr, "program_directory");
    EXPECT_EQ(program.back(), '/');
    EXPECT_EQ(program.front(), '/');
}

TEST_F(BuiltinVarsTest, InstancesOfTheRoom) {
    Make(kEnemy, 100001);
    Make(kPlayer, 100002);
    EXPECT_EQ(GetReal(nullptr, "instance_count"), 2);
    EXPECT_EQ(GetReal(nullptr, "instance_id", 1), 100002);
    // There is no fallback to the first entry here, unlike the alarms: past the end, negative or
    // without an index, the answer is -4.
    for (int32_t n : {2, -1, static_cast<int32_t>(kArrayNoIndex)})
        EXPECT_EQ(GetReal(nullptr, "instance_id", n), -4);
    Run_Room = nullptr;
    EXPECT_EQ(GetReal(nullptr, "instance_count"), -1);
    EXPECT_EQ(GetReal(nullptr, "instance_id", 0), -4);
    Run_Room = &room_;
}

TEST_F(BuiltinVarsTest, KeyboardAndDisplayValues) {
    Set(nullptr, "keyboard_lastchar", Text("qz"));
    EXPECT_EQ(GetText(nullptr, "keyboard_lastchar"), "q");
    // A number is not taken as a character code; the earlier character stays.
    Set(nullptr, "keyboard_lastchar", 65);
    EXPECT_EQ(GetText(nullptr, "keyboard_lastchar"), "q");
    Set(nullptr, "keyboard_string", Text("hello"));
    Set(nullptr, "keyboard_string", 4);
    EXPECT_EQ(GetText(nullptr, "keyboard_string"), "hello");
    Set(nullptr, "keyboard_key", 65.4);
    EXPECT_EQ(GetReal(nullptr, "keyboard_key"), 65);
    Set(nullptr, "cursor_sprite", 2.5);
    EXPECT_EQ(GetReal(nullptr, "cursor_sprite"), 2);

    RValue page = Get(nullptr, "font_texture_page_size");
    // This variable answers with a 64-bit integer where most numbers here are doubles, so the kind
    // is part of the check.
    EXPECT_EQ(page.Kind(), kValueInt64);
    EXPECT_EQ(page.v64, 1024);
    Set(nullptr, "font_texture_page_size", 2048);
    EXPECT_EQ(Get(nullptr, "font_texture_page_size").v64, 2048);
    EXPECT_EQ(static_cast<uint32_t>(GetReal(nullptr, "application_surface")), 0xFEEEDEADu);

    // Taken before the read, so the clock can only have moved on by then. The division makes whole
    // milliseconds, which is why now must equal its own floor.
    const double before = static_cast<double>(Timing_Time() / 1000);
    const double now = GetReal(nullptr, "current_time");
    EXPECT_GE(now, before);
    EXPECT_EQ(now, std::floor(now));
    const double month = GetReal(nullptr, "current_month");
    // Months count from 1, unlike the C library's tm_mon, and the year below is the full one and
    // not an offset from 1900.
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(GetReal(nullptr, "current_year"), 2000);
    EXPECT_EQ(GetReal(nullptr, "os_type"), 6);
}

TEST_F(BuiltinVarsTest, EventAndErrorState) {
    CurrentEvent().type = kEventOther;
    CurrentEvent().subtype = 6;
    CurrentEvent().objectIndex = kPlayer;
    EXPECT_EQ(GetReal(nullptr, "event_type"), kEventOther);
    EXPECT_EQ(GetReal(nullptr, "event_number"), 6);
    EXPECT_EQ(GetReal(nullptr, "event_object"), kPlayer);
    CurrentEvent() = CurrentEventState{};

    Set(nullptr, "error_occurred", 0.5);
    // Exactly 0.5 counts as true. Rounding halves to even would give 0, so this is a threshold and
    // not the rounding seen in other setters.
    EXPECT_EQ(GetReal(nullptr, "error_occurred"), 1);
    Set(nullptr, "error_occurred", 0.4);
    EXPECT_EQ(GetReal(nullptr, "error_occurred"), 0);
    Set(nullptr, "error_occurred", Text("1"));  // converted like any numeric setter
    EXPECT_EQ(GetReal(nullptr, "error_occurred"), 1);
    Set(nullptr, "error_occurred", 0);

    Set(nullptr, "error_last", Text("first"));
    Set(nullptr, "error_last", Text("second"));
    Set(nullptr, "error_last", 3);
    EXPECT_EQ(GetText(nullptr, "error_last"), "second");
    // No text reads as an empty string, so a script gets a string in either case.
    Error_SetLastText(nullptr);
    EXPECT_EQ(GetText(nullptr, "error_last"), "");
}

// Room, view and background variables.

TEST_F(BuiltinVarsTest, WithoutARoomGettersGiveTheirNoneValues) {
    Run_Room = nullptr;
    for (const char* name :
         {"room_width", "room_speed", "room_persistent", "background_color", "view_enabled", "view_current",
          "background_x", "background_index", "view_xview", "view_object", "view_hport"})
        EXPECT_EQ(GetReal(nullptr, name), -1) << name;
    // Not everything falls back to -1: the camera and the background size read 0, and the caption
    // is an empty string.
    EXPECT_EQ(GetReal(nullptr, "view_camera"), 0);
    EXPECT_EQ(GetReal(nullptr, "background_width"), 0);
    EXPECT_EQ(GetText(nullptr, "room_caption"), "");
    // The setter reports success without a room; the false result is for variables that cannot be
    // written or values that are refused.
    EXPECT_TRUE(Set(nullptr, "room_width", 100));
    // The view rectangle, port and angle setters leave the cull bounds stale even without a room.
    for (const char* name : {"view_xview", "view_hport", "view_angle"})
        EXPECT_TRUE(CullBoundsGoStale([&] { Set(nullptr, name, 3); })) << name;
    // Following an object changes nothing in the view's rectangle, so this setter leaves the
    // bounds alone. It also shows that the probe can answer false.
    EXPECT_FALSE(CullBoundsGoStale([&] { Set(nullptr, "view_object", 3); }));
    Run_Room = &room_;
    EXPECT_EQ(GetReal(nullptr, "room_width"), 640);
}

TEST_F(BuiltinVarsTest, IndicesOutsideTheEightSlotsMeanSlotZero) {
    // Index 9 is past the last slot, 7, and so means slot 0. The same goes for -2 and 8 below,
    // while 3 and 7 reach their own slots.
    Set(nullptr, "view_xview", 10, 9);
    EXPECT_EQ(room_.m_views[0]->viewX, 10);
    Set(nullptr, "view_yview", 4, 3);
    EXPECT_EQ(room_.m_views[3]->viewY, 4);
    Set(nullptr, "view_wport", 100.5, -2);
    EXPECT_EQ(room_.m_views[0]->portWidth, 100);
    room_.m_backgrounds[0]->x = 7;
    EXPECT_EQ(GetReal(nullptr, "background_x"), 7);
    Set(nullptr, "background_visible", 1, 7);
    EXPECT_TRUE(room_.m_backgrounds[7]->visible);
    // The half becomes 256, whereas the port width of 100.5 became 100; both fit rounding to the
    // even neighbour, and cutting would have given 255.
    Set(nullptr, "background_blend", 255.5, 8);
    EXPECT_EQ(room_.m_backgrounds[0]->blend, 256);
    EXPECT_EQ(GetReal(nullptr, "view_object", 2), -1);
}

TEST_F(BuiltinVarsTest, BackgroundSizesComeFromTheAsset) {
    // Starts with an empty table, so that the one asset added is the only one and index 5 further
    // down names nothing.
    Background_ClearForTest();
    const int32_t asset = Background_AddForTest(64, 32);
    Set(nullptr, "background_index", asset, 1);
    EXPECT_EQ(GetReal(nullptr, "background_width", 1), 64);
    EXPECT_EQ(GetReal(nullptr, "background_height", 1), 32);
    Set(nullptr, "background_index", 5, 2);
    EXPECT_EQ(GetReal(nullptr, "background_width", 2), 0);
    Background_ClearForTest();
}

TEST_F(BuiltinVarsTest, RoomSpeedAndCaption) {
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Set(nullptr, "room_speed", 0.4)); }),
              "Trying to set the room speed to a value <= 0.");
    // 0.4 is above zero, but it becomes 0 before the check, so the write is refused and the old
    // speed stays.
    EXPECT_EQ(room_.m_speed, 30);
    Set(nullptr, "room_speed", 30.7);
    // The room holds a whole number, and 30.7 is cut to 30; rounding would give 31. With
    // GameDataV2 set, the timer takes the speed with its fraction.
    EXPECT_EQ(room_.m_speed, 30);
    GameDataV2 = true;
    Set(nullptr, "room_speed", 30.7);
    EXPECT_DOUBLE_EQ(GameTimer.GetFPS(), 30.7);
    EXPECT_DOUBLE_EQ(GetReal(nullptr, "room_speed"), 30.7);
    GameDataV2 = false;
    // The timer is global and still runs at 30.7, so it is reset for the tests that follow.
    GameTimer.Reset();

    Set(nullptr, "room_caption", Text("Level 1"));
    EXPECT_EQ(GetText(nullptr, "room_caption"), "Level 1");
    Set(nullptr, "room_caption", 5);
    // A number clears the room caption, unlike the score caption, which keeps its old string.
    EXPECT_EQ(room_.m_caption, nullptr);
    Set(nullptr, "room_persistent", 0.6);
    EXPECT_TRUE(room_.m_persistent);
    Set(nullptr, "background_colour", 0x123456);
    // Written under one spelling and read under the other, as both names lead to the same colour.
    EXPECT_EQ(GetReal(nullptr, "background_color"), 0x123456);
}

}  // namespace

namespace {

TEST_F(BuiltinVarsTest, LayerMovesTheInstanceBetweenLayers) {
    CInstance* self = Make(kEnemy, 100001);
    CLayer* named = CLayerManager::AddLayer(&room_, 0, "Enemies");
    CLayer* other = CLayerManager::AddLayer(&room_, 10, "Back");
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&room_, 20);
    Set(self, "layer", named->m_id + 0.7);  // truncated toward zero
    EXPECT_EQ(GetReal(self, "layer"), named->m_id);
    EXPECT_EQ(named->m_elements.count, 1);
    Set(self, "layer", other->m_id);
    EXPECT_EQ(GetReal(self, "layer"), other->m_id);
    // The instance has to leave the old layer as it joins the new one, or it would be listed on
    // both and drawn twice.
    EXPECT_EQ(named->m_elements.count, 0);
    EXPECT_EQ(other->m_elements.count, 1);
    EXPECT_EQ(self->m_depth, 10);  // an instance on a layer draws at the layer's depth
    // The id is copied because the layer is gone by the time it is looked up below, and reading it
    // through the pointer then would touch freed memory.
    const int32_t dynamic_id = dynamic->m_id;
    Set(self, "layer", dynamic_id);
    EXPECT_EQ(GetReal(self, "layer"), -1);  // layers made for a depth are not shown
    EXPECT_EQ(self->m_layerId, dynamic_id);
    Set(self, "layer", 9999);
    // No layer has this id. The instance still leaves the layer it was on and stores 9999, but its
    // on-layer flag is cleared and the getter answers -1.
    EXPECT_EQ(GetReal(self, "layer"), -1);
    EXPECT_EQ(self->m_layerId, 9999);
    EXPECT_FALSE(self->m_instanceFlags & kInstanceOnLayer);
    // The last instance leaving a layer made for a depth takes the layer with it.
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic_id), nullptr);
    // An instance on no layer can join one again, even after a bad id.
    Set(self, "layer", named->m_id);
    EXPECT_EQ(GetReal(self, "layer"), named->m_id);
    EXPECT_EQ(named->m_elements.count, 1);

    // Without a room the instance only keeps the id.
    CInstance* loose = Make(kEnemy, 100002);
    Run_Room = nullptr;
    Set(loose, "layer", other->m_id);
    EXPECT_EQ(loose->m_layerId, other->m_id);
    EXPECT_EQ(GetReal(loose, "layer"), -1);
    Run_Room = &room_;
    // With the room back, the layer is still empty: the id stored without a room did not add the
    // instance to it later.
    EXPECT_EQ(other->m_elements.count, 0);
}

}  // namespace

namespace {

TEST_F(BuiltinVarsTest, MouseThroughTheWindowMapping) {
    // Without a room size to map through, the mapping answers the raw window position.
    IO_SetRawMouse(0, 17, 23);
    EXPECT_EQ(GetReal(nullptr, "mouse_x"), 17);
    EXPECT_EQ(GetReal(nullptr, "mouse_y"), 23);
    Set(nullptr, "mouse_button", 2.4);
    EXPECT_EQ(GetReal(nullptr, "mouse_button"), 2);
    // The position can be read but not written, so the setter call returns false.
    EXPECT_FALSE(Set(nullptr, "mouse_x", 5));
    // The raw mouse state is global, so position and button go back to zero for the tests that
    // follow.
    IO_SetRawMouse(0, 0, 0);
    Set(nullptr, "mouse_button", 0);
}

}  // namespace
