// The object, room, path and timeline rows of the resource family, called through Builtin_Call on
// the run loop's real tables: objects read from an object chunk written with the pack writer,
// rooms in the room list, paths and timelines made by the rows themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/resource_functions.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "core/ref_array.h"
#include "draw/sprite.h"
#include "room/camera_manager.h"
#include "room/room_list.h"
#include "run/path.h"
#include "run/run_test_support.h"
#include "run_call_support.h"
#include "seq/timeline.h"

namespace {

// Runs the object, room, path and timeline functions with the game tables emptied around each
// test. Real, Text and Error call a function by name without an instance, and LoadFamily supplies
// three related objects to the tests that need them.
class ResourceStructureTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        savedV2_ = GameDataV2;
        GameDataV2 = true;
        // The format has to be set before InitResourceFunctions, which registers the functions for
        // that generation.
        g_GameHeader.headerFormat = 800;
        InitResourceFunctions();
        Room_Init();
        Path_Init();
        TimeLine_Free();
        // The next instance added to a room gets the number after this one, so tests can expect
        // 100001 for the first.
        Room_SetLastInstanceID(100000);
        Run_Room = &room_;  // Room_Init forgets the running room
    }
    void TearDown() override {
        // What this class set up goes first and the base class comes last, since its own tables
        // and the running room are still in use up to that point.
        Builtin_ClearTable();
        Room_FreeAll();
        CCameraManager::Reset();
        Path_FreeAll();
        TimeLine_Free();
        GameDataV2 = savedV2_;
        RunTest::TearDown();
    }

    // a <- b <- c (c's parent is b, b's is a); a handles Step with code 0, c defines Draw itself.
    void LoadFamily() {
        // The second argument is the parent's index in load order: a is 0, b is 1 and c is 2. The
        // tests use these numbers as object ids throughout.
        pack::ObjectRecord a = run_test::Object("a"), b = run_test::Object("b", 0),
                           c = run_test::Object("c", 1);
        run_test::Handle(a, kEventStep, 0, 0);
        run_test::Handle(c, kEventDraw, 0, 2);
        // A failed assertion in a helper returns from the helper only, not from the test that
        // called it.
        ASSERT_EQ(run_test::LoadObjects({a, b, c}), "");
        std::string error;
        // Linking comes after loading because it works from the parent indices of the loaded
        // objects. Only then does c answer for the Step event that a handles.
        ASSERT_TRUE(Object_LinkAll(&error)) << error;
    }

    // The null pointer means that no instance is running the call. The functions here work on
    // tables and need none.
    static double Real(const char* name, const std::vector<V>& args = {}) {
        return CallOn(nullptr, name, args).Real();
    }
    static std::string Text(const char* name, const std::vector<V>& args = {}) {
        return CallOn(nullptr, name, args).Text();
    }
    // An empty string stands for a call that raised no error, so accepted changes are checked
    // through the same helper as refused ones.
    static std::string Error(const char* name, const std::vector<V>& args = {}) {
        return ErrorOfCall(nullptr, name, args);
    }

    bool savedV2_ = false;
};

TEST_F(ResourceStructureTest, ARefusedParentChangeLeavesParentAndEventsAsTheyWere) {
    LoadFamily();
    CObject* a = Object_Data(0);
    CObject* c = Object_Data(2);
    // Has to hold before anything is refused; otherwise the later check that Step is still there
    // would prove nothing.
    ASSERT_TRUE(c->FindEvent(kEventStep, 0));
    // The chain from c runs 2, 1, 0, so making c the parent of a would close a ring. The index and
    // the pointer are checked separately below because both record the parent.
    EXPECT_EQ(Error("object_set_parent", {0, 2}), "Creating a cycle in the parent relation.");
    EXPECT_EQ(a->m_parentIndex, -1);
    EXPECT_EQ(a->m_parent, nullptr);
    EXPECT_EQ(Error("object_set_parent", {2, 99}), "Setting a non-existing parent.");
    EXPECT_EQ(c->m_parentIndex, 1);
    EXPECT_TRUE(c->FindEvent(kEventStep, 0)) << "the inherited Step stays after a refused call";

    // Accepted changes drop the inherited handlers and take those of the new chain.
    EXPECT_EQ(Error("object_set_parent", {2, -1}), "");
    EXPECT_EQ(Real("object_get_parent", {2}), -1);
    EXPECT_FALSE(c->FindEvent(kEventStep, 0));
    EXPECT_TRUE(c->FindEvent(kEventDraw, 0));
    // Now c hangs directly under a. Step comes back from there, and b is no longer among its
    // ancestors.
    EXPECT_EQ(Error("object_set_parent", {2, 0}), "");
    EXPECT_EQ(c->m_parent, a);
    EXPECT_TRUE(c->FindEvent(kEventStep, 0));
    EXPECT_EQ(Real("object_is_ancestor", {2, 0}), 1);
    EXPECT_EQ(Real("object_is_ancestor", {2, 1}), 0);
}

