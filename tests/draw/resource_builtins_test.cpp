// The resource information and texture built-ins through the built-in table, on a real window
// under Xvfb: sprites, a page font and a tileset read from chunks of the pack writer, whose page
// entries (trimmed ones among them) lie on one texture page of 128 x 64.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/gc_roots.h"
#include "core/path_text.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"
#include "draw/background.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/font_test_support.h"
#include "draw/graphics_builtins.h"
#include "draw/resource_builtins.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/gl_backend.h"
#include "gfx/graphics_core.h"
#include "gfx/image_decode.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/background_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "pack/sequence_chunk_writer.h"
#include "pack/sprite_chunk_writer.h"
#include "pack/vector_data_writer.h"
#include "platform/linux_window.h"
#include "run/instance.h"
#include "runner/hooks_install.h"
#include "support/builtin_call.h"
#include "support/script_error_catch.h"
#include "support/skeleton_fixture.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// Both sides are powers of two, so the fractions of the page that the tests expect are exact in
// binary: 32 / 128 is 0.25 and 30 / 64 is 0.46875. That lets the UV arrays be compared with
// EXPECT_EQ instead of a tolerance.
constexpr int kPageWidth = 128, kPageHeight = 64;

RValue N(double v) {
    return RValue_Real(v);
}

// x, y, w, h, x offset, y offset, crop width, crop height, original width, original height.
struct Entry {
    // The order of these members is a contract. SetUp copies them into a page entry's fields in
    // this order, with the page id as an eleventh value, and the sprite information test walks
    // them from x onwards beside its list of member names.
    uint16_t x, y, w, h, xo, yo, cw, ch, ow, oh;
};
// The position in this table is the page entry number that sprite frames and the tileset refer to.
// Entry 0 is untrimmed. Entry 1 has 20 x 30 pixels left of 32 x 32, and entry 2 has 10 x 8 left of
// 40 x 20.
const Entry kEntries[] = {
    {0, 0, 32, 32, 0, 0, 32, 32, 32, 32},
    {32, 0, 20, 30, 5, 1, 20, 30, 32, 32},
    {64, 16, 10, 8, 11, 12, 10, 8, 40, 20},
};

// A member of a struct value; null when it is not defined.
const RValue* Member(const RValue& value, const char* name) {
    // Anything but a struct also gives null. A member that exists but holds undefined is still
    // returned, because only the unset kind counts as missing; the root bone's parent relies on
    // that difference.
    if (value.Kind() != kValueStruct || !value.obj) return nullptr;
    RValue* found = value.obj->FindProperty(Variable_FindOrAddInstance(name));
    return found && found->Kind() != kValueUnset ? found : nullptr;
}

double RealMember(const RValue& value, const char* name) {
    // A missing member fails the test here without stopping it. The NAN returned then compares
    // unequal to every number, so the caller's own EXPECT_EQ fails as well.
    const RValue* m = Member(value, name);
    EXPECT_NE(m, nullptr) << name;
    return m ? RValue_NumericPayload(m) : NAN;
}

// Copies the numbers out, so the vector stays good when the next call overwrites the shared
// result. A value that is no array gives an empty vector, which cannot equal any of the expected
// UV arrays.
std::vector<double> Reals(const RValue& array) {
    std::vector<double> out;
    if (array.Kind() != kValueArray || !array.arr) return out;
    for (int32_t i = 0; i < array.arr->Length(); ++i) out.push_back(array.arr->ElementAt(i)->real);
    return out;
}

