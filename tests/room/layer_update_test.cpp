// The step's layer update: layer scrolling, background, sprite and tilemap animation with their
// wrapping, and the legacy background slots.
#include <cstring>
#include <memory>

#include "core/gc_roots.h"
#include "core/timing.h"
#include "draw/background.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "room/hooks.h"
#include "room/layer_update.h"
#include "room_test_fixture.h"
#include "seq/keyframe_store.h"
#include "seq/seq_method_support.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "support/skeleton_fixture.h"

namespace {

// Provides a four-frame sprite and one layer, plus helpers that put an animated element on a
// layer. The sprite is registered by address and lives in the fixture, so it stays valid for the
// whole test body.
class LayerUpdateTest : public room_test::RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        LoadPlainObjects();
        // Tests change the rate of this global timer. The whole object is copied here and put back
        // in TearDown, so no rate leaks into later tests.
        savedTimer_ = GameTimer;
        Background_ClearForTest();
        four_.m_frameCount = 4;
        fourIndex_ = Sprite_AddForTest(&four_);
        layer_ = CLayerManager::AddLayer(&room_, 0, "back");
        ASSERT_NE(layer_, nullptr);
    }
    void TearDown() override {
        GameTimer = savedTimer_;
        Background_ClearForTest();
        RoomInstancesFixture::TearDown();
    }

    // Returns the data block, not the element, because that is where a background's image index
    // lives. The block is handed over to the element and not freed here. Type 0 means frames per
    // second and type 1 frames per step.
    CLayerBackgroundData* AddBackground(CLayer* layer, int32_t sprite, float index, float speed,
                                        int32_t type) {
        CLayerBackgroundElement* e = CLayerManager::NewBackgroundElement();
        e->m_pBackground = new CLayerBackgroundData{};
        e->m_pBackground->spriteIndex = sprite;
        e->m_pBackground->imageIndex = index;
        e->m_pBackground->imageSpeed = speed;
        e->m_pBackground->speedType = type;
        CLayerManager::AddElement(&room_, layer, e, false);
        return e->m_pBackground;
    }
    // A sprite element holds its image fields itself, so here the element is what the caller
    // watches.
    CLayerSpriteElement* AddSprite(CLayer* layer, int32_t sprite, float index, float speed, int32_t type) {
        CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
        e->m_spriteIndex = sprite;
        e->m_imageIndex = index;
        e->m_imageSpeed = speed;
        e->m_speedType = type;
        CLayerManager::AddElement(&room_, layer, e, false);
        return e;
    }
    CLayerTilemapElement* AddTilemap(CLayer* layer, int32_t tileset) {
        CLayerTilemapElement* e = CLayerManager::NewTilemapElement();
        e->m_backgroundIndex = tileset;
        CLayerManager::AddElement(&room_, layer, e, false);
        return e;
    }

    CFrameTimer savedTimer_;
    CSprite four_;
    int32_t fourIndex_ = -1;
    CLayer* layer_ = nullptr;
};

TEST_F(LayerUpdateTest, ImagesAdvanceByTheirSpeedTypeAndWrapOncePerStep) {
    struct Case {
        const char* what;
        bool sprite_element;
        int32_t speed_type;
        float speed, start, after;
    };
    const Case cases[] = {
        {"frames per second at fps 60", false, 0, 0.5f, 0, 0.5f / 60},
        {"frames per step", false, 1, 0.5f, 0, 0.5f},
        {"past the count", false, 1, 0, 4.25f, 0.25f},
        {"below 0", false, 1, 0, -0.5f, 3.5f},
        {"one correction only", false, 1, 0, 9, 5},
        {"sprite element, per second", true, 0, 0.5f, 0, 0.5f / 60},
        {"sprite element, past the count", true, 1, 1, 3.5f, 0.5f},
    };
    GameTimer.SetFPS(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both element kinds are reduced to a pointer to their image index. It points into the
        // element, so it must not be used after the removal at the end of the loop.
        float* index;
        if (c.sprite_element)
            index = &AddSprite(layer_, fourIndex_, c.start, c.speed, c.speed_type)->m_imageIndex;
        else
            index = &AddBackground(layer_, fourIndex_, c.start, c.speed, c.speed_type)->imageIndex;
        const float before = *index;
        room_.UpdateLayers();
        // The elements added for earlier cases move on too; only this one is checked, once.
        EXPECT_FLOAT_EQ(*index, c.after) << "from " << before;
        // Each case removes its own element, so the layer holds one at this point and `last` is
        // the one just added. New elements are linked at the head, so with several on the layer
        // `last` would be the oldest.
        CLayerManager::RemoveElement(&room_, layer_->m_elements.last->m_id, false, false);
    }
}