// An instance is on the all-instances list of its object and every ancestor: a new parent moves it.
TEST_F(ResourceStructureTest, ANewParentMovesTheInstancesBetweenTheAncestorsLists) {
    LoadFamily();
    // An instance of c with the id 100001. Through the links c to b to a it belongs on three lists
    // at once.
    CInstance* instance = Make(2, 100001);
    // Walks the object's list node by node and compares addresses. The object is looked up anew on
    // each call, so the lambda can be used again after every change of parent.
    const auto holds = [instance](int32_t object) {
        for (auto* node = Object_Data(object)->m_allInstances.First(); node; node = node->next)
            if (node->item == instance) return true;
        return false;
    };
    ASSERT_TRUE(holds(0));
    ASSERT_TRUE(holds(1));
    // Both the old and the new chain contain a, so the instance has to be on that list afterwards
    // as well; only the list of b loses it.
    EXPECT_EQ(Error("object_set_parent", {2, 0}), "");
    EXPECT_TRUE(holds(0));
    EXPECT_FALSE(holds(1));
    EXPECT_EQ(Error("object_set_parent", {2, -1}), "");
    EXPECT_FALSE(holds(0));
    // The list of the instance's own object does not depend on the parent and keeps it.
    EXPECT_TRUE(holds(2));
}

TEST_F(ResourceStructureTest, AncestorWalksEndAtMissingObjectsAndAtCycles) {
    LoadFamily();
    // An object is not its own ancestor, as the pair 0, 0 shows. Object 9 does not exist; its
    // queries give -1 for ids, 0 for flags and <undefined> for the name.
    const std::vector<CallCase> cases = {
        {"object_is_ancestor", {2, 0}, 1},
        {"object_is_ancestor", {2, 1}, 1},
        {"object_is_ancestor", {0, 2}, 0},
        {"object_is_ancestor", {0, 0}, 0},
        {"object_is_ancestor", {9, 0}, 0},
        {"object_get_parent", {9}, -1},
        {"object_get_sprite", {9}, -1},
        {"object_get_solid", {9}, 0},
        {"object_get_visible", {0}, 1},
        {"object_exists", {1}, 1},
        {"object_exists", {-1}, 0},
        {"object_get_name", {1}, "b"},
        {"object_get_name", {9}, "<undefined>"},
    };
    for (const CallCase& c : cases)
        EXPECT_TRUE(SameValue(CallOn(nullptr, c.name, c.args), c.expected)) << c.name;
    // Parent indices that go round in a circle, as damaged data could have them.
    Object_Data(0)->m_parentIndex = 2;
    // The indices now run 1, 0, 2, 1 and so on. Object 7 is not in the ring, so the walk cannot
    // end by finding it and has to stop by itself.
    EXPECT_EQ(Real("object_is_ancestor", {1, 7}), 0);
    EXPECT_EQ(Error("object_set_parent", {1, 2}), "Creating a cycle in the parent relation.");
}