// Each test starts from a window, a started graphics core, a freshly filled built-in table and
// three sprites plus one tileset loaded from chunks built in memory. Tests call built-ins by name
// through Call or CallAs, and all results land in the one member result_. TearDown undoes the
// global state, since the sprite, background and built-in tables are shared by the whole process.
class ResourceBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(64, 64);
        Runner_InstallHooks();
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0));
        Draw_ResetState();
        // The table is emptied first so that it holds only what is registered here. The two
        // tileset built-ins are added by name next to the graphics set, each with one argument.
        Builtin_ClearTable();
        Graphics_RegisterFunctions();
        Builtin_Register("tileset_get_texture", F_TilesetGetTexture, 1);
        Builtin_Register("tileset_get_uvs", F_TilesetGetUVs, 1);
        result_ = RValue_Undefined();

        std::vector<uint32_t> texels(kPageWidth * kPageHeight, 0xFF00FF00u);
        // The page is created before the chunks are written because its id goes into each entry.
        // The size is in bytes: 128 * 64 texels of four bytes are 32768.
        page_ = Texture_CreateFromData(kPageWidth, kPageHeight, texels.data(), texels.size() * 4);
        ASSERT_GE(page_, 0);
        std::vector<pack::TexturePageEntry> entries;
        for (const Entry& e : kEntries) {
            pack::TexturePageEntry t;
            const uint16_t fields[] = {
                e.x, e.y, e.w, e.h, e.xo, e.yo, e.cw, e.ch, e.ow, e.oh, static_cast<uint16_t>(page_)};
            std::memcpy(t.fields, fields, sizeof fields);
            entries.push_back(t);
        }
        // Makes a 32 x 32 record whose bounding box ends at 31, the last pixel inside. The frames
        // are numbers into the page entries, and any type other than 0 also marks the record as
        // extended.
        const auto sprite = [](const char* name, int32_t type, std::vector<int32_t> frames) {
            pack::SpriteRecord r;
            r.name = name;
            r.width = r.height = 32;
            r.bbox_right = r.bbox_bottom = 31;
            r.frames = std::move(frames);
            r.extended = type != 0;
            r.type = type;
            if (type == 1) {
                // An empty vector sprite of the record's size.
                pack::VectorDataDesc empty;
                empty.right = empty.bottom = static_cast<float>(32) * 20;
                r.body = pack::WriteVectorData(empty);
            }
            r.vector_textures = {0};
            return r;
        };
        pack::SpriteRecord sequenced = sprite("spr_sequenced", 0, {0, 1});
        // The helper leaves a type 0 record unextended, so the flag is set by hand for this
        // sprite, which carries a sequence record.
        sequenced.extended = true;
        pack::SequenceRecord seq;
        seq.playback_speed = 12;
        seq.playback_speed_type = 1;
        // One keyframe at position 3 carries two texts on one channel. The information struct is
        // expected to turn it into two messages, both with frame 3.
        pack::SeqMessageKeyframe message;
        message.position = 3;
        message.channels = {{0, {"hit", "miss"}}};
        seq.messages = {message};
        pack::SeqTrack frames;
        frames.type_name = pack::SeqTrackTypeName("SpriteFramesTrack");
        frames.name = "frames";
        // The keyframes run against the image order: position 0 shows image 1 and position 4 shows
        // image 0. A reader that returned the keyframe's number instead of its key's index would
        // therefore give 1 where the test expects 0.
        for (int i = 0; i < 2; ++i) {
            pack::SeqKeyframe k;
            k.position = static_cast<float>(i * 4);
            pack::SeqKey key;
            key.index = 1 - i;
            k.keys = {key};
            frames.keyframes.push_back(k);
        }
        seq.tracks = {frames};
        sequenced.sequence_record = seq;
        sequenced.layout_version = 2;
        // The flag is global, so its earlier value is kept for TearDown. It is set before the
        // chunks are written and stays set while they are loaded.
        wasV2_ = GameDataV2;
        GameDataV2 = true;
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, entries);
        pack::WriteSpriteChunk(w, 2,
                               {sprite("spr_frames", 0, {0, 1, 2}), sprite("spr_vector", 1, {0}), sequenced});
        pack::BackgroundRecord tileset;
        tileset.name = "ts_main";
        tileset.page_entry = 1;
        pack::WriteBackgroundChunk(w, {tileset});
        // The image is kept in a member, not a local, because the loaded sprites go on pointing
        // into it after SetUp returns.
        bytes_ = w.Build();
        GameDataChunk chunk{};
        std::string error;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
        ASSERT_TRUE(Sprite_Load(GameDataImage(bytes_.data(), bytes_.size()), chunk, &error)) << error;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "BGND", &chunk));
        ASSERT_TRUE(Background_Load(GameDataImage(bytes_.data(), bytes_.size()), chunk, &error)) << error;
        frames_ = Sprite_Find("spr_frames");
        ASSERT_GE(frames_, 0);
        ASSERT_EQ(Sprite_Data(frames_)->m_frameCount, 3);
        // The loader's page-entry chunk makes its entries nameable; here the sprites' and the
        // tileset's are.
        for (TPageEntry* e : Sprite_Data(frames_)->m_frames) TPageEntry_Register(e);
    }

    void TearDown() override {
        RValue_Free(&result_);
        // The registered entries point into bytes_, which goes away with the fixture, so the
        // registry is emptied before that happens.
        TPageEntry_ClearRegistered();
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        // The scale test ends with 4 in this global. Without the reset, pages decoded by later
        // tests in the process would come out smaller.
        g_TextureGlobalScale = 1;
        Builtin_ClearTable();
        // Without a display no window was opened, so there is nothing below to shut down. The
        // globals above are reset in either case.
        if (!Window_GetDisplay()) return;
        Sprite_Init();
        Background_Init();
        GameDataV2 = wasV2_;
        Graphics_ResetBatch();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Window_Destroy();
    }

    // Returns a reference to result_, which the next call through the fixture overwrites. Read the
    // value at once or pass it through Keep.
    const RValue& CallAs(CInstance* self, const char* name, std::vector<RValue> args) {
        return tessel_test::CallBuiltin(self, result_, name, std::move(args));
    }
    const RValue& Call(const char* name, std::vector<RValue> args) {
        return CallAs(nullptr, name, std::move(args));
    }
    // The result kept past the next call.
    RValue Keep(const RValue& value) {
        RValue copy;
        // The copy is independent of result_. Tests that keep an information struct release it
        // with RValue_Free at their end.
        RValue_CopyConstruct(&copy, &value);
        return copy;
    }
    std::string ErrorOf(const char* name, std::vector<RValue> args) {
        return ScriptErrorOf([&] { Call(name, std::move(args)); });
    }

    std::vector<uint8_t> bytes_;  // the sprites' page entries lie in it
    bool wasV2_ = false;
    int page_ = -1;
    int32_t frames_ = -1;
    RValue result_;
};

