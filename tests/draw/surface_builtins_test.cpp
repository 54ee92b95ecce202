// The surface and screen built-in handlers, called directly on a started graphics core: argument
// checks and their messages, targets, pixels read back, copies under any render state, and PNG
// files of surfaces and of the screen read back with libpng.
#include "draw/surface_builtins.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "core/save_area.h"
#include "draw/draw_state.h"
#include "gfx/builtin_call.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/image_read_back.h"
#include "gfx/screen_read.h"
#include "gfx/texture_draw.h"
#include "room/room_draw.h"
#include "room/room_install.h"
#include "room/window_mapping.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::CallBuiltin;
using gfx_test::Real;

// Compared as a whole string, so a handler that words the error differently fails. surface_resize
// is not in that group: it reports "Surface does not exist" instead.
constexpr const char* kMissing = "Trying to use non-existing surface.";

// Packs red into the lowest byte and alpha into the highest, the layout surface pixels and PNG
// read-backs are compared in: Word(0, 255, 0) is 0xFF00FF00. Components must lie in 0 to 255,
// since nothing masks them and a larger value would spill into its neighbour.
uint32_t Word(int red, int green, int blue, int alpha = 255) {
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(blue) << 16 |
           static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red);
}

// Scope guard: while it lives, a refused call hands back its return value instead of raising a
// script error, so the value itself can be checked.
class SuppressedErrors {
public:
    SuppressedErrors() : was_(g_RuntimeErrorsSuppressed) { g_RuntimeErrorsSuppressed = true; }
    ~SuppressedErrors() { g_RuntimeErrorsSuppressed = was_; }

private:
    // The earlier setting rather than plain false, so nested guards unwind correctly.
    bool was_;
};

// Gives each test a private save area by pointing HOME at a temporary directory, and puts back the
// globals the tests change, so that no test sees the targets, switches or files of another.
class SurfaceBuiltinsTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // The base may skip or fail when no window can be had. Returning here leaves home_ null,
        // which tells TearDown that the environment was not touched.
        if (IsSkipped() || HasFatalFailure()) return;
        home_ = std::make_unique<tessel_test::TempDir>();
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        setenv("HOME", home_->Path().c_str(), 1);
        // The display name is the folder under .config that Saved() builds its paths with; the two
        // must stay the same.
        Game_SetDisplayName("SurfaceBuiltins");
        Room_InstallHooks();  // the window mapping behind the room-space built-ins, as start-up does
    }
    // Targets are popped first, while the graphics core is still up, because a test that stopped
    // at a fatal assertion may have left some on the stack. The base TearDown therefore has to
    // come last.
    void TearDown() override {
        while (Surface_StackDepth() > 0) Surface_PopTarget();
        // These globals outlive the fixture object, so a value set by the resize, depth or tiling
        // test would otherwise leak into the next one.
        g_ApplicationSurface = kNoApplicationSurface;
        g_ApplicationSurfaceResize = {};
        g_SurfaceDepthDisable = false;
        Window_CurrentRoomSize = nullptr;
        if (home_) {
            setenv("HOME", oldHome_.c_str(), 1);
            Game_SetDisplayName("");
        }
        GraphicsWindowTest::TearDown();
    }

    // Where a file saved under a relative name is expected. Subfolders in the name are kept, as in
    // "saved/whole.png".
    std::string Saved(const std::string& name) const {
        return home_->Path() + "/.config/SurfaceBuiltins/" + name;
    }
    static bool Exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    // A surface holding the pixels (rows top down).
    static int32_t SurfaceWith(int width, int height, const std::vector<uint32_t>& pixels) {
        // A non-fatal check, because the ASSERT macros can only be used in functions returning
        // void.
        const int32_t id = Surface_Create(width, height, -1);
        EXPECT_GE(id, 0);
        // The vector must hold at least width * height words; the write takes its size from the
        // arguments, not from the vector.
        WriteTexturePixels(reinterpret_cast<const uint8_t*>(pixels.data()),
                           Texture_GetGLTexture(Surface_GetTexture(id)), 0, 0, width, height);
        return id;
    }
    // Pixel (x, y) of a w x h pattern with every pixel different and alpha below 255.
    static uint32_t Pattern(int x, int y) { return Word(x * 30 + 5, y * 40 + 7, 90, 100 + x + 10 * y); }
    static std::vector<uint32_t> PatternPixels(int width, int height) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = Pattern(x, y);
        return pixels;
    }
    // Returns the surface's words row by row, so pixel (x, y) is at y * width + x. If the read
    // gives no buffer, the words stay zero.
    static std::vector<uint32_t> Read(int32_t id) {
        const int w = Surface_GetWidth(id), h = Surface_GetHeight(id);
        uint8_t* p = ReadSurfacePixels(Texture_GetGLTexture(Surface_GetTexture(id)), 0, 0, w, h);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        if (p) std::memcpy(pixels.data(), p, pixels.size() * 4);
        // The read-back buffer belongs to the caller and goes back to MemoryManager, after its
        // words have been copied out.
        MemoryManager::Free(p);
        return pixels;
    }

    // Null until SetUp gets past the base class; TearDown restores HOME only when it is set.
    std::unique_ptr<tessel_test::TempDir> home_;
    std::string oldHome_;
};