// A frame count of 0 covers both an index beyond the table and -1. The update still adds the
// speed, 9 + 1 = 10, but with no count to wrap by the index simply grows.
TEST_F(LayerUpdateTest, AnUnknownSpriteHasNoFramesAndIsNotWrapped) {
    EXPECT_EQ(Layer_GetSpriteFrameCount(fourIndex_), 4);
    EXPECT_EQ(Layer_GetSpriteFrameCount(fourIndex_ + 5), 0);
    EXPECT_EQ(Layer_GetSpriteFrameCount(-1), 0);
    CLayerBackgroundData* d = AddBackground(layer_, fourIndex_ + 5, 9, 1, 1);
    room_.UpdateLayers();
    EXPECT_FLOAT_EQ(d->imageIndex, 10);
}

// A skeletal sprite counts the frames of its first animation at its own rate (layer mode), or 1
// without skeleton data.
TEST_F(LayerUpdateTest, SkeletalSpritesCountTheirFirstAnimation) {
    const tessel_test::SkeletonBody body = tessel_test::SmallSkeletonBody();
    CSprite skeletal;
    skeletal.m_type = kSpriteSkeleton;
    // A deliberately absurd count: the results 1 and 24 below cannot have come from this field.
    skeletal.m_frameCount = 0x7FFFFFFF;
    // One second of animation at 24.5 frames per second is 24.5 frames, which the count cuts to
    // 24.
    skeletal.m_playbackSpeed = 24.5f;
    const int32_t index = Sprite_AddForTest(&skeletal);
    EXPECT_EQ(Layer_GetSpriteFrameCount(index), 1);
    skeletal.m_skeleton = std::make_unique<CSkeletonSprite>();
    body.LoadInto(*skeletal.m_skeleton);
    ASSERT_TRUE(skeletal.m_skeleton->IsValid());
    EXPECT_EQ(Layer_GetSpriteFrameCount(index), 24) << "the first animation lasts 1 s, truncated";
}

// The elements are walked as first, sleeper, after. The walk of a layer stops at the deactivated
// instance, so what lies behind it does not animate, while the next layer starts a walk of its
// own.
TEST_F(LayerUpdateTest, LayersScrollAndADeactivatedInstanceEndsTheWalk) {
    GameTimer.SetFPS(30);
    layer_->m_hspeed = 2;
    layer_->m_vspeed = -0.5f;
    CLayer* front = CLayerManager::AddLayer(&room_, -10, "front");
    // Elements are linked at the head: added last, walked first.
    CLayerBackgroundData* after = AddBackground(layer_, fourIndex_, 0, 1, 1);
    CInstance* sleeper = room_.CreateInstanceLayer(layer_, 0, 0, 0);
    ASSERT_NE(sleeper, nullptr);
    sleeper->SetDeactivated(true);
    CLayerBackgroundData* first = AddBackground(layer_, fourIndex_, 0, 1, 1);
    CLayerSpriteElement* other_layer = AddSprite(front, fourIndex_, 0, 1, 1);
    // The expectations below depend on the order of the list, so it is confirmed before anything
    // is updated.
    ASSERT_EQ(Elements(layer_).size(), 3u);
    ASSERT_EQ(static_cast<CLayerBackgroundElement*>(Elements(layer_)[0])->m_pBackground, first);
    ASSERT_EQ(Elements(layer_)[1]->m_type, eLayerElementType_Instance);

    room_.UpdateLayers();
    room_.UpdateLayers();
    // Scrolling adds the layer's speed once per step and the rate of 30 does not enter: two steps
    // give 2 x 2 = 4 and 2 x -0.5 = -1.
    EXPECT_FLOAT_EQ(layer_->m_xoffset, 4);
    EXPECT_FLOAT_EQ(layer_->m_yoffset, -1);
    EXPECT_FLOAT_EQ(first->imageIndex, 2);
    EXPECT_FLOAT_EQ(after->imageIndex, 0) << "behind the deactivated instance";
    EXPECT_FLOAT_EQ(other_layer->m_imageIndex, 2) << "other layers still animate";

    // A global switch, so it is set back to true at the end. The check between the two uses
    // EXPECT, which lets the test go on to that line even if it fails.
    GameDataV2 = false;
    room_.UpdateLayers();
    EXPECT_FLOAT_EQ(layer_->m_xoffset, 4) << "nothing outside layer mode";
    GameDataV2 = true;
}

