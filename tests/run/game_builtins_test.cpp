// The game family called the way compiled code calls it: through Builtin_Call by the ids the
// registration gives, and through the direct entries.
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_variables.h"
#include "core/call_dispatch.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/timing.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_services.h"
#include "room/room_test_fixture.h"
#include "run/builtin_vars.h"
#include "run/game_builtins.h"
#include "run/game_commands.h"
#include "run/instance_commands.h"
#include "run/path.h"
#include "run/run_install.h"
#include "run/saved_game.h"
#include "support/script_error_catch.h"

namespace {

using run_test::Console;
using run_test::Handle;
using run_test::Object;
using run_test::Ran;

// The values are positions in the objects vector that SetUp loads, so the two orders must agree.
// kChild has kPlain as its parent, which lets a search for kPlain find it too.
enum TestObject : int32_t { kWall = 0, kPlain = 1, kEvents = 2, kChild = 3 };
constexpr double kNoone = -4;

// Each test starts with four objects, a 640 x 480 room, a 32 x 32 sprite and a freshly filled
// built-in table. Tests place instances with At and use Call or Number, or build the argument
// vectors themselves where a table drives the cases.
class GameBuiltinsTest : public room_test::RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        // Static, so the rows stay valid after SetUp returns. Record<n> logs a line that begins
        // with n and the instance's id, which Ran gives back in the order run.
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_destroy", reinterpret_cast<void*>(&run_test::Record<0>), nullptr},
            {"tsk_Object_cleanup", reinterpret_cast<void*>(&run_test::Record<1>), nullptr},
            {"tsk_Object_pre", reinterpret_cast<void*>(&run_test::Record<2>), nullptr},
            {"tsk_Object_create", reinterpret_cast<void*>(&run_test::Record<3>), nullptr},
        };
        Code_DestroyTable();
        GameCode_SetScriptTable(table, 4);
        Code_InitTable(4);
        // Code entry i stands for table row i, so the last argument of the Handle calls below
        // picks the Record function: 0 for destroy, 1 for clean up, 2 for pre-create, 3 for
        // create.
        for (int i = 0; i < 4; ++i) Code_Add(i, 0);
        pack::ObjectRecord wall = Object("oWall");
        // Of the four objects this alone is solid, which is what separates place_free from
        // place_empty in the tests.
        wall.solid = true;
        std::vector<pack::ObjectRecord> objects = {wall, Object("oPlain"), Object("oEvents"),
                                                   Object("oChild", kPlain)};
        Handle(objects[kEvents], kEventDestroy, 0, 0);
        Handle(objects[kEvents], kEventCleanUp, 0, 1);
        Handle(objects[kEvents], kEventPreCreate, 0, 2);
        Handle(objects[kEvents], kEventCreate, 0, 3);
        ASSERT_EQ(run_test::LoadObjects(objects), "");
        CollisionCompatibilityMode = false;
        // A one-frame sprite whose box is its mask (code-built sprites start precise, without frames).
        square_.m_preciseMasks = false;
        square_.m_frameCount = 1;
        square_.m_width = square_.m_height = 32;
        square_.m_bboxRight = square_.m_bboxBottom = 31;
        // With the origin in the middle, an instance at x 100 has a box from 100 - 16 = 84 to 84 +
        // 32 = 116, the edges that the distance and region cases count on.
        square_.m_xOrigin = square_.m_yOrigin = 16;
        squareIndex_ = Sprite_AddForTest(&square_);
        room_.m_width = 640;
        room_.m_height = 480;
        Builtin_ClearTable();
        Function_Game_Register();
        // The exit code is a global that outlives a test, and game_end without an argument reports
        // whatever it holds.
        g_ExitCode = 0;
    }
    void TearDown() override {
        Builtin_ClearTable();
        Timing_OsSleepHook = nanosleep;
        RoomInstancesFixture::TearDown();
    }

    // An instance of the object at (x, y) showing the 32 x 32 square centred on it.
    CInstance* At(int32_t object, float x, float y) {
        CInstance* i = Instance_CreateDepth(object, 0, nullptr, x, y);
        i->SetSprite(squareIndex_);
        return i;
    }

    static RValue Call(const char* name, std::initializer_list<RValue> values, CInstance* self = nullptr,
                       CInstance* other = nullptr) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        // The vector must be full before pointers are taken from it, as growth would move the
        // elements. A handler that writes to an argument changes this copy, not the caller's
        // RValue.
        std::vector<RValue> arguments(values);
        std::vector<RValue*> pointers;
        for (RValue& v : arguments) pointers.push_back(&v);
        // Starts undefined, so a handler that sets no result can be told from one that gives 0.
        RValue result = RValue_Undefined();
        Builtin_Call(self, other, result, static_cast<int>(pointers.size()), id, pointers.data());
        return result;
    }
    // The numeric result; NaN when the call left no number.
    static double Number(const char* name, std::initializer_list<RValue> values, CInstance* self = nullptr,
                         CInstance* other = nullptr) {
        const RValue r = Call(name, values, self, other);
        // A bool keeps its 0 or 1 in real as well. NaN equals nothing, itself included, so
        // EXPECT_EQ fails on a call without a number.
        return r.Kind() == kValueNumber || r.Kind() == kValueBool ? r.real : std::nan("");
    }
    static RValue N(double x) { return RValue_Real(x); }
    static double Id(const CInstance* i) { return i->m_id; }
    static std::vector<double> ListValues(int list) {
        std::vector<double> out;
        CDS_List* l = DsList_Get(list);
        for (int32_t i = 0; l && i < l->Size(); ++i) out.push_back(l->Get(i)->real);
        return out;
    }

    CSprite square_;
    int32_t squareIndex_ = 0;
};