TEST_F(SurfaceBuiltinsTest, CreateRefusesEmptySizesAndExtIsNotSupported) {
    const char* zero =
        "Can't create a surface with either a width or height with a value less than or equal to zero";
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // others convert to it. The sizes cover zero and negative values in either dimension.
    for (const auto& size : {std::pair{0, 10}, {10, -1}, {0, 0}})
        EXPECT_EQ(ScriptErrorOf([&] {
                      CallBuiltin(F_SurfaceCreate, {double(size.first), double(size.second)});
                  }),
                  zero)
            << size.first << " x " << size.second;
    // The smallest size that is accepted, right next to the refused zero.
    const RValue one = CallBuiltin(F_SurfaceCreate, {1, 1});
    ASSERT_TRUE(Surface_Exists(static_cast<int32_t>(Real(one))));
    EXPECT_EQ(Surface_GetWidth(static_cast<int32_t>(Real(one))), 1);

    EXPECT_EQ(ScriptErrorOf([] {
                  CallBuiltin(F_SurfaceCreateExt, {4, 4, 0});
              }),
              "surface_create_ext() not supported");
    // From here to the end of the test the same refused calls return normally, and their fallback
    // values differ: 0 for surface_create, -1 for surface_create_ext.
    SuppressedErrors suppressed;
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceCreate, {0, 5})), 0);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceCreateExt, {4, 4, 0})), -1);
}

TEST_F(SurfaceBuiltinsTest, ResizeChecksSizesAndOnlyRecordsTheApplicationSurface) {
    const int32_t s = Surface_Create(8, 8, -1);
    // An empty error means that the resize must succeed.
    struct Case {
        int width, height;
        const char* error;
    };
    // 8192 is the largest side accepted and 8193 the first refused. One bad dimension is enough to
    // refuse the call, even when the other is fine.
    const Case cases[] = {{8192, 8192, ""},
                          {1, 1, ""},
                          {8193, 4, "Invalid surface dimensions"},
                          {4, 0, "Invalid surface dimensions"},
                          {-2, 4, "Invalid surface dimensions"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Starts undefined because a call that raises an error never assigns it; it is read only
        // for the cases that expect success.
        RValue result = RValue_Undefined();
        EXPECT_EQ(ScriptErrorOf([&] {
                      result = CallBuiltin(F_SurfaceResize, {double(s), double(c.width), double(c.height)});
                  }),
                  c.error);
        if (!*c.error) {
            EXPECT_EQ(Real(result), 1);
            EXPECT_EQ(Surface_GetWidth(s), c.width);
        }
    }
    EXPECT_EQ(ScriptErrorOf([&] {
                  CallBuiltin(F_SurfaceResize, {double(s + 50), 4, 4});
              }),
              "Surface does not exist");

    // Once its id is the application surface's, the same handler takes another path: it returns 1
    // and stores the wanted size with a pending flag, but leaves the surface itself at 16 x 16.
    g_ApplicationSurface = Surface_Create(16, 16, -1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceResize, {double(g_ApplicationSurface), 40, 30})), 1);
    EXPECT_TRUE(g_ApplicationSurfaceResize.pending);
    EXPECT_EQ(g_ApplicationSurfaceResize.width, 40);
    EXPECT_EQ(g_ApplicationSurfaceResize.height, 30);
    const Surface* app = Surface_Find(g_ApplicationSurface);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->width, 16) << "the frame carries the request out";
}