TEST_F(ResourceStructureTest, FlagsSetAndReadBack) {
    LoadFamily();
    // Each flag is switched on and then off, so a getter that always gave the default would fail
    // at one of the two. The names are kept in strings because c_str() is valid only as long as
    // they live.
    for (const char* flag : {"solid", "visible", "persistent"}) {
        const std::string set = std::string("object_set_") + flag, get = std::string("object_get_") + flag;
        CallOn(nullptr, set.c_str(), {1, 1});
        EXPECT_EQ(Real(get.c_str(), {1}), 1) << flag;
        CallOn(nullptr, set.c_str(), {1, 0});
        EXPECT_EQ(Real(get.c_str(), {1}), 0) << flag;
    }
    // No sprite with these ids is added here: the object stores the numbers as they are and gives
    // them back.
    CallOn(nullptr, "object_set_sprite", {1, 12});
    CallOn(nullptr, "object_set_mask", {1, 13});
    EXPECT_EQ(Real("object_get_sprite", {1}), 12);
    EXPECT_EQ(Real("object_get_mask", {1}), 13);
}

TEST_F(ResourceStructureTest, AddedObjectsAreNumberedAndDeletedOnesLeaveNothingBehind) {
    LoadFamily();
    // New objects are numbered from the present count. The loader's internal object holds the last
    // place before it, which the check on Object_InternalIndex relies on.
    const int32_t next = Object_Count();
    EXPECT_EQ(Real("object_add"), next);
    EXPECT_EQ(Real("object_add"), next + 1);
    EXPECT_EQ(Text("object_get_name", {next}), "__HbInternalObject__" + std::to_string(next));
    EXPECT_EQ(Text("object_get_name", {next + 1}), "__HbInternalObject__" + std::to_string(next + 1));
    EXPECT_EQ(Object_InternalIndex(), next - 1) << "the internal object stays the one the loader made";
    EXPECT_EQ(Error("object_delete", {9}), "Trying to delete non-existing object.");

    // b goes: c keeps its own handler, loses the one it had through b and has no parent.
    EXPECT_EQ(Real("object_delete", {1}), 1);
    EXPECT_EQ(Real("object_exists", {1}), 0);
    EXPECT_EQ(Real("object_get_parent", {2}), -1);
    EXPECT_FALSE(Object_Data(2)->FindEvent(kEventStep, 0));
    EXPECT_TRUE(Object_Data(2)->FindEvent(kEventDraw, 0));

    // An object with a live instance goes out of the table; the instance still leaves its lists
    // safely when it is destroyed at the end of the test.
    CInstance* instance = Make(0, 100001);
    EXPECT_EQ(Real("object_delete", {0}), 1);
    EXPECT_EQ(Real("object_exists", {0}), 0);
    // The instance still points at its object after the id is gone, and reading the name shows
    // that the object has not been freed under it.
    ASSERT_NE(instance->m_object, nullptr);
    EXPECT_EQ(instance->m_object->m_name, "a");

    // The log is emptied first because the comparison below takes its whole content. The function
    // prints its line and raises no error.
    run_test::Console().clear();
    CallOn(nullptr, "object_event_add", {0, 0, 0, 0});
    EXPECT_EQ(run_test::Console(), "object_event_add :: deprecated function\n");
}

