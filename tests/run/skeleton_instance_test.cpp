// Skeleton instances over a small skeleton sprite, in a room of speed 30 with real objects, event
// dispatch and ds_maps: posing from the image frame, tracks, skins, attachments, slot colours,
// bones through maps, animation events as Other events 58 and 59, and instance copies.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "draw/hooks.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/texture_table.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run_test_support.h"
#include "support/skeleton_fixture.h"

namespace {

using run_test::Ran;

// What the Other 59 handler saw of event_data's map.
struct SeenEvent {
    // The values before any map is read. If the handler finds no map, they stay and the test's
    // comparisons fail.
    int32_t map = -1;
    std::string name, text;
    double track = -1, integer = -1, real = -1;
};
// Static because the event handler is a plain function and has no way to reach the fixture. SetUp
// empties it.
std::vector<SeenEvent>& Seen() {
    static std::vector<SeenEvent> seen;
    return seen;
}

std::string MapText(const CDS_Map* map, const char* key) {
    RValue k = RValue_Undefined();
    RValue_InitString(&k, key);
    const DsMapEntry* e = map->Find(k);
    // The key is a temporary string and is freed once the search is done; the entry found belongs
    // to the map.
    RValue_Free(&k);
    const char* text = e ? RValue_StringText(&e->value) : nullptr;
    return text ? text : "<none>";
}

double MapReal(int32_t id, const char* key) {
    // Stays -999 when the key is missing, which the bone test uses to check that a key was
    // written.
    double value = -999;
    Skeleton_MapFindReal(id, key, &value);
    return value;
}

// The handler for object "a". It records each run first, so event 58 shows up in Ran(), and goes
// on to the map for event 59 alone. The values are copied out at once because the map is destroyed
// when the event ends.
void ReadEventData(CInstance* self, CInstance* other) {
    run_test::Record<0>(self, other);
    if (CurrentEvent().subtype != 59) return;
    SeenEvent seen;
    seen.map = EventDataMapId;
    if (const CDS_Map* map = DsMap_Get(EventDataMapId)) {
        seen.name = MapText(map, "name");
        seen.text = MapText(map, "string");
        seen.track = MapReal(EventDataMapId, "track");
        seen.integer = MapReal(EventDataMapId, "integer");
        seen.real = MapReal(EventDataMapId, "float");
    }
    Seen().push_back(seen);
}

class SkeletonInstanceTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Data_InstallHooks();
        // Static because the events use this table long after SetUp has returned.
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_a", reinterpret_cast<void*>(&ReadEventData), nullptr}};
        GameCode_SetScriptTable(table, 1);
        Seen().clear();
        // At this speed "walk" has 30 frames and "run" has 45, which the frame numbers in the
        // tests rely on.
        room_.m_speed = 30;
        body_ = tessel_test::SmallSkeletonBody();
        sprite_.m_type = kSpriteSkeleton;
        sprite_.m_frameCount = 0x7FFFFFFF;
        sprite_.m_skeleton = std::make_unique<CSkeletonSprite>();
        body_.LoadInto(*sprite_.m_skeleton);
        ASSERT_TRUE(sprite_.m_skeleton->IsValid()) << SkeletonErrorText;
        index_ = Sprite_AddForTest(&sprite_, "spr_hero");
    }
    void TearDown() override {
        // Cleared whatever the test left, so that no later test finds a pointer to an instance
        // that is gone.
        g_SkeletonCurrentInstance = nullptr;
        Sprite_ClearForTest();
        RunTest::TearDown();
    }
    // Object "a", running ReadEventData for the Other events listed.
    void LoadObjectWith(std::initializer_list<int> others) {
        pack::ObjectRecord o = run_test::Object("a");
        for (int subtype : others) run_test::Handle(o, 7, subtype, 0);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ(run_test::LoadObjects({o}), "");
    }
    // Needs an animation on track 0, since the entry is used without a null check.
    static float TrackTime(const CSkeletonInstance& s) { return s.State()->GetCurrent(0)->trackTime; }

    tessel_test::SkeletonBody body_;
    CSprite sprite_;
    int32_t index_ = -1;
};

