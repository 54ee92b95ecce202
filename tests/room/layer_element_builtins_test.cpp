// Background, sprite and single-tile elements through their built-ins, the tile data functions and
// the registration of the whole layer family, called as compiled code calls them.
#include <cmath>
#include <cstring>

#include "draw/resource_builtins.h"
#include "draw/sprite.h"
#include "room/hooks.h"
#include "room/layer_builtins_fixture.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"

namespace layer_builtins_test {
namespace {

// Gives each test a room with an empty layer, Stage, and a layer whose background comes from the
// room data, Backdrop. A second room holds the layer Far, and a five-frame sprite makes index
// wrapping visible.
class LayerElementBuiltinsTest : public LayerBuiltinsTest {
protected:
    void SetUp() override {
        LayerBuiltinsTest::SetUp();
        // The sprite must be registered before the room is loaded, because the Backdrop record
        // refers to it by its index.
        Sprite_ClearForTest();
        five_.m_frameCount = 5;
        fiveIndex_ = Sprite_AddForTest(&five_);
        pack::LayerRecord backdrop = Layer("Backdrop", 10, 300, 1);
        backdrop.bg_sprite = fiveIndex_;
        Load({LayerRoom("rGame", {Layer("Stage", 11, 100), backdrop}),
              LayerRoom("rOther", {Layer("Far", 30, 50)})});
    }
    void TearDown() override {
        // The hook is global and outlives the test, so it is put back to answering that no sprite
        // has a sequence. Otherwise the sequence of one test could be used in the next.
        Layer_SpriteSequence = [](const CSprite*) -> CSequence* { return nullptr; };
        LayerBuiltinsTest::TearDown();
        Sprite_ClearForTest();
    }
    // Element ids come back from the built-ins as doubles, while the element lookups take an
    // int32_t. Creation that fails with an answer of -1 keeps that value here.
    int32_t Create(const char* what, std::vector<RValue> args) {
        return static_cast<int32_t>(Real(what, std::move(args)));
    }

    CSprite five_;
    // Holds -1 until SetUp registers the sprite. Tests add an offset such as 40 or 50 to it to
    // name a sprite that was not registered.
    int32_t fiveIndex_ = -1;
};

// Checks each background property three ways: on a new background, on an id that does not exist,
// and on an element of another kind. The last two must behave alike, since the built-ins accept an
// element only when it is a background.
TEST_F(LayerElementBuiltinsTest, BackgroundElementsKeepTheirFieldsAndAnswerFixedValuesWhenMissing) {
    const int32_t bg = Create("layer_background_create", {S("stage"), N(fiveIndex_)});
    ASSERT_GE(bg, 0);
    const auto* element =
        static_cast<CLayerBackgroundElement*>(CLayerManager::GetElementFromID(&room_, bg, nullptr));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_pName, nullptr);
    // The room is the current one, so the element is made ready at once. The lookup test below
    // shows the other case with a room that is not running.
    EXPECT_TRUE(element->m_bRuntimeDataInitialised);
    EXPECT_EQ(element->m_pBackground->speedType, 0);
    EXPECT_FALSE(element->m_pBackground->foreground);
    // This element has a valid id but the wrong kind, for use in the getter and setter loops.
    const int32_t sprite = Create("layer_sprite_create", {S("Stage"), N(0), N(0), N(fiveIndex_)});
    struct Getter {
        const char* name;
        double fresh, missing;
    };
    // The missing values are not uniform: visibility and the two scales answer 1, the sprite and
    // the index answer -1, and the rest answer 0. A new background's blend reads as -1, while
    // sprite and tile elements report the same white as 4294967295.
    const Getter getters[] = {
        {"layer_background_get_visible", 1, 1}, {"layer_background_get_sprite", 0, -1},
        {"layer_background_get_htiled", 0, 0},  {"layer_background_get_vtiled", 0, 0},
        {"layer_background_get_xscale", 1, 1},  {"layer_background_get_yscale", 1, 1},
        {"layer_background_get_stretch", 0, 0}, {"layer_background_get_blend", -1, 0},
        {"layer_background_get_alpha", 1, 0},   {"layer_background_get_index", 0, -1},
        {"layer_background_get_speed", 1, 0},
    };
    for (const Getter& g : getters) {
        SCOPED_TRACE(g.name);
        // The table cannot hold the sprite's index, which is known only at run time, so the 0 in
        // that row is replaced here.
        EXPECT_EQ(Real(g.name, {N(bg)}),
                  g.name == std::string("layer_background_get_sprite") ? fiveIndex_ : g.fresh);
        EXPECT_EQ(Real(g.name, {N(9999)}), g.missing);
        EXPECT_EQ(Real(g.name, {N(sprite)}), g.missing) << "a sprite element is no background";
    }
    struct Setter {
        const char *set, *get;
        double value, read;
    };
    // The last two rows write the same property under two names. The second uses 78 so that a call
    // that did nothing would leave 77 and fail.
    const Setter setters[] = {
        {"layer_background_visible", "layer_background_get_visible", 0, 0},
        {"layer_background_htiled", "layer_background_get_htiled", 1, 1},
        {"layer_background_vtiled", "layer_background_get_vtiled", 1, 1},
        {"layer_background_stretch", "layer_background_get_stretch", 1, 1},
        {"layer_background_xscale", "layer_background_get_xscale", 2.5, 2.5},
        {"layer_background_yscale", "layer_background_get_yscale", -3, -3},
        {"layer_background_blend", "layer_background_get_blend", 0xFF00FF, 0xFF00FF},
        {"layer_background_alpha", "layer_background_get_alpha", 0.5, 0.5},
        {"layer_background_speed", "layer_background_get_speed", 4, 4},
        {"layer_background_sprite", "layer_background_get_sprite", 77, 77},
        {"layer_background_change", "layer_background_get_sprite", 78, 78},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.set);
        EXPECT_EQ(Real(s.set, {N(bg), N(s.value)}), -1);
        EXPECT_EQ(Real(s.get, {N(bg)}), s.read);
        // The answer is -1 here as well, so a script cannot tell from it whether the setter found
        // a background. The fields are therefore checked directly after the loop.
        EXPECT_EQ(Real(s.set, {N(sprite), N(s.value)}), -1);
    }
    const auto* other =
        static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(&room_, sprite, nullptr));
    EXPECT_EQ(other->m_spriteIndex, fiveIndex_) << "setters on a sprite element change nothing";
    // The loop sent an x scale of 2.5 to this element, so a setter that ignored the kind would
    // have left something other than 1.
    EXPECT_FLOAT_EQ(other->m_imageScaleX, 1);
}