TEST_F(ResourceStructureTest, RoomChangesReachTheDefinitionAndNotTheRunningCopy) {
    const int32_t r = static_cast<int32_t>(Real("room_add"));
    EXPECT_EQ(Text("room_get_name", {r}), "__newroom" + std::to_string(r));
    // The running room takes its copy before the changes, so its width of 640 further down is the
    // one a new room starts with.
    room_.Assign(Room_Data(r), false, false);
    CallOn(nullptr, "room_set_width", {r, 999});
    CallOn(nullptr, "room_set_caption", {r, "Caves"});
    // The last argument switches the drawing of the colour off. Colour and switch are stored
    // apart, as the checks on the new copy show.
    CallOn(nullptr, "room_set_background_colour", {r, 0x123456, 0});
    EXPECT_EQ(room_.m_width, 640);
    EXPECT_EQ(Room_Data(r)->m_width, 999);
    CRoom fresh;
    // A copy made after the changes sees all of them. That is how a changed definition takes
    // effect, when a room is next set up from it.
    fresh.Assign(Room_Data(r), false, false);
    EXPECT_EQ(fresh.m_width, 999);
    EXPECT_STREQ(fresh.m_caption, "Caves");
    EXPECT_EQ(fresh.m_colour, 0x123456u);
    EXPECT_FALSE(fresh.m_showColour);

    // After the room and view 2 come visible, x, y, width and height. The getter returns these
    // five in the same order.
    CallOn(nullptr, "room_set_viewport", {r, 2, 1, 10, 20, 300, 200});
    const V port = CallOn(nullptr, "room_get_viewport", {r, 2});
    ASSERT_EQ(port.Raw().Kind(), kValueArray);
    std::vector<double> got;
    for (int32_t i = 0; i < port.Raw().arr->Length(); ++i) got.push_back(port.Raw().arr->ElementAt(i)->real);
    EXPECT_EQ(got, (std::vector<double>{1, 10, 20, 300, 200}));
    // View 8, view -1 and a missing room are all answered alike: an array of five zeros and not an
    // error, so a script can index the result without asking first. The camera query gives -1 for
    // the same arguments.
    for (const std::vector<V>& bad : {std::vector<V>{r, 8}, {r, -1}, {r + 5, 0}}) {
        const V none = CallOn(nullptr, "room_get_viewport", bad);
        ASSERT_EQ(none.Raw().Kind(), kValueArray);
        ASSERT_EQ(none.Raw().arr->Length(), 5);
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(none.Raw().arr->ElementAt(i)->real, 0);
        EXPECT_EQ(Real("room_get_camera", bad), -1);
    }
    // The id is stored as given, and no camera with that number is made here.
    CallOn(nullptr, "room_set_camera", {r, 3, 42});
    EXPECT_EQ(Real("room_get_camera", {r, 3}), 42);
    EXPECT_EQ(Error("room_assign", {r, r + 7}), "Error assigning a room.");
}

TEST_F(ResourceStructureTest, InstanceRecordsTruncateTheirPosition) {
    const int32_t r = static_cast<int32_t>(Real("room_add"));
    // The refused call on a missing room comes first on purpose. The next one still gets 100001,
    // so the refusal did not use up an instance id.
    EXPECT_EQ(Real("room_instance_add", {r + 3, 1, 1, 0}), -1);
    EXPECT_EQ(Real("room_instance_add", {r, 10.7, -3.9, 0}), 100001);
    const CRoom* room = Room_Data(r);
    ASSERT_NE(room->m_instanceEntries, nullptr);
    ASSERT_EQ(room->m_instanceEntries->count, 1);
    uint8_t* entry = room->m_instanceEntries->Entry(0);
    // The record is raw little-endian bytes with x at offset 0 and y at offset 4. The cast turns
    // the unsigned word back into a signed one. Positions are cut towards zero: 10.7 gives 10 and
    // -3.9 gives -3, where rounding down would give -4.
    EXPECT_EQ(static_cast<int32_t>(LE_ReadU32(entry)), 10);
    EXPECT_EQ(static_cast<int32_t>(LE_ReadU32(entry + 4)), -3);
}

TEST_F(ResourceStructureTest, ADuplicatedRoomKeepsItsCamerasWhenTheRunningRoomEnds) {
    const int32_t r = static_cast<int32_t>(Real("room_add"));
    CCamera* camera = CCameraManager::CreateCamera();
    // Only view 0 gets a real camera, so it is the one view whose camera can be followed through
    // both kinds of copy.
    Room_Data(r)->m_views[0]->cameraId = camera->GetID();
    const int32_t copy = static_cast<int32_t>(Real("room_duplicate", {r}));
    const int32_t plain = Room_Duplicate(r);  // the table operation alone, for comparison
    const int32_t kept = Room_Data(copy)->m_views[0]->cameraId;
    const int32_t dropped = Room_Data(plain)->m_views[0]->cameraId;
    // Both copies have a camera in this view. Without these two checks the later comparison could
    // pass on an id of -1 that never named a camera.
    ASSERT_NE(kept, -1);
    ASSERT_NE(dropped, -1);
    EXPECT_EQ(Text("room_get_name", {copy}), "__newroom" + std::to_string(copy));
    // Ending the room removes the cameras that belong to it. The one from the script function
    // survives and the one from the bare table operation does not, so the function does more than
    // Room_Duplicate alone.
    CCameraManager::RoomEnd();
    EXPECT_NE(CCameraManager::GetCamera(kept), nullptr);
    EXPECT_EQ(CCameraManager::GetCamera(dropped), nullptr);
    EXPECT_EQ(Real("room_duplicate", {r + 9}), -1);
}