// Building the instance from a sprite is enough to start it: the first animation loops on track 0
// with the default skin, and no Update has been made.
TEST_F(SkeletonInstanceTest, InitStartsTheFirstAnimationWithTheDefaultSkin) {
    CSkeletonInstance s(&sprite_);
    ASSERT_NE(s.Skeleton(), nullptr);
    EXPECT_STREQ(s.GetAnimationName(0), "walk");
    EXPECT_TRUE(s.State()->GetCurrent(0)->loop);
    EXPECT_STREQ(s.GetSkinName(), "default");
    EXPECT_STREQ(s.GetAttachmentName("hand"), "fist");
    EXPECT_NE(s.Bounds(), nullptr);
    EXPECT_EQ(s.CurrentAnimation(), sprite_.m_skeleton->Data()->FindAnimation("walk"));
    EXPECT_FLOAT_EQ(s.GetFrameCount(&sprite_, 0), 30) << "1 s at the room speed";
}

// Each row: the frame posed first, the stored direction then forced, the next frame; how far the
// track moves (seconds) and the direction stored.
TEST_F(SkeletonInstanceTest, UpdateStepsTheShortWayRoundTheLoop) {
    struct Case {
        // "walk" has 30 frames, so 29 to 0 is one frame forward across the loop, and the track
        // time grows by 1/30 instead of falling back. From 10 to 9 with direction 1 stored it
        // keeps going forward, 30 - 1 = 29 frames, and the direction then becomes -1. With 0 or -1
        // stored the same change is one frame back.
        float from;
        int32_t stored;
        float to;
        float step;
        int32_t direction;
    } cases[] = {
        {29, 0, 0, 1.0f / 30, 0},   {10, 0, 9, -1.0f / 30, -1}, {10, -1, 9, -1.0f / 30, -1},
        {10, 1, 9, 29.0f / 30, -1}, {5, 0, 20, 15.0f / 30, 0},  {20, 0, 21, 1.0f / 30, 1},
    };
    for (const Case& c : cases) {
        CSkeletonInstance s(&sprite_);
        s.Update(nullptr, &sprite_, c.from, 0, 0, 1, 1, 0);
        // Set after the first Update, which may store a direction of its own.
        s.m_direction = c.stored;
        const float before = TrackTime(s);
        s.Update(nullptr, &sprite_, c.to, 0, 0, 1, 1, 0);
        EXPECT_NEAR(TrackTime(s) - before, c.step, 1e-5)
            << c.from << " -> " << c.to << " stored " << c.stored;
        EXPECT_EQ(s.m_direction, c.direction) << c.from << " -> " << c.to;
        EXPECT_EQ(s.m_frame, c.to);
    }
}

TEST_F(SkeletonInstanceTest, UpdatePosesTheRootAndRaisesEvent58) {
    LoadObjectWith({58});
    CInstance* i = Make(0, 100001, 40, 50);
    i->SetSprite(index_);
    CSkeletonInstance s(&sprite_);
    // No sprite is given, so the frame rate has to come from the instance. It is also passed as
    // the one to receive the event.
    s.Update(i, nullptr, 15, 40, 50, -2, 3, 30);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(Ran().size(), 1u);
    EXPECT_EQ(Ran()[0], "0:100001:0");
    const SkBone& root = s.Skeleton()->bones[0];
    EXPECT_EQ(s.Skeleton()->x, 40);
    // The scale of -2 is split: the sign goes to the skeleton as -1 and the size to the root bone
    // as 2.
    EXPECT_EQ(s.Skeleton()->scaleX, -1) << "a negative scale flips";
    EXPECT_EQ(root.scaleX, 2);
    EXPECT_EQ(root.scaleY, 3);
    EXPECT_EQ(root.rotation, 30);
    // Frame 15 of 30 in an animation of 1 s is 0.5 s.
    EXPECT_NEAR(TrackTime(s), 0.5f, 1e-5) << "the instance's sprite gives the frame rate";
    // The same arguments again: nothing is posed, only the event is raised again.
    const float time = TrackTime(s);
    s.Update(i, nullptr, 15, 40, 50, -2, 3, 30);
    EXPECT_EQ(Ran().size(), 2u);
    EXPECT_EQ(TrackTime(s), time);
    s.Update(nullptr, nullptr, 15, 40, 50, -2, 3, 30);
    EXPECT_EQ(Ran().size(), 2u) << "without an instance nothing is raised";
}