TEST_F(SurfaceBuiltinsTest, FreeIgnoresNegativeIdsAndRefusesATarget) {
    const int32_t s = Surface_Create(4, 4, -1);
    // A negative id is passed over silently, with no error raised.
    EXPECT_EQ(ScriptErrorOf([] { CallBuiltin(F_SurfaceFree, {-1}); }), "");
    // Being a current target is what blocks the free. After the reset below, the same call on the
    // same id goes through.
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceSetTarget, {double(s)})), 1);
    EXPECT_EQ(
        ScriptErrorOf([&] { CallBuiltin(F_SurfaceFree, {double(s)}); }),
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
        "surface stack.");
    // The refusal must come before anything is released.
    EXPECT_TRUE(Surface_Exists(s));
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceResetTarget, {})), 1);
    // A successful free returns undefined, not the 1 that set and reset give.
    const RValue freed = CallBuiltin(F_SurfaceFree, {double(s)});
    EXPECT_EQ(freed.Kind(), kValueUndefined);
    EXPECT_FALSE(Surface_Exists(s));
}

TEST_F(SurfaceBuiltinsTest, QueriesTargetsAndTheDepthSwitch) {
    const int32_t s = Surface_Create(12, 7, -1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceExists, {double(s)})), 1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceExists, {double(s + 9)})), 0);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetWidth, {double(s)})), 12);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetHeight, {double(s)})), 7);
    // Size queries answer -1 for a missing surface instead of raising an error, unlike the
    // handlers that draw, save, copy or read pixels.
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetWidth, {double(s + 9)})), -1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetHeight, {double(s + 9)})), -1);
    const RValue texture = CallBuiltin(F_SurfaceGetTexture, {double(s)});
    // Scripts receive the texture as a pointer-kind value whose 64-bit payload is the texture id.
    EXPECT_EQ(texture.Kind(), kValuePtr);
    EXPECT_EQ(texture.v64, Surface_GetTexture(s));

    const int32_t other = Surface_Create(12, 7, -1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceSetTarget, {double(s)})), 1);
    // The ext form fills slot 1 and leaves slot 0 alone, so both surfaces are bound at once: slot
    // 0 still answers s and slot 1 answers other.
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceSetTargetExt, {1, double(other)})), 1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetTarget, {})), s);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetTargetExt, {0})), s);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetTargetExt, {1})), other);
    // A slot with no surface answers -1 rather than raising an error.
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetTargetExt, {4})), -1);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceResetTarget, {})), 1);
    // The C++ entry point, not the script handler; it has to reach the same target stack, which is
    // why Surface_GetTarget sees the change.
    EXPECT_TRUE(SurfaceSetTarget(other));
    EXPECT_EQ(Surface_GetTarget(), other);
    EXPECT_TRUE(Surface_PopTarget());

    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetDepthDisable, {})), 0);
    EXPECT_EQ(CallBuiltin(F_SurfaceDepthDisable, {1}).Kind(), kValueUndefined);
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetDepthDisable, {})), 1);
    EXPECT_TRUE(g_SurfaceDepthDisable) << "new targets get no depth buffer";
    CallBuiltin(F_SurfaceDepthDisable, {0});
    EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetDepthDisable, {})), 0);
}