// The UV array of each entry against the page size: source corner over the page, source plus target
// size over the page, the target offset and the share of the untrimmed size.
const std::vector<double> kUvs[] = {
    {0, 0, 0.25, 0.5, 0, 0, 1, 1},
    {0.25, 0, 0.40625, 0.46875, 5, 1, 0.625, 0.9375},
    {0.5, 0.25, 0.578125, 0.375, 11, 12, 0.25, 0.4},
};
// The array given when no entry can be found: the whole page from 0, 0 to 1, 1, no offset, and the
// full share of the size.
const std::vector<double> kDefaultUvs = {0, 0, 1, 1, 0, 0, 1, 1};

TEST_F(ResourceBuiltinsTest, UvArraysGiveTheEntryOnItsPage) {
    // Checks the same three entries by four routes: a sprite's UVs, the UVs of the texture handle
    // of that sprite's frame, and the same pair for the tileset.
    const double s = frames_;
    struct Case {
        double subimage;
        float imageIndex;
        int frame;
    };
    // The frame count wraps to frame 0; -1 is the caller's image floored, not the last frame.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1},     {2, 0, 2},    {3, 0, 0},
                          {5, 0, 2}, {-1, 2.7f, 2}, {-1, 1.2f, 1}};
    CInstance caller(0, 0, 1, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subimage);
        caller.m_imageIndex = c.imageIndex;
        EXPECT_EQ(Reals(CallAs(&caller, "sprite_get_uvs", {N(s), N(c.subimage)})), kUvs[c.frame]);
        // The frame's texture gives the same array.
        RValue texture = Keep(CallAs(&caller, "sprite_get_texture", {N(s), N(c.subimage)}));
        // The handle is a pointer value, not a page number, which is how texture_get_uvs can tell
        // one entry from the others on the same page.
        EXPECT_EQ(texture.Kind(), kValuePtr);
        EXPECT_EQ(Reals(Call("texture_get_uvs", {texture})), kUvs[c.frame]);
    }
    // Without a caller a negative subimage is frame 0.
    EXPECT_EQ(Reals(Call("sprite_get_uvs", {N(s), N(-1)})), kUvs[0]);
    // Values that name no entry: -1, the page's own id, a number that is no handle.
    for (double v : {-1.0, static_cast<double>(page_), 123456789.0})
        EXPECT_EQ(Reals(Call("texture_get_uvs", {N(v)})), kDefaultUvs) << v;
    // A bitmap sprite without frames (old game data) has no entry to give.
    CSprite* bare = Sprite_Data(Sprite_Find("spr_sequenced"));
    // The frame list and the count are emptied together and put back together, so the sprite is
    // consistent again for whatever follows. Its record has two frames, hence the 2.
    const std::vector<TPageEntry*> kept = bare->m_frames;
    bare->m_frames.clear();
    bare->m_frameCount = 0;
    EXPECT_EQ(Reals(Call("sprite_get_uvs", {N(Sprite_Find("spr_sequenced")), N(1)})), kDefaultUvs);
    bare->m_frames = kept;
    bare->m_frameCount = 2;
    // The tileset was written with page entry 1, so both of its built-ins must lead to the same
    // array as frame 1 of the sprite.
    EXPECT_EQ(Reals(Call("tileset_get_uvs", {N(0)})), kUvs[1]);
    RValue tileset = Keep(Call("tileset_get_texture", {N(0)}));
    EXPECT_EQ(Reals(Call("texture_get_uvs", {tileset})), kUvs[1]);
}

