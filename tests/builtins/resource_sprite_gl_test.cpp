// The sprite and font rows on a real GL context: images written by libpng, giflib and
// libjpeg-turbo into the save area, surfaces read back, PNG files read back with libpng, texture
// residency, nine-slice settings and run-time fonts from DejaVu Sans.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "builtins/resource_functions.h"
#include "core/game_header.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "core/save_area.h"
#include "draw/font.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/image_fixtures.h"
#include "gfx/image_read_back.h"
#include "gfx/surface.h"
#include "pack/chunk_writers.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

using gfx_test::GraphicsWindowTest;
using gfx_test::WindowLog;

// A different opaque colour for every pixel (red in the low byte).
uint32_t Gradient(int x, int y) {
    // For x and y below 256 the red byte alone tells the column and the green byte the row,
    // because 7 and 13 are odd and so give no repeats modulo 256. Gradient(5, 3) has red 35, green
    // 39 and blue 40, which makes 0xFF282723.
    return 0xFF000000u | static_cast<uint32_t>(x * 7 % 256) | static_cast<uint32_t>(y * 13 % 256) << 8 |
           static_cast<uint32_t>((x + y) * 5 % 256) << 16;
}

// Lays the words of Gradient out as red, green, blue, alpha bytes, row by row without padding.
// Shifting by 8 * b takes the low byte first, so the layout does not depend on the machine's byte
// order.
std::vector<uint8_t> GradientPng(int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 4; ++b)
                rgba[(static_cast<size_t>(y) * w + x) * 4 + b] = Gradient(x, y) >> (8 * b) & 0xFF;
    return pack::EncodePng(static_cast<uint32_t>(w), static_cast<uint32_t>(h), rgba);
}

// A sprite of the game data: one 8 x 8 frame on a page, no bitmaps.
struct PageSprite : CSprite {
    // Only the pointer is kept, so the entry has to outlive the sprite; the tests declare the
    // entry before the sprite for that reason.
    explicit PageSprite(TPageEntry* entry) {
        m_width = m_height = 8;
        m_frameCount = 1;
        m_frames = {entry};
    }
    // The borrowed entry is not the sprite's to free; entries it made itself after an assign are.
    ~PageSprite() override {
        // The base destructor runs after this one, so a borrowed entry has to be out of m_frames
        // by then. Frames marked as owned stay in the list for the base class to deal with.
        if (!m_framesOwned) m_frames.clear();
    }
};

// Builds a script array from plain numbers. Ids are passed as double(id) because a braced list of
// doubles does not accept an int32_t variable without a cast.
V Array(const std::vector<double>& values) {
    return ValueArray(std::vector<V>(values.begin(), values.end()));
}