TEST_F(ResourceStructureTest, PathQueriesAndTheirMessages) {
    const int32_t p = static_cast<int32_t>(Real("path_add"));
    EXPECT_EQ(Text("path_get_name", {p}), "__newpath" + std::to_string(p));
    // Each point is x, y and speed. The three points have different values in every field, so a
    // query that picks the wrong point or field gives a wrong number.
    CallOn(nullptr, "path_add_point", {p, 10, 20, 50});
    CallOn(nullptr, "path_add_point", {p, 30, 40, 60});
    CallOn(nullptr, "path_add_point", {p, 50, 60, 70});
    const int32_t missing = p + 4;
    // A point outside an existing path gives 0 for its position but 1 for its speed. On a missing
    // path the numeric queries give -1, while closed and exists give 0.
    const std::vector<CallCase> cases = {
        {"path_get_number", {p}, 3},        {"path_get_point_x", {p, 1}, 30},
        {"path_get_point_x", {p, 99}, 0},   {"path_get_point_speed", {p, -1}, 1},
        {"path_get_point_y", {p, 2}, 60},   {"path_get_number", {missing}, -1},
        {"path_get_length", {missing}, -1}, {"path_get_point_x", {missing, 0}, -1},
        {"path_get_x", {missing, 0.5}, -1}, {"path_get_closed", {missing}, 0},
        {"path_exists", {missing}, 0},      {"path_get_name", {missing}, "<undefined>"},
    };
    for (const CallCase& c : cases)
        EXPECT_TRUE(SameValue(CallOn(nullptr, c.name, c.args), c.expected))
            << c.name << " gave " << ::testing::PrintToString(CallOn(nullptr, c.name, c.args));
    // Every entry is a whole call: the first value is the function's name and the others are its
    // arguments. The loop below takes them apart again.
    const std::vector<std::pair<std::vector<V>, std::string>> errors = {
        {{"path_duplicate", missing}, "Trying to duplicate non-existing path."},
        {{"path_append", missing, p}, "Appending to non-existing path."},
        {{"path_append", p, missing}, "Appending a non-existing path."},
        {{"path_delete", missing}, "Trying to delete non-existing path."},
        {{"path_assign", missing, p}, "Error assigning a path."},
    };
    for (const auto& [call, message] : errors) {
        const std::vector<V> args(call.begin() + 1, call.end());
        EXPECT_EQ(Error(call[0].Text().c_str(), args), message);
    }
    const int32_t copy = static_cast<int32_t>(Real("path_duplicate", {p}));
    CallOn(nullptr, "path_append", {copy, p});
    // The points of p are added behind those of its copy, 3 + 3 = 6.
    EXPECT_EQ(Real("path_get_number", {copy}), 6);
    EXPECT_EQ(Real("path_delete", {copy}), 1);
    EXPECT_EQ(Real("path_exists", {copy}), 0);
}