TEST_F(ResourceBuiltinsTest, TextureSizesAndCallsResolveTheValueFirst) {
    RValue texture = Keep(Call("sprite_get_texture", {N(frames_), N(1)}));
    // An entry stands for its page, whatever the low bits of its handle are.
    EXPECT_EQ(Call("texture_get_width", {texture}).real, Texture_GetWidthFraction(page_));
    EXPECT_EQ(Call("texture_get_height", {texture}).real, Texture_GetHeightFraction(page_));
    EXPECT_EQ(Call("texture_get_width", {N(page_)}).real, Texture_GetWidthFraction(page_));
    // A value that resolves to no texture reads as 1.0, the full extent, for width and height
    // alike.
    EXPECT_EQ(Call("texture_get_width", {N(-1)}).real, 1.0);
    EXPECT_EQ(Call("texture_get_height", {N(987654)}).real, 1.0);
    // These calls have no result to check. The test asks that they accept an entry handle as well
    // as -1 and that the page still exists afterwards.
    Call("texture_preload", {texture});
    Call("texture_set_priority", {texture, N(3)});
    Call("texture_preload", {N(-1)});
    EXPECT_TRUE(Texture_Exists(page_));
}

TEST_F(ResourceBuiltinsTest, MissingAndUnsupportedResourcesRaiseTheirTexts) {
    const double vector = Sprite_Find("spr_vector");
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* text;
    };
    // Only three sprites and one tileset are loaded, so 99 and 42 name nothing. The texts are
    // searched for inside the message, which may hold more around them.
    const Case cases[] = {
        {"sprite_get_texture", {99, 0}, "Trying to get texture from non-existing sprite."},
        {"sprite_get_uvs", {99, 0}, "Trying to get texture from non-existing sprite."},
        {"sprite_get_texture", {vector, 0}, "sprite_get_texture: not supported for vector sprites"},
        {"sprite_get_uvs", {vector, 0}, "sprite_get_uvs: not supported for vector sprites"},
        {"font_get_texture", {99}, "trying to get texture from non-existing font"},
        {"font_get_uvs", {99, 0}, "trying to get texture from non-existing font"},
        {"font_cache_glyph", {99, 65}, "trying to get texture from non-existing font"},
        {"tileset_get_texture", {42}, "Trying to get texture from non-existing background."},
        {"tileset_get_uvs", {42}, "Trying to get texture from non-existing background."},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_NE(ErrorOf(c.name, std::move(args)).find(c.text), std::string::npos) << c.name;
    }
    // With errors suppressed the unsupported texture reads as -1.
    g_RuntimeErrorsSuppressed = true;
    // With suppression on, the call returns instead of ending in a script error, and the result is
    // a plain number, not a pointer value.
    const RValue& r = Call("sprite_get_texture", {N(vector), N(0)});
    EXPECT_EQ(r.Kind(), kValueNumber);
    EXPECT_EQ(r.real, -1);
    // The information structs report nothing: undefined.
    g_RuntimeErrorsSuppressed = false;
    EXPECT_EQ(Call("sprite_get_info", {N(99)}).Kind(), kValueUndefined);
    EXPECT_EQ(Call("font_get_info", {N(99)}).Kind(), kValueUndefined);
}