TEST_F(LayerUpdateTest, TilemapsAnimateByTheTilesetsFrameTime) {
    const int32_t tileset = Background_AddForTest(64, 64);
    CBackground* b = Background_Data(tileset);
    // The frame time is in microseconds: a step at 50 fps lasts 20000, and 20000 / 100000 advances
    // the map by 0.2 frames.
    b->m_frameTime = 100000;
    b->m_framesPerTile = 4;
    CLayerTilemapElement* map = AddTilemap(layer_, tileset);
    GameTimer.SetFPS(50);
    room_.UpdateLayers();
    EXPECT_NEAR(map->m_animationTime, 0.2f, 1e-6f);
    // The highest value shows that the time runs almost up to 4 before wrapping; a wrap that came
    // too early would still pass the upper limit inside the loop.
    float highest = 0;
    for (int i = 0; i < 40; ++i) {
        room_.UpdateLayers();
        highest = std::max(highest, map->m_animationTime);
        ASSERT_LT(map->m_animationTime, 4.0f) << "step " << i;
    }
    EXPECT_GT(highest, 3.5f);
    // 41 steps in all, one before the loop and 40 in it, make 8.2 frames; two wraps of 4 leave
    // 0.2. The tolerance is wider than above because the rounding of 41 float additions adds up.
    EXPECT_NEAR(map->m_animationTime, 41 * 0.2f - 8, 1e-4f);

    // Divisors of zero leave the time as it is, never NaN.
    struct Bad {
        const char* what;
        int64_t frame_time;
        int32_t frames;
        double fps;
    };
    // Each row spoils one value and keeps the others usable. A negative frame time is refused as
    // well, since it would run the animation backwards. The starting time 1.5 is not 0, so a reset
    // would be noticed as well as a change.
    for (const Bad& bad : {Bad{"frame time 0", 0, 4, 50}, Bad{"no frames per tile", 100000, 0, 50},
                           Bad{"negative frame time", -5, 4, 50}}) {
        SCOPED_TRACE(bad.what);
        b->m_frameTime = bad.frame_time;
        b->m_framesPerTile = bad.frames;
        GameTimer.SetFPS(bad.fps);
        map->m_animationTime = 1.5f;
        room_.UpdateLayers();
        EXPECT_FLOAT_EQ(map->m_animationTime, 1.5f);
    }
    map->m_backgroundIndex = tileset + 3;
    room_.UpdateLayers();
    EXPECT_FLOAT_EQ(map->m_animationTime, 1.5f) << "no tileset";
}

// The hook function takes just the sprite, so the test hands it the sequence through this global.
// It points at a local of the test below and has to be cleared before that local goes away.
CSequence* g_framesSequence = nullptr;
// Recognises the fixture's sprite by its frame count of 4. Null tells the update that a sprite has
// no sequence.
CSequence* SequenceOfFour(const CSprite* sprite) {
    return sprite->m_frameCount == 4 ? g_framesSequence : nullptr;
}