TEST_F(ResourceStructureTest, TimelineMomentsTakeScriptsInStepOrder) {
    const int32_t t = static_cast<int32_t>(Real("timeline_add"));
    EXPECT_EQ(Text("timeline_get_name", {t}), "__newtimeline" + std::to_string(t));
    EXPECT_EQ(Real("timeline_max_moment", {t}), 0);
    EXPECT_EQ(Real("timeline_size", {t}), 0);
    // Step 30 is added before step 10, so the order checked below comes from sorting and not from
    // the order of the calls.
    CallOn(nullptr, "timeline_moment_add_script", {t, 30, 100001});
    CallOn(nullptr, "timeline_moment_add_script", {t, 10, 100000});
    CallOn(nullptr, "timeline_moment_add_script", {t, 30, 100002});  // replaces the action at 30
    const CTimeLine* timeline = TimeLine_Get(t);
    // Three calls leave two moments because the third names step 30 again. Its script replaces the
    // earlier one and is not queued beside it.
    ASSERT_EQ(timeline->GetCount(), 2);
    EXPECT_EQ(timeline->GetTime(0), 10);
    // Compared through ScriptWord because a moment stores a script in coded form and not as the
    // plain id.
    EXPECT_EQ(timeline->GetEvent(0), CTimeLine::ScriptWord(100000));
    EXPECT_EQ(timeline->GetEvent(1), CTimeLine::ScriptWord(100002));
    EXPECT_EQ(Real("timeline_max_moment", {t}), 30);
    CallOn(nullptr, "timeline_moment_clear", {t, 10});
    EXPECT_EQ(Real("timeline_size", {t}), 1);
    CallOn(nullptr, "timeline_clear", {t});
    EXPECT_EQ(Real("timeline_size", {t}), 0);

    run_test::Console().clear();
    CallOn(nullptr, "timeline_moment_add", {t, 1, "x = 1"});
    EXPECT_EQ(run_test::Console(), "timeline_moment_add :: deprecated function\n");
    // The deprecated call only prints. No moment was made at step 1.
    EXPECT_EQ(Real("timeline_size", {t}), 0);

    EXPECT_EQ(Error("timeline_delete", {t + 1}), "Trying to delete non-existing timeline.");
    EXPECT_EQ(Real("timeline_delete", {t}), 1);
    EXPECT_EQ(Real("timeline_exists", {t}), 0);
    // A missing timeline has size -1, so a script can tell it from an empty one, which has size 0.
    EXPECT_EQ(Real("timeline_size", {t}), -1);
    EXPECT_EQ(Text("timeline_get_name", {t}), "<undefined>");
    EXPECT_EQ(Real("timeline_add"), t + 1) << "a deleted id is not given out again";
}

}  // namespace