// An index is first cut to a whole number towards zero and then wrapped into the sprite's frame
// range, with negative values counted from the end.
TEST_F(LayerElementBuiltinsTest, BackgroundIndexWrapsOverTheSpritesFrames) {
    const int32_t bg = Create("layer_background_create", {S("Stage"), N(fiveIndex_)});
    struct Case {
        int32_t sprite;
        double index, stored;
    };
    // 1e20 saturates at INT32_MAX, 2147483648 as a float, which wraps to 3.
    const Case cases[] = {{fiveIndex_, 7.9, 2},      {fiveIndex_, -1, 4},        {fiveIndex_, 12, 2},
                          {fiveIndex_, -6.5, 4},     {fiveIndex_, NAN, 0},       {fiveIndex_, 1e20, 3},
                          {fiveIndex_ + 50, 7.9, 7}, {fiveIndex_ + 50, -3.2, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The sprite has to be set before the index, because the wrapping uses the frame count of
        // the sprite the background has at that moment.
        Real("layer_background_sprite", {N(bg), N(c.sprite)});
        EXPECT_EQ(Real("layer_background_index", {N(bg), N(c.index)}), -1);
        EXPECT_EQ(Real("layer_background_get_index", {N(bg)}), c.stored);
    }
}

// Follows backgrounds from lookup to destruction. The order matters, as the later steps reuse the
// element created on Stage and expect the target room to have been reset.
TEST_F(LayerElementBuiltinsTest, BackgroundLookupCreationAndDestruction) {
    const int32_t from_data = Create("layer_background_get_id", {S("backdrop")});
    ASSERT_GE(from_data, 0) << "a background from the game data bears its layer's name";
    EXPECT_EQ(Real("layer_background_get_sprite", {N(from_data)}), fiveIndex_);
    EXPECT_EQ(Real("layer_background_exists", {S("Backdrop"), N(from_data)}), 1);
    // The element exists in the room, but the question is whether it is on the layer named, so the
    // answer is 0.
    EXPECT_EQ(Real("layer_background_exists", {S("Stage"), N(from_data)}), 0) << "only the given layer";
    EXPECT_EQ(Real("layer_background_exists", {S("Nowhere"), N(from_data)}), 0);
    // As the game sets its backdrop's colour: the element found through its layer's name.
    const double found = Real("layer_background_get_id", {N(Real("layer_get_id", {S("Backdrop")}))});
    EXPECT_EQ(found, from_data);
    EXPECT_EQ(Real("layer_background_blend", {N(found), N(0x00FF00)}), -1);
    EXPECT_EQ(Real("layer_background_get_blend", {N(from_data)}), 0x00FF00);

    // A created background has no name; a same-named element of another kind first stops the search.
    const int32_t made = Create("layer_background_create", {S("Stage"), N(fiveIndex_)});
    // Stage does hold a background at this point, but the lookup goes by the element's name, and
    // this one has none.
    EXPECT_EQ(Real("layer_background_get_id", {S("Stage")}), -1);
    CLayerSpriteElement* named = CLayerManager::NewSpriteElement();
    named->m_pName = "backdrop";
    CLayer* backdrop = LayerNamed("Backdrop");
    CLayerManager::AddElement(&room_, backdrop, named, true);
    // Makes sure the sprite element really is the first match, ahead of the background of the same
    // name. Without that, the -1 below would prove nothing.
    ASSERT_EQ(CLayerManager::GetElementFromName(backdrop, "Backdrop"), named);
    // The search takes the first element with the name and then tests its kind. It does not go on
    // to the background behind it.
    EXPECT_EQ(Real("layer_background_get_id", {S("Backdrop")}), -1);

    EXPECT_EQ(ErrorOf("layer_background_create", {S("Nowhere"), N(0)}),
              "layer_background_create() - could not find specified layer in current room");
    // Both names run the same handler, so layer_background_change reports its error under the name
    // layer_background_sprite.
    for (const char* name : {"layer_background_sprite", "layer_background_change"})
        EXPECT_EQ(ErrorOf(name, {N(made)}), "layer_background_sprite() - wrong number of arguments");
    EXPECT_EQ(ErrorOf("layer_background_get_blend", {}),
              "layer_background_get_blend() - wrong number of arguments");

    // In another room: created there, not brought to life.
    Call("layer_set_target_room", {N(1)});
    const int32_t elsewhere = Create("layer_background_create", {S("Far"), N(fiveIndex_)});
    ASSERT_GE(elsewhere, 0);
    const CLayerElementBase* e = CLayerManager::GetElementFromID(Room_Data(1), elsewhere, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->m_bRuntimeDataInitialised);
    // Without the reset, the calls below would look for their layers and elements in room 1.
    Call("layer_reset_target_room", {});

    // Destroying takes any kind, and an emptied dynamic layer goes too.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&room_, 700);
    // The id is copied now because the layer is removed together with its last element, after
    // which the pointer must not be read.
    const int32_t dynamic_id = dynamic->m_id;
    // The only element on the dynamic layer, and a sprite, so the destroy call below tests both
    // rules at once.
    const int32_t lone = Create("layer_sprite_create", {N(dynamic_id), N(0), N(0), N(0)});
    EXPECT_EQ(Real("layer_background_destroy", {N(lone)}), -1);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic_id), nullptr);
    EXPECT_EQ(Real("layer_background_destroy", {N(made)}), -1);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, made, nullptr), nullptr);
}