// Every test gets its own temporary home folder, and with it an empty save area, plus a freshly
// filled function table. Tests put input files there with Save and call script functions by name
// through Real, Error or Console, depending on whether the result, the script error or the printed
// text matters.
class ResourceSpriteGLTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A return here leaves only this function, so the base class's skip or fatal failure has
        // to be asked for explicitly. The rest needs the graphics context that the base class sets
        // up.
        if (IsSkipped() || HasFatalFailure()) return;
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        // HOME and the display name have to be in place before the save path is asked for on the
        // next lines; otherwise the files would not go below the temporary folder.
        setenv("HOME", home_.Path().c_str(), 1);
        Game_SetDisplayName("ResourceSprites");
        saveArea_ = Platform_GetSavePrePend();
        // Save puts this string straight in front of the file name, so with an empty prefix the
        // tests would write into the working directory.
        ASSERT_FALSE(saveArea_.empty());
        std::filesystem::create_directories(saveArea_);
        Sprite_Init();
        // Both globals are read before Register overwrites them, so that TearDown can put back
        // what the process had before this test.
        savedFormat_ = g_GameHeader.headerFormat;
        savedV2_ = GameDataV2;
        Register(800);
    }
    void TearDown() override {
        // The table, the sprites and the globals outlive the fixture object, so each is reset here
        // before the base class takes the window down. The two error flags are cleared as well, so
        // that a script error raised on purpose does not reach the next test.
        Builtin_ClearTable();
        Sprite_Init();
        g_GameHeader.headerFormat = savedFormat_;
        GameDataV2 = savedV2_;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        setenv("HOME", oldHome_.c_str(), 1);
        Game_SetDisplayName("");
        GraphicsWindowTest::TearDown();
    }
    // Fills the function table for one data generation. The header format has to be set before
    // InitResourceFunctions, since the registered argument counts depend on it, and the old rows
    // are cleared first. A test may call this again halfway; sprites and surfaces that already
    // exist stay usable.
    void Register(int32_t generation) {
        Builtin_ClearTable();
        g_GameHeader.headerFormat = generation;
        GameDataV2 = true;
        InitResourceFunctions();
    }
    // The name is appended without a separator, so saveArea_ has to end in one.
    void Save(const std::string& name, const std::vector<uint8_t>& bytes) const {
        tessel_test::WriteFileBytes(saveArea_ + name, bytes);
    }
    // Gives the message of the script error that the call raises, or an empty string when it
    // raises none. Tables of cases use the empty string for calls that must go through.
    static std::string Error(const char* name, const std::vector<V>& args) {
        return ScriptErrorOf([&] { CallArgs(name, args); });
    }
    static double Real(const char* name, const std::vector<V>& args = {}) {
        return CallArgs(name, args).Real();
    }
    // Clears the log before the call, so the returned text belongs to this one call. The call's
    // own result is dropped, which is why tests that also check it make the same call again
    // through Real.
    std::string Console(const char* name, const std::vector<V>& args) {
        WindowLog().clear();
        CallArgs(name, args);
        return WindowLog();
    }

    tessel_test::TempDir home_;
    std::string oldHome_;
    std::string saveArea_;
    int32_t savedFormat_ = 0;
    bool savedV2_ = false;
};