TEST_F(SurfaceBuiltinsTest, EveryHandlerThatUsesASurfaceNamesAMissingOne) {
    const int32_t s = Surface_Create(4, 4, -1);
    // An id that no surface created in this test has. It is a double because handlers take their
    // numbers as doubles.
    const double missing = s + 77;
    // The call is stored rather than made, so that the loop can run each one inside ScriptErrorOf.
    // The lambdas capture by reference and must not outlive the test body.
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"draw_surface",
         [&] {
             CallBuiltin(F_DrawSurface, {missing, 0, 0});
         }},
        {"draw_surface_ext",
         [&] {
             CallBuiltin(F_DrawSurfaceExt, {missing, 0, 0, 1, 1, 0, 0xFFFFFF, 1});
         }},
        {"draw_surface_stretched",
         [&] {
             CallBuiltin(F_DrawSurfaceStretched, {missing, 0, 0, 4, 4});
         }},
        {"draw_surface_stretched_ext",
         [&] {
             CallBuiltin(F_DrawSurfaceStretchedExt, {missing, 0, 0, 4, 4, 0xFFFFFF, 1});
         }},
        {"draw_surface_part",
         [&] {
             CallBuiltin(F_DrawSurfacePart, {missing, 0, 0, 2, 2, 0, 0});
         }},
        {"draw_surface_part_ext",
         [&] {
             CallBuiltin(F_DrawSurfacePartExt, {missing, 0, 0, 2, 2, 0, 0, 1, 1, 0xFFFFFF, 1});
         }},
        {"draw_surface_general",
         [&] {
             CallBuiltin(F_DrawSurfaceGeneral, {missing, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1});
         }},
        {"draw_surface_tiled",
         [&] {
             CallBuiltin(F_DrawSurfaceTiled, {missing, 0, 0});
         }},
        {"draw_surface_tiled_ext",
         [&] {
             CallBuiltin(F_DrawSurfaceTiledExt, {missing, 0, 0, 1, 1, 0xFFFFFF, 1});
         }},
        {"surface_save",
         [&] {
             CallBuiltin(F_SurfaceSave, {missing, "a.png"});
         }},
        {"surface_save_part",
         [&] {
             CallBuiltin(F_SurfaceSavePart, {missing, "a.png", 0, 0, 2, 2});
         }},
        {"surface_getpixel",
         [&] {
             CallBuiltin(F_SurfaceGetPixel, {missing, 0, 0});
         }},
        {"surface_getpixel_ext",
         [&] {
             CallBuiltin(F_SurfaceGetPixelExt, {missing, 0, 0});
         }},
        {"surface_copy destination",
         [&] {
             // surface_copy takes the destination first and the source last, and either can be
             // missing, so each side gets its own case with the other one valid.
             CallBuiltin(F_SurfaceCopy, {missing, 0, 0, double(s)});
         }},
        {"surface_copy source",
         [&] {
             CallBuiltin(F_SurfaceCopy, {double(s), 0, 0, missing});
         }},
        {"surface_copy_part",
         [&] {
             CallBuiltin(F_SurfaceCopyPart, {double(s), 0, 0, missing, 0, 0, 2, 2});
         }},
    };
    // The message alone is not enough: a handler that pushed a target or queued a draw before
    // checking the id would leave that behind after the error.
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptErrorOf(c.call), kMissing) << c.name;
        EXPECT_EQ(Surface_StackDepth(), 0) << c.name << ": nothing pushed";
        EXPECT_EQ(PendingCount(), 0) << c.name << ": nothing drawn";
    }
    // Both save cases use this name, so a single check covers them.
    EXPECT_FALSE(Exists(Saved("a.png")));
}

TEST_F(SurfaceBuiltinsTest, GetPixelReadsTheWholeWordOrItsColour) {
    std::vector<uint32_t> pixels(4 * 3, 0);
    pixels[1] = 0xFFFFFFFFu;          // (1, 0) opaque white
    pixels[2 * 4 + 3] = 0x80FF0000u;  // (3, 2) half-transparent blue
    const int32_t s = SurfaceWith(4, 3, pixels);
    // ext is the whole word with alpha on top, colour the same word without its alpha byte.
    struct Case {
        int x, y;
        double ext, colour;
    };
    // For (3, 2) the word 0x80FF0000 must come back as 2164195328: it is above the signed 32-bit
    // range, so a signed conversion would turn it negative. The colour form gives 16711680. The
    // last three positions lie just outside the left, right and bottom edges and read 0 without an
    // error, the same as the transparent pixel at (0, 0).
    const Case cases[] = {{1, 0, 4294967295.0, 16777215.0},
                          {3, 2, double(0x80FF0000u), double(0xFF0000)},
                          {0, 0, 0, 0},
                          {-1, 0, 0, 0},
                          {4, 0, 0, 0},
                          {0, 3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetPixelExt, {double(s), double(c.x), double(c.y)})), c.ext);
        EXPECT_EQ(Real(CallBuiltin(F_SurfaceGetPixel, {double(s), double(c.x), double(c.y)})), c.colour);
    }
}