// The lambda placed in the hook captures nothing, so the test passes its sequence through this
// variable. It is null except while that test has its hook in place.
CSequence* g_sequence = nullptr;

// Covers the sprite elements' properties, their answers for a missing id, and the lookup by name.
TEST_F(LayerElementBuiltinsTest, SpriteElements) {
    const int32_t el = Create("layer_sprite_create", {S("Stage"), N(12), N(34), N(fiveIndex_)});
    ASSERT_GE(el, 0);
    EXPECT_EQ(Real("layer_sprite_get_blend", {N(el)}), 4294967295.0);
    // Blend is kept as 32 unsigned bits: -1 is stored as 0xFFFFFFFF and reads back as 4294967295,
    // the same value a new element has.
    EXPECT_EQ(Real("layer_sprite_blend", {N(el), N(-1)}), -1);
    EXPECT_EQ(Real("layer_sprite_get_blend", {N(el)}), 4294967295.0);
    EXPECT_EQ(Real("layer_sprite_get_x", {N(el)}), 12);
    EXPECT_EQ(Real("layer_sprite_get_y", {N(el)}), 34);
    struct Case {
        const char *set, *get;
        // What the getter answers for an id that does not exist; the value column is both written
        // and expected back.
        double value, missing;
    };
    // For a missing element the scales answer 1, so that scaling by them has no effect, and the
    // sprite answers -1. The remaining getters in this table answer 0.
    const Case cases[] = {
        {"layer_sprite_speed", "layer_sprite_get_speed", 3, 0},
        {"layer_sprite_xscale", "layer_sprite_get_xscale", 2, 1},
        {"layer_sprite_yscale", "layer_sprite_get_yscale", 4, 1},
        {"layer_sprite_angle", "layer_sprite_get_angle", 90, 0},
        {"layer_sprite_alpha", "layer_sprite_get_alpha", 0.25, 0},
        {"layer_sprite_x", "layer_sprite_get_x", -8, 0},
        {"layer_sprite_y", "layer_sprite_get_y", 9, 0},
        {"layer_sprite_blend", "layer_sprite_get_blend", 255, 0},
        {"layer_sprite_change", "layer_sprite_get_sprite", 6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(Real(c.set, {N(el), N(c.value)}), -1);
        EXPECT_EQ(Real(c.get, {N(el)}), c.value);
        EXPECT_EQ(Real(c.get, {N(9999)}), c.missing);
    }
    EXPECT_EQ(Real("layer_sprite_get_index", {N(9999)}), -1);
    // This message ends with a line break, unlike the one from layer_background_create.
    EXPECT_EQ(ErrorOf("layer_sprite_create", {S("Nowhere"), N(0), N(0), N(0)}),
              "layer_sprite_create() - could not find specified layer in current room\n");
    EXPECT_EQ(ErrorOf("layer_sprite_create", {S("Stage"), N(0), N(0)}),
              "layer_sprite_create() - wrong number of arguments");
    // Destroying an id that does not exist gives the same -1 and raises no error.
    EXPECT_EQ(Real("layer_sprite_destroy", {N(123456)}), -1);
    EXPECT_EQ(Real("layer_sprite_exists", {S("Stage"), N(el)}), 1);
    EXPECT_EQ(Real("layer_sprite_exists", {S("Backdrop"), N(el)}), 0);

    // The first element of the name decides, whatever its kind.
    CLayer* stage = LayerNamed("Stage");
    CLayerSpriteElement* named = CLayerManager::NewSpriteElement();
    named->m_pName = "hero";
    CLayerManager::AddElement(&room_, stage, named, true);
    // Element names are compared without regard to case, just as layer names are.
    EXPECT_EQ(Real("layer_sprite_get_id", {S("Stage"), S("HERO")}), named->m_id);
    CLayerSequenceElement* sequence = CLayerManager::NewSequenceElement();
    sequence->m_pName = "Hero";
    CLayerManager::AddElement(&room_, stage, sequence, false);
    // The sequence was added after the sprite and is now the first match for the name. The sprite
    // is still on the layer, but the lookup below stops at the sequence and answers -1.
    ASSERT_EQ(CLayerManager::GetElementFromName(stage, "hero"), sequence);
    EXPECT_EQ(Real("layer_sprite_get_id", {S("Stage"), S("hero")}), -1);
}

// Setting the index has two paths. An ordinary sprite stores the number as given; a sprite with a
// frame sequence wraps it over the track's keys and also moves the sequence position to match.
TEST_F(LayerElementBuiltinsTest, SpriteIndexFollowsASpriteFramesSequence) {
    const int32_t el = Create("layer_sprite_create", {S("Stage"), N(0), N(0), N(fiveIndex_)});
    auto* e = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(&room_, el, nullptr));
    // This setter answers 0, where the other sprite setters answer -1.
    EXPECT_EQ(Real("layer_sprite_index", {N(el), N(7.5)}), 0);
    EXPECT_FLOAT_EQ(e->m_imageIndex, 7.5f) << "an ordinary sprite keeps the value";

    CSequence sequence;
    CSequenceBaseTrack* track = Track_Create(kTrackSpriteFrames);
    // The sequence lives on the stack, so the collector would not see the track through it.
    // Registering the track as a global object keeps it alive until the matching removal at the
    // end.
    GC_AddGlobalObject(track);
    sequence.m_tracksFirst = sequence.m_tracksLast = track;
    auto* store = static_cast<CKeyFrameStore<CSpriteFramesTrackKey*>*>(track->GetKeyframeStore());
    // Builds five keys that start at 0, 10, 20, 30 and 40, each 4 long. The gaps between them make
    // a position computed from the frame number alone differ from one computed from the keys.
    for (int32_t k = 0; k < 5; ++k) {
        auto* channels = new Keyframe<CSpriteFramesTrackKey*>::ChannelMap(1);
        channels->Insert(0, new CSpriteFramesTrackKey);
        ASSERT_TRUE(store->AddKeyframe(false, channels, 10.0f * k, 4));
    }
    g_sequence = &sequence;
    // Only sprites with five frames get the sequence, so the hook answers null for any other
    // sprite it is asked about.
    Layer_SpriteSequence = [](const CSprite* s) { return s->m_frameCount == 5 ? g_sequence : nullptr; };
    struct Case {
        double index;
        float image, position;
    };
    // 7.5 wraps over five keys to 2.5. Key 2 starts at 20 and half of its length of 4 adds 2,
    // which gives position 22. In the same way -0.5 wraps to 4.5 and gives 40 plus 2. NaN and 1e30
    // both fall back to the start.
    const Case cases[] = {{7.5, 2.5f, 22}, {-0.5, 4.5f, 42}, {3, 3, 30}, {NAN, 0, 0}, {1e30, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Real("layer_sprite_index", {N(el), N(c.index)}), 0);
        EXPECT_FLOAT_EQ(e->m_imageIndex, c.image);
        EXPECT_FLOAT_EQ(e->m_sequencePos, c.position);
    }
    // Returns to index 2.5 and position 22, because the last table row left both at 0 and a reset
    // by the sprite change would not be noticed.
    Real("layer_sprite_index", {N(el), N(7.5)});
    Real("layer_sprite_change", {N(el), N(fiveIndex_ + 40)});
    EXPECT_FLOAT_EQ(e->m_imageIndex, 2.5f) << "changing the sprite keeps index and position";
    EXPECT_FLOAT_EQ(e->m_sequencePos, 22);
    Layer_SpriteSequence = [](const CSprite*) -> CSequence* { return nullptr; };
    g_sequence = nullptr;
    // The sequence lets go of the track before the track loses its protection from the collector,
    // so no pointer to it is left when the local sequence is destroyed.
    sequence.m_tracksFirst = sequence.m_tracksLast = nullptr;
    GC_RemoveGlobalObject(track);
}