TEST_F(ResourceSpriteGLTest, AddedStripsAreCutIntoFramesAndFilesAreRecognisedByTheirBytes) {
    Save("strip.png", GradientPng(32, 8));
    // Four frames are cut from a 32 pixel wide strip, so each is 32 / 4 = 8 wide and keeps the
    // full height of 8. The last two arguments are the origin, 2 and 3.
    const int32_t id = static_cast<int32_t>(Real("sprite_add", {"strip.png", 4, 0, 0, 2, 3}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Real("sprite_get_number", {id}), 4);
    EXPECT_EQ(Real("sprite_get_width", {id}), 8);
    EXPECT_EQ(Real("sprite_get_height", {id}), 8);
    EXPECT_EQ(Real("sprite_get_xoffset", {id}), 2);
    EXPECT_EQ(CallArgs("sprite_get_name", {id}).Text(), "__newsprite" + std::to_string(id));

    // The name says nothing: the bytes decide.
    image_fixtures::GifSpec gif;
    // Two colours, red as index 0 and blue as index 1, and one index for each of the 4 x 2 pixels.
    // The file is then saved with a .png name although its bytes are a GIF.
    gif.screenWidth = gif.width = 4;
    gif.screenHeight = gif.height = 2;
    gif.globalMap = {255, 0, 0, 0, 0, 255};
    gif.indices = {0, 1, 0, 1, 1, 0, 1, 0};
    Save("picture.png", image_fixtures::WriteGif(gif));
    // A 6 x 4 image with three bytes per pixel, all mid grey. Cut into two frames it gives a width
    // of 3, which the table below expects.
    Save("photo.dat", image_fixtures::WriteJpeg(6, 4, 3, std::vector<uint8_t>(6 * 4 * 3, 128)));
    // Refusals cover an empty name, an absent file, a frame count of zero, a path out of the save
    // area, and 33 frames from a strip of 32 pixels, which would leave less than one pixel column
    // for each frame.
    const struct {
        const char* file;
        int32_t count;
        int32_t width;  // -1: refused
    } cases[] = {
        {"picture.png", 1, 4},   {"photo.dat", 2, 3},  {"", 1, -1},
        {"absent.png", 1, -1},   {"strip.png", 0, -1}, {"strip.png", 33, -1},
        {"../strip.png", 1, -1},
    };
    for (const auto& c : cases) {
        const int32_t added = static_cast<int32_t>(Real("sprite_add", {c.file, c.count, 0, 0, 0, 0}));
        if (c.width < 0) {
            EXPECT_EQ(added, -1) << c.file << " x" << c.count;
            // A refused call gives -1, which is no sprite id, so there is nothing to ask the size
            // of.
            continue;
        }
        ASSERT_GE(added, 0) << c.file;
        EXPECT_EQ(Real("sprite_get_width", {added}), c.width) << c.file;
        EXPECT_EQ(Real("sprite_get_number", {added}), c.count) << c.file;
    }

    // The three outcomes of a replacement differ: 1 when the new image is taken, 0 when the sprite
    // exists but the file cannot be loaded, and -1 when there is no such sprite.
    EXPECT_EQ(Real("sprite_replace", {id, "picture.png", 1, 0, 0, 0, 0}), 1);
    EXPECT_EQ(Real("sprite_get_width", {id}), 4);
    EXPECT_EQ(Real("sprite_replace", {id, "absent.png", 1, 0, 0, 0, 0}), 0);
    EXPECT_EQ(Real("sprite_replace", {id + 50, "picture.png", 1, 0, 0, 0, 0}), -1);
    EXPECT_EQ(Real("sprite_delete", {id}), 1);
    // The second delete of the same id finds nothing and answers -1 where the first answered 1.
    EXPECT_EQ(Real("sprite_delete", {id}), -1);
}

TEST_F(ResourceSpriteGLTest, SavedFramesReadBackWithTheirPixels) {
    Save("strip.png", GradientPng(16, 6));
    const int32_t id = static_cast<int32_t>(Real("sprite_add", {"strip.png", 2, 0, 0, 0, 0}));
    ASSERT_GE(id, 0);
    // Frame 1 is the right half of the 16 pixel strip, so column x of the saved file is column x +
    // 8 of the gradient. Saving frame 0 by mistake would fail at the first pixel.
    CallArgs("sprite_save", {id, 1, "frame.png"});
    const gfx_test::ReadImage frame = gfx_test::ReadPngFile(saveArea_ + "frame.png");
    ASSERT_TRUE(frame.ok);
    ASSERT_EQ(frame.width, 8);
    ASSERT_EQ(frame.height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = &frame.rgba[(static_cast<size_t>(y) * 8 + x) * 4];
            // Alpha is cast before its shift because a byte is promoted to signed int, and 255 <<
            // 24 does not fit there. The other three bytes stay within range.
            const uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
            ASSERT_EQ(word, Gradient(x + 8, y)) << x << "," << y;
        }
    CallArgs("sprite_save_strip", {id, "strip_out.png"});
    const gfx_test::ReadImage strip = gfx_test::ReadPngFile(saveArea_ + "strip_out.png");
    ASSERT_TRUE(strip.ok);
    EXPECT_EQ(strip.width, 16);
    // Column 13 lies in the second frame, at its column 5, so this byte shows that both frames
    // were joined in order. The index is (5 * 16 + 13) * 4 = 372 and the expected red is 13 * 7 =
    // 91.
    EXPECT_EQ(strip.rgba[(5 * 16 + 13) * 4], Gradient(13, 5) & 0xFF);

    // The sprite has frames 0 and 1 only. Index 2 is refused with a console line and not wrapped
    // round to frame 0, and no file is made.
    EXPECT_EQ(Console("sprite_save", {id, 2, "none.png"}),
              "sprite_save() failed - no bitmap data available\n");
    EXPECT_FALSE(std::filesystem::exists(saveArea_ + "none.png"));

    // A sprite of the game data has no bitmaps to save.
    TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(MakeTexture(8, 8, Gradient))};
    // The frame lives on a texture page that holds the same gradient, so pixels read back from it
    // can be compared with the same formula as those of a loaded file.
    PageSprite page(&entry);
    const int32_t on_page = Sprite_AddForTest(&page);
    EXPECT_EQ(Console("sprite_save_strip", {on_page, "page.png"}),
              "sprite_save_strip() failed - Missing bitmap data\n");
    EXPECT_FALSE(std::filesystem::exists(saveArea_ + "page.png"));

    // Duplicating it reads its frame back into a bitmap of its own.
    const int32_t copy = static_cast<int32_t>(Real("sprite_duplicate", {on_page}));
    ASSERT_GE(copy, 0);
    // The page sprite had no bitmap, so the one found here was made by the duplication. It is what
    // lets the save below succeed where saving the page sprite failed.
    ASSERT_EQ(Sprite_Data(copy)->m_bitmaps.size(), 1u);
    CallArgs("sprite_save", {copy, 0, "copy.png"});
    const gfx_test::ReadImage copied = gfx_test::ReadPngFile(saveArea_ + "copy.png");
    ASSERT_TRUE(copied.ok);
    // Checks the green byte, offset 1, of pixel (5, 3): 3 * 13 = 39. Green depends on the row
    // alone, so an image read back upside down would show here.
    EXPECT_EQ(copied.rgba[(3 * 8 + 5) * 4 + 1], Gradient(5, 3) >> 8 & 0xFF);

    // Names that leave the save area are refused.
    CallArgs("sprite_save", {copy, 0, "../outside.png"});
    // One step up from the save area is the .config folder of the temporary home, so that is where
    // the file would appear if the name were followed.
    EXPECT_FALSE(std::filesystem::exists(home_.Path() + "/.config/outside.png"));
    Sprite_Delete(copy);
}