TEST_F(GameBuiltinsTest, RegistersTheFamilyInOrderWithItsCounts) {
    // Ids are positions in registration order, 0 to 98. A row added or removed in the middle
    // shifts the ids after it, and the table below then fails from that group on.
    ASSERT_EQ(g_BuiltinTable.count, 99);
    struct Expected {
        int32_t id;
        const char* name;
        int32_t count;
    };
    // The first and last of each group, and the entries whose handlers read more than they register.
    const Expected expected[] = {
        {0, "move_random", 2},
        {2, "place_empty", 2},
        {17, "distance_to_object", 1},
        {18, "path_start", 4},
        {28, "mp_potential_path_object", 6},
        {29, "mp_grid_create", 6},
        {40, "mp_grid_to_ds_grid", 1},
        {41, "collision_point", 5},
        {50, "collision_line_list", 9},
        {51, "instance_find", 2},
        {55, "instance_position_list", 4},
        {64, "instance_destroy", -1},
        {75, "instance_activate_region", 5},
        {76, "room_goto", 1},
        {82, "game_end", -1},
        {84, "game_load", 1},
        {87, "game_load_buffer", 1},
        {92, "scheduler_resolution_get", 0},
        {93, "point_in_rectangle", 6},
        {98, "rectangle_in_circle", 7},
    };
    for (const Expected& e : expected) {
        EXPECT_STREQ(g_BuiltinTable.entries[e.id].name, e.name);
        EXPECT_EQ(g_BuiltinTable.entries[e.id].argumentCount, e.count) << e.name;
    }
}

TEST_F(GameBuiltinsTest, GeometryTests) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // The rectangle tests answer 0 for apart, 1 for the first shape wholly inside the second and 2
    // for a partial overlap. Between two rectangles a shared corner is enough: 0,0 .. 10,10
    // against 10,10 .. 20,20 gives 2. rectangle_in_rectangle also accepts swapped corners, unlike
    // point_in_rectangle. A circle includes its rim: (3, 4) lies at distance 5 and counts, while
    // (3, 4.01) is just past it.
    const Case cases[] = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},  // corners are not reordered
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // on the edge from the second to the third
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {20, 20, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 0, 0, 0, 0}, 0},  // no area
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 10, 20, 20}, 2},
        {"rectangle_in_rectangle", {2, 2, 5, 5, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {5, 5, 2, 2, 10, 10, 0, 0}, 1},
        {"rectangle_in_rectangle", {11, 0, 12, 10, 0, 0, 10, 10}, 0},
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
        // No corner inside, yet the triangle's tip pokes through the rectangle.
        {"rectangle_in_triangle", {-5, 2, 15, 3, 5, 0, 10, 10, 0, 10}, 2},
        // Touching along an edge does not count.
        {"rectangle_in_triangle", {-10, -10, 0, 10, 0, 0, 10, 0, 0, 10}, 0},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"rectangle_in_circle", {10, 10, 20, 20, 0, 0, 5}, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> values;
        for (double a : c.args) values.push_back(N(a));
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(c.name, &id));
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue result = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), id, pointers.data());
        EXPECT_EQ(result.real, c.expected) << c.name << " case " << (&c - cases);
    }
}