TEST_F(ResourceBuiltinsTest, SpriteInfoDescribesTheSpriteItsFramesAndItsSequence) {
    RValue info = Keep(Call("sprite_get_info", {N(frames_)}));
    ASSERT_EQ(info.Kind(), kValueStruct);
    EXPECT_EQ(RealMember(info, "width"), 32);
    EXPECT_EQ(RealMember(info, "bbox_right"), 31);
    EXPECT_EQ(RealMember(info, "type"), 0);
    EXPECT_EQ(RealMember(info, "num_subimages"), 3);
    // This sprite was written without the extended part and has no sequence, so speed and type
    // read -1, and messages and frame_info are left out of the struct.
    EXPECT_EQ(RealMember(info, "frame_speed"), -1);
    EXPECT_EQ(RealMember(info, "frame_type"), -1);
    ASSERT_NE(Member(info, "name"), nullptr);
    EXPECT_EQ(std::string(RValue_StringText(Member(info, "name"))), "spr_frames");
    EXPECT_EQ(Member(info, "messages"), nullptr);
    EXPECT_EQ(Member(info, "frame_info"), nullptr);
    // Defined even without a nine-slice object.
    const RValue* nineslice = info.obj->FindProperty(Variable_FindOrAddInstance("nineslice"));
    // The property is looked up directly to pin down that it is present and holds undefined, as
    // opposed to not being there at all.
    ASSERT_NE(nineslice, nullptr);
    EXPECT_EQ(nineslice->Kind(), kValueUndefined);
    const RValue* frames = Member(info, "frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->arr->Length(), 3);
    const char* const kFields[] = {"x",
                                   "y",
                                   "w",
                                   "h",
                                   "x_offset",
                                   "y_offset",
                                   "crop_width",
                                   "crop_height",
                                   "original_width",
                                   "original_height"};
    for (int i = 0; i < 3; ++i) {
        // Steps through the ten members of the entry in declaration order. kFields must list its
        // names in that same order.
        const uint16_t* e = &kEntries[i].x;
        for (int f = 0; f < 10; ++f) EXPECT_EQ(RealMember(*frames->arr->ElementAt(i), kFields[f]), e[f]) << i;
        // The frame struct gives the page id itself, unlike sprite_get_texture, which gives a
        // handle to the entry.
        EXPECT_EQ(RealMember(*frames->arr->ElementAt(i), "texture"), page_);
    }
    RValue vector = Keep(Call("sprite_get_info", {N(Sprite_Find("spr_vector"))}));
    EXPECT_EQ(RealMember(vector, "type"), 1);
    EXPECT_EQ(Member(vector, "frames"), nullptr);

    RValue sequenced = Keep(Call("sprite_get_info", {N(Sprite_Find("spr_sequenced"))}));
    EXPECT_EQ(RealMember(sequenced, "frame_speed"), 12);
    EXPECT_EQ(RealMember(sequenced, "frame_type"), 1);
    const RValue* messages = Member(sequenced, "messages");
    ASSERT_NE(messages, nullptr);
    // Two entries come from the single keyframe, one for each of its texts, in the order they were
    // written.
    ASSERT_EQ(messages->arr->Length(), 2);
    EXPECT_EQ(RealMember(*messages->arr->ElementAt(1), "frame"), 3);
    EXPECT_EQ(std::string(RValue_StringText(Member(*messages->arr->ElementAt(1), "message"))), "miss");
    const RValue* frame_info = Member(sequenced, "frame_info");
    ASSERT_NE(frame_info, nullptr);
    ASSERT_EQ(frame_info->arr->Length(), 2);
    EXPECT_EQ(RealMember(*frame_info->arr->ElementAt(1), "frame"), 4);
    EXPECT_EQ(RealMember(*frame_info->arr->ElementAt(1), "image_index"), 0);
    RValue_Free(&info);
    RValue_Free(&vector);
    RValue_Free(&sequenced);
}

TEST_F(ResourceBuiltinsTest, SpriteInfoOfASkeletonShowsItsAtlasAndData) {
    const tessel_test::SkeletonBody body = tessel_test::SmallSkeletonBody();
    CSprite skeletal;
    skeletal.m_type = kSpriteSkeleton;
    // The count is the largest 32-bit value while the sprite has no frame entries. The struct must
    // therefore describe the skeleton and leave frames out, not loop up to the count.
    skeletal.m_frameCount = 0x7FFFFFFF;
    skeletal.m_skeleton = std::make_unique<CSkeletonSprite>();
    body.LoadInto(*skeletal.m_skeleton);
    ASSERT_TRUE(skeletal.m_skeleton->IsValid());
    const int32_t index = Sprite_AddForTest(&skeletal, "spr_skeleton");
    RValue info = Keep(Call("sprite_get_info", {N(index)}));
    EXPECT_EQ(RealMember(info, "type"), 2);
    EXPECT_EQ(RealMember(info, "num_atlas"), 1);
    EXPECT_EQ(Reals(*Member(info, "atlas_textures")), std::vector<double>{-1}) << "a page without its image";
    EXPECT_EQ(RealMember(info, "premultiplied"), 0);
    EXPECT_EQ(Member(info, "frames"), nullptr);
    const auto texts = [&](const char* name) {
        std::vector<std::string> out;
        const RValue* a = Member(info, name);
        // A missing member ends the loop at once and gives an empty list, so the comparison
        // reports a failure without reading through null.
        for (int32_t i = 0; a && i < a->arr->Length(); ++i)
            out.push_back(RValue_StringText(a->arr->ElementAt(i)));
        return out;
    };
    EXPECT_EQ(texts("animation_names"), (std::vector<std::string>{"walk", "run", "pose"}));
    EXPECT_EQ(texts("skin_names"), (std::vector<std::string>{"default", "armour"}));
    const RValue* bones = Member(info, "bones");
    ASSERT_NE(bones, nullptr);
    ASSERT_EQ(bones->arr->Length(), 3);
    // The root bone does have a parent member, and it holds undefined. The other bones name their
    // parent by text.
    EXPECT_EQ(Member(*bones->arr->ElementAt(0), "parent")->Kind(), kValueUndefined);
    EXPECT_STREQ(RValue_StringText(Member(*bones->arr->ElementAt(1), "parent")), "root");
    EXPECT_EQ(RealMember(*bones->arr->ElementAt(1), "x"), 10);
    EXPECT_EQ(RealMember(*bones->arr->ElementAt(2), "index"), 2);
    const RValue* slots = Member(info, "slots");
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->arr->Length(), 3);
    EXPECT_STREQ(RValue_StringText(Member(*slots->arr->ElementAt(1), "attachment")), "fist");
    EXPECT_STREQ(RValue_StringText(Member(*slots->arr->ElementAt(2), "bone")), "arm");
    EXPECT_EQ(Member(*slots->arr->ElementAt(0), "dark_red"), nullptr);
    RValue_Free(&info);
    // The skeleton's data is released after the information struct taken from it.
    skeletal.m_skeleton->Free();
}