TEST_F(ResourceSpriteGLTest, AssignMergeAndAlphaMessagesComeInTheirOrder) {
    // An 8 x 4 image cut into two frames of 4 x 4. This sprite has real bitmaps and so serves as
    // the valid partner in the pairs below.
    Save("two.png", GradientPng(8, 4));
    const int32_t bitmap = static_cast<int32_t>(Real("sprite_add", {"two.png", 2, 0, 0, 0, 0}));
    ASSERT_GE(bitmap, 0);
    TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(MakeTexture(8, 8, Gradient))};
    PageSprite page(&entry);
    const int32_t on_page = Sprite_AddForTest(&page);
    CSprite vector_sprite, skeleton_sprite;
    vector_sprite.m_type = kSpriteVector;
    skeleton_sprite.m_type = kSpriteSkeleton;
    const int32_t vec = Sprite_AddForTest(&vector_sprite);
    const int32_t skel = Sprite_AddForTest(&skeleton_sprite);
    // An id well past the last one added, so that no sprite answers to it.
    const int32_t none = skel + 10;
    // Pairs with two faults fix the order of the checks. With a skeleton destination and a vector
    // source the message is about the vector source, so both sprites are tested for vectors before
    // either is tested for skeletons. The check for duplicated bitmaps shows up only with sprites
    // of the ordinary type.
    const struct {
        const char* name;
        int32_t a, b;
        const char* message;
    } cases[] = {
        {"sprite_assign", none, bitmap, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", bitmap, none, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", vec, skel,
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_assign", skel, vec,
         "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign", skel, bitmap,
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_assign", bitmap, skel,
         "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_merge", none, bitmap, "Cannot merge to or from non-existing sprite"},
        {"sprite_merge", vec, skel,
         "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_merge", skel, vec,
         "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_merge", skel, bitmap,
         "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_merge", bitmap, skel,
         "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_merge", on_page, bitmap,
         "sprite_merge() requires the destination sprite to have been duplicated"},
        {"sprite_merge", bitmap, on_page,
         "sprite_merge() requires the source sprite to have been duplicated"},
        {"sprite_set_alpha_from_sprite", vec, bitmap,
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
         "sprite"},
        {"sprite_set_alpha_from_sprite", bitmap, vec,
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
         "from is "
         "a vector sprite"},
        {"sprite_set_alpha_from_sprite", on_page, bitmap,
         "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"},
        {"sprite_set_alpha_from_sprite", none, bitmap, ""},
        {"sprite_duplicate", vec, 0, "sprite_duplicate: not supported for vector sprites"},
        {"sprite_duplicate", skel, 0, "sprite_duplicate: not supported for skeleton based sprites"},
        {"sprite_save", vec, 0, "sprite_save: not supported for vector sprites"},
        {"sprite_add_from_surface", vec, 0, "sprite_add_from_surface: not supported with vector sprites"},
        {"sprite_add_from_surface", on_page, 0,
         "sprite_add_from_surface() requires the destination sprite to have been duplicated"},
        {"sprite_collision_mask", vec, 0, "sprite_collision_mask: not supported for vector sprites"},
    };
    vector_sprite.m_frameCount = 1;
    // Each function gets just these two arguments, even sprite_save, which takes three elsewhere.
    // The refusal therefore has to come before the remaining arguments matter.
    for (const auto& c : cases)
        EXPECT_EQ(Error(c.name, {c.a, c.b}), c.message) << c.name << " " << c.a << " " << c.b;
    EXPECT_EQ(Real("sprite_get_number", {bitmap}), 2) << "refused merges change nothing";
    // A sprite merged with itself doubles its frames.
    CallArgs("sprite_merge", {bitmap, bitmap});
    EXPECT_EQ(Real("sprite_get_number", {bitmap}), 4);
    // The destination may be a page sprite, although merging into one is refused above: an
    // assignment replaces the frames as a whole and does not add to them.
    CallArgs("sprite_assign", {on_page, bitmap});
    EXPECT_EQ(Real("sprite_get_number", {on_page}), 4);
    // The table was given the addresses of locals of this test, so it has to forget them before
    // they go out of scope.
    Sprite_ClearForTest();
}