// These functions work on a plain number and need no layer or element. The low 19 bits hold the
// tile index, and single higher bits hold mirror, flip and rotate.
TEST_F(LayerElementBuiltinsTest, TileDataFunctions) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double result;
    };
    // Setting index 7 on 0x30000005 keeps the two high bits and gives 0x30000007, which is
    // 805306375. An index of 0x80000 is stored although it lies above the 19 bits that
    // tile_get_index reads, so it reads back as 0. Flip counts as on only above 0.5. With the top
    // bit set the result is a negative number, since tile data is a signed 32-bit value.
    const Case cases[] = {
        {"tile_set_index", {0x30000005, 7}, 805306375},
        {"tile_set_index", {0, 0x80000}, 524288},
        {"tile_get_index", {524288}, 0},
        {"tile_set_flip", {5, 0.5}, 5},
        {"tile_set_flip", {5, 0.6}, 536870917},
        {"tile_set_flip", {0x20000005, 0}, 5},
        {"tile_set_mirror", {5, 1}, 0x10000005},
        {"tile_set_rotate", {5, 1}, 0x40000005},
        {"tile_set_mirror", {-2147483648.0 + 5, 1}, -2147483648.0 + 0x10000005},
        {"tile_set_empty", {-1}, -524288},
        {"tile_get_empty", {0x10000000}, 1},
        {"tile_get_empty", {0x10000001}, 0},
        {"tile_get_rotate", {0x40000000}, 1},
        {"tile_get_rotate", {0x3FFFFFFF}, 0},
        {"tile_get_flip", {0x20000000}, 1},
        {"tile_get_mirror", {0x10000000}, 1},
        {"tile_get_index", {-1}, 0x7FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_EQ(Real(c.name, args), c.result);
    }
    struct Count {
        const char *name, *message;
    };
    // The getters name themselves with a tilemap_ prefix in their messages, while the setters use
    // the name they are called by.
    const Count counts[] = {
        {"tile_set_empty", "tile_set_empty() - wrong number of arguments"},
        {"tile_set_flip", "tile_set_flip() - wrong number of arguments"},
        {"tile_get_index", "tilemap_tile_get_index() - wrong number of arguments"},
        {"tile_get_empty", "tilemap_tile_get_empty() - wrong number of arguments"},
        {"tile_get_rotate", "tilemap_tile_get_rotate() - wrong number of arguments"},
    };
    // None of these functions takes three arguments, so one call shape serves the whole table.
    for (const Count& c : counts) EXPECT_EQ(ErrorOf(c.name, {N(1), N(2), N(3)}), c.message);
}