TEST_F(GameBuiltinsTest, AWrongArgumentKindRaisesTheAccessorMessage) {
    RValue text;
    RValue_InitString(&text, "left");
    const std::string message = ScriptErrorOf([&] {
        Call("point_in_circle", {N(0), text, N(0), N(0), N(1)});
    });
    EXPECT_NE(message.find("point_in_circle argument 2 incorrect type (string)"), std::string::npos)
        << message;
    RValue_Free(&text);
}

TEST_F(GameBuiltinsTest, PlaceFormsTestTheirTargets) {
    // The wall's box is 124 .. 156 across and the second plain instance's 184 .. 216 down. Self
    // tried at x 130 reaches 146 and hits the wall; tried at y 190 it covers 174 .. 206 and hits
    // the plain one.
    CInstance* self = At(kPlain, 100, 100);
    CInstance* wall = At(kWall, 140, 100);
    CInstance* plain = At(kPlain, 100, 200);
    EXPECT_EQ(Number("place_free", {N(130), N(100)}, self), 0);
    EXPECT_EQ(Number("place_free", {N(100), N(190)}, self), 1);   // a plain instance is not solid
    EXPECT_EQ(Number("place_empty", {N(100), N(190)}, self), 0);  // two arguments: every instance
    EXPECT_EQ(Number("place_empty", {N(100), N(190), N(kWall)}, self), 1);
    // Target -2 is the other instance passed to the call: the wall is hit at (130, 100), while the
    // plain instance, 100 further down, is not.
    EXPECT_EQ(Number("place_meeting", {N(130), N(100), N(-2)}, self, wall), 1);
    EXPECT_EQ(Number("place_meeting", {N(130), N(100), N(-2)}, self, plain), 0);
    EXPECT_EQ(Number("place_meeting", {N(130), N(100), N(kNoone)}, self), 0);
    EXPECT_EQ(Number("place_meeting", {N(100), N(190), N(Id(plain))}, self), 1);
}

TEST_F(GameBuiltinsTest, SnappingWrappingAndMotion) {
    // 0.0005 off a multiple of 32 still counts as snapped, but y 33 does not. A step of 0 leaves
    // that axis out, which is why move_snap below keeps y at 33.
    CInstance* self = At(kPlain, 64.0005f, 33);
    EXPECT_EQ(Number("place_snapped", {N(32), N(0)}, self), 1);
    EXPECT_EQ(Number("place_snapped", {N(32), N(32)}, self), 0);
    Call("move_snap", {N(32), N(0)}, self);
    EXPECT_EQ(self->m_x, 64);
    EXPECT_EQ(self->m_y, 33);

    self->SetPosition(-20, 500);
    Call("move_wrap", {N(1), N(1), N(10)}, self);
    EXPECT_EQ(self->m_x, 640);  // -20 + 640 + 2 x 10
    EXPECT_EQ(self->m_y, 0);    // 500 - (480 + 20)

    // Direction 90 points up and y grows downwards, so speed 4 becomes vspeed -4. Adding 3 towards
    // direction 0 gives hspeed 3 and a total of sqrt(9 + 16) = 5. EXPECT_NEAR leaves room for
    // rounding.
    Call("motion_set", {N(90), N(4)}, self);
    EXPECT_NEAR(self->m_vspeed, -4, 1e-5);
    Call("motion_add", {N(0), N(3)}, self);
    EXPECT_NEAR(self->m_hspeed, 3, 1e-5);
    EXPECT_NEAR(self->m_speed, 5, 1e-5);
}

TEST_F(GameBuiltinsTest, MoveRandomLandsOnAFreeSnappedPlaceInsideTheRoom) {
    room_.m_width = 320;
    room_.m_height = 240;
    CInstance* self = At(kPlain, 0, 0);
    At(kWall, 160, 120);
    Random_Seed(7);
    for (int i = 0; i < 20; ++i) {
        Call("move_random", {N(8), N(8)}, self);
        EXPECT_EQ(std::fmod(self->m_x, 8.0f), 0);
        EXPECT_EQ(std::fmod(self->m_y, 8.0f), 0);
        EXPECT_GE(self->m_x, 16);  // the box stays in the room
        // The square reaches 16 to the left of x and, in whole pixels, 15 to the right, so on the
        // grid of 8 the allowed x run from 16 to 304.
        EXPECT_LT(self->m_x, 320 - 15);
        EXPECT_GE(self->m_y, 16);
        EXPECT_LT(self->m_y, 240 - 15);
        EXPECT_EQ(Number("place_free", {N(self->m_x), N(self->m_y)}, self), 1);
    }
}