TEST_F(ResourceBuiltinsTest, FontInfoNamesGlyphsByTheirTextWithKerningAndTheCacheGivesPagePositions) {
    Font_Init();
    pack::FontRecord font;
    font.name = "fnt_page";
    font.face = "Page";
    font.page_entry = 1;
    font.ascender = 9;
    // The second glyph is a copy of this one, so it shares y = 3 and the size and differs only in
    // its code, x and kerning pair.
    pack::FontGlyphRecord a;
    a.code = 'A', a.x = 2, a.y = 3, a.w = 5, a.h = 7, a.shift = 6, a.offset = 1;
    pack::FontGlyphRecord e_acute = a;
    e_acute.code = 0xE9, e_acute.x = 9;
    e_acute.kerning = {{'A', -2}};
    font.glyphs = {a, e_acute};
    std::vector<pack::TexturePageEntry> entries;
    pack::TexturePageEntry whole = font_test::WholePage(kPageWidth, kPageHeight);
    pack::TexturePageEntry placed = font_test::WholePage(16, 16);
    // The font's entry starts at 16, 8 on the page. Glyph positions are stored relative to the
    // entry, so this shift has to appear in every page position read below.
    placed.fields[0] = 16, placed.fields[1] = 8;
    entries = {whole, placed};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(font_test::LoadFonts(&bytes, {font}, true, &error, entries, page_)) << error;
    const int id = Font_Find("fnt_page");
    ASSERT_GE(id, 0);
    ASSERT_NE(Font_Data(id)->pageEntry, nullptr);
    ASSERT_EQ(Font_Data(id)->GetTexture(), page_);
    // Registered by hand, as SetUp does for the sprite entries, so that the handle from
    // font_get_texture can be resolved.
    TPageEntry_Register(const_cast<TPageEntry*>(Font_Data(id)->pageEntry));

    RValue info = Keep(Call("font_get_info", {N(id)}));
    EXPECT_EQ(RealMember(info, "ascender"), 9);
    EXPECT_EQ(RealMember(info, "spriteIndex"), -1);
    EXPECT_EQ(RealMember(info, "texture"), page_);
    const RValue* glyphs = Member(info, "glyphs");
    ASSERT_NE(glyphs, nullptr);
    const RValue* glyph_a = Member(*glyphs, "A");
    ASSERT_NE(glyph_a, nullptr);
    EXPECT_EQ(RealMember(*glyph_a, "char"), 'A');
    // Positions come back on the page: 2 + 16 = 18 across and 3 + 8 = 11 down.
    EXPECT_EQ(RealMember(*glyph_a, "x"), 2 + 16);
    EXPECT_EQ(RealMember(*glyph_a, "y"), 3 + 8);
    EXPECT_EQ(RealMember(*glyph_a, "shift"), 6);
    EXPECT_EQ(Member(*glyph_a, "kerning"), nullptr);
    const RValue* glyph_e = Member(*glyphs, "\xC3\xA9");  // its UTF-8 text, two bytes
    ASSERT_NE(glyph_e, nullptr);
    const RValue* kerning = Member(*glyph_e, "kerning");
    ASSERT_NE(kerning, nullptr);
    // Kerning is a flat array of pairs, the other character's code followed by the amount, here 65
    // and -2.
    EXPECT_EQ(Reals(*kerning), (std::vector<double>{'A', -2}));

    // A font gives four values, the corners only, where sprites give eight: 16 / 128 = 0.125, 8 /
    // 64 = 0.125, 32 / 128 = 0.25 and 24 / 64 = 0.375.
    const std::vector<double> font_uvs = {16.0 / kPageWidth, 8.0 / kPageHeight, 32.0 / kPageWidth,
                                          24.0 / kPageHeight};
    EXPECT_EQ(Reals(Call("font_get_uvs", {N(id), N(0)})), font_uvs);
    RValue texture = Keep(Call("font_get_texture", {N(id)}));
    EXPECT_EQ(Texture_Resolve(texture.v64).id, page_);
    const RValue& cached = Call("font_cache_glyph", {N(id), N(0xE9)});
    EXPECT_EQ(RealMember(cached, "x"), 9 + 16);
    EXPECT_EQ(RealMember(cached, "y"), 3 + 8);

    // A sprite font's glyphs hold only the frame that draws them.
    const int sprite_font = Font_AddSprite(frames_, 'A', false, 0);
    ASSERT_GE(sprite_font, 0);
    RValue sprite_info = Keep(Call("font_get_info", {N(sprite_font)}));
    EXPECT_EQ(RealMember(sprite_info, "spriteIndex"), frames_);
    const RValue* b = Member(*Member(sprite_info, "glyphs"), "B");
    ASSERT_NE(b, nullptr);
    // For a sprite font char is the frame number, not the character code. The font starts at 'A',
    // so 'B' is frame 1.
    EXPECT_EQ(RealMember(*b, "char"), 1);
    EXPECT_EQ(Member(*b, "x"), nullptr);
    RValue_Free(&info);
    RValue_Free(&sprite_info);
    // The fixture does not manage fonts, so the Font_Init at the top of this test is paired here.
    Font_Shutdown();
}