// Blending and depth testing would mix the half-transparent source into the destination: the
// copy must give the source's pixels exactly and leave the render state as the script had it.
TEST_F(SurfaceBuiltinsTest, CopiesGiveTheSourcePixelsWhateverTheBlendAndRestoreTheState) {
    const int32_t source = SurfaceWith(4, 4, PatternPixels(4, 4));
    const uint32_t green = Word(0, 255, 0);
    // Pattern pixels have blue 90, so none can be mistaken for this green and each untouched
    // destination pixel is recognisable.
    const int32_t whole = SurfaceWith(8, 8, std::vector<uint32_t>(64, green));
    const int32_t part = SurfaceWith(8, 8, std::vector<uint32_t>(64, green));

    GPU_SetBlendMode(1);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    GPUState::SetRenderState(kRenderZTestEnable, 1);
    // Taken after the states above are switched on, and covering every index, so a copy that
    // restores defaults instead of the script's values fails too.
    uint32_t before[kRenderStateCount];
    for (int i = 0; i < kRenderStateCount; ++i) before[i] = GPUState::GetRenderState(i);

    // The 4 x 4 source lands at (2, 3) and fills columns 2 to 5 and rows 3 to 6.
    CallBuiltin(F_SurfaceCopy, {double(whole), 2, 3, double(source)});
    // Takes the 2 x 2 block at (1, 2) of the source to (5, 1). Destination pixel (5, 1) must
    // therefore be Pattern(1, 2): red 35, green 87, alpha 121.
    CallBuiltin(F_SurfaceCopyPart, {double(part), 5, 1, double(source), 1, 2, 2, 2});
    EXPECT_EQ(Surface_StackDepth(), 0);
    for (int i = 0; i < kRenderStateCount; ++i)
        EXPECT_EQ(GPUState::GetRenderState(i), before[i]) << "state " << i;

    // Read only after the states have been compared, so that the read-back cannot influence that
    // comparison.
    const std::vector<uint32_t> a = Read(whole), b = Read(part);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inA = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(a[y * 8 + x], inA ? Pattern(x - 2, y - 3) : green) << "copy at " << x << ", " << y;
            const bool inB = x >= 5 && x < 7 && y >= 1 && y < 3;
            EXPECT_EQ(b[y * 8 + x], inB ? Pattern(x - 5 + 1, y - 1 + 2) : green)
                << "part at " << x << ", " << y;
        }
}