TEST_F(GameBuiltinsTest, MoveRandomStaysWithoutAFreePlaceOrWithoutARange) {
    CInstance* self = At(kPlain, 50, 60);
    CInstance* wall = At(kWall, 320, 240);
    // 32 x 40 = 1280 pixels, centred on (320, 240), spans -320 .. 960 across and -400 .. 880 down,
    // so no place in the 640 x 480 room is free.
    wall->SetImageXScale(40);
    wall->SetImageYScale(40);  // covers the room
    Call("move_random", {N(1), N(1)}, self);
    EXPECT_EQ(self->m_x, 50);
    EXPECT_EQ(self->m_y, 60);

    // A box as wide as the room leaves nothing to draw from: no move and no draw.
    wall->SetImageXScale(0.01f);
    self->SetImageXScale(20);
    Random_Seed(3);
    Call("move_random", {N(1), N(1)}, self);
    const uint32_t next = Random_Next();
    Random_Seed(3);
    // The generator seeded with 3 gives the same next number with and without the call before it,
    // which proves that move_random drew nothing.
    EXPECT_EQ(Random_Next(), next);
    EXPECT_EQ(self->m_x, 50);
}

TEST_F(GameBuiltinsTest, DistancesFromTheBoundingBox) {
    CInstance* self = At(kPlain, 100, 100);  // box 84 .. 116
    EXPECT_EQ(Number("distance_to_point", {N(100), N(100)}, self), 0);
    EXPECT_EQ(Number("distance_to_point", {N(119), N(120)}, self), 5);  // 3, 4 past the edges
    // 1000000 is the distance given when there is nothing to measure to; the instance asking does
    // not count as its own target.
    EXPECT_EQ(Number("distance_to_object", {N(kWall)}, self), 1000000);
    EXPECT_EQ(Number("distance_to_object", {N(kPlain)}, self), 1000000);  // only self
    At(kWall, 150.5f, 100);  // box 134.5 .. 166.5: a gap of 18.5, truncated
    EXPECT_EQ(Number("distance_to_object", {N(kWall)}, self), 18);
    At(kWall, 110, 110);
    EXPECT_EQ(Number("distance_to_object", {N(kWall)}, self), 0);
}

TEST_F(GameBuiltinsTest, CollisionFormsGiveTheFirstIdOrNoone) {
    CInstance* self = At(kPlain, 100, 100);
    CInstance* wall = At(kWall, 200, 100);
    EXPECT_EQ(Number("collision_point", {N(200), N(100), N(kWall), N(0), N(0)}, self), Id(wall));
    EXPECT_EQ(Number("collision_point", {N(300), N(100), N(kWall), N(0), N(0)}, self), kNoone);
    // The last argument set to 1 leaves the calling instance out. Target -3 means all, and self is
    // the one instance touching 90 .. 110, so the answer changes from none to self when the
    // argument is 0.
    EXPECT_EQ(Number("collision_rectangle", {N(90), N(90), N(110), N(110), N(-3), N(0), N(1)}, self), kNoone);
    EXPECT_EQ(Number("collision_rectangle", {N(90), N(90), N(110), N(110), N(-3), N(0), N(0)}, self),
              Id(self));
    // The wall's box starts at x 184. A radius of 20 around x 170 reaches 190 and touches it; a
    // radius of 10 stops at 180.
    EXPECT_EQ(Number("collision_circle", {N(170), N(100), N(20), N(kWall), N(0), N(0)}, self), Id(wall));
    EXPECT_EQ(Number("collision_circle", {N(170), N(100), N(10), N(kWall), N(0), N(0)}, self), kNoone);
    EXPECT_EQ(Number("collision_ellipse", {N(180), N(0), N(190), N(200), N(kWall), N(0), N(0)}, self),
              Id(wall));
    EXPECT_EQ(Number("collision_line", {N(0), N(100), N(400), N(100), N(kWall), N(0), N(0)}, self), Id(wall));
    EXPECT_EQ(Number("collision_line", {N(0), N(100), N(400), N(100), N(-1), N(0), N(0)}, self), Id(self));
}

