// The skeleton_* and draw_skeleton* built-ins called by name on real instances in a room of speed
// 30, over real ds lists: defaults without a skeleton, results with one, and their reports.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/ref_array.h"
#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_services.h"
#include "draw/graphics_builtins.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "run/instance.h"
#include "run/run_install.h"
#include "run_test_support.h"
#include "support/builtin_call.h"
#include "support/script_error_catch.h"
#include "support/skeleton_fixture.h"

namespace {

// One string shared by the whole program, because the console hook in SetUp is a lambda without
// captures and cannot reach a fixture member. SetUp empties it, and a test empties it again before
// comparing the whole text.
std::string& Log() {
    static std::string text;
    return text;
}

RValue Text(const char* text) {
    // The value starts as undefined so that RValue_InitString writes over a known state.
    RValue r = RValue_Undefined();
    RValue_InitString(&r, text);
    return r;
}

RValue Real(double value) {
    return RValue_Real(value);
}

// The array's elements as text: numbers in %g, strings quoted.
std::string Shown(const RValue& value) {
    // Gives a text for the wrong kind, so a mismatch shows up in the failed comparison instead of
    // reading arr from a value that holds no array.
    if (value.Kind() != kValueArray) return "<not an array>";
    std::string out = "[";
    for (int32_t i = 0; i < value.arr->Length(); ++i) {
        const RValue& e = *value.arr->ElementAt(i);
        if (i > 0) out += ", ";
        if (e.Kind() == kValueString) {
            // std::string cannot be built from a null pointer, so a string element must give a
            // text here, even if an empty one.
            out += "\"" + std::string(RValue_StringText(&e)) + "\"";
        } else {
            // Elements that are not strings are read as numbers. %g keeps six significant digits:
            // 1.5 and 45 print exactly, while 4294967295 would become 4.29497e+09, so large values
            // are compared through Number instead.
            char number[32];
            std::snprintf(number, sizeof(number), "%g", e.real);
            out += number;
        }
    }
    return out + "]";
}

class SkeletonBuiltinsTest : public run_test::RunTest {
protected:
    // The base fixture comes first, then the hooks, then the built-in table. Clearing the table
    // before registering leaves nothing in it from an earlier test.
    void SetUp() override {
        RunTest::SetUp();
        Data_InstallHooks();
        Run_InstallHooks();
        Builtin_ClearTable();
        Graphics_RegisterFunctions();
        result_ = RValue_Undefined();
        Log().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Log() += text; };
        // The old state of this console log is kept for TearDown, since the setting is global and
        // outlives the fixture.
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
        // Frame counts in the tests come from this speed: seconds times 30.
        room_.m_speed = 30;
        // The body is a member, so it lives until the fixture is destroyed, after TearDown has
        // freed the skeleton loaded from it.
        body_ = tessel_test::SmallSkeletonBody();
        skeletal_ = Skeletal(body_);
        bitmap_.m_frameCount = 1;
        bitmapIndex_ = Sprite_AddForTest(&bitmap_, "spr_bitmap");
        vector_.m_type = kSpriteVector;
        vector_.m_frameCount = 1;
        vectorIndex_ = Sprite_AddForTest(&vector_, "spr_vector");
        // LoadObjects answers with an error text, empty on success. The object gets index 0, which
        // WithSprite passes to Make.
        ASSERT_EQ(run_test::LoadObjects({run_test::Object("a")}), "");
    }
    // Undoes the global state before the base fixture goes. The blend mode flag is reset here
    // because a test turns it on and it would otherwise leak into the next one.
    void TearDown() override {
        RValue_Free(&result_);
        Console_LogFile(1).enabled = consoleWasOn_;
        g_SkeletonBlendModes = false;
        Builtin_ClearTable();
        // The skeleton data is freed while the sprites still exist. The sprite table holds plain
        // pointers to them, so it is cleared before the vector destroys them.
        for (auto& s : sprites_) s->m_skeleton->Free();
        Sprite_ClearForTest();
        sprites_.clear();
        RunTest::TearDown();
    }
    // Builds a skeleton sprite from the body, keeps it in sprites_ and returns its index in the
    // sprite table. The unique_ptr keeps the sprite's address fixed when the vector grows, which
    // matters because the table is given the bare pointer.
    int32_t Skeletal(const tessel_test::SkeletonBody& body) {
        auto sprite = std::make_unique<CSprite>();
        sprite->m_type = kSpriteSkeleton;
        sprite->m_frameCount = 0x7FFFFFFF;
        sprite->m_skeleton = std::make_unique<CSkeletonSprite>();
        body.LoadInto(*sprite->m_skeleton);
        // EXPECT and not ASSERT, since the ASSERT macros can only be used in functions that return
        // void.
        EXPECT_TRUE(sprite->m_skeleton->IsValid());
        sprites_.push_back(std::move(sprite));
        // The local pointer is null after the move, so the sprite is reached through the vector.
        return Sprite_AddForTest(sprites_.back().get(), "spr_skeleton");
    }
    // Runs the built-in by name with its result in result_. The next Call writes over that value,
    // so read or compare the returned reference before calling again. self may be null, for a call
    // outside any instance.
    const RValue& Call(CInstance* self, const char* name, std::vector<RValue> args) {
        return tessel_test::CallBuiltin(self, result_, name, std::move(args));
    }
    // A wrong kind is reported with the built-in's name, but the test goes on and real is still
    // read.
    double Number(CInstance* self, const char* name, std::vector<RValue> args) {
        const RValue& r = Call(self, name, std::move(args));
        EXPECT_EQ(r.Kind(), kValueNumber) << name;
        return r.real;
    }
    // Returns the text of the script error the call raises. The arguments are moved out inside the
    // lambda, so it can run just once.
    std::string Error(CInstance* self, const char* name, std::vector<RValue> args) {
        return ScriptErrorOf([&] { Call(self, name, std::move(args)); });
    }
    // Places the instance at (40, 50). The expected coordinates in the bounds test are the
    // polygon's own points plus this offset.
    CInstance* WithSprite(int32_t sprite, int32_t id) {
        CInstance* i = Make(0, id, 40, 50);
        i->SetSprite(sprite);
        return i;
    }