// Checks tile elements from creation to destruction. The same tile is used throughout, so it must
// stay alive until the last lines.
TEST_F(LayerElementBuiltinsTest, TileElements) {
    // After the layer come the position 5, 6, the sprite, and the four region numbers 1, 2, 3, 4,
    // which layer_tile_get_region returns in the same order.
    const int32_t tile =
        Create("layer_tile_create", {S("Stage"), N(5), N(6), N(fiveIndex_), N(1), N(2), N(3), N(4)});
    ASSERT_GE(tile, 0);
    struct Fresh {
        const char* name;
        double fresh, missing;
    };
    for (const Fresh& f :
         {Fresh{"layer_tile_get_visible", 1, 0}, Fresh{"layer_tile_get_xscale", 1, 1},
          Fresh{"layer_tile_get_yscale", 1, 1}, Fresh{"layer_tile_get_alpha", 1, 0},
          Fresh{"layer_tile_get_blend", 4294967295.0, 0}, Fresh{"layer_tile_get_x", 5, 0},
          Fresh{"layer_tile_get_y", 6, 0}, Fresh{"layer_tile_get_sprite", double(fiveIndex_), -1}}) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Real(f.name, {N(tile)}), f.fresh);
        EXPECT_EQ(Real(f.name, {N(9999)}), f.missing);
    }
    EXPECT_EQ(ArrayOf("layer_tile_get_region", {N(tile)}), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Real("layer_tile_region", {N(tile), N(16), N(32), N(8), N(8)}), -1);
    EXPECT_EQ(ArrayOf("layer_tile_get_region", {N(tile)}), (std::vector<double>{16, 32, 8, 8}));
    // A missing tile answers the plain number -1 and not an array, so a script has to test the
    // result before indexing it.
    EXPECT_EQ(Real("layer_tile_get_region", {N(9999)}), -1) << "not an array";

    // A value to write and the value expected back; the visibility loop uses the same pair.
    struct Blend {
        double value, read;
    };
    // 4294967295 stays opaque white instead of rounding through a float to 0.
    for (const Blend& b : {Blend{16711680, 16711680}, Blend{4294967295.0, 4294967295.0},
                           Blend{-1, 4294967295.0}, Blend{4294967296.0 + 7, 7}, Blend{NAN, 0}}) {
        // Numbers outside 32 bits wrap, so 4294967296 plus 7 is stored as 7. -1 becomes
        // 4294967295, and NaN becomes 0.
        Real("layer_tile_blend", {N(tile), N(b.value)});
        EXPECT_EQ(Real("layer_tile_get_blend", {N(tile)}), b.read) << b.value;
    }
    // Visibility is on for anything that does not equal zero. That makes 0.1 visible, unlike the
    // flip flag's limit of 0.5, and also NaN, which equals nothing, while -0.0 equals zero and
    // hides the tile.
    for (const Blend& v : {Blend{0.1, 1}, Blend{0, 0}, Blend{NAN, 1}, Blend{-0.0, 0}}) {
        Real("layer_tile_visible", {N(tile), N(v.value)});
        EXPECT_EQ(Real("layer_tile_get_visible", {N(tile)}), v.read) << v.value;
    }
    // Only the first number is used in this loop, as the value to write; the setters all answer
    // -1. The fields are then read from the element itself, so the check does not depend on the
    // getters.
    for (const Fresh& s : {Fresh{"layer_tile_xscale", 2, 0}, Fresh{"layer_tile_yscale", 3, 0},
                           Fresh{"layer_tile_alpha", 0.5, 0}, Fresh{"layer_tile_x", 40, 0},
                           Fresh{"layer_tile_y", 41, 0}, Fresh{"layer_tile_change", 9, 0}}) {
        EXPECT_EQ(Real(s.name, {N(tile), N(s.fresh)}), -1);
    }
    const auto* t = static_cast<CLayerTileElement*>(CLayerManager::GetElementFromID(&room_, tile, nullptr));
    EXPECT_EQ(t->m_xscale, 2);
    EXPECT_EQ(t->m_yscale, 3);
    EXPECT_EQ(t->m_alpha, 0.5f);
    EXPECT_EQ(t->m_x, 40);
    EXPECT_EQ(t->m_y, 41);
    EXPECT_EQ(t->m_index, 9);

    const int32_t sprite = Create("layer_sprite_create", {S("Stage"), N(0), N(0), N(0)});
    EXPECT_EQ(Real("layer_tile_exists", {N(sprite)}), 1) << "one argument: any kind";
    // With a layer given, the element must be a tile on that layer. The sprite is on Stage but
    // fails for its kind, and the tile fails on Backdrop for its place.
    EXPECT_EQ(Real("layer_tile_exists", {S("Stage"), N(sprite)}), 0);
    EXPECT_EQ(Real("layer_tile_exists", {S("Stage"), N(tile)}), 1);
    EXPECT_EQ(Real("layer_tile_exists", {S("Backdrop"), N(tile)}), 0);
    EXPECT_EQ(Real("layer_tile_exists", {N(9999)}), 0);
    // Unlike the background and sprite versions, which raise an error, this one prints a line and
    // answers -1.
    EXPECT_EQ(ConsoleOf("layer_tile_create", {S("Nowhere"), N(0), N(0), N(0), N(0), N(0), N(0), N(0)}),
              "layer_tile_create() - could not find specified layer in current room\n");
    EXPECT_EQ(result_.real, -1);

    struct Count {
        const char* name;
        int argc;
        const char* message;
    };
    // The property setters and getters have their names in quotation marks, while the calls for
    // creating, destroying and regions do not. layer_tile_exists accepts one or two arguments, so
    // three is its first wrong count upwards.
    const Count counts[] = {
        {"layer_tile_x", 1, "\"layer_tile_x\"() - wrong number of arguments"},
        {"layer_tile_blend", 3, "\"layer_tile_blend\"() - wrong number of arguments"},
        {"layer_tile_get_visible", 2, "\"layer_tile_get_visible\"() - wrong number of arguments"},
        {"layer_tile_get_sprite", 0, "\"layer_tile_get_sprite\"() - wrong number of arguments"},
        {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"},
        {"layer_tile_create", 7, "layer_tile_create() - wrong number of arguments"},
        {"layer_tile_destroy", 2, "layer_tile_destroy() - wrong number of arguments"},
        {"layer_tile_region", 4, "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_get_region", 2, "layer_tile_get_region() - wrong number of arguments"},
    };
    for (const Count& c : counts) EXPECT_EQ(ErrorOf(c.name, std::vector<RValue>(c.argc, N(tile))), c.message);

    // Destroy takes a tilemap, or an instance off its layer alive.
    const int32_t map = Create("layer_tilemap_create", {S("Stage"), N(0), N(0), N(-1), N(2), N(2)});
    ASSERT_GE(map, 0);
    // The tile destroy call does not test the kind of the element, so it removes the tilemap too.
    EXPECT_EQ(Real("layer_tile_destroy", {N(map)}), -1);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, map, nullptr), nullptr);
    EXPECT_EQ(Real("layer_tile_destroy", {N(tile)}), -1);
    EXPECT_EQ(Real("layer_tile_exists", {N(tile)}), 0);
}