TEST_F(GameBuiltinsTest, ListFormsAppendIdsInOrderOfDistanceWhenAsked) {
    // Created in the order far, near, middle, so that the order of creation cannot pass for one
    // sorted by distance. The middle one is a child of kPlain and is found through its parent.
    CInstance* far = At(kPlain, 300, 100);
    CInstance* near = At(kPlain, 100, 100);
    CInstance* middle = At(kChild, 200, 100);
    const int list = DsList_Create();
    struct Case {
        const char* name;
        std::vector<double> area;
        std::vector<double> ordered;
    };
    // The line measures from its first end; the rectangle from its centre (310, 100).
    const Case cases[] = {
        {"collision_line_list", {0, 100, 400, 100}, {Id(near), Id(middle), Id(far)}},
        {"collision_line_list", {400, 100, 0, 100}, {Id(far), Id(middle), Id(near)}},
        {"collision_rectangle_list", {220, 90, 400, 110}, {Id(far)}},
        {"collision_rectangle_list", {0, 90, 620, 110}, {Id(far), Id(middle), Id(near)}},
        {"collision_circle_list", {90, 100, 150}, {Id(near), Id(middle)}},
    };
    // From the centre at x 310 the instances lie 10, 110 and 210 away, hence far, middle, near.
    // The circle around x 90 with radius 150 ends at 240, short of far's box, which starts at 284.
    for (const Case& c : cases) {
        std::vector<RValue> values;
        for (double a : c.area) values.push_back(N(a));
        // Appends what the area forms share after the shape: target, two flags at 0, list id, and
        // 1 to ask for sorting.
        for (double a : {double(kPlain), 0.0, 0.0, double(list), 1.0}) values.push_back(N(a));
        DsList_Clear(list);
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(c.name, &id));
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue result = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), id, pointers.data());
        EXPECT_EQ(result.real, static_cast<double>(c.ordered.size())) << c.name;
        EXPECT_EQ(ListValues(list), c.ordered) << c.name << " case " << (&c - cases);
    }
    // Unordered: the order found, appended after what the list holds.
    EXPECT_EQ(Number("instance_position_list", {N(100), N(100), N(kPlain), N(list)}), 1);
    // The list still holds near and middle from the circle case; near is appended again, as an id
    // already there is not filtered out.
    EXPECT_EQ(ListValues(list).back(), Id(near));
}

TEST_F(GameBuiltinsTest, ListFormsWithoutAListReportItAndSetNoResult) {
    At(kPlain, 100, 100);
    // While suppressed, a runtime error sets g_RuntimeErrorFlag and the call returns, so the loop
    // can look at the result it left.
    g_RuntimeErrorsSuppressed = true;
    struct Case {
        const char* name;
        std::vector<double> args;
    };
    const Case cases[] = {
        {"collision_point_list", {100, 100, kPlain, 0, 0, 77, 0}},
        {"instance_place_list", {100, 100, kPlain, 77, 0}},
        {"instance_position_list", {100, 100, kPlain}},  // registered with four: the list is missing
    };
    for (const Case& c : cases) {
        std::vector<RValue> values;
        for (double a : c.args) values.push_back(N(a));
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(c.name, &id));
        // Cleared per case, or the first error would make the later ones pass.
        g_RuntimeErrorFlag = false;
        RValue result = RValue_Undefined();
        Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), id, pointers.data());
        EXPECT_TRUE(g_RuntimeErrorFlag) << c.name;
        EXPECT_EQ(result.Kind(), kValueUndefined) << c.name;
    }
    // Errors have to be raised again for ScriptErrorOf to catch the message below.
    g_RuntimeErrorsSuppressed = false;
    EXPECT_NE(
        ScriptErrorOf([] { Call("mp_grid_to_ds_grid", {N(0)}); }).find("Invalid source or destination grid"),
        std::string::npos);
}