TEST_F(SkeletonInstanceTest, KeyedEventsReachTheDrawingInstanceAsEvent59) {
    LoadObjectWith({59});
    CInstance* i = Make(0, 100001);
    i->SetSprite(index_);
    {
        // Runs with g_SkeletonCurrentInstance still null, so the keyed event at 0.5 s is passed
        // without anyone to receive it.
        CSkeletonInstance quiet(&sprite_);
        quiet.Update(nullptr, &sprite_, 20, 0, 0, 1, 1, 0);
        EXPECT_TRUE(Seen().empty()) << "no drawing instance, no event";
    }
    int maps = 0;
    // The count of live maps before the events, compared at the end to show that none is left
    // behind.
    const int live_before = DsMap_CountLive(&maps);
    CSkeletonInstance s(&sprite_);
    // Keyed events go to this global and not to Update's first argument, which stays null below.
    // It has to be set before the call that passes the key.
    g_SkeletonCurrentInstance = i;
    s.Update(nullptr, &sprite_, 20, 0, 0, 1, 1, 0);  // passes "step" at 0.5 s
    // 29.5 / 30 is about 0.983 s, just before "beep", so this step raises nothing and the crossing
    // is left to the next one.
    s.Update(nullptr, &sprite_, 29.5f, 0, 0, 1, 1, 0);
    s.Update(nullptr, &sprite_, 1, 0, 0, 1, 1, 0);  // across the loop: "beep" at 1.0 s
    g_SkeletonCurrentInstance = nullptr;
    ASSERT_EQ(Seen().size(), 2u);
    // The id was valid while the handler ran; after the events EventDataMapId is back to -1.
    EXPECT_GE(Seen()[0].map, 0);
    EXPECT_EQ(Seen()[0].name, "step");
    EXPECT_EQ(Seen()[0].text, "thud") << "the event data's default string";
    EXPECT_EQ(Seen()[0].track, 0);
    EXPECT_EQ(Seen()[0].integer, 3);
    EXPECT_EQ(Seen()[0].real, 1.5);
    EXPECT_EQ(Seen()[1].name, "beep");
    EXPECT_EQ(Seen()[1].text, "");
    EXPECT_EQ(EventDataMapId, -1);
    EXPECT_EQ(DsMap_CountLive(&maps), live_before) << "each event's map is destroyed afterwards";
}

TEST_F(SkeletonInstanceTest, TracksFramesAndMixes) {
    CSkeletonInstance s(&sprite_);
    // The false here comes with a successful change, and the unknown name below gives false too
    // while "run" keeps playing. The result tells whether the change was mixed, not whether the
    // animation was found.
    EXPECT_FALSE(s.SetAnimation("run")) << "no mix: frame reset, false";
    EXPECT_STREQ(s.GetAnimationName(0), "run");
    EXPECT_FALSE(s.SetAnimation("nope"));
    EXPECT_STREQ(s.GetAnimationName(0), "run");
    // A mix belongs to a pair in one direction. This one covers "run" to "walk", the change made
    // next.
    s.SetMix("run", "walk", 0.25f);
    EXPECT_TRUE(s.SetAnimation(nullptr)) << "none is the first, mixed from run";
    EXPECT_STREQ(s.GetAnimationName(0), "walk");
    EXPECT_FALSE(s.SetAnimationOnTrack(nullptr, 2)) << "the default only on track 0";
    EXPECT_STREQ(s.GetAnimationName(2), "");
    EXPECT_FALSE(s.SetAnimationOnTrack("run", 1));
    EXPECT_STREQ(s.GetAnimationName(1), "run");
    EXPECT_EQ(s.CurrentAnimation()->name, "walk") << "other tracks leave the current animation";
    // One index below the tracks and one beyond them. The getters give an empty name or 0, and
    // SetFrame hands the frame back unchanged.
    for (int32_t bad : {-1, 7}) {
        EXPECT_STREQ(s.GetAnimationName(bad), "");
        EXPECT_EQ(s.GetFrameCount(&sprite_, bad), 0);
        EXPECT_EQ(s.GetFrame(bad), 0);
        EXPECT_EQ(s.SetFrame(bad, 12), 12);
    }
    EXPECT_FLOAT_EQ(s.GetFrameCount(&sprite_, 1), 45);
    // Cleared by hand, so that the check after SetFrame shows the flag being set again.
    s.m_dirty = false;
    // Frame 45 wraps in an animation of 30 to frame 15, halfway. "walk" lasts 1 s, so the fraction
    // and the time are both 0.5, and GetFrame gives 15 and not 45.
    EXPECT_FLOAT_EQ(s.SetFrame(0, 45), 0.5f);
    EXPECT_FLOAT_EQ(TrackTime(s), 0.5f);
    EXPECT_TRUE(s.m_dirty);
    EXPECT_FLOAT_EQ(s.GetFrame(0), 15);
    // Clearing a track that was never used does nothing, and clearing track 1 leaves track 0
    // playing.
    s.ClearTrack(5);
    s.ClearTrack(1);
    EXPECT_STREQ(s.GetAnimationName(1), "");
    EXPECT_STREQ(s.GetAnimationName(0), "walk");
}