TEST_F(ResourceBuiltinsTest, TextureGlobalScaleTakesOnlyPositivePowersOfTwo) {
    // Each refused value breaks the rule in its own way: 3 is odd, 0 and -2 are not positive, and
    // 12 is even but no power of two. A refusal must leave the scale at 1.
    for (double refused : {3.0, 0.0, -2.0, 12.0}) {
        EXPECT_NE(
            ErrorOf("texture_global_scale", {N(refused)})
                .find("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)"),
            std::string::npos)
            << refused;
        EXPECT_EQ(g_TextureGlobalScale, 1);
    }
    // The order matters. Going from 8 to 1 shows that a call replaces the scale instead of
    // multiplying it, and the last value, 4, is the one the decode below runs with: 16 / 4 = 4 on
    // each side.
    for (int scale : {2, 8, 1, 4}) {
        Call("texture_global_scale", {N(scale)});
        EXPECT_EQ(g_TextureGlobalScale, scale);
    }
    // A page decoded now is halved once per factor of two.
    const std::vector<uint8_t> png = pack::EncodePng(16, 16, std::vector<uint8_t>(16 * 16 * 4, 200));
    int w = 0, h = 0;
    uint32_t* pixels = PNG_Decode(png.data(), png.size(), &w, &h, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    PNG_Free(pixels);
}

// Works on values alone, so it needs neither the fixture nor a window.
TEST(ResourceArrays, RealOrStringArraysAndPushesCopyWithTheirReferences) {
    RValue mixed = RValue_Undefined();
    // After the count come pairs of a number and a text, one pair for each element. A null text
    // picks the number, so the second element is "two" and its 0.0 is ignored.
    RValue_CreateRealOrStringArray(&mixed, 3, 1.5, static_cast<const char*>(nullptr), 0.0, "two", 3.0,
                                   static_cast<const char*>(nullptr));
    ASSERT_EQ(mixed.Kind(), kValueArray);
    ASSERT_EQ(mixed.arr->Length(), 3);
    EXPECT_EQ(mixed.arr->ElementAt(0)->real, 1.5);
    EXPECT_EQ(std::string(RValue_StringText(mixed.arr->ElementAt(1))), "two");
    EXPECT_EQ(mixed.arr->ElementAt(2)->real, 3.0);

    // A pushed string is shared, not moved: the source still holds it after the push.
    RValue text = RValue_Undefined();
    RValue_InitString(&text, "kept");
    RValue_ArrayPush(&mixed, &text);
    RValue_Free(&text);
    ASSERT_EQ(mixed.arr->Length(), 4);
    EXPECT_EQ(std::string(RValue_StringText(mixed.arr->ElementAt(3))), "kept");
    // Pushing null adds nothing, so the length stays at 4.
    RValue_ArrayPush(&mixed, nullptr);
    EXPECT_EQ(mixed.arr->Length(), 4);
    // A target that is no array is left as it is.
    RValue number = RValue_Real(7);
    RValue one = RValue_Real(1);
    RValue_ArrayPush(&number, &one);
    EXPECT_EQ(number.Kind(), kValueNumber);
    EXPECT_EQ(number.real, 7);
    RValue_Free(&mixed);
}

}  // namespace