TEST_F(GameBuiltinsTest, PathFormsRefuseAMissingPath) {
    CInstance* self = At(kPlain, 100, 100);
    const std::string message = ScriptErrorOf([&] {
        Call("mp_linear_path", {N(5), N(200), N(100), N(4), N(0)}, self);
    });
    EXPECT_NE(message.find("Trying to assign to a non-existing path."), std::string::npos) << message;
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Call("mp_grid_path", {N(0), N(5), N(0), N(0), N(10), N(10), N(0)}).Kind(), kValueUndefined);
    g_RuntimeErrorsSuppressed = false;
    const int32_t path = Path_Add();
    EXPECT_EQ(Number("mp_linear_path", {N(path), N(200), N(100), N(4), N(0)}, self), 1);
    EXPECT_EQ(self->m_x, 100);  // planning a path leaves the instance where it was
    // A step moves 4 pixels towards x 200 and gives 0 while the goal is not yet reached.
    EXPECT_EQ(Number("mp_linear_step", {N(200), N(100), N(4), N(0)}, self), 0);
    EXPECT_EQ(self->m_x, 104);
    Path_FreeAll();
}

TEST_F(GameBuiltinsTest, FindingAndCountingInstances) {
    CInstance* a = At(kPlain, 0, 0);
    CInstance* child = At(kChild, 0, 0);
    CInstance* gone = At(kPlain, 0, 0);
    // Marked as deleted but still in the room, as an instance is between its destruction and its
    // removal. Finding, counting and existence checks must skip it.
    gone->m_instanceFlags |= kInstanceDeleted;
    EXPECT_EQ(Number("instance_find", {N(kPlain), N(0)}), Id(a));
    EXPECT_EQ(Number("instance_find", {N(kPlain), N(1)}), Id(child));
    EXPECT_EQ(Number("instance_find", {N(kPlain), N(2)}), kNoone);
    EXPECT_EQ(Number("instance_number", {N(kPlain)}), 2);
    EXPECT_EQ(Number("instance_number", {N(-1)}, a), 1);
    EXPECT_EQ(Number("instance_number", {N(-2)}, a, gone), 0);
    EXPECT_EQ(Number("instance_exists", {N(Id(gone))}), 0);
    EXPECT_EQ(Number("instance_exists", {N(kChild)}), 1);
    EXPECT_TRUE(Instance_ExistsDirect(a, child, -2));
    EXPECT_EQ(Instance_NumberDirect(a, gone, -2), 0);
    EXPECT_EQ(Instance_NumberDirect(nullptr, nullptr, kPlain), 2);
    // The point (5, 5) falls into the child's box, -16 .. 16. The kind is checked separately
    // because Number would accept a plain number too.
    const RValue meeting = Call("position_meeting", {N(5), N(5), N(kChild)});
    EXPECT_EQ(meeting.Kind(), kValueBool);
    EXPECT_EQ(meeting.real, 1);
    EXPECT_EQ(Call("position_meeting", {N(50), N(50), N(kPlain)}).real, 0);
    EXPECT_EQ(Call("position_meeting", {N(5), N(5), N(-1)}, a).real, 1);
    EXPECT_EQ(Number("position_empty", {N(50), N(50)}), 1);
}

TEST_F(GameBuiltinsTest, InstanceIdGetReadsTheIndexedInstanceIdVariable) {
    // The handler reads the instance_id variable through the variable table, so hooks and table
    // must be in place before the call.
    Run_InstallHooks();
    BuiltinVar_Init();
    At(kPlain, 0, 0);
    CInstance* second = At(kPlain, 0, 0);
    EXPECT_EQ(Number("instance_id_get", {N(1)}), Id(second));
    EXPECT_EQ(Number("instance_id_get", {N(2)}), kNoone);
    BuiltinVar_Clear();
}

TEST_F(GameBuiltinsTest, CreatingAndCopyingInstances) {
    g_RuntimeErrorsSuppressed = true;
    // No object has index 77. Here the failure answer is -1, while a missing layer further down
    // gives noone, -4.
    EXPECT_EQ(Number("instance_create_depth", {N(10), N(20), N(-5.7), N(77)}), -1);
    g_RuntimeErrorsSuppressed = false;
    const double id = Number("instance_create_depth", {N(10), N(20), N(-5.7), N(kEvents)});
    CInstance* made = InstanceIdMap_Find(static_cast<int32_t>(id));
    ASSERT_NE(made, nullptr);
    // -5.7 is cut towards zero; rounding down would give -6.
    EXPECT_EQ(made->m_depth, -5);
    RValue missing;
    RValue_InitString(&missing, "NoSuchLayer");
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Number("instance_create_layer", {N(0), N(0), missing, N(kPlain)}), kNoone);
    g_RuntimeErrorsSuppressed = false;
    RValue_Free(&missing);

    made->m_speed = 3;
    Ran().clear();
    const double copy_id = Number("instance_copy", {N(1)}, made);
    CInstance* copy = InstanceIdMap_Find(static_cast<int32_t>(copy_id));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy_id, id + 1);
    EXPECT_EQ(copy->m_x, 10);
    EXPECT_EQ(copy->m_speed, 3);
    EXPECT_TRUE(room_.HoldsInstance(copy));
    EXPECT_TRUE(copy->m_instanceFlags & kInstanceCreated);
    const std::string c = std::to_string(copy->m_id);
    // The argument 1 asks for events: the copy runs pre-create and then create.
    EXPECT_EQ(Ran(), (std::vector<std::string>{"2:" + c + ":2", "3:" + c + ":2"}));
    // Without a current room the answer is -1. The pointer is put back at once, so the teardown
    // finds the room it was set up with.
    Run_Room = nullptr;
    EXPECT_EQ(Number("instance_copy", {N(0)}, made), -1);
    Run_Room = &room_;
}