    RValue result_;
    bool consoleWasOn_ = false;
    tessel_test::SkeletonBody body_;
    std::vector<tessel_test::SkeletonBody> bodies_;
    std::vector<std::unique_ptr<CSprite>> sprites_;
    CSprite bitmap_, vector_;
    int32_t skeletal_ = -1, bitmapIndex_ = -1, vectorIndex_ = -1;
};

// The same calls are made with no instance at all and with one whose sprite is a bitmap. Both must
// give the same default, and the defaults differ: some built-ins answer 0 and others -1.
TEST_F(SkeletonBuiltinsTest, WithoutASkeletonEachGivesItsDefault) {
    CInstance* plain = WithSprite(bitmapIndex_, 100001);
    struct Case {
        const char* name;
        // Names are passed as the number 0 in these rows, so the default has to come back even
        // when the argument is not a string.
        std::vector<double> args;
        double result;
    } cases[] = {
        {"skeleton_animation_set", {0}, 0},
        {"skeleton_animation_set_ext", {0, 0}, -1},
        {"skeleton_animation_get_duration", {0}, 0},
        {"skeleton_animation_get_frames", {0}, 0},
        {"skeleton_animation_clear", {0}, 0},
        {"skeleton_animation_get_frame", {0}, -1},
        {"skeleton_animation_set_frame", {0, 3}, 0},
        {"skeleton_animation_mix", {0, 0, 1}, -1},
        {"skeleton_skin_set", {0, 0}, -1},
        {"skeleton_attachment_set", {0, 0}, -1},
        {"skeleton_attachment_create", {0, 0, 0, 0, 0, 1, 1, 0}, -1},
        {"skeleton_collision_draw_set", {1}, -1},
        {"skeleton_bone_data_get", {0, 0}, -1},
        {"skeleton_bone_state_set", {0, 0}, -1},
        {"skeleton_slot_colour_set", {0, 0, 1}, -1},
        {"skeleton_slot_colour_get", {0}, -1},
        {"skeleton_slot_alpha_get", {0}, -1},
        {"skeleton_get_num_bounds", {}, 0},
        {"skeleton_slot_data_instance", {0}, -1},
        {"draw_skeleton_collision", {99, 0, 0, 0, 0, 1, 1, 0, 0}, -1},
    };
    // The cast gives both list elements the type CInstance*; a bare nullptr would stop the list's
    // type from being deduced.
    for (CInstance* self : {static_cast<CInstance*>(nullptr), plain}) {
        for (const Case& c : cases) {
            std::vector<RValue> args;
            // The arguments are built afresh for each call because Number takes them by value and
            // moves them on.
            for (double a : c.args) args.push_back(Real(a));
            EXPECT_EQ(Number(self, c.name, std::move(args)), c.result) << c.name;
        }
        for (const char* name : {"skeleton_animation_get", "skeleton_skin_get", "skeleton_attachment_get"}) {
            const RValue& r = Call(self, name, {Real(0), Real(0)});
            EXPECT_EQ(r.Kind(), kValueString) << name << ": a string, not undefined";
            EXPECT_EQ(r.str, nullptr) << name << ": holding no text";
        }
        // Array results keep a fixed shape without a skeleton: four zeros for the extent, a vertex
        // count of 0 with an empty name for a polygon. Event frames give a single -1, and the slot
        // search gives no elements.
        EXPECT_EQ(Shown(Call(self, "skeleton_get_minmax", {})), "[0, 0, 0, 0]");
        EXPECT_EQ(Shown(Call(self, "skeleton_get_bounds", {Real(0)})), "[0, \"\"]");
        EXPECT_EQ(Shown(Call(self, "skeleton_animation_get_event_frames", {Text("walk"), Text("step")})),
                  "[-1]");
        EXPECT_EQ(Shown(Call(self, "skeleton_find_slot", {Real(0), Real(0), Real(0)})), "[]")
            << "a real, empty array";
    }
}