TEST_F(SurfaceBuiltinsTest, SavedSurfacesKeepTheirAlphaAndPartsAreClippedToTheSurface) {
    const int32_t s = SurfaceWith(6, 4, PatternPixels(6, 4));
    // The name has a folder that the new temporary directory does not contain, so the save has to
    // create it.
    CallBuiltin(F_SurfaceSave, {double(s), "saved/whole.png"});
    const gfx_test::ReadImage whole = gfx_test::ReadPngFile(Saved("saved/whole.png"));
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.width, 6);
    ASSERT_EQ(whole.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(gfx_test::PixelAt(whole.rgba, 6, x, y), Pattern(x, y)) << x << ", " << y;

    // left and top give the surface pixel expected at (0, 0) of the file, after clipping.
    struct Case {
        const char* name;
        int x, y, width, height;
        int left, top, savedWidth, savedHeight;  // savedWidth 0: no file
    };
    // In left.png, x = -2 with width 4 spans columns -2 to 1, of which 0 and 1 remain; y = -1 with
    // height 3 likewise leaves rows 0 and 1, giving a 2 x 2 file that starts at surface pixel (0,
    // 0). Areas that are empty, negative or wholly outside write no file, and the largest int
    // sizes shrink to the full 6 x 4.
    const Case cases[] = {
        {"inside.png", 1, 1, 3, 2, 1, 1, 3, 2},
        {"right.png", 4, 2, 5, 5, 4, 2, 2, 2},
        {"left.png", -2, -1, 4, 3, 0, 0, 2, 2},
        {"outside.png", 10, 10, 3, 3, 0, 0, 0, 0},
        {"empty.png", 1, 1, 0, 2, 0, 0, 0, 0},
        {"negative.png", 2, 2, -3, 1, 0, 0, 0, 0},
        {"huge.png", 0, 0, 2147483647, 2147483647, 0, 0, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallBuiltin(F_SurfaceSavePart,
                    {double(s), c.name, double(c.x), double(c.y), double(c.width), double(c.height)});
        if (c.savedWidth == 0) {
            EXPECT_FALSE(Exists(Saved(c.name)));
            continue;
        }
        const gfx_test::ReadImage image = gfx_test::ReadPngFile(Saved(c.name));
        ASSERT_TRUE(image.ok);
        // Fatal, because the loop below indexes the pixels by the expected size.
        ASSERT_EQ(image.width, c.savedWidth);
        ASSERT_EQ(image.height, c.savedHeight);
        for (int y = 0; y < c.savedHeight; ++y)
            for (int x = 0; x < c.savedWidth; ++x)
                EXPECT_EQ(gfx_test::PixelAt(image.rgba, c.savedWidth, x, y), Pattern(c.left + x, c.top + y));
    }
}

TEST_F(SurfaceBuiltinsTest, ScreenSavesAreOpaqueAndPartsStayInsideTheWindow) {
    Graphics_Clear(0x00404040u, 0, 1, 1.0f);
    const int white = SolidTexture(1, 1, 0xFFFFFFFFu);
    // Red over the top-left 16 x 8 pixels, drawn half transparent.
    Texture_DrawExt(white, 0x0000FF, 0, 0, 0, 0, 16, 8, 0, 0.5f);
    // Draws wait in a batch. It has to be flushed before the texture they use is freed and before
    // the screen is read.
    Graphics_FlushBatch();
    Texture_Free(white);
    // The expected colours are taken from the screen rather than computed, so the test does not
    // depend on how the half-transparent blend rounds. Alpha is masked off because the saved file
    // must have 255 there regardless.
    const uint32_t topLeft = Graphics_GetPixel(2, 2) & 0xFFFFFFu;
    const uint32_t rest = Graphics_GetPixel(100, 100) & 0xFFFFFFu;
    // If the rectangle had not been drawn, both samples would be equal and the comparisons below
    // would prove nothing.
    ASSERT_NE(topLeft, rest);

    CallBuiltin(F_ScreenSave, {"screen.png"});
    const gfx_test::ReadImage screen = gfx_test::ReadPngFile(Saved("screen.png"));
    ASSERT_TRUE(screen.ok);
    const WindowRect area = Window_GetAppSurfaceRect();
    EXPECT_EQ(screen.width, area.right - area.left);
    EXPECT_EQ(screen.height, area.bottom - area.top);
    EXPECT_EQ(gfx_test::PixelAt(screen.rgba, screen.width, 2, 2), 0xFF000000u | topLeft);
    EXPECT_EQ(gfx_test::PixelAt(screen.rgba, screen.width, 100, 100), 0xFF000000u | rest);
    // Starts at byte 3 and steps by 4, visiting just the alpha bytes of the RGBA data.
    for (size_t i = 3; i < screen.rgba.size(); i += 4) ASSERT_EQ(screen.rgba[i], 255) << "pixel " << i / 4;

    struct Case {
        const char* name;
        int x, y, width, height;
        int savedWidth, savedHeight;  // 0: no file
    };
    // moved.png asks for columns -10 to 89 and keeps 0 to 89, hence 90 wide. edge.png starts 6
    // columns and 4 rows before the far corner. The last two lie wholly above and wholly right of
    // the window, where no file is written.
    const Case cases[] = {
        {"moved.png", -10, 0, 100, 20, 90, 20},
        {"edge.png", kWidth - 6, kHeight - 4, 100, 100, 6, 4},
        {"above.png", 0, -30, 10, 20, 0, 0},
        {"beyond.png", kWidth, 0, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallBuiltin(F_ScreenSavePart, {c.name, double(c.x), double(c.y), double(c.width), double(c.height)});
        if (c.savedWidth == 0) {
            EXPECT_FALSE(Exists(Saved(c.name)));
            continue;
        }
        const gfx_test::ReadImage image = gfx_test::ReadPngFile(Saved(c.name));
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, c.savedWidth);
        EXPECT_EQ(image.height, c.savedHeight);
    }
    // The sizes alone do not show which columns were kept. Column 2 falls in the 16-column red
    // area and column 20 past it, which holds only if the cut removed the left side.
    const gfx_test::ReadImage moved = gfx_test::ReadPngFile(Saved("moved.png"));
    EXPECT_EQ(gfx_test::PixelAt(moved.rgba, 90, 2, 2), 0xFF000000u | topLeft)
        << "column 0 is window column 0";
    EXPECT_EQ(gfx_test::PixelAt(moved.rgba, 90, 20, 2), 0xFF000000u | rest);
}

TEST_F(SurfaceBuiltinsTest, TiledDrawingCoversTheRoomAndNeedsOne) {
    std::vector<uint32_t> tile(16);
    // Sixteen distinct colours, red rising from 0 to 240 while green falls, so each tile pixel
    // identifies its own position.
    for (int i = 0; i < 16; ++i) tile[i] = Word(i * 16, 255 - i * 16, 7);
    const int32_t source = SurfaceWith(4, 4, tile);
    const int32_t target = SurfaceWith(16, 8, std::vector<uint32_t>(128, 0));
    // Draws with the target bound and always unbinds it before the result is read. An ASSERT in
    // here leaves only the lambda, not the test.
    auto drawInto = [&](BuiltinHandler handler, std::initializer_list<gfx_test::Arg> args) {
        ASSERT_TRUE(Surface_PushTarget(0, target));
        CallBuiltin(handler, args);
        ASSERT_TRUE(Surface_PopTarget());
    };
    drawInto(F_DrawSurfaceTiled, {double(source), 1, 0});
    EXPECT_EQ(Read(target), std::vector<uint32_t>(128, 0)) << "no room, nothing drawn";

    // A lambda without captures, since the hook is a plain function pointer. The room is as large
    // as the target, so the tiles must fill every target pixel.
    Window_CurrentRoomSize = [](int32_t* w, int32_t* h) {
        *w = 16;
        *h = 8;
        return true;
    };
    drawInto(F_DrawSurfaceTiled, {double(source), 1, 0});
    std::vector<uint32_t> pixels = Read(target);
    // With the origin at x = 1, target column 1 shows tile column 0, and column 0 shows tile
    // column 3 of the copy to its left. Adding 3 is the same as subtracting 1 modulo 4 but never
    // goes negative.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixels[y * 16 + x], tile[(x + 3) % 4 + (y % 4) * 4]) << "tiled at " << x << ", " << y;

    drawInto(F_DrawSurfaceTiledExt, {double(source), 0, 0, 2, 2, 0xFFFFFF, 1});
    pixels = Read(target);
    // At scale 2 each tile pixel covers a 2 x 2 block: target (5, 3) maps to tile column 2, row 1,
    // which is tile[6].
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixels[y * 16 + x], tile[(x / 2) % 4 + ((y / 2) % 4) * 4])
                << "scaled at " << x << ", " << y;
}

TEST_F(SurfaceBuiltinsTest, DrawGetPixelReadsTheScreenUnderARoomPosition) {
    Graphics_Clear(0xFF000000u, 0, 1, 1.0f);
    const int white = SolidTexture(1, 1, 0xFFFFFFFFu);
    // Yellow, as red is the low byte, over columns 30 to 33 and rows 20 to 23. (31, 21) lies
    // inside it and (40, 21) on the black background.
    Texture_DrawExt(white, 0x00FFFF, 0, 0, 30, 20, 4, 4, 0, 1);
    Graphics_FlushBatch();
    Texture_Free(white);
    // Without a view record the room position is the window pixel.
    EXPECT_EQ(Real(CallBuiltin(F_DrawGetPixel, {31, 21})), double(0x00FFFF));
    EXPECT_EQ(Real(CallBuiltin(F_DrawGetPixel, {40, 21})), 0);
    // The ext form returns the whole word, so the alpha byte is masked away and only the colour is
    // compared.
    const double whole = Real(CallBuiltin(F_DrawGetPixelExt, {31, 21}));
    EXPECT_EQ(static_cast<uint32_t>(whole) & 0xFFFFFFu, 0x00FFFFu);
}

}  // namespace