TEST_F(SkeletonInstanceTest, SkinsAndAttachments) {
    CSkeletonInstance s(&sprite_);
    s.SetSkin("armour");
    EXPECT_STREQ(s.GetSkinName(), "armour");
    // Null goes back to the default skin, which is the current one for the searches that follow.
    s.SetSkin(nullptr);
    EXPECT_STREQ(s.GetSkinName(), "default");
    // Current skin, then the other skins, then created attachments.
    s.SetAttachment("hand", "gauntlet", false);
    EXPECT_STREQ(s.GetAttachmentName("hand"), "gauntlet");
    // A null name empties the slot; the getter then gives an empty string, not null.
    s.SetAttachment("hand", nullptr, false);
    EXPECT_STREQ(s.GetAttachmentName("hand"), "");
    // The last argument limits the search to created attachments. "fist" belongs to a skin, so it
    // is not found and the slot stays empty.
    s.SetAttachment("hand", "fist", true);
    EXPECT_STREQ(s.GetAttachmentName("hand"), "") << "created only";
    // Creating an attachment only stores it on this instance. No slot shows it until SetAttachment
    // names it.
    s.CreateAttachment("patch", "page", -1, 8, 4, 0, 0, 1, 1, 2, 3, 1, 1, 0, 0x0000FF, 1);
    EXPECT_EQ(s.CreatedCount(), 1u);
    s.SetAttachment("hand", "patch", true);
    EXPECT_STREQ(s.GetAttachmentName("hand"), "patch");
    // FindAttachment looks in the skins and among the created ones without changing the slot, and
    // gives null for an unknown name.
    EXPECT_STREQ(s.FindAttachment("hand", "gauntlet"), "gauntlet");
    EXPECT_STREQ(s.FindAttachment("hand", "patch"), "patch");
    EXPECT_EQ(s.FindAttachment("hand", "nothing"), nullptr);
    EXPECT_STREQ(s.GetAttachmentName("nowhere"), "");

    // Built without data, so setting an attachment must stop at the report before any skeleton is
    // used.
    CSkeletonInstance invalid;
    invalid.SetAttachment("hand", "fist", false);
    EXPECT_NE(run_test::Console().find("Skeleton instance invalid - attempting to set attachment \"fist\" on "
                                       "slot \"hand\""),
              std::string::npos);
    // Skin-less data: the same skeleton without skins.
    pack::SkeletonDesc bare = tessel_test::SmallSkeleton();
    bare.skins.clear();
    bare.defaultSkin.clear();
    // The slots' attachment names go as well, since they refer to entries of the skins just
    // removed.
    for (auto& slot : bare.slots) slot.attachment.clear();
    const tessel_test::SkeletonBody body =
        tessel_test::MakeSkeletonBody(pack::WriteSkeletonJson(bare), tessel_test::SmallAtlas());
    CSkeletonSprite data;
    body.LoadInto(data);
    ASSERT_TRUE(data.IsValid()) << SkeletonErrorText;
    CSkeletonInstance skinless;
    skinless.Init(data.Data());
    // The null name is printed as an empty text in the message.
    skinless.SetAttachment("hand", nullptr, false);
    EXPECT_NE(
        run_test::Console().find("Skeleton instance has no skin set so cannot set attachment \"\" on slot "
                                 "\"hand\""),
        std::string::npos);
    data.Free();
}