TEST_F(GameBuiltinsTest, DestroyWithAndWithoutTheDestroyEvent) {
    CInstance* a = At(kEvents, 0, 0);
    CInstance* b = At(kEvents, 0, 0);
    CInstance* c = At(kEvents, 0, 0);
    Ran().clear();
    Call("instance_destroy", {}, a);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"0:" + std::to_string(a->m_id) + ":2",
                                               "1:" + std::to_string(a->m_id) + ":2"}));
    Ran().clear();
    // A second argument of 0 drops the destroy event but keeps clean up. The first instance also
    // belongs to kEvents but is already marked deleted, so it logs nothing.
    Call("instance_destroy", {N(kEvents), N(0)});
    EXPECT_EQ(Ran(), (std::vector<std::string>{"1:" + std::to_string(b->m_id) + ":2",
                                               "1:" + std::to_string(c->m_id) + ":2"}));
    EXPECT_TRUE(b->m_instanceFlags & kInstanceDeleted);
    EXPECT_EQ(g_InstancesPendingDeletion, 3);

    CInstance* d = At(kEvents, 0, 0);
    RValue target = N(Id(d));
    RValue* args[] = {&target};
    Ran().clear();
    // One argument, here an id, runs both events. Self and other may be null because the target
    // names the instance.
    Instance_DestroyDirect(nullptr, nullptr, 1, args);
    EXPECT_EQ(Ran().size(), 2u);
    EXPECT_TRUE(d->m_instanceFlags & kInstanceDeleted);
}

TEST_F(GameBuiltinsTest, DeactivationByRegionAndActivationByObjectAndId) {
    CInstance* self = At(kPlain, 100, 100);
    CInstance* inside = At(kPlain, 120, 100);
    CInstance* outside = At(kChild, 400, 100);
    // The region is given as left, top, width and height. The fifth argument, 1, takes the
    // instances inside it, and the sixth, 1, spares the caller.
    Call("instance_deactivate_region", {N(0), N(0), N(200), N(200), N(1), N(1)}, self);
    EXPECT_FALSE(self->IsDeactivated());
    EXPECT_TRUE(inside->IsDeactivated());
    EXPECT_FALSE(outside->IsDeactivated());
    room_.ApplyActivationChanges();
    Call("instance_activate_object", {N(Id(inside))});
    EXPECT_FALSE(inside->IsDeactivated());

    // With 0 as the fifth argument the test turns around: the instance at x 400 is outside 0 ..
    // 200 and is deactivated.
    Call("instance_deactivate_region", {N(0), N(0), N(200), N(200), N(0), N(0)}, self);
    EXPECT_TRUE(outside->IsDeactivated());
    room_.ApplyActivationChanges();
    Call("instance_activate_object", {N(kWall)});
    EXPECT_TRUE(outside->IsDeactivated());
    Call("instance_activate_object", {N(kPlain)});  // a child counts as its parent
    EXPECT_FALSE(outside->IsDeactivated());
}

TEST_F(GameBuiltinsTest, DeactivateAllAfterARegionWalkStillSeesEveryInstance) {
    CInstance* self = At(kPlain, 100, 100);
    CInstance* other = At(kPlain, 300, 300);
    Call("instance_deactivate_all", {N(0)}, self);  // builds the cached list
    Call("instance_activate_all", {});
    room_.ApplyActivationChanges();
    // A region that takes nothing: the walk leaves the cached list empty.
    Call("instance_deactivate_region", {N(1000), N(1000), N(10), N(10), N(1), N(0)}, self);
    // Has to rebuild the cached list here; reusing the empty one would leave the other instance
    // active. The argument 1 spares self.
    Call("instance_deactivate_all", {N(1)}, self);
    EXPECT_FALSE(self->IsDeactivated());
    EXPECT_TRUE(other->IsDeactivated());
}