// Steps through one instance in order, and later checks rely on earlier calls: track 1 stays on
// "run" while track 0 is read, then track 0 is changed, then the skin.
TEST_F(SkeletonBuiltinsTest, AnimationsTracksFramesAndSlots) {
    CInstance* i = WithSprite(skeletal_, 100001);
    EXPECT_EQ(RValue_StringText(&Call(i, "skeleton_animation_get", {})), std::string("walk"));
    // Success answers 1 here, where the same call without a skeleton gives -1.
    EXPECT_EQ(Number(i, "skeleton_animation_set_ext", {Text("run"), Real(1)}), 1);
    EXPECT_EQ(RValue_StringText(&Call(i, "skeleton_animation_get_ext", {Real(1)})), std::string("run"));
    EXPECT_EQ(RValue_StringText(&Call(i, "skeleton_animation_get", {})), std::string("walk"))
        << "no argument: track 0";
    // Frames at the game speed: 1 s and 1.5 s at 30.
    EXPECT_EQ(Number(i, "skeleton_animation_get_frames", {Text("walk")}), 30);
    EXPECT_EQ(Number(i, "skeleton_animation_get_frames", {Text("run")}), 45);
    EXPECT_EQ(Number(i, "skeleton_animation_get_duration", {Text("run")}), 1.5);
    // An unknown animation gives 0 frames and a warning, not a script error.
    EXPECT_EQ(Number(i, "skeleton_animation_get_frames", {Text("nope")}), 0);
    // Searched for, not compared whole, because the log has been collecting text since SetUp.
    EXPECT_NE(Log().find("WARNING: Could not find animation \"nope\"\n"), std::string::npos) << Log();

    // The event is keyed at 0.5 s, so at speed 30 it falls on frame 0.5 * 30 = 15.
    EXPECT_EQ(Shown(Call(i, "skeleton_animation_get_event_frames", {Text("walk"), Text("step")})), "[15]");
    EXPECT_EQ(Shown(Call(i, "skeleton_animation_get_event_frames", {Text("walk"), Text("nope")})), "[-1]");
    EXPECT_NE(Log().find("WARNING: Could not find event with name \"nope\" in animation \"walk\"\n"),
              std::string::npos);

    // A non-zero index is set first, so that the return to 0 below can be seen.
    i->SetImageIndex(7);
    EXPECT_EQ(Number(i, "skeleton_animation_set", {Text("run")}), 1);
    EXPECT_EQ(i->GetImageIndex(), 0) << "a change without mixing restarts the image";
    EXPECT_EQ(RValue_StringText(&Call(i, "skeleton_animation_get", {})), std::string("run"));

    // A missing slot reads as 4294967295, which is 0xFFFFFFFF and also the value of opaque white.
    // The number alone does not tell the two cases apart.
    EXPECT_EQ(Number(i, "skeleton_slot_colour_get", {Text("missing")}), 4294967295.0);
    EXPECT_EQ(Number(i, "skeleton_slot_colour_get", {Text("body")}), 4294967295.0) << "opaque white";
    EXPECT_EQ(Number(i, "skeleton_slot_colour_set", {Text("body"), Real(0x0000FF), Real(0.5)}), 1);
    // The colour 0x0000FF comes back with 0xFF in its top byte although the alpha was set to 0.5.
    // Alpha is stored with the slot but read through its own built-in.
    EXPECT_EQ(Number(i, "skeleton_slot_colour_get", {Text("body")}), static_cast<double>(0xFF0000FFu));
    EXPECT_EQ(Number(i, "skeleton_slot_alpha_get", {Text("body")}), 0.5);
    EXPECT_EQ(RValue_StringText(&Call(i, "skeleton_attachment_get", {Text("hand"), Real(0)})),
              std::string("fist"));
    EXPECT_EQ(Number(i, "skeleton_skin_set", {Text("armour"), Real(0)}), 1);
    EXPECT_EQ(RValue_StringText(&Call(i, "skeleton_skin_get", {Real(0), Real(0)})), std::string("armour"));

    // Attachments from sprites: bitmaps only; a missing sprite or subimage quietly refused.
    const std::vector<double> rest = {0, 0, 1, 1, 0};
    // Appends the five trailing arguments 0, 0, 1, 1, 0 to the name, sprite and subimage, which
    // makes the eight that the built-in is also given in the table of defaults.
    const auto create = [&](const char* name, int32_t sprite, int32_t subimage) {
        std::vector<RValue> args = {Text(name), Real(sprite), Real(subimage)};
        for (double a : rest) args.push_back(Real(a));
        return Number(i, "skeleton_attachment_create", std::move(args));
    };
    // Emptied before each group because the log is compared whole, so an extra line would also
    // fail the test.
    Log().clear();
    EXPECT_EQ(create("v", vectorIndex_, 0), -1);
    EXPECT_EQ(Log(), "ERROR: Sprite 'spr_vector' is not valid for use as an attachment (must be a bitmap)\n");
    Log().clear();
    EXPECT_EQ(create("m", 999, 0), -1);
    // The sprite exists here and the subimage is -1. Together with the missing sprite above it
    // must leave the log empty.
    EXPECT_EQ(create("n", bitmapIndex_, -1), -1);
    EXPECT_EQ(Log(), "");
}