TEST_F(ResourceSpriteGLTest, SurfacesBecomeSpritesOnlyWhenTheyCanBeRead) {
    const int32_t surface = Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    const int32_t before = Sprite_Count();
    // No surface has this id. The count taken just before shows that the sprite is not left in the
    // table when the read fails.
    EXPECT_EQ(Real("sprite_create_from_surface", {surface + 40, 0, 0, 8, 8, 0, 0, 0, 0}), -1);
    EXPECT_EQ(Sprite_Count(), before) << "a failed read leaves no empty sprite";
    const int32_t id =
        static_cast<int32_t>(Real("sprite_create_from_surface", {surface, 0, 0, 8, 4, 0, 0, 1, 2}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Real("sprite_get_number", {id}), 1);
    EXPECT_EQ(Real("sprite_get_width", {id}), 8);
    EXPECT_EQ(Real("sprite_get_height", {id}), 4);
    EXPECT_EQ(Real("sprite_get_yoffset", {id}), 2);
    // The region is 4 x 4 while the sprite is 8 x 4. The sprite's size wins, as the width check
    // after it shows.
    CallArgs("sprite_add_from_surface", {id, surface, 0, 0, 4, 4, 0, 0});
    EXPECT_EQ(Real("sprite_get_number", {id}), 2);
    EXPECT_EQ(Real("sprite_get_width", {id}), 8) << "a new frame takes the sprite's size";

    // The older generation registers six arguments: the two flags read as off.
    Register(700);
    CallArgs("sprite_add_from_surface", {id, surface, 0, 0, 4, 4});
    EXPECT_EQ(Real("sprite_get_number", {id}), 3);
    // The older form takes eleven arguments. The result id + 1 also shows that neither the failed
    // creation nor the added frames used up a sprite id.
    EXPECT_EQ(Real("sprite_create_from_surface", {surface, 0, 0, 8, 4, 1, 0, 0, 0, 0, 0}), id + 1);
}

TEST_F(ResourceSpriteGLTest, ResidencyAnswersAndConsoleLines) {
    Save("one.png", GradientPng(8, 8));
    const int32_t id = static_cast<int32_t>(Real("sprite_add", {"one.png", 1, 0, 0, 0, 0}));
    ASSERT_GE(id, 0);
    CSprite vector_sprite, skeleton_sprite;
    vector_sprite.m_type = kSpriteVector;
    skeleton_sprite.m_type = kSpriteSkeleton;
    const int32_t vec = Sprite_AddForTest(&vector_sprite);
    const int32_t skel = Sprite_AddForTest(&skeleton_sprite);
    const int32_t none = skel + 5;
    // Formats the expected console line from a function name and a sprite id. The lines used here
    // fit well within 160 characters; snprintf would cut a longer one short and not write past the
    // end.
    const auto line = [](const char* format, const char* function, int32_t sprite) {
        char text[160];
        std::snprintf(text, sizeof text, format, function, sprite);
        return std::string(text);
    };
    // A missing sprite is reported but still gives 0, while a sprite of the wrong type gives -1.
    // Each case is called twice, once for the printed text and once for the result.
    for (const char* function : {"sprite_prefetch", "sprite_flush"}) {
        EXPECT_EQ(Real(function, {id}), 0) << function;
        EXPECT_EQ(Console(function, {none}), line("%s: Sprite id %d not found\n", function, none));
        EXPECT_EQ(Real(function, {none}), 0);
        EXPECT_EQ(Console(function, {vec}),
                  line("%s: not supported for vector sprites (sprite id %d)\n", function, vec));
        EXPECT_EQ(Real(function, {vec}), -1);
        EXPECT_EQ(Console(function, {skel}),
                  line("%s: spine sprite does not have skeleton (sprite id %d)\n", function, skel));
        EXPECT_EQ(Real(function, {skel}), -1);
    }
    for (const char* function : {"sprite_prefetch_multi", "sprite_flush_multi"}) {
        EXPECT_EQ(Console(function, {5}),
                  std::string(function) + ": parameter should be array of sprite indices\n");
        EXPECT_EQ(Real(function, {5}), -1);
        // A missing id does not end the walk through the array: both ids are reported, in array
        // order.
        EXPECT_EQ(Console(function, {Array({double(none), double(none + 1)})}),
                  line("%s: Sprite id %d not found\n", function, none) +
                      line("%s: Sprite id %d not found\n", function, none + 1));
        EXPECT_EQ(Real(function, {Array({double(none), double(id)})}), 0);
        EXPECT_EQ(Real(function, {Array({})}), 0);
        // The vector sprite stands between a good id and a missing one, so a single unsupported
        // entry is enough to turn the result into -1.
        EXPECT_EQ(Real(function, {Array({double(id), double(vec), double(none)})}), -1);
        EXPECT_EQ(Console(function, {Array({double(vec), double(none)})}),
                  line("%s: not supported for vector sprites (sprite id %d)\n", function, vec))
            << "the first vector sprite ends the call";
    }
    Sprite_ClearForTest();
}

TEST_F(ResourceSpriteGLTest, NineSliceSettingsAttachDetachAndRefuseOtherValues) {
    Save("one.png", GradientPng(8, 8));
    const int32_t id = static_cast<int32_t>(Real("sprite_add", {"one.png", 1, 0, 0, 0, 0}));
    ASSERT_GE(id, 0);
    const V made = CallArgs("sprite_nineslice_create", {});
    ASSERT_EQ(made.Raw().Kind(), kValueStruct);
    EXPECT_EQ(made.Raw().obj->m_kind, kObjectNineSlice);
    CallArgs("sprite_set_nineslice", {id, made});
    // Compares addresses, so the sprite has to hold the very object that was passed in and not a
    // copy. The getter below has to hand out that same object too.
    EXPECT_EQ(Sprite_Data(id)->m_nineSlice, made.Raw().obj);
    const V got = CallArgs("sprite_get_nineslice", {id});
    EXPECT_EQ(got.Raw().obj, made.Raw().obj);
    // The number -1 detaches the settings, and the call answers -1 although it did its work. Any
    // caller that takes the result for a failure code would misread it.
    EXPECT_EQ(Real("sprite_set_nineslice", {id, -1}), -1);
    EXPECT_EQ(Sprite_Data(id)->m_nineSlice, nullptr);
    // Zero is not another way to detach: only a nine-slice object or -1 is taken. The complaint
    // goes to the console and raises no script error.
    EXPECT_EQ(Console("sprite_set_nineslice", {id, 0}),
              "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    EXPECT_EQ(Console("sprite_set_nineslice", {id + 3, -1}),
              "Sprite id " + std::to_string(id + 3) + " not found\n");
    // A wrong number of arguments raises a script error, unlike the wrong values above, which only
    // print a line.
    EXPECT_EQ(Error("sprite_set_nineslice", {id}),
              "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    EXPECT_EQ(Error("sprite_get_nineslice", {id, 1}),
              "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    // A sprite without settings gets new ones attached.
    const V fresh = CallArgs("sprite_get_nineslice", {id});
    ASSERT_EQ(fresh.Raw().Kind(), kValueStruct);
    EXPECT_EQ(Sprite_Data(id)->m_nineSlice, fresh.Raw().obj);
}

TEST_F(ResourceSpriteGLTest, FontsFromFilesAndSprites) {
    // This overload throws when the font file is absent, so the test fails on a machine without
    // DejaVu Sans at this path.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               saveArea_ + "dejavusans.ttf");
    // Size 12, bold, not italic, characters 32 to 126. The table below reads each of these back.
    const int32_t font = static_cast<int32_t>(Real("font_add", {"dejavusans.ttf", 12, 1, 0, 32, 126}));
    ASSERT_GE(font, 0);
    // An unknown font answers differently from row to row: 0 for size and bold, -1 for the first
    // and last character, an empty font name and the text <undefined> as its name.
    const std::vector<CallCase> cases = {
        {"font_exists", {font}, 1},        {"font_get_fontname", {font}, "dejavusans.ttf"},
        {"font_get_size", {font}, 12},     {"font_get_bold", {font}, 1},
        {"font_get_italic", {font}, 0},    {"font_get_first", {font}, 32},
        {"font_get_last", {font}, 126},    {"font_get_name", {font + 9}, "<undefined>"},
        {"font_exists", {font + 9}, 0},    {"font_get_fontname", {font + 9}, ""},
        {"font_get_size", {font + 9}, 0},  {"font_get_first", {font + 9}, -1},
        {"font_get_last", {font + 9}, -1}, {"font_get_bold", {font + 9}, 0},
    };
    for (const CallCase& c : cases) {
        const V got = CallArgs(c.name, c.args);
        EXPECT_TRUE(SameValue(got, c.expected)) << c.name << " gave " << ::testing::PrintToString(got);
    }
    // Both states are set and read back, so neither check can pass merely because of the value the
    // switch started with.
    CallArgs("font_add_enable_aa", {0});
    EXPECT_EQ(Real("font_add_get_enable_aa"), 0);
    CallArgs("font_add_enable_aa", {1});
    EXPECT_EQ(Real("font_add_get_enable_aa"), 1);

    Save("glyphs.png", GradientPng(32, 8));
    const int32_t sprite = static_cast<int32_t>(Real("sprite_add", {"glyphs.png", 4, 0, 0, 0, 0}));
    ASSERT_GE(sprite, 0);
    const int32_t missing = sprite + 7;
    EXPECT_EQ(Error("font_add_sprite", {missing, 65, 1, 0}),
              "Trying to create font from non-existing sprite.");
    EXPECT_EQ(Error("font_add_sprite_ext", {missing, "ABCD", 1, 0}),
              "Trying to create font from non-existing sprite.");
    // Each refused call has exactly one bad id, first the font and then the sprite, so the message
    // shows which of the two was found missing.
    EXPECT_EQ(Error("font_replace_sprite", {font + 9, sprite, 65, 1, 0}),
              "Trying to replace non-existing font.");
    EXPECT_EQ(Error("font_replace_sprite", {font, missing, 65, 1, 0}),
              "Trying to replace font from non-existing sprite.");
    EXPECT_EQ(Error("font_replace_sprite_ext", {font, missing, "AB", 1, 0}),
              "Trying to replace font from non-existing sprite.");
    // The refused replacements above named this font, so its size shows that the sprite is checked
    // before anything of the font is given up.
    EXPECT_EQ(Real("font_get_size", {font}), 12) << "the font is unchanged";
    EXPECT_EQ(Error("font_delete", {font + 9}), "Trying to delete non-existing font.");
    EXPECT_EQ(Real("font_delete", {font}), 1);
    EXPECT_EQ(Real("font_exists", {font}), 0);
}

}  // namespace