TEST_F(GameBuiltinsTest, ActivateRegionTestsImagelessInstancesByPosition) {
    CInstance* boxed = At(kPlain, 150, 100);  // box 134 .. 165 reaches into the region
    // No sprite and so no box: just its position counts, and x 150 lies past the region's right
    // edge at 140.
    CInstance* bare = Instance_CreateDepth(kPlain, 0, nullptr, 150, 100);
    Call("instance_deactivate_all", {N(0)});
    room_.ApplyActivationChanges();
    Call("instance_activate_region", {N(0), N(0), N(140), N(200), N(1)});
    EXPECT_FALSE(boxed->IsDeactivated());
    EXPECT_TRUE(bare->IsDeactivated());
}

TEST_F(GameBuiltinsTest, GameEndStoresItsCodeAndEndsTheGame) {
    Call("game_end", {N(3)});
    EXPECT_NE(Console().find("###game_end###3\n"), std::string::npos) << Console();
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_EQ(RequestedRoom, kRoomEndGame);
    RequestedRoom = kRoomNone;
    Console().clear();
    // No argument: the code stored by the first call, 3, is printed again.
    Game_EndDirect(0, nullptr);
    EXPECT_EQ(Console(), "###game_end###3\n");
    Game_RestartDirect();
    EXPECT_EQ(RequestedRoom, kRoomRestartGame);
}

TEST_F(GameBuiltinsTest, FixedAnswersAndTheSavedGameRows) {
    EXPECT_EQ(Number("transition_exists", {N(0)}), -1);
    EXPECT_EQ(Number("transition_define", {N(0), N(0)}), -1);
    EXPECT_EQ(Number("scheduler_resolution_get", {}), -1);
    EXPECT_EQ(Call("scheduler_resolution_set", {N(1)}).Kind(), kValueUndefined);
    // The saved-game rows run the saved game's own handlers.
    const std::pair<const char*, BuiltinHandler> saved[] = {{"game_save", F_GameSave},
                                                            {"game_load", F_GameLoad},
                                                            {"game_save_buffer", F_GameSaveBuffer},
                                                            {"game_load_buffer", F_GameLoadBuffer}};
    for (const auto& [name, handler] : saved) {
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(name, &id)) << name;
        // Compares the registered pointers instead of calling them, so nothing is saved or loaded.
        EXPECT_EQ(g_BuiltinTable.entries[id].handler, handler) << name;
    }
    EXPECT_EQ(Number("room_previous", {N(3)}), -1);
    EXPECT_EQ(Number("room_next", {N(-1)}), -1);
}

// A global, as the hook is a plain function pointer and carries no state of its own.
std::vector<timespec> g_sleeps;
// Takes the place of nanosleep with the same signature. Returning 0 reports a full sleep, so the
// caller has no remainder to wait for.
int RecordSleep(const timespec* request, timespec*) {
    g_sleeps.push_back(*request);
    return 0;
}

TEST_F(GameBuiltinsTest, SleepIsCappedAtThreeSecondsAndSkipsNothing) {
    g_sleeps.clear();
    Timing_OsSleepHook = RecordSleep;
    Call("sleep", {N(0)});
    Call("sleep", {N(-5)});
    EXPECT_TRUE(g_sleeps.empty());
    // Times are in milliseconds: 20000 is cut to 3 seconds, and 2.5 keeps its fraction as 2500000
    // ns.
    Call("sleep", {N(20000)});
    Call("sleep", {N(2.5)});
    // Put back before the checks, as a failed ASSERT leaves the test at once.
    Timing_OsSleepHook = nanosleep;
    ASSERT_EQ(g_sleeps.size(), 2u);
    EXPECT_EQ(g_sleeps[0].tv_sec, 3);
    EXPECT_EQ(g_sleeps[0].tv_nsec, 0);
    EXPECT_EQ(g_sleeps[1].tv_sec, 0);
    EXPECT_EQ(g_sleeps[1].tv_nsec, 2500000);
}

}  // namespace