// These built-ins take a sprite index and not an instance, so self is null. Bad arguments raise
// script errors here, unlike the quiet defaults of the instance built-ins.
TEST_F(SkeletonBuiltinsTest, ListBuiltinsCheckTheSpriteThenTheList) {
    const int list = DsList_Create();
    for (const char* name : {"skeleton_animation_list", "skeleton_skin_list", "skeleton_bone_list",
                             "skeleton_slot_list", "skeleton_slot_data"}) {
        EXPECT_EQ(Error(nullptr, name, {Real(bitmapIndex_), Real(list)}),
                  std::string(name) + ": Sprite is not a Skeleton");
        // Both arguments are wrong, so the message shows which check runs first.
        EXPECT_EQ(Error(nullptr, name, {Real(999), Real(-5)}),
                  std::string(name) + ": Sprite is not a Skeleton")
            << "the sprite first";
        // With a good sprite, an index well past the created list reaches the second check.
        EXPECT_EQ(Error(nullptr, name, {Real(skeletal_), Real(list + 100)}),
                  "Data structure with index does not exist.");
    }
    // The answer is -1 although the list is filled with the three bones, while skeleton_slot_data
    // below answers 1. The size of the list, not the returned value, shows success.
    EXPECT_EQ(Number(nullptr, "skeleton_bone_list", {Real(skeletal_), Real(list)}), -1);
    EXPECT_EQ(DsList_Size(list), 3);
    EXPECT_EQ(Number(nullptr, "skeleton_slot_data", {Real(skeletal_), Real(list)}), 1);
    // The list is not emptied in between: three bones plus three slots make 6.
    EXPECT_EQ(DsList_Size(list), 6);
    // The two forms that read the calling instance's skeleton have no sprite argument, so an
    // unknown list is their one error here.
    CInstance* i = WithSprite(skeletal_, 100001);
    EXPECT_EQ(Error(i, "skeleton_slot_data_instance", {Real(list + 100)}),
              "Data structure with index does not exist.");
    EXPECT_EQ(Error(i, "skeleton_find_slot", {Real(0), Real(0), Real(list + 100)}),
              "Data structure with index does not exist.");
    DsList_Destroy(list);
}