TEST_F(SkeletonInstanceTest, AttachmentsFromSpriteFrames) {
    // The second entry has 6 where the first has 8 in its size, which makes its frame the cropped
    // one.
    TPageEntry entries[2] = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, -1}, {8, 0, 6, 8, 1, 0, 6, 8, 8, 8, -1}};
    CSprite frames;
    frames.m_frames = {&entries[0], &entries[1]};
    frames.m_frameCount = 2;
    Sprite_AddForTest(&frames, "spr_frames");
    CSkeletonInstance s(&sprite_);
    CSprite empty;
    Sprite_AddForTest(&empty, "spr_empty");
    // The sprite has no frames, so it is refused with an error and nothing is created.
    s.CreateAttachmentFromSprite("none", &empty, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_NE(run_test::Console().find("ERROR: Sprite 'spr_empty' is not valid for use as an attachment"),
              std::string::npos);
    EXPECT_EQ(s.CreatedCount(), 0u);
    s.CreateAttachmentFromSprite("whole", &frames, 2, 4, 4, 1, 1, 0, 0xFFFFFF, 1);  // 2 mod 2 = entry 0
    // Checked before the cropped frame is used, because the console text keeps growing and would
    // hold the warning afterwards.
    EXPECT_EQ(run_test::Console().find("is cropped"), std::string::npos);
    // 3 mod 2 = 1 picks the cropped entry.
    s.CreateAttachmentFromSprite("cut", &frames, 3, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_NE(
        run_test::Console().find("WARNING: Sprite 'spr_frames' is cropped, sprites used by Spine must be "
                                 "uncropped"),
        std::string::npos);
    EXPECT_EQ(s.CreatedCount(), 2u) << "a cropped frame is still used";
    s.SetAttachment("body", "cut", true);
    EXPECT_STREQ(s.GetAttachmentName("body"), "cut");
    // The frames point into the local array and are not owned by the sprite, so they are taken out
    // before it is destroyed.
    frames.m_frames.clear();
}

TEST_F(SkeletonInstanceTest, SlotColoursAndSlotData) {
    CSkeletonInstance s(&sprite_);
    // The alpha is set first, so the checks show that neither change of colour touches it.
    s.SetSlotAlpha("hand", 0.5f);
    s.SetSlotColour("hand", 255);
    // The top byte is 0xFF whatever the alpha is: 255 comes back as 0xFF0000FF with the alpha at
    // 0.5.
    EXPECT_EQ(s.GetSlotColour("hand"), 0xFF0000FFll);
    EXPECT_FLOAT_EQ(s.GetSlotAlpha("hand"), 0.5f) << "colour keeps alpha";
    s.SetSlotColour("hand", 0x102030);
    EXPECT_EQ(s.GetSlotColour("hand"), 0xFF102030ll);
    // -1 in the wider integer differs from opaque white, 0xFFFFFFFF.
    EXPECT_EQ(s.GetSlotColour("nowhere"), -1);
    EXPECT_EQ(s.GetSlotAlpha("nowhere"), 1);
    const int list = DsList_Create();
    // Adds one map for each slot, and the list holds the maps' ids as numbers.
    s.ListSlotData(list);
    ASSERT_EQ(DsList_Size(list), 3);
    const CDS_Map* last = DsMap_Get(static_cast<int>(DsList_GetReal(list, 2)));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(MapText(last, "name"), "empty");
    EXPECT_EQ(MapText(last, "bone"), "arm");
    // A slot without an attachment gets this text and not an empty one.
    EXPECT_EQ(MapText(last, "attachment"), "(none)");
    EXPECT_EQ(MapText(DsMap_Get(static_cast<int>(DsList_GetReal(list, 1))), "attachment"), "fist");
    DsList_Destroy(list);
}

TEST_F(SkeletonInstanceTest, BonesThroughMaps) {
    CSkeletonInstance s(&sprite_);
    // Places the root at (100, 100), which the world positions further down are measured against.
    s.Update(nullptr, &sprite_, 0, 100, 100, 1, 1, 0);
    // One map serves for all the calls, which also shows what each call leaves in it.
    const int map = DsMap_Create();
    ASSERT_TRUE(s.GetBoneData("root", map));
    EXPECT_EQ(MapText(DsMap_Get(map), "parent"), "");
    ASSERT_TRUE(s.GetBoneData("arm", map));
    EXPECT_EQ(MapText(DsMap_Get(map), "parent"), "root");
    EXPECT_EQ(MapReal(map, "x"), 10);
    EXPECT_EQ(MapReal(map, "length"), 10);
    ASSERT_TRUE(s.GetBoneState("root", map));
    // The map held "root" under this key from the call for "arm", so the earlier contents are gone
    // before the state is written.
    EXPECT_EQ(MapText(DsMap_Get(map), "parent"), "<none>") << "the root's state has no parent key";
    ASSERT_TRUE(s.GetBoneState("hand", map));
    // MapReal gives -999 for a missing key, so this checks that each key is present, not what it
    // holds.
    for (const char* key : {"x", "y", "angle", "xscale", "yscale", "worldX", "worldY", "worldAngleX",
                            "worldAngleY", "worldScaleX", "worldScaleY", "appliedAngle"})
        EXPECT_NE(MapReal(map, key), -999) << key;
    EXPECT_EQ(MapText(DsMap_Get(map), "parent"), "arm");

    // Only "angle": the bone turns and keeps its place.
    const SkBone* arm = s.Skeleton()->FindBone("arm");
    const float x = arm->x, y = arm->y;
    // Emptied so that "angle" is the one key. Left in, the old x and y of another bone would be
    // applied to this one.
    DsMap_Clear(map);
    DsMap_PutReal(map, "angle", 33);
    ASSERT_TRUE(s.SetBoneState("arm", map));
    EXPECT_EQ(arm->rotation, 33);
    EXPECT_EQ(arm->x, x);
    EXPECT_EQ(arm->y, y);
    // A text where a number belongs is passed over, without a script error.
    DsMap_PutString(map, "angle", "steep");
    ASSERT_TRUE(s.SetBoneState("arm", map));
    EXPECT_EQ(arm->rotation, 33);
    // A world position away from the bone moves it there through the parent.
    DsMap_PutReal(map, "worldX", 130);
    DsMap_PutReal(map, "worldY", 100);
    ASSERT_TRUE(s.SetBoneState("arm", map));
    // SetBoneState changes the bone's local values. The world position compared below is only
    // worked out again by this call.
    s.Skeleton()->UpdateWorldTransform();
    EXPECT_NEAR(arm->worldX, 130, 1e-3);
    EXPECT_NEAR(arm->worldY, 100, 1e-3);
    // Set-up values.
    DsMap_Clear(map);
    DsMap_PutReal(map, "length", 12);
    ASSERT_TRUE(s.SetBoneData("hand", map));
    // Read from the bone's set-up data, where SetBoneData writes, and not from its current pose.
    EXPECT_EQ(s.Skeleton()->FindBone("hand")->data.length, 12);
    EXPECT_FALSE(s.GetBoneData("nobody", map));
    // An unknown map gives false in the same way as an unknown bone, without a script error.
    EXPECT_FALSE(s.SetBoneState("arm", map + 1000));
    DsMap_Destroy(map);
}

// The source is changed away from its starting state in each respect that the copy must carry
// over: skin, attachments, a mix, the collision flag and the pose.
TEST_F(SkeletonInstanceTest, InstanceCopiesKeepThePose) {
    CInstance* a = Make(0, 100001, 30, 40);
    a->SetSprite(index_);
    CSkeletonInstance* src = a->GetSkeletonInstance();
    ASSERT_NE(src, nullptr);
    src->SetSkin("armour");
    src->SetAttachment("hand", "gauntlet", false);
    src->CreateAttachment("patch", "page", -1, 8, 4, 0, 0, 1, 1, 2, 3, 1, 1, 0, 0xFFFFFF, 1);
    src->SetAttachment("body", "patch", true);
    src->SetMix("walk", "run", 0.3f);
    src->m_drawCollision = true;
    // The pose comes last, so that the bones reflect the skin and attachments set above.
    src->Update(nullptr, &sprite_, 12, 30, 40, 2, 2, 30);
    CInstance* b = Make(0, 100002);
    b->CopyFrom(a, false);  // the instance copy
    // Reads the field and not the getter, so the check is on what the copy itself left there.
    CSkeletonInstance* copy = b->m_skeleton;
    ASSERT_NE(copy, nullptr);
    // The copy needs its own object; sharing the pointer would tie the two instances' poses
    // together.
    ASSERT_NE(copy, src);
    EXPECT_STREQ(copy->GetAnimationName(0), "walk");
    EXPECT_STREQ(copy->GetSkinName(), "armour");
    EXPECT_STREQ(copy->GetAttachmentName("hand"), "gauntlet");
    EXPECT_STREQ(copy->GetAttachmentName("body"), "patch");
    EXPECT_EQ(copy->CreatedCount(), 1u);
    EXPECT_TRUE(copy->m_drawCollision);
    EXPECT_FLOAT_EQ(copy->State()->data.GetMix(sprite_.m_skeleton->Data()->FindAnimation("walk"),
                                               sprite_.m_skeleton->Data()->FindAnimation("run")),
                    0.3f);
    // The copy starts without a direction and is not marked as changed, since its pose is already
    // in place.
    EXPECT_EQ(copy->m_direction, 0);
    EXPECT_FALSE(copy->m_dirty);
    for (size_t k = 0; k < src->Skeleton()->bones.size(); ++k) {
        const SkBone& p = src->Skeleton()->bones[k];
        const SkBone& q = copy->Skeleton()->bones[k];
        EXPECT_NEAR(q.worldX, p.worldX, 1e-3) << k;
        EXPECT_NEAR(q.worldY, p.worldY, 1e-3) << k;
        // a and c belong to the bone's world matrix, so equal values mean the same turn and scale,
        // which positions alone would not show.
        EXPECT_NEAR(q.a, p.a, 1e-5) << k << " turned the same way";
        EXPECT_NEAR(q.c, p.c, 1e-5) << k;
    }
    // Another sprite builds a new state; the same sprite keeps it.
    CSprite other;
    other.m_type = kSpriteSkeleton;
    other.m_frameCount = 0x7FFFFFFF;
    other.m_skeleton = std::make_unique<CSkeletonSprite>();
    body_.LoadInto(*other.m_skeleton);
    const int32_t other_index = Sprite_AddForTest(&other, "spr_other");
    b->SetSprite(other_index);
    ASSERT_NE(b->m_skeleton, nullptr);
    // The armour and the attachments set on the old state do not carry over to another sprite.
    EXPECT_STREQ(b->m_skeleton->GetSkinName(), "default");
    EXPECT_EQ(b->m_skeleton->Data(), other.m_skeleton->Data());
}

TEST_F(SkeletonInstanceTest, ImageNumberFollowsTheTrackAndRescalesTheIndex) {
    CInstance* i = Make(0, 100001);
    i->SetSprite(index_);
    EXPECT_FLOAT_EQ(i->GetImageNumber(), 30);
    // Written straight into the field, so the index is 15 of 30, halfway through "walk".
    i->m_imageIndex = 15;
    EXPECT_FLOAT_EQ(i->GetImageIndex(), 15);
    // Changed on the skeleton and not through skeleton_animation_set, which would set the image
    // back to 0. Here the place is kept: 15 / 30 * 45 = 22.5.
    i->GetSkeletonInstance()->SetAnimation("run");
    EXPECT_FLOAT_EQ(i->GetImageNumber(), 45);
    EXPECT_FLOAT_EQ(i->GetImageIndex(), 22.5f) << "the index keeps its place in the longer animation";
}

}  // namespace