namespace {

// Adds sprites to the structure tests without a graphics window. The sprites are locals of the
// test bodies and already gone when TearDown runs, so the table has to let go of their addresses
// before the rest is taken down.
class ResourceSpriteTableTest : public ResourceStructureTest {
protected:
    void TearDown() override {
        Sprite_ClearForTest();
        ResourceStructureTest::TearDown();
    }
};

TEST_F(ResourceSpriteTableTest, QueriesOfMissingSpritesAndTruncatedBoxes) {
    CSprite sprite;
    sprite.m_width = 16;
    sprite.m_height = 8;
    sprite.m_frameCount = 3;
    // Fractions on both sides of zero tell cutting from rounding down: -2.7 has to read as -2 and
    // not -3, and -0.5 as 0 and not -1. On the positive side 3.9 reads as 3, so nothing is rounded
    // to the nearest number either.
    sprite.m_bboxLeft = 3.9f;
    sprite.m_bboxTop = -0.5f;
    sprite.m_bboxRight = -2.7f;
    sprite.m_bboxBottom = 7.2f;
    const int32_t id = Sprite_AddForTest(&sprite, "sBox");
    const int32_t missing = id + 1;
    // The missing sprite is looked up by the id just past the last one and by -1, so both ends of
    // the table are tried. The box, size and origin queries answer -1 there, a value that a real
    // box may have too.
    const std::vector<CallCase> cases = {
        {"sprite_get_bbox_left", {id}, 3},
        {"sprite_get_bbox_top", {id}, 0},
        {"sprite_get_bbox_right", {id}, -2},
        {"sprite_get_bbox_bottom", {id}, 7},
        {"sprite_get_number", {id}, 3},
        {"sprite_get_width", {id}, 16},
        {"sprite_exists", {id}, 1},
        {"sprite_get_name", {id}, "sBox"},
        {"sprite_get_number", {missing}, -1},
        {"sprite_get_width", {missing}, -1},
        {"sprite_get_height", {missing}, -1},
        {"sprite_get_xoffset", {missing}, -1},
        {"sprite_get_yoffset", {missing}, -1},
        {"sprite_get_bbox_mode", {missing}, -1},
        {"sprite_get_bbox_left", {missing}, -1},
        {"sprite_get_bbox_bottom", {-1}, -1},
        {"sprite_get_name", {missing}, "<undefined>"},
        {"sprite_exists", {missing}, 0},
        {"sprite_exists", {-1}, 0},
        {"sprite_set_cache_size", {id, 5}, 0},
        {"sprite_set_cache_size_ext", {id, 5, 1}, 0},
        {"font_set_cache_size", {0, 5}, 0},
        {"sprite_get_tpe", {id, 0}, 0},
    };
    for (const CallCase& c : cases) {
        const V got = CallOn(nullptr, c.name, c.args);
        EXPECT_TRUE(SameValue(got, c.expected)) << c.name << " gave " << ::testing::PrintToString(got);
    }
    run_test::Console().clear();
    EXPECT_EQ(Real("sprite_get_speed", {missing}), -1);
    EXPECT_EQ(Real("sprite_get_speed_type", {missing}), -1);
    CallOn(nullptr, "sprite_set_speed", {missing, 10, 1});
    const std::string line = "Sprite id " + std::to_string(missing) + " not found\n";
    // One line for each of the three calls above, the setter included, which reports the missing
    // sprite and raises no error.
    EXPECT_EQ(run_test::Console(), line + line + line);
    CallOn(nullptr, "sprite_set_speed", {id, 12.5, 1});
    EXPECT_EQ(Real("sprite_get_speed", {id}), 12.5);
    EXPECT_EQ(Real("sprite_get_speed_type", {id}), 1);
}

TEST_F(ResourceSpriteTableTest, BoxChangesMarkTheSpritesInstancesActiveAndDeactivated) {
    LoadFamily();
    Object_Data(0)->m_flags |= kObjectHasCollisions;
    CSprite sprite;
    sprite.m_width = sprite.m_height = 16;
    sprite.m_frameCount = 1;
    // In this mode the box follows the image, so numbers passed to sprite_set_bbox are not stored.
    // The odd starting values of 1 to 4 make it visible if they are.
    sprite.m_bboxMode = kBBoxFullImage;
    sprite.m_bboxLeft = 1;
    sprite.m_bboxTop = 2;
    sprite.m_bboxRight = 3;
    sprite.m_bboxBottom = 4;
    const int32_t id = Sprite_AddForTest(&sprite);
    CInstance* awake = Make(0, 100001);
    CInstance* asleep = Make(0, 100002);
    CInstance* unrelated = Make(0, 100003);
    room_.MoveToDeactivated(asleep);
    // Making and moving the instances may already have marked them. Clearing the flag and the link
    // here ensures that marks found later come from the call under test. The third instance gets
    // another sprite index and has to stay unmarked.
    for (CInstance* i : {awake, asleep, unrelated}) {
        i->m_spriteIndex = i == unrelated ? id + 1 : id;
        i->m_instanceFlags &= ~kInstanceBBoxDirty;
        i->m_movedLink.Unlink();
    }
    CallOn(nullptr, "sprite_set_bbox", {id, 5, 6, 7, 8});
    // Read from the local sprite itself: the box is as it was. The instances are marked all the
    // same, so the marking does not depend on whether the numbers were taken.
    EXPECT_EQ(sprite.m_bboxLeft, 1);
    EXPECT_EQ(sprite.m_bboxBottom, 4);
    // The deactivated instance has to be marked along with the active one; otherwise it would come
    // back later with an outdated box.
    for (CInstance* i : {awake, asleep}) {
        EXPECT_TRUE(i->m_instanceFlags & kInstanceBBoxDirty) << i->m_id;
        EXPECT_TRUE(i->m_movedLink.Linked()) << i->m_id;
    }
    EXPECT_FALSE(unrelated->m_instanceFlags & kInstanceBBoxDirty);
    EXPECT_FALSE(unrelated->m_movedLink.Linked());

    // In manual mode the box is taken.
    CallOn(nullptr, "sprite_set_bbox_mode", {id, 2});
    // The same call as before with the same numbers. Only the mode has changed, and now they are
    // stored.
    CallOn(nullptr, "sprite_set_bbox", {id, 5, 6, 7, 8});
    EXPECT_EQ(Real("sprite_get_bbox_left", {id}), 5);
    EXPECT_EQ(Real("sprite_get_bbox_bottom", {id}), 8);
    CallOn(nullptr, "sprite_set_offset", {id, 4, 9});
    EXPECT_EQ(Real("sprite_get_xoffset", {id}), 4);
    EXPECT_EQ(Real("sprite_get_yoffset", {id}), 9);
}

}  // namespace