TEST_F(SkeletonBuiltinsTest, BoundsAndSlotsUnderAPoint) {
    // A 10 by 10 square and a triangle that overlaps its lower right part.
    bodies_.push_back(tessel_test::BoundsSkeletonBody({{0, 0, 10, 0, 10, 10, 0, 10}, {5, 5, 20, 5, 20, 20}}));
    CInstance* i = WithSprite(Skeletal(bodies_.back()), 100001);  // at (40, 50)
    float box[4] = {};
    // Poses the skeleton at the instance's place. The built-ins below take no position, so they
    // read the bounds left by this pose.
    ASSERT_TRUE(i->GetSkeletonInstance()->GetBoundingBox(box, 0, 40, 50, 1, 1, 0));
    EXPECT_EQ(Number(i, "skeleton_get_num_bounds", {}), 2);
    // The extent over both polygons: x runs from 0 to 20 plus 40, y from 0 to 20 plus 50.
    EXPECT_EQ(Shown(Call(i, "skeleton_get_minmax", {})), "[40, 50, 60, 70]");
    // The array holds the vertex count, the attachment's name, then x and y pairs. The triangle's
    // point (5, 5) becomes (45, 55).
    EXPECT_EQ(Shown(Call(i, "skeleton_get_bounds", {Real(1)})), "[3, \"box1\", 45, 55, 60, 55, 60, 70]");
    // An index past the last polygon gives the same empty answer as having no skeleton.
    EXPECT_EQ(Shown(Call(i, "skeleton_get_bounds", {Real(2)})), "[0, \"\"]");
    const int list = DsList_Create();
    // The point is (7, 6) in the skeleton's own space, inside both the square and the triangle.
    // The returned array stays empty even on success, because the names go into the list.
    EXPECT_EQ(Shown(Call(i, "skeleton_find_slot", {Real(47), Real(56), Real(list)})), "[]");
    ASSERT_EQ(DsList_Size(list), 2);
    // The list holds slot names such as "b1", while skeleton_get_bounds gives attachment names
    // such as "box1".
    EXPECT_STREQ(RValue_StringText(DsList_Get(list)->Get(0)), "b1") << "the topmost first";
    DsList_Destroy(list);
}

// Drawing another instance fails in two separate ways, not found and found without a skeleton, and
// each has its own message. The message starts with skeleton_draw_instance, not with the name
// called.
TEST_F(SkeletonBuiltinsTest, DrawFormsAndTheBlendModeSwitch) {
    Log().clear();
    EXPECT_EQ(Number(nullptr, "draw_skeleton_instance",
                     {Real(-1), Text(""), Text(""), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0),
                      Real(0xFFFFFF), Real(1)}),
              -1);
    EXPECT_EQ(Log(), "skeleton_draw_instance: could not find specified instance -1\n");
    Log().clear();
    // The id now belongs to a live instance, so the lookup succeeds and the call stops at the
    // missing skeleton.
    WithSprite(bitmapIndex_, 100002);
    Call(nullptr, "draw_skeleton_instance",
         {Real(100002), Text(""), Text(""), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0),
          Real(0xFFFFFF), Real(1)});
    EXPECT_EQ(Log(), "skeleton_draw_instance: specified instance 100002 does not have skeleton data\n");

    EXPECT_EQ(Number(nullptr, "draw_get_enable_skeleton_blendmodes", {}), 0);
    // The setter answers -1 even though it works, so the flag and the getter are what prove the
    // change.
    EXPECT_EQ(Number(nullptr, "draw_enable_skeleton_blendmodes", {Real(1)}), -1);
    EXPECT_TRUE(g_SkeletonBlendModes);
    EXPECT_EQ(Number(nullptr, "draw_get_enable_skeleton_blendmodes", {}), 1);
}

}  // namespace