TEST_F(LayerUpdateTest, SpritesWithASequenceTakeTheirFramesFromItsKeys) {
    CSequence sequence;
    sequence.m_loopMode = CSequence::kLoop;
    sequence.m_length = 4;
    // The sequence is not in the table: its tracks are pinned by hand.
    CSequenceBaseTrack* track = Track_Create(kTrackSpriteFrames);
    // Pinning keeps the collector from freeing the track while only this local sequence refers to
    // it. Each pin is matched by a removal at the end of the test.
    GC_AddGlobalObject(track);
    sequence.m_tracksFirst = sequence.m_tracksLast = track;
    auto* store = static_cast<CKeyFrameStore<CSpriteFramesTrackKey*>*>(track->GetKeyframeStore());
    struct Key {
        float frame, length;
        int32_t image;
    };
    // The keys cover 0 to 1 with image 2, 1 to 2 with image 0, and 2 to 2.5 with image 5. The rest
    // of the length of 4 is left without a key on purpose.
    for (const Key& k : {Key{0, 1, 2}, Key{1, 1, 0}, Key{2, 0.5f, 5}}) {
        auto* channels = new Keyframe<CSpriteFramesTrackKey*>::ChannelMap(1);
        auto* key = new CSpriteFramesTrackKey;
        key->m_imageIndex = k.image;
        channels->Insert(0, key);
        ASSERT_TRUE(store->AddKeyframe(false, channels, k.frame, k.length));
    }
    // Messages at 0.5 and 3.5: the head passes them as it plays.
    Keyframe<CMessageEventKey*>* early = seq_test::AddMessage(sequence.m_messageEventKeyframes, 0.5f, {"a"});
    Keyframe<CMessageEventKey*>* late = seq_test::AddMessage(sequence.m_messageEventKeyframes, 3.5f, {"b"});
    // The pending list belongs to the manager and outlives a test, so it is emptied before
    // anything is counted.
    CSequenceManager::ClearSpriteMessages();
    g_framesSequence = &sequence;
    Layer_SpriteSequence = &SequenceOfFour;
    // One unit per step, taken from the sprite. The element is added with speed type 0, yet the
    // head moves by whole units: the sprite's playback type decides, and the element's speed is a
    // factor on top.
    four_.m_playbackSpeed = 1;
    four_.m_playbackSpeedType = 1;
    CLayerSpriteElement* e = AddSprite(layer_, fourIndex_, 0, 1, 0);
    struct Step {
        float position, image;
    };
    // 2.5 and 3 lie after the short key: no key holds them.
    const Step steps[] = {{1, 0}, {2, 5}, {3, -1}, {0, 2}, {1, 0}};
    // The head moves before the image is chosen, so the first step already shows position 1. At 3
    // no key applies and the image is -1; the fourth step reaches 4, the length, and loops to 0.
    for (const Step& step : steps) {
        room_.UpdateLayers();
        EXPECT_FLOAT_EQ(e->m_sequencePos, step.position);
        EXPECT_FLOAT_EQ(e->m_imageIndex, step.image) << "at " << step.position;
    }
    // 0 to 1 passes 0.5; 3 wrapping to 0 passes 3.5; 0 to 1 again passes 0.5.
    const CSequenceManager::PendingList& pending = CSequenceManager::PendingSpriteMessages();
    // `pending` refers to the manager's own list, so the later count reads the entries of the
    // following step without fetching it again.
    ASSERT_EQ(pending.count, 3);
    const CKeyframeBase* passed[] = {early, late, early};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pending.entries[i].keyframe, passed[i]) << i;
        EXPECT_EQ(pending.entries[i].id, e->m_id) << i;
    }
    CSequenceManager::ClearSpriteMessages();

    // Frames per second: the rate is the frame timer's, and a ping-pong end turns the head back.
    GameTimer.SetFPS(50);
    four_.m_playbackSpeedType = 0;
    four_.m_playbackSpeed = 100;
    sequence.m_loopMode = CSequence::kPingPong;
    e->m_sequencePos = 3.5f;
    e->m_imageSpeed = 0.5f;
    room_.UpdateLayers();  // 3.5 + 0.5 x 100 / 50 = 4.5, reflected to 3.5
    EXPECT_FLOAT_EQ(e->m_sequencePos, 3.5f);
    EXPECT_FLOAT_EQ(e->m_sequenceDir, -1);
    // The bounce at the end passes 3.5 on the way back.
    ASSERT_EQ(pending.count, 1);
    EXPECT_EQ(pending.entries[0].keyframe, late);
    CSequenceManager::ClearSpriteMessages();
    // The direction kept on the element is now -1, so the same step of 1 leads down from 3.5 to
    // 2.5.
    room_.UpdateLayers();
    EXPECT_FLOAT_EQ(e->m_sequencePos, 2.5f);

    // A track without keys: no frame.
    CSequenceBaseTrack* empty = Track_Create(kTrackSpriteFrames);
    GC_AddGlobalObject(empty);
    sequence.m_tracksFirst = sequence.m_tracksLast = empty;
    room_.UpdateLayers();
    EXPECT_FLOAT_EQ(e->m_imageIndex, -1);
    // The element is still on the layer, so the hook and the global are disarmed first and nothing
    // can reach the local sequence any more. The tracks are detached next and unpinned last,
    // because from then on the collector may free them.
    Layer_SpriteSequence = [](const CSprite*) -> CSequence* { return nullptr; };
    g_framesSequence = nullptr;
    sequence.m_tracksFirst = sequence.m_tracksLast = nullptr;
    GC_RemoveGlobalObject(track);
    GC_RemoveGlobalObject(empty);
}

// Every slot gets a different speed, so mixed-up slots would show. Slot i starts at 10i and gains
// i in each of two steps, which makes 12i; y goes from 0 to -2.
TEST_F(LayerUpdateTest, LegacyBackgroundSlotsScrollBySpeed) {
    for (int i = 0; i < 8; ++i) {
        room_.m_backgrounds[i]->x = 10.0f * i;
        room_.m_backgrounds[i]->hSpeed = static_cast<float>(i);
        room_.m_backgrounds[i]->vSpeed = -1;
    }
    room_.ScrollBackgrounds();
    room_.ScrollBackgrounds();
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(room_.m_backgrounds[i]->x, 12.0f * i) << i;
        EXPECT_FLOAT_EQ(room_.m_backgrounds[i]->y, -2) << i;
    }
}

}  // namespace