// The family's order and counts; an id is a position in the table, so this fixes them.
TEST(LayerFunctionRegistration, RegistersTheFamilyInOrderWithItsCounts) {
    // One entry is a name, a space and its argument count, and entries are joined by commas.
    // Adjacent literals form a single string, so an entry split over two lines is still whole. A
    // new built-in must be inserted at its exact position, and the totals below raised with it.
    const char* const kList =
        "layer_get_id 1,layer_get_id_at_depth 1,layer_get_depth 1,layer_create 2,layer_destroy 1,"
        "layer_destroy_instances 1,layer_add_instance 2,layer_has_instance 2,layer_set_visible 2,"
        "layer_get_visible 1,layer_exists 1,layer_x 2,layer_y 2,layer_get_x 1,layer_get_y 1,layer_hspeed 2,"
        "layer_vspeed 2,layer_get_hspeed 1,layer_get_vspeed 1,layer_script_begin 2,layer_script_end 2,"
        "layer_shader 2,layer_get_script_begin 1,layer_get_script_end 1,layer_get_shader 1,"
        "layer_set_target_room 1,layer_get_target_room 0,layer_reset_target_room 0,layer_get_all 0,"
        "layer_get_all_elements 1,layer_get_name 1,layer_depth 2,layer_get_element_layer 1,"
        "layer_get_element_type 1,layer_element_move 2,layer_force_draw_depth 2,layer_is_draw_depth_forced 0,"
        "layer_get_forced_depth 0,layer_background_get_id 1,layer_background_exists 2,"
        "layer_background_create 2,layer_background_destroy 1,layer_background_visible 2,"
        "layer_background_htiled 2,layer_background_vtiled 2,layer_background_xscale 2,"
        "layer_background_yscale 2,layer_background_stretch 2,layer_background_blend 2,"
        "layer_background_alpha 2,layer_background_index 2,layer_background_speed 2,"
        "layer_background_sprite 2,layer_background_change 2,layer_background_get_visible 1,"
        "layer_background_get_sprite 1,layer_background_get_htiled 1,layer_background_get_vtiled 1,"
        "layer_background_get_xscale 1,layer_background_get_yscale 1,layer_background_get_stretch 1,"
        "layer_background_get_blend 1,layer_background_get_alpha 1,layer_background_get_index 1,"
        "layer_background_get_speed 1,layer_sprite_get_id 2,layer_sprite_exists 2,layer_sprite_create 4,"
        "layer_sprite_destroy 1,layer_sprite_change 2,layer_sprite_index 2,layer_sprite_speed 2,"
        "layer_sprite_xscale 2,layer_sprite_yscale 2,layer_sprite_angle 2,layer_sprite_blend 2,"
        "layer_sprite_alpha 2,layer_sprite_x 2,layer_sprite_y 2,layer_sprite_get_sprite 1,"
        "layer_sprite_get_index 1,layer_sprite_get_speed 1,layer_sprite_get_xscale 1,"
        "layer_sprite_get_yscale 1,layer_sprite_get_angle 1,layer_sprite_get_blend 1,layer_sprite_get_alpha "
        "1,"
        "layer_sprite_get_x 1,layer_sprite_get_y 1,instance_activate_layer 1,instance_deactivate_layer 1,"
        "layer_tilemap_get_id 1,layer_tilemap_exists 2,layer_tilemap_create 6,layer_tilemap_destroy 1,"
        "tilemap_tileset 2,tilemap_x 2,tilemap_y 2,tilemap_set 4,tilemap_set_at_pixel 4,tileset_get_texture "
        "1,"
        "tileset_get_uvs 1,tileset_get_name 1,tilemap_get_tileset 1,tilemap_get_tile_width 1,"
        "tilemap_get_tile_height 1,tilemap_get_width 1,tilemap_get_height 1,tilemap_set_width 2,"
        "tilemap_set_height 2,tilemap_get_x 1,tilemap_get_y 1,tilemap_get 3,tilemap_get_at_pixel 3,"
        "tilemap_get_cell_x_at_pixel 3,tilemap_get_cell_y_at_pixel 3,tilemap_clear 2,draw_tilemap 3,"
        "draw_tile 5,tilemap_set_global_mask 1,tilemap_get_global_mask 0,tilemap_set_mask 2,"
        "tilemap_get_mask 1,tilemap_get_frame 1,tile_set_empty 1,tile_set_index 2,tile_set_flip 2,"
        "tile_set_mirror 2,tile_set_rotate 2,tile_get_empty 1,tile_get_index 1,tile_get_flip 1,"
        "tile_get_mirror 1,tile_get_rotate 1,layer_tile_exists 2,layer_tile_create 8,layer_tile_destroy 1,"
        "layer_tile_change 2,layer_tile_xscale 2,layer_tile_yscale 2,layer_tile_blend 2,layer_tile_alpha 2,"
        "layer_tile_x 2,layer_tile_y 2,layer_tile_region 5,layer_tile_visible 2,layer_tile_get_sprite 1,"
        "layer_tile_get_xscale 1,layer_tile_get_yscale 1,layer_tile_get_blend 1,layer_tile_get_alpha 1,"
        "layer_tile_get_x 1,layer_tile_get_y 1,layer_tile_get_region 1,layer_tile_get_visible 1,"
        "layer_instance_get_instance 1,layer_sequence_create 4,layer_sequence_destroy 1,"
        "layer_sequence_exists 2,layer_sequence_x 2,layer_sequence_y 2,layer_sequence_angle 2,"
        "layer_sequence_xscale 2,layer_sequence_yscale 2,layer_sequence_headpos 2,layer_sequence_headdir 2,"
        "layer_sequence_pause 1,layer_sequence_play 1,layer_sequence_speedscale 2,layer_sequence_get_x 1,"
        "layer_sequence_get_y 1,layer_sequence_get_angle 1,layer_sequence_get_xscale 1,"
        "layer_sequence_get_yscale 1,layer_sequence_get_headpos 1,layer_sequence_get_headdir 1,"
        "layer_sequence_get_sequence 1,layer_sequence_get_instance 1,layer_sequence_is_paused 1,"
        "layer_sequence_is_finished 1,layer_sequence_get_speedscale 1,layer_sequence_get_length 1,"
        "sequence_instance_exists 1";
    std::vector<std::pair<std::string, int32_t>> expected;
    std::string list = kList;
    for (size_t at = 0; at < list.size();) {
        // The last entry has no comma after it, so find answers npos and the minimum turns that
        // into the end of the string. Moving one past the end then finishes the loop.
        const size_t end = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, end - at);
        const size_t space = item.find(' ');
        // "layer_get_id 1" becomes the name layer_get_id and the number 1.
        expected.emplace_back(item.substr(0, space), std::stoi(item.substr(space + 1)));
        at = end + 1;
    }
    ASSERT_EQ(expected.size(), 183u);

    Builtin_ClearTable();
    // Occupies position 0, so the family has to be appended behind an existing entry and cannot
    // rely on starting in an empty table.
    Builtin_Register("before", F_LayerExists, 0);
    InitLayerFunctions();
    // The 183 family entries plus the one registered just before.
    ASSERT_EQ(g_BuiltinTable.count, 184);
    int32_t zero_counts = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Shifted by one because of the entry at position 0.
        const BuiltinFunction& entry = g_BuiltinTable.entries[i + 1];
        EXPECT_EQ(entry.name, expected[i].first) << "position " << i + 1;
        EXPECT_EQ(entry.argumentCount, expected[i].second) << expected[i].first;
        EXPECT_NE(entry.handler, nullptr) << expected[i].first;
        if (entry.argumentCount == 0) ++zero_counts;
    }
    // The six are the target room's getter and reset, layer_get_all, the two forced-depth getters
    // and tilemap_get_global_mask.
    EXPECT_EQ(zero_counts, 6);
    int32_t sprite = -1, change = -1;
    ASSERT_TRUE(Builtin_FindId("layer_background_sprite", &sprite));
    ASSERT_TRUE(Builtin_FindId("layer_background_change", &change));
    EXPECT_EQ(change, sprite + 1);
    // Two neighbouring entries share one handler, which is why both report errors under the first
    // name.
    EXPECT_EQ(g_BuiltinTable.entries[sprite].handler, g_BuiltinTable.entries[change].handler);
    int32_t length = -1, exists = -1;
    ASSERT_TRUE(Builtin_FindId("layer_sequence_get_length", &length));
    ASSERT_TRUE(Builtin_FindId("sequence_instance_exists", &exists));
    EXPECT_EQ(exists, length + 1);
    // The tileset texture rows are the resource built-ins' handlers; the name's placeholder holds
    // its place with -1 until its owner lands.
    int32_t id = -1;
    ASSERT_TRUE(Builtin_FindId("tileset_get_texture", &id));
    EXPECT_EQ(g_BuiltinTable.entries[id].handler, F_TilesetGetTexture);
    ASSERT_TRUE(Builtin_FindId("tileset_get_uvs", &id));
    EXPECT_EQ(g_BuiltinTable.entries[id].handler, F_TilesetGetUVs);
    // Starts as undefined, so the -1 below can only have been written by the call.
    RValue result = RValue_Undefined();
    for (const char* name : {"tileset_get_name"}) {
        ASSERT_TRUE(Builtin_FindId(name, &id));
        RValue arg = RValue_Real(0);
        // Builtin_Call takes an array of pointers to the arguments, whereas the handlers called
        // directly in the other test take the values in a row.
        RValue* args[] = {&arg};
        Builtin_Call(nullptr, nullptr, result, 1, id, args);
        EXPECT_EQ(result.real, -1) << name;
    }
    RValue_Free(&result);
    // The table is global, so it is emptied again for whatever test runs next.
    Builtin_ClearTable();
}

}  // namespace
}  // namespace layer_builtins_test
