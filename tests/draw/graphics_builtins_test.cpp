// The graphics family through the built-in table on a real game window under Xvfb: the family's
// table section, the drawing-state built-ins, the text conversion, and the primitive, text and
// sprite built-ins compared pixel for pixel with the routines they stand for (sprites read from a
// "SPRT" chunk of the pack writer; a comparison only counts when something was drawn).
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/graphics_builtins.h"
#include "draw/primitives.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "draw/surface_builtins.h"
#include "draw/text.h"
#include "gfx/colour.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_draw.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/render_target.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/chunk_writers.h"
#include "pack/sprite_chunk_writer.h"
#include "pack/vector_data_writer.h"
#include "platform/linux_window.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/path.h"
#include "run/run_frame.h"
#include "runner/hooks_install.h"
#include "support/builtin_call.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// Side of the square test window in pixels. Frame asks for this area and LitCount uses it as the
// row length, so a frame made with another window size would be indexed wrongly.
constexpr int kSize = 64;
// Colours hold red in the low byte, then green, then blue, so 0x0000FF is red and 0xFF0000 is
// blue. The top byte stays clear, because Pixel masks it off before a comparison.
constexpr uint32_t kRed = 0x0000FFu;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kBlue = 0xFF0000u;

// A row's position in kFamily is the id its name must get, so a new row belongs at the place where
// the name is registered. A row put in elsewhere shifts the expected ids of the rows after it.
struct NameCount {
    const char* name;
    int count;
};

// The family in registration order with each name's argument count.
const NameCount kFamily[] = {
    {"display_get_width", 0},
    {"display_get_height", 0},
    {"display_get_frequency", 0},
    {"display_get_orientation", 0},
    {"display_reset", 2},
    {"display_mouse_get_x", 0},
    {"display_mouse_get_y", 0},
    {"display_mouse_set", 2},
    {"draw_enable_drawevent", 1},
    {"display_set_windows_alternate_sync", 1},
    {"display_set_ui_visibility", 1},
    {"display_set_timing_method", 1},
    {"display_get_timing_method", 0},
    {"display_set_sleep_margin", 1},
    {"display_get_sleep_margin", 0},
    {"window_set_visible", 1},
    {"window_get_visible", 0},
    {"window_set_fullscreen", 1},
    {"window_get_fullscreen", 0},
    {"window_set_showborder", 1},
    {"window_get_showborder", 0},
    {"window_set_showicons", 1},
    {"window_get_showicons", 0},
    {"window_set_stayontop", 1},
    {"window_get_stayontop", 0},
    {"window_set_sizeable", 1},
    {"window_get_sizeable", 0},
    {"window_set_caption", 1},
    {"window_get_caption", 0},
    {"window_set_cursor", 1},
    {"window_get_cursor", 0},
    {"window_set_color", 1},
    {"window_set_colour", 1},
    {"window_get_color", 0},
    {"window_get_colour", 0},
    {"window_set_min_width", 1},
    {"window_set_max_width", 1},
    {"window_set_min_height", 1},
    {"window_set_max_height", 1},
    {"window_set_position", 2},
    {"window_set_size", 2},
    {"window_set_rectangle", 4},
    {"window_center", 0},
    {"window_default", 0},
    {"window_get_x", 0},
    {"window_get_y", 0},
    {"window_get_width", 0},
    {"window_get_height", 0},
    {"window_get_visible_rects", 4},
    {"window_mouse_get_x", 0},
    {"window_mouse_get_y", 0},
    {"window_mouse_set", 2},
    {"window_view_mouse_get_x", 1},
    {"window_view_mouse_get_y", 1},
    {"window_view_mouse_set", 3},
    {"window_views_mouse_get_x", 0},
    {"window_views_mouse_get_y", 0},
    {"window_views_mouse_set", 2},
    {"screen_save", 1},
    {"screen_save_part", 5},
    {"draw_getpixel", 2},
    {"draw_getpixel_ext", 2},
    {"draw_set_color", 1},
    {"draw_set_colour", 1},
    {"draw_set_alpha", 1},
    {"draw_get_color", 0},
    {"draw_get_colour", 0},
    {"draw_get_alpha", 0},
    {"make_color_rgb", 3},
    {"make_colour_rgb", 3},
    {"make_color_hsv", 3},
    {"make_colour_hsv", 3},
    {"color_get_red", 1},
    {"colour_get_red", 1},
    {"color_get_green", 1},
    {"colour_get_green", 1},
    {"color_get_blue", 1},
    {"colour_get_blue", 1},
    {"color_get_hue", 1},
    {"colour_get_hue", 1},
    {"color_get_saturation", 1},
    {"colour_get_saturation", 1},
    {"color_get_value", 1},
    {"colour_get_value", 1},
    {"merge_color", 3},
    {"merge_colour", 3},
    {"draw_clear", 1},
    {"draw_clear_alpha", 2},
    {"draw_point", 2},
    {"draw_line", 4},
    {"draw_line_width", 5},
    {"draw_rectangle", 5},
    {"draw_roundrect", 5},
    {"draw_roundrect_ext", 7},
    {"draw_triangle", 7},
    {"draw_circle", 4},
    {"draw_ellipse", 5},
    {"draw_arrow", 5},
    {"draw_button", 5},
    {"draw_healthbar", 11},
    {"draw_path", 4},
    {"draw_point_color", 3},
    {"draw_point_colour", 3},
    {"draw_line_color", 6},
    {"draw_line_colour", 6},
    {"draw_line_width_color", 7},
    {"draw_line_width_colour", 7},
    {"draw_rectangle_color", 9},
    {"draw_rectangle_colour", 9},
    {"draw_roundrect_color", 7},
    {"draw_roundrect_colour", 7},
    {"draw_roundrect_color_ext", 9},
    {"draw_roundrect_colour_ext", 9},
    {"draw_triangle_color", 10},
    {"draw_triangle_colour", 10},
    {"draw_circle_color", 6},
    {"draw_circle_colour", 6},
    {"draw_ellipse_color", 7},
    {"draw_ellipse_colour", 7},
    {"draw_get_circle_precision", 0},
    {"draw_set_circle_precision", 1},
    {"draw_primitive_begin", 1},
    {"draw_primitive_begin_texture", 2},
    {"draw_primitive_end", 0},
    {"draw_vertex", 2},
    {"draw_vertex_color", 4},
    {"draw_vertex_colour", 4},
    {"draw_vertex_texture", 4},
    {"draw_vertex_texture_color", 6},
    {"draw_vertex_texture_colour", 6},
    {"sprite_get_uvs", 2},
    {"font_get_uvs", 2},
    {"font_get_info", 1},
    {"font_cache_glyph", 2},
    {"sprite_get_texture", 2},
    {"sprite_get_info", 1},
    {"font_get_texture", 1},
    {"texture_get_width", 1},
    {"texture_get_height", 1},
    {"texture_preload", 1},
    {"texture_set_priority", 2},
    {"texture_global_scale", 1},
    {"texture_get_uvs", 1},
    {"draw_get_font", 0},
    {"draw_set_font", 1},
    {"draw_get_halign", 0},
    {"draw_set_halign", 1},
    {"draw_get_valign", 0},
    {"draw_set_valign", 1},
    {"string_width", 1},
    {"string_height", 1},
    {"string_width_ext", 3},
    {"string_height_ext", 3},
    {"draw_text", 3},
    {"draw_text_ext", 5},
    {"draw_text_transformed", 6},
    {"draw_text_ext_transformed", 8},
    {"draw_text_color", 8},
    {"draw_text_colour", 8},
    {"draw_text_transformed_color", 11},
    {"draw_text_transformed_colour", 11},
    {"draw_text_ext_color", 10},
    {"draw_text_ext_colour", 10},
    {"draw_text_ext_transformed_color", 13},
    {"draw_text_ext_transformed_colour", 13},
    {"draw_self", 0},
    {"draw_sprite", 4},
    {"draw_sprite_ext", 9},
    {"draw_sprite_pos", 11},
    {"draw_sprite_stretched", 6},
    {"draw_sprite_stretched_ext", 8},
    {"draw_sprite_part", 8},
    {"draw_sprite_part_ext", 12},
    {"draw_sprite_general", 16},
    {"draw_sprite_tiled", 4},
    {"draw_sprite_tiled_ext", 8},
    {"shader_enable_corner_id", 1},
    {"surface_create", 2},
    {"surface_create_ext", 3},
    {"surface_resize", 3},
    {"surface_free", 1},
    {"surface_exists", 1},
    {"surface_get_width", 1},
    {"surface_get_height", 1},
    {"surface_get_texture", 1},
    {"surface_get_target", 0},
    {"surface_set_target", 1},
    {"surface_get_target_ext", 1},
    {"surface_set_target_ext", 2},
    {"surface_reset_target", 0},
    {"surface_depth_disable", 1},
    {"surface_get_depth_disable", 0},
    {"draw_surface", 3},
    {"draw_surface_ext", 8},
    {"draw_surface_stretched", 5},
    {"draw_surface_stretched_ext", 7},
    {"draw_surface_part", 7},
    {"draw_surface_part_ext", 11},
    {"draw_surface_general", 15},
    {"draw_surface_tiled", 3},
    {"draw_surface_tiled_ext", 7},
    {"surface_save", 2},
    {"surface_save_part", 6},
    {"surface_getpixel", 3},
    {"surface_getpixel_ext", 3},
    {"surface_copy", 4},
    {"surface_copy_part", 8},
    {"skeleton_animation_set", 1},
    {"skeleton_animation_get", 0},
    {"skeleton_animation_mix", 3},
    {"skeleton_animation_set_ext", 2},
    {"skeleton_animation_get_ext", 1},
    {"skeleton_animation_get_duration", 1},
    {"skeleton_animation_get_frames", 1},
    {"skeleton_animation_clear", 1},
    {"skeleton_skin_set", 2},
    {"skeleton_skin_get", 2},
    {"skeleton_attachment_set", 2},
    {"skeleton_attachment_get", 2},
    {"skeleton_attachment_create", 8},
    {"skeleton_attachment_create_colour", 10},
    {"skeleton_attachment_create_color", 10},
    {"skeleton_collision_draw_set", 1},
    {"skeleton_bone_data_get", 2},
    {"skeleton_bone_data_set", 2},
    {"skeleton_bone_state_get", 2},
    {"skeleton_bone_state_set", 2},
    {"draw_skeleton", 11},
    {"draw_skeleton_time", 11},
    {"draw_skeleton_instance", 11},
    {"draw_skeleton_collision", 9},
    {"draw_enable_skeleton_blendmodes", 1},
    {"draw_get_enable_skeleton_blendmodes", 0},
    {"skeleton_animation_list", 2},
    {"skeleton_skin_list", 2},
    {"skeleton_bone_list", 2},
    {"skeleton_slot_list", 2},
    {"skeleton_slot_data", 2},
    {"skeleton_slot_data_instance", 1},
    {"skeleton_slot_colour_set", 3},
    {"skeleton_slot_color_set", 3},
    {"skeleton_slot_colour_get", 1},
    {"skeleton_slot_color_get", 1},
    {"skeleton_slot_alpha_get", 1},
    {"skeleton_animation_get_frame", 1},
    {"skeleton_animation_set_frame", 2},
    {"skeleton_animation_get_event_frames", 2},
    {"skeleton_get_minmax", 0},
    {"skeleton_get_num_bounds", 0},
    {"skeleton_get_bounds", 1},
    {"skeleton_find_slot", 3},
    {"draw_enable_swf_aa", 1},
    {"draw_set_swf_aa_level", 1},
    {"draw_get_swf_aa_level", 0},
};

RValue N(double v) {
    return RValue_Real(v);
}

// Makes a string value that has to be freed by someone. Values handed to Call are released there;
// one that stays in the test, such as long_value further down, needs its own RValue_Free.
RValue S(const char* text) {
    RValue v = RValue_Undefined();
    RValue_InitString(&v, text);
    return v;
}

class GraphicsBuiltinsTest : public ::testing::Test {
protected:
    // The order matters: the window has to exist before the graphics device starts on it, and a
    // frame has to be open before anything is drawn. A skip or a failed ASSERT ends this function
    // early, but the test framework still runs TearDown, which therefore checks how far the start
    // got.
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(kSize, kSize);
        Runner_InstallHooks();  // the instances, paths and rooms the built-ins reach, as start-up does
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, kSize, kSize, 0));
        ASSERT_TRUE(Start_Frame());
        Draw_InitPrimitives();
        Draw_ResetState();
        // Emptied first, so that the family's first name gets id 0; the test of the ids compares
        // them with kFamily by position.
        Builtin_ClearTable();
        Graphics_RegisterFunctions();
        result_ = RValue_Undefined();
    }

    void TearDown() override {
        // The table is empty when SetUp stopped before registering, and then there is nothing to
        // call. Otherwise the two settings go back to off and level 1, the level that the drawing
        // state test expects at its start. This has to happen before Builtin_ClearTable, since
        // Call finds its handler by name.
        if (g_BuiltinTable.count > 0) {
            Call("draw_enable_swf_aa", {N(0)});
            Call("draw_set_swf_aa_level", {N(1)});
        }
        RValue_Free(&result_);
        // Process-wide switches that single tests turn on and that an early exit from a test can
        // leave on. The next test in the same process has to find them at these values.
        g_CornerIdMode = false;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        Run_DrawEnabled = true;
        Builtin_ClearTable();
        // Without a display neither window nor device was made, so the graphics shutdown below has
        // nothing to work on.
        if (!Window_GetDisplay()) return;
        Draw_ResetState(true);
        Graphics_ResetBatch();
        while (RenderTarget_Depth() > 0) RenderTarget_Pop();
        // Targets are popped before the surfaces are freed, so no freed surface is left as the
        // current target. Both steps need the device, which is shut down after them, and the
        // window goes last.
        Surface_FreeAll();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Window_Destroy();
    }

    // Calls a built-in by name as compiled code does; the call takes the argument values and
    // releases them afterwards, also when the call raises.
    const RValue& Call(const char* name, std::vector<RValue> args) {
        // The null instance means that there is no caller. The calls share result_, so a result
        // has to be read before the next call overwrites it.
        return tessel_test::CallBuiltin(nullptr, result_, name, std::move(args));
    }
    // The kind check records a failure and goes on, since a fatal assertion can't be used in a
    // function that returns a value.
    double Real(const char* name, std::vector<RValue> args) {
        const RValue& r = Call(name, std::move(args));
        EXPECT_EQ(r.Kind(), kValueNumber) << name;
        return r.real;
    }
    // Gives an empty string when the call raises nothing, which some tests use to show that an
    // argument was never read. The arguments are moved into the call, so the lambda is good for
    // one run.
    std::string ErrorOf(const char* name, std::vector<RValue> args) {
        return ScriptErrorOf([&] { Call(name, std::move(args)); });
    }

    // The whole back buffer, after the batch is flushed.
    static std::vector<uint8_t> Frame() {
        // Passed by address, so the copy below uses whatever size the read leaves in them: 64 * 64
        // * 4 = 16384 bytes for the whole window. A null read gives an empty vector, which
        // SameLitFrames reports as a failure.
        int w = kSize, h = kSize;
        uint8_t* pixels = ReadScreenPixels(0, 0, &w, &h);
        std::vector<uint8_t> out;
        if (pixels) out.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
        MemoryManager::Free(pixels);
        return out;
    }
    // Pixels of a frame cleared black that something lit.
    static int LitCount(const std::vector<uint8_t>& frame, int x0 = 0, int y0 = 0, int x1 = kSize,
                        int y1 = kSize) {
        // Counts inside a rectangle whose right and lower edges, x1 and y1, are not part of it, so
        // the defaults cover the window exactly.
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Rows follow each other without padding, four bytes to a pixel: (10, 2) starts at
                // (2 * 64 + 10) * 4 = 552.
                const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
                // A pixel counts once if one of its three colour bytes is non-zero. The fourth
                // byte is left out, since an opaque black clear sets it too. The size test makes
                // an empty or short frame count as unlit where it has no data.
                if (at + 3 <= frame.size() && (frame[at] | frame[at + 1] | frame[at + 2]) != 0) ++lit;
            }
        return lit;
    }
    // Two frames that must match; two blank frames match too, which would prove nothing.
    static ::testing::AssertionResult SameLitFrames(const std::vector<uint8_t>& a,
                                                    const std::vector<uint8_t>& b) {
        // The order gives the most telling failure: a missing frame would otherwise be reported as
        // blank, and a blank one as a difference.
        if (a.empty() || b.empty()) return ::testing::AssertionFailure() << "a frame was not read back";
        if (LitCount(a) == 0) return ::testing::AssertionFailure() << "the first frame is blank";
        if (LitCount(b) == 0) return ::testing::AssertionFailure() << "the second frame is blank";
        if (a != b) return ::testing::AssertionFailure() << "the frames differ";
        return ::testing::AssertionSuccess();
    }
    // The mask drops the top byte, so the result compares directly with kRed and the other
    // colours.
    static uint32_t Pixel(int x, int y) { return Graphics_GetPixel(x, y) & 0xFFFFFFu; }
    static void ClearBlack() { Draw_Clear(0xFF000000u); }
    // Draws each way on a black frame; both must light the same pixels.
    static ::testing::AssertionResult DrawSame(const std::function<void()>& first,
                                               const std::function<void()>& second) {
        // The first frame has to be read back before the second clear wipes it. Colour, alpha or
        // alignment set before this call apply to both ways, but a setting that the first way
        // changes carries over into the second.
        ClearBlack();
        first();
        const std::vector<uint8_t> through_first = Frame();
        ClearBlack();
        second();
        return SameLitFrames(through_first, Frame());
    }

    RValue result_;
};

TEST_F(GraphicsBuiltinsTest, TheFamilyTakesItsIdsInOrderWithItsCountsAndTwins) {
    const int count = static_cast<int>(std::size(kFamily));
    // These two checks are fatal because the loops below index the table up to kFamily's length.
    ASSERT_EQ(count, kGraphicsBuiltinCount);
    ASSERT_EQ(g_BuiltinTable.count, count);
    for (int id = 0; id < count; ++id) {
        const BuiltinFunction& entry = g_BuiltinTable.entries[id];
        EXPECT_STREQ(entry.name, kFamily[id].name) << "id " << id;
        EXPECT_EQ(entry.argumentCount, kFamily[id].count) << kFamily[id].name;
        EXPECT_NE(entry.handler, nullptr) << kFamily[id].name;
    }

    // Names share a handler only as twins: each "colour" name with its "color" spelling, and
    // skeleton_animation_get with its _ext form. Any other sharing is a name wired to the wrong
    // handler.
    auto twin_of = [](std::string name) {
        // Gives the name whose handler should be shared, or the name itself when it stands alone:
        // draw_set_colour becomes draw_set_color, and draw_line stays as it is. The parameter is a
        // copy, so the replacement leaves the table's name untouched.
        const size_t at = name.find("colour");
        if (at != std::string::npos) return name.replace(at, 6, "color");
        return name == "skeleton_animation_get_ext" ? std::string("skeleton_animation_get") : name;
    };
    std::map<BuiltinHandler, std::string> first_name;
    int twins = 0;
    for (int id = 0; id < count; ++id) {
        const BuiltinFunction& entry = g_BuiltinTable.entries[id];
        const std::string twin = twin_of(entry.name);
        if (twin != entry.name) {
            int32_t twin_id = -1;
            // The twin is looked up by name and not in first_name, because it may have the higher
            // id: skeleton_slot_colour_set is registered before skeleton_slot_color_set.
            ASSERT_TRUE(Builtin_FindId(twin.c_str(), &twin_id)) << twin;
            EXPECT_EQ(g_BuiltinTable.entries[twin_id].handler, entry.handler) << entry.name;
            ++twins;
            continue;
        }
        // emplace keeps the earlier entry when the handler is already a key, so a failure can name
        // both sharers.
        const auto [at, added] = first_name.emplace(entry.handler, entry.name);
        EXPECT_TRUE(added) << entry.name << " runs the handler of " << at->second;
    }
    // These are 31 names with the "colour" spelling plus skeleton_animation_get_ext. Adding
    // another pair of spellings to the family means raising this number.
    EXPECT_EQ(twins, 32);
    int32_t none = 0;
    EXPECT_FALSE(Builtin_FindId("tileset_get_texture", &none));
    EXPECT_FALSE(Builtin_FindId("tileset_get_uvs", &none));
}

// Every handler called as compiled code calls it with fewer arguments than its count, under
// suppressed errors: the sanitizer build catches any read past what the caller passed.
TEST_F(GraphicsBuiltinsTest, SurfaceAndScreenRowsRunTheSurfaceHandlers) {
    struct Row {
        const char* name;
        BuiltinHandler handler;
        int32_t count;
    };
    // Compares handler pointers, which the check of names and counts can't do: two rows with equal
    // counts, such as draw_getpixel_ext and surface_create, could have their handlers swapped
    // without it noticing.
    const Row rows[] = {{"surface_create", F_SurfaceCreate, 2},
                        {"draw_surface_general", F_DrawSurfaceGeneral, 15},
                        {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
                        {"surface_copy_part", F_SurfaceCopyPart, 8},
                        {"screen_save_part", F_ScreenSavePart, 5},
                        {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
                        {"draw_getpixel_ext", F_DrawGetPixelExt, 2}};
    for (const Row& row : rows) {
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(row.name, &id)) << row.name;
        EXPECT_EQ(g_BuiltinTable.entries[id].handler, row.handler) << row.name;
        EXPECT_EQ(g_BuiltinTable.entries[id].argumentCount, row.count) << row.name;
    }
}

TEST_F(GraphicsBuiltinsTest, ShortCallsNeverReadPastTheirArguments) {
    // With errors suppressed, a handler that misses an argument notes the error and returns, so
    // the loop gets to the last id. A raised error would end the test at the first such handler.
    g_RuntimeErrorsSuppressed = true;
    for (int id = 0; id < kGraphicsBuiltinCount; ++id) {
        const BuiltinFunction entry = g_BuiltinTable.entries[id];
        // Tries a call without arguments and one that is a single argument short: a count of 4
        // gives argc 0 and 3. For a count of 1 the step would be 0 and the loop endless, which max
        // prevents; a count of 0 gives no call, as nothing can be missing.
        for (int argc = 0; argc < entry.argumentCount; argc += std::max(1, entry.argumentCount - 1)) {
            // Arrays of exactly argc elements put the first missing argument outside the
            // allocation, where the sanitizer notices a read. A fixed array of the largest size
            // would hide it.
            std::unique_ptr<RValue[]> args(argc > 0 ? new RValue[argc] : nullptr);
            std::unique_ptr<RValue*[]> pointers(argc > 0 ? new RValue*[argc] : nullptr);
            for (int i = 0; i < argc; ++i) {
                args[i] = RValue_Real(1);
                pointers[i] = &args[i];
            }
            RValue result = RValue_Undefined();
            Builtin_Call(nullptr, nullptr, result, argc, id, pointers.get());
            RValue_Free(&result);
        }
    }
    // Drops the vertices that handlers may have queued from these meaningless arguments, so that
    // they aren't drawn later.
    Graphics_ResetBatch();
}

TEST_F(GraphicsBuiltinsTest, WrongKindsRaiseTheGettersErrorWithNameAndPosition) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* expected;
    };
    RValue undefined = RValue_Undefined();
    // Positions in the messages count from 1, so the string at index 8 of draw_healthbar is
    // argument 9. The first two rows share one handler, yet each message has to carry the spelling
    // that was called.
    const Case cases[] = {
        {"draw_set_colour",
         {S("red")},
         "draw_set_colour argument 1 incorrect type (string) expecting a Number"},
        {"draw_set_color",
         {S("red")},
         "draw_set_color argument 1 incorrect type (string) expecting a Number"},
        {"draw_line", {N(0), N(0), S("x"), N(1)}, "draw_line argument 3 incorrect type (string)"},
        {"draw_healthbar",
         {N(0), N(0), N(9), N(9), N(50), N(0), N(0), N(0), S("up"), N(1), N(1)},
         "draw_healthbar argument 9 incorrect type (string) expecting a Number"},
        // The text is any value; the first argument read after it is x.
        {"draw_text", {undefined, N(0), N(1)}, "draw_text argument 1 incorrect type (undefined)"},
        {"string_width_ext", {S("a"), N(1), S("w")}, "string_width_ext argument 3 incorrect type (string)"},
        // Short calls read the missing positions as undefined.
        {"draw_point", {N(1)}, "draw_point argument 2 incorrect type (undefined)"},
    };
    for (const Case& c : cases) {
        const std::string message = ErrorOf(c.name, c.args);
        // Looks for the expected part inside the message, so text around it doesn't matter.
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    }
    Graphics_ResetBatch();
}

TEST_F(GraphicsBuiltinsTest, ColourArithmetic) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double expected;
    };
    // Channels are packed as r + 256 * g + 65536 * b without a limit: (1, 2, 3) gives 197121, r =
    // 256 spills into green, and b = 32768 reaches 2 to the power 31, which wraps to -2147483648.
    // Halfway between 0 and 0xFF lies 127.5, rounded to 128, hence 0x808080.
    const Case cases[] = {
        {"make_colour_rgb", {N(256), N(0), N(0)}, 256},
        {"make_colour_rgb", {N(-1), N(0), N(0)}, -1},
        {"make_color_rgb", {N(1), N(2), N(3)}, 1 + 2 * 256 + 3 * 65536},
        {"make_colour_rgb", {N(0), N(0), N(32768)}, -2147483648.0},
        {"colour_get_red", {N(0x123456)}, 0x56},
        {"colour_get_green", {N(0x123456)}, 0x34},
        {"color_get_blue", {N(0x123456)}, 0x12},
        {"merge_colour", {N(0x102030), N(0x405060), N(0)}, 0x102030},
        {"merge_colour", {N(0x102030), N(0x405060), N(1)}, 0x405060},
        {"merge_color", {N(0), N(0xFFFFFF), N(0.5)}, 0x808080},
        // Halves round to the even neighbour in each channel: 0.5, 1.5, 2.5 become 0, 2, 2.
        {"merge_colour", {N(0), N(0x050301), N(0.5)}, 0x020200},
        // 2 × 0xC0 − 0x40 = 0x140, wrapped to 0x40 in each channel.
        {"merge_colour", {N(0x404040), N(0xC0C0C0), N(2)}, 0x404040},
        {"make_colour_hsv", {N(0), N(0), N(300)}, 0xFFFFFF},
        {"make_colour_hsv", {N(0), N(255), N(255)}, kRed},
        {"colour_get_value", {N(kBlue)}, 255},
        {"colour_get_saturation", {N(0x808080)}, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Real(c.name, c.args), c.expected) << c.name;
    // The typed entries are held to the same results as the built-ins, including the spill for 256
    // and -1.
    EXPECT_EQ(MakeColourRGB(256, 0, 0), 256);
    EXPECT_EQ(MakeColourRGB(-1, 0, 0), -1);
    EXPECT_EQ(ColourGetRed(0x123456), 0x56);
    EXPECT_EQ(ColourGetGreen(0x123456), 0x34);
    EXPECT_EQ(ColourGetBlue(0x123456), 0x12);
    float h = 0, s = 0, v = 0;
    // The hue is compared with what Colour_ToHSV computes, so this test doesn't fix the scale in
    // which a hue is given.
    Colour_ToHSV(kGreen, &h, &s, &v);
    EXPECT_DOUBLE_EQ(Real("colour_get_hue", {N(kGreen)}), h);
}

TEST_F(GraphicsBuiltinsTest, DrawingStateReadsBackThroughItsGetters) {
    EXPECT_EQ(Real("draw_get_swf_aa_level", {}), 1) << "at start";
    // The top byte 0x7F is dropped, and 0x112233 remains.
    Call("draw_set_colour", {N(0x7F112233)});
    EXPECT_EQ(Real("draw_get_colour", {}), 0x112233);
    // The alpha is stored as a whole number up to 255: 0.5 * 255 = 127.5 becomes 127. The getter
    // is therefore checked against Draw_GetAlpha and not against 0.5, with a tolerance of 0.
    Call("draw_set_alpha", {N(0.5)});
    EXPECT_NEAR(Real("draw_get_alpha", {}), Draw_GetAlpha(), 0);
    EXPECT_EQ(g_DrawAlpha, 127);

    struct Case {
        const char* setter;
        const char* getter;
        double value, expected;
    };
    // Values out of range are replaced and raise nothing. An unknown alignment becomes 0. The
    // circle precision is cut to a multiple of 4 and held between 4 and 64, so 30 gives 28 and 100
    // gives 64. The level is held between 0 and 1 with its fraction kept, and an index without a
    // font becomes -1.
    const Case cases[] = {
        {"draw_set_halign", "draw_get_halign", 2, 2},
        {"draw_set_halign", "draw_get_halign", 3, 0},
        {"draw_set_halign", "draw_get_halign", -1, 0},
        {"draw_set_valign", "draw_get_valign", 1, 1},
        {"draw_set_valign", "draw_get_valign", 3, 0},
        {"draw_set_circle_precision", "draw_get_circle_precision", 2, 4},
        {"draw_set_circle_precision", "draw_get_circle_precision", 30, 28},
        {"draw_set_circle_precision", "draw_get_circle_precision", 100, 64},
        {"draw_set_swf_aa_level", "draw_get_swf_aa_level", 2, 1},
        {"draw_set_swf_aa_level", "draw_get_swf_aa_level", -1, 0},
        {"draw_set_swf_aa_level", "draw_get_swf_aa_level", 0.25, 0.25},
        {"draw_set_font", "draw_get_font", 12345, -1},
    };
    for (const Case& c : cases) {
        Call(c.setter, {N(c.value)});
        EXPECT_EQ(Real(c.getter, {}), c.expected) << c.setter << "(" << c.value << ")";
    }
    // The typed setters apply the same replacements: 7 is no vertical alignment and gives 0, and
    // -5 is no font and gives -1.
    DrawSetHAlign(1);
    EXPECT_EQ(Text_GetHAlign(), 1);
    DrawSetVAlign(7);
    EXPECT_EQ(Text_GetVAlign(), 0);
    DrawSetFont(-5);
    EXPECT_EQ(Text_GetFont(), -1);

    // Each of the three switches is turned both ways, so a handler that ignored its argument would
    // fail one of its two checks.
    Call("draw_enable_drawevent", {N(0)});
    EXPECT_FALSE(Run_DrawEnabled);
    Call("draw_enable_drawevent", {N(1)});
    EXPECT_TRUE(Run_DrawEnabled);
    Call("shader_enable_corner_id", {N(1)});
    EXPECT_TRUE(g_CornerIdMode);
    Call("shader_enable_corner_id", {N(0)});
    EXPECT_FALSE(g_CornerIdMode);
    Call("draw_enable_swf_aa", {N(1)});
    EXPECT_TRUE(Graphics_SwfAntialiasing());
    Call("draw_enable_swf_aa", {N(0)});
    EXPECT_FALSE(Graphics_SwfAntialiasing());
    // Setters leave the result undefined.
    EXPECT_EQ(Call("draw_set_colour", {N(1)}).Kind(), kValueUndefined);
}

TEST_F(GraphicsBuiltinsTest, ClearsWriteOpaqueOrTheGivenAlpha) {
    // An off-screen target, so that the alpha written by a clear can be read back from its
    // texture. It isn't freed here; Surface_FreeAll in TearDown takes care of it.
    const int32_t surface = Surface_Create(8, 8, -1);
    ASSERT_TRUE(Surface_Exists(surface));
    ASSERT_TRUE(Surface_PushTarget(0, surface));
    // The batch is flushed first, so that queued work has reached the texture when it is read. The
    // alpha of the centre pixel (4, 4) lies at byte (4 * 8 + 4) * 4 + 3 = 147. A failed read
    // returns 0, but the EXPECT has recorded the failure by then.
    auto alpha_at_centre = [&] {
        Graphics_FlushBatch();
        uint8_t* pixels = ReadSurfacePixels(Texture_GetGLTexture(Surface_GetTexture(surface)), 0, 0, 8, 8);
        EXPECT_NE(pixels, nullptr);
        const uint8_t alpha = pixels ? pixels[(4 * 8 + 4) * 4 + 3] : 0;
        MemoryManager::Free(pixels);
        return alpha;
    };
    // Starting from alpha 0 shows that the 255 found after draw_clear was written by that call,
    // although the colour passed to it has a zero top byte.
    Call("draw_clear_alpha", {N(kRed), N(0)});
    EXPECT_EQ(alpha_at_centre(), 0);
    Call("draw_clear", {N(0x00000000 + kGreen)});
    EXPECT_EQ(alpha_at_centre(), 255);
    Call("draw_clear_alpha", {N(kBlue), N(1)});
    EXPECT_EQ(alpha_at_centre(), 255);
    Surface_PopTarget();
}

TEST_F(GraphicsBuiltinsTest, ValuesTurnIntoTheirTextFormForDrawing) {
    // Setting an element turns the undefined value into an array. It holds memory from then on and
    // is freed at the end of the test.
    RValue array = RValue_Undefined();
    for (int i = 0; i < 3; ++i) {
        RValue item = RValue_Real(i + 1);
        Array_SetElement(&array, &item, nullptr, i);
    }
    // Longer than the 1024 passed to Graphics_ValueToText below, so a buffer fixed at that size
    // would cut it. The 5000 characters have to come back whole.
    const std::string long_text(5000, 'q');
    RValue long_value = S(long_text.c_str());
    RValue number = RValue_Real(12.5);
    RValue whole = RValue_Real(7);
    struct Case {
        const RValue* value;
        std::string expected;
    };
    // A number with a fraction gets two decimals, so 12.5 becomes "12.50", while a whole number
    // gets none. An array is written in brackets with its elements separated by commas.
    const Case cases[] = {{&number, "12.50"}, {&whole, "7"}, {&array, "[ 1,2,3 ]"}, {&long_value, long_text}};
    for (const Case& c : cases) {
        char* text = Graphics_ValueToText(c.value, 1024);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.expected);
        // The text belongs to the caller and has to be released with MemoryManager::Free, also
        // when it was longer than the size asked for.
        MemoryManager::Free(text);
    }
    RValue_Free(&array);
    RValue_Free(&long_value);
}

TEST_F(GraphicsBuiltinsTest, TextHandlersFreeTheirTextWhenALaterArgumentFails) {
    auto array = [] {
        RValue value = RValue_Undefined();
        RValue item = RValue_Real(1);
        Array_SetElement(&value, &item, nullptr, 0);
        return value;
    };
    // The blocks a run of failing calls leaves behind; the error machinery may keep some of its
    // own, as much for a handler without text as for one with.
    const std::string long_text(3000, 't');
    // Returns how many more heap blocks exist after 20 failing calls. The array at bad_position is
    // no number, so reading it raises. A handler that lost its text on the way out would leave at
    // least one block per call, 20 more than the control.
    auto left_behind = [&](const char* name, int count, int text_position, int bad_position) {
        const int64_t before = MemoryManager_GetStats().heapBlocks;
        for (int i = 0; i < 20; ++i) {
            std::vector<RValue> args;
            for (int k = 0; k < count; ++k)
                args.push_back(k == text_position  ? S(long_text.c_str())
                               : k == bad_position ? array()
                                                   : N(1));
            EXPECT_NE(ErrorOf(name, std::move(args)), "") << name;
        }
        return MemoryManager_GetStats().heapBlocks - before;
    };
    left_behind("draw_line", 4, 0, 3);  // whatever the first error builds once
    // draw_line converts nothing to text, so its figure is the share of the error machinery alone.
    // It is given the same long string and array as the text handlers, so that the arguments
    // themselves make no difference.
    const int64_t control = left_behind("draw_line", 4, 0, 3);
    // draw_text converts the text in its third argument before it reads x, the first one. The
    // failure at x therefore finds the text already allocated.
    EXPECT_EQ(left_behind("draw_text", 3, 2, 0), control);
    // The bad value is the thirteenth and last argument, so the text is held while the arguments
    // between are read, and it has to be freed even then.
    EXPECT_EQ(left_behind("draw_text_ext_transformed_colour", 13, 2, 12), control);
    Graphics_ResetBatch();
}

TEST_F(GraphicsBuiltinsTest, MeasuresAreWholeNumbersOfTheCurrentFont) {
    // The plain forms stand for -1 as both separation and width; the _ext forms take the two as
    // arguments, in that order.
    EXPECT_EQ(Real("string_width", {S("")}), 0);
    EXPECT_EQ(Real("string_width", {S("abc")}), Text_Width("abc", -1, -1));
    EXPECT_EQ(Real("string_height", {S("a#b")}), Text_Height("a#b", -1, -1));
    EXPECT_EQ(Real("string_width_ext", {S("aaa bbb"), N(-1), N(-1)}), Text_Width("aaa bbb", -1, -1));
    // 20 and 1 are unequal, so a handler that swapped separation and width would measure another
    // height.
    EXPECT_EQ(Real("string_height_ext", {S("aaa bbb"), N(20), N(1)}), Text_Height("aaa bbb", 20, 1));
    // Numbers are measured in their text form.
    EXPECT_EQ(Real("string_width", {N(42)}), Text_Width("42", -1, -1));
}

// Each primitive built-in against the routine it stands for, with the same values: the pixels
// must match and something must have been drawn.
TEST_F(GraphicsBuiltinsTest, PrimitiveBuiltinsDrawWhatTheirRoutinesDraw) {
    // DrawSame runs the two closures later, each on its own cleared frame. The built-ins take
    // coordinates first and colours after them, while the routines take colours and the outline
    // flag first, so a value handed on in the wrong place changes the picture.
    struct Case {
        const char* what;
        std::function<void()> builtin;
        std::function<void()> routine;
    };
    // Copies in the type that N takes. The closures hold them by reference, so they have to stay
    // in scope until the loop at the end of the test has run.
    const double red = kRed, green = kGreen, blue = kBlue;
    const Case cases[] = {
        {"point",
         [&] {
             Call("draw_point", {N(5), N(6)});
         },
         [] { Draw_Point(5, 6); }},
        {"point colour",
         [&] {
             Call("draw_point_colour", {N(5), N(6), N(green)});
         },
         [] { Draw_PointColour(kGreen, 5, 6); }},
        {"line",
         [&] {
             Call("draw_line", {N(2), N(3), N(50), N(40)});
         },
         [] { Draw_Line(2, 3, 50, 40); }},
        {"line width colour",
         [&] {
             Call("draw_line_width_colour", {N(2), N(3), N(50), N(40), N(5), N(red), N(blue)});
         },
         [] { Draw_LineWidthColour(kRed, kBlue, 2, 3, 50, 40, 5); }},
        // A bool needs more than 0.5: 0.25 fills.
        {"rectangle 0.25",
         [&] {
             Call("draw_rectangle", {N(10), N(10), N(40), N(30), N(0.25)});
         },
         [] { Draw_Rectangle(false, 10, 10, 40, 30); }},
        {"rectangle outline",
         [&] {
             Call("draw_rectangle", {N(10), N(10), N(40), N(30), N(1)});
         },
         [] { Draw_Rectangle(true, 10, 10, 40, 30); }},
        {"rectangle colour",
         [&] {
             // The four corners have four different colours, so a handler that mixed up two of
             // them would draw another gradient.
             Call("draw_rectangle_color",
                  {N(4), N(4), N(60), N(60), N(red), N(green), N(blue), N(0xFFFFFF), N(0)});
         },
         [] { Draw_RectangleColour(kRed, kGreen, kBlue, 0xFFFFFF, false, 4, 4, 60, 60); }},
        {"roundrect radii 10",
         [&] {
             // This form has no arguments for the radii, so the handler has to supply 10 for both.
             Call("draw_roundrect", {N(4), N(4), N(60), N(60), N(0)});
         },
         [] { Draw_RoundRect(false, 4, 4, 60, 60, 10, 10); }},
        {"roundrect colour radii 10",
         [&] {
             Call("draw_roundrect_colour", {N(4), N(4), N(60), N(60), N(red), N(blue), N(0)});
         },
         [] { Draw_RoundRectColour(kRed, kBlue, false, 4, 4, 60, 60, 10, 10); }},
        // A float outline counts from above 0: 0.25 outlines.
        {"roundrect ext 0.25",
         [&] {
             Call("draw_roundrect_ext", {N(4), N(4), N(60), N(60), N(16), N(8), N(0.25)});
         },
         [] { Draw_RoundRect(true, 4, 4, 60, 60, 16, 8); }},
        {"roundrect colour ext",
         [&] {
             // The radii 20 and 30 are unequal, as are the two colours, so a swap within either
             // pair shows in the pixels.
             Call("draw_roundrect_colour_ext",
                  {N(4), N(4), N(60), N(60), N(20), N(30), N(green), N(red), N(0)});
         },
         [] { Draw_RoundRectColour(kGreen, kRed, false, 4, 4, 60, 60, 20, 30); }},
        {"triangle 0.25",
         [&] {
             // The outline flag is read as the rounded rectangle with radii reads it and not as
             // draw_rectangle does, so the routine is given true.
             Call("draw_triangle", {N(4), N(4), N(60), N(10), N(20), N(60), N(0.25)});
         },
         [] { Draw_Triangle(true, 4, 4, 60, 10, 20, 60); }},
        {"triangle colour",
         [&] {
             Call("draw_triangle_colour",
                  {N(4), N(4), N(60), N(10), N(20), N(60), N(red), N(green), N(blue), N(0)});
         },
         [] { Draw_TriangleColour(kRed, kGreen, kBlue, false, 4, 4, 60, 10, 20, 60); }},
        {"circle",
         [&] {
             Call("draw_circle", {N(32), N(32), N(20), N(0)});
         },
         [] { Draw_Circle(false, 32, 32, 20); }},
        {"circle colour",
         [&] {
             Call("draw_circle_colour", {N(32), N(32), N(20), N(red), N(green), N(1)});
         },
         [] { Draw_CircleColour(kRed, kGreen, true, 32, 32, 20); }},
        {"ellipse",
         [&] {
             Call("draw_ellipse", {N(4), N(10), N(60), N(50), N(0)});
         },
         [] { Draw_Ellipse(false, 4, 10, 60, 50); }},
        {"ellipse colour",
         [&] {
             Call("draw_ellipse_colour", {N(4), N(10), N(60), N(50), N(blue), N(red), N(0)});
         },
         [] { Draw_EllipseColour(kBlue, kRed, false, 4, 10, 60, 50); }},
        {"arrow",
         [&] {
             Call("draw_arrow", {N(4), N(4), N(60), N(50), N(12)});
         },
         [] { Draw_Arrow(4, 4, 60, 50, 12); }},
        {"button",
         [&] {
             Call("draw_button", {N(4), N(4), N(60), N(50), N(1)});
         },
         [] { Draw_Button(true, 4, 4, 60, 50); }},
        // The middle colour is merge_colour(min, max, 0.5): 0x808080 for black and white.
        {"healthbar",
         [&] {
             // The amount 50 is the fifth argument here but comes after the rectangle in the
             // routine, which also gets the middle colour that the handler has to work out.
             Call("draw_healthbar",
                  {N(4), N(4), N(60), N(30), N(50), N(blue), N(0), N(0xFFFFFF), N(0), N(1), N(0)});
         },
         [] { Draw_HealthBar(kBlue, 0, 0x808080, 0xFFFFFF, 0, true, 4, 4, 60, 30, 50, false); }},
        {"primitive",
         [&] {
             // The first vertex brings no colour and takes the current one, while the other two
             // bring their own. The vertices have to stand between begin and end. The routine gets
             // -1 as its texture, which draw_primitive_begin has no argument for.
             Call("draw_primitive_begin", {N(4)});
             Call("draw_vertex", {N(2), N(2)});
             Call("draw_vertex_colour", {N(60), N(2), N(green), N(1)});
             Call("draw_vertex_texture_colour", {N(2), N(60), N(0), N(0), N(blue), N(0.5)});
             Call("draw_primitive_end", {});
         },
         [] {
             Draw_PrimitiveBegin(4, -1);
             Draw_Vertex(2, 2);
             Draw_VertexColour(kGreen, 60, 2, 1);
             Draw_VertexTextureColour(kBlue, 2, 60, 0, 0, 0.5f);
             Draw_PrimitiveEnd();
         }},
    };
    // No case passes this colour itself, so a plain form that drew in a fixed colour would differ
    // from its routine.
    Draw_SetColour(0x3399CCu);
    for (const Case& c : cases) EXPECT_TRUE(DrawSame(c.builtin, c.routine)) << c.what;
}

TEST_F(GraphicsBuiltinsTest, HealthBarMiddleColourAndOutlineThresholdsShowInThePixels) {
    ClearBlack();
    // With amount 50 the bar reaches about half way across its 64 columns, so (10, 10) lies in the
    // filled part. It shows the mix of black and white, not either end.
    Call("draw_healthbar", {N(0), N(0), N(63), N(20), N(50), N(kBlue), N(0), N(0xFFFFFF), N(0), N(0), N(0)});
    EXPECT_EQ(Pixel(10, 10), 0x808080u);
    ClearBlack();
    Call("draw_set_colour", {N(kRed)});
    // (15, 15) is inside this triangle, whose long edge runs where x + y = 63, so it stays black
    // only when the fill is left out.
    Call("draw_triangle", {N(0), N(0), N(63), N(0), N(0), N(63), N(0.25)});
    EXPECT_EQ(Pixel(15, 15), 0u);  // outlined: the inside stays clear
    // The same 0.25 now fills. The point (40, 40) lies beyond the triangle's long edge, so its red
    // can only come from the rectangle.
    Call("draw_rectangle", {N(30), N(30), N(50), N(50), N(0.25)});
    EXPECT_EQ(Pixel(40, 40), kRed);  // filled
}

TEST_F(GraphicsBuiltinsTest, PathsAndTexturesReportMisuse) {
    // Nothing in the test has created a path 4000 or a texture 987654. The path message is
    // compared whole, the texture message by a part of it.
    EXPECT_EQ(ErrorOf("draw_path", {N(4000), N(0), N(0), N(0)}), "Trying to drawn non-existing path.");
    EXPECT_NE(ErrorOf("draw_primitive_begin_texture", {N(4), N(987654)}).find("Illegal texture supplied."),
              std::string::npos);
    // While errors are suppressed the handler stops at the report.
    g_RuntimeErrorsSuppressed = true;
    Call("draw_path", {N(4000), N(0), N(0), N(0)});
    // A suppressed error doesn't end the handler by raising, so the handler has to return by
    // itself. The flag shows that the error was reported, and the unused batch that nothing was
    // queued after it.
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(g_VertexBatch.used, 0);
    g_RuntimeErrorsSuppressed = false;

    // Starts with an empty path table. Path_FreeAll at the end releases the path added here, so
    // the pointer is used only before that.
    Path_Init();
    const int32_t index = Path_Add();
    CPath* path = Path_Get(index);
    ASSERT_NE(path, nullptr);
    // The two points make a level line from (10, 10) to (50, 10), with (30, 10) in its middle.
    path->AddPoint(10, 10, 100);
    path->AddPoint(50, 10, 100);
    Call("draw_set_colour", {N(kGreen)});
    // Absolute: drawn where it lies, x and y never read (even when they are no numbers).
    ClearBlack();
    EXPECT_EQ(ErrorOf("draw_path", {N(index), S("x"), S("y"), N(1)}), "");
    EXPECT_EQ(Pixel(30, 10), kGreen);
    // Relative: moved so the start lies at (x, y).
    ClearBlack();
    // The start moves from (10, 10) to (10, 40), which shifts the whole path down by 30: its
    // middle goes from (30, 10) to (30, 40), and the old place has to stay black.
    Call("draw_path", {N(index), N(10), N(40), N(0)});
    EXPECT_EQ(Pixel(30, 10), 0u);
    EXPECT_EQ(Pixel(30, 40), kGreen);
    Path_FreeAll();
}

// One frame drawn through the table and through the typed entries together, read back.
TEST_F(GraphicsBuiltinsTest, AFrameDrawnThroughTheTableAndTheTypedEntries) {
    ClearBlack();
    Call("draw_set_colour", {N(MakeColourRGB(255, 0, 0))});
    Call("draw_rectangle", {N(0), N(0), N(20), N(20), N(0)});
    // Set through the table, the alignment has to hold for the typed DrawText below as well, since
    // both use the same drawing state. 1 centres a text on its x.
    Call("draw_set_halign", {N(1)});
    Call("draw_text", {N(32), N(30), N(3.5)});
    DrawText(32, 50, "typed");
    DrawTextExtTransformedColour(10, 40, "x", -1, -1, 2, 2, 0, kRed, kGreen, kBlue, kRed, 1);
    Call("draw_circle_colour", {N(45), N(15), N(8), N(kGreen), N(kGreen), N(0)});
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(45, 15), kGreen);
    // The rectangle ends at x = 20 and the circle starts at 45 - 8 = 37, so nothing may be lit
    // between them.
    EXPECT_EQ(Pixel(30, 10), 0u);
    // Each text in the default font lights its own area: "3.5" and "typed" centred on x = 32,
    // the doubled "x" from (10, 40).
    const std::vector<uint8_t> frame = Frame();
    EXPECT_GT(LitCount(frame, 22, 30, 42, 38), 0) << "draw_text of a number";
    EXPECT_GT(LitCount(frame, 26, 52, 40, 60), 0) << "DrawText";
    EXPECT_GT(LitCount(frame, 8, 42, 18, 56), 0) << "DrawTextExtTransformedColour";
}

// Each text handler against the text routine of its row, in the default font: the _ext forms pass
// their sep and w, the others -1 for both, and the colour forms their corners in order.
TEST_F(GraphicsBuiltinsTest, TextBuiltinsDrawWhatTheirRoutinesDraw) {
    struct Case {
        const char* what;
        std::function<void()> builtin;
        std::function<void()> routine;
    };
    // Spaces and a line break give both numbers something to act on: a width of 20 makes the words
    // wrap, and a separation of 9 sets the distance of the lines.
    const char* text = "ab cd ef\ngh";
    const double red = kRed, green = kGreen, blue = kBlue;
    const Case cases[] = {
        {"draw_text",
         [&] {
             Call("draw_text", {N(4), N(6), S(text)});
         },
         [&] { Text_Draw(text, -1, -1, 4, 6); }},
        {"draw_text_ext",
         [&] {
             Call("draw_text_ext", {N(4), N(6), S(text), N(9), N(20)});
         },
         [&] { Text_Draw(text, 9, 20, 4, 6); }},
        {"draw_text_transformed",
         [&] {
             // The scales 1.5 and 2 differ from each other and from the angle 20, so a mix-up of
             // the three would show in the picture.
             Call("draw_text_transformed", {N(30), N(30), S(text), N(1.5), N(2), N(20)});
         },
         [&] { Text_DrawTransformed(text, -1, -1, 30, 30, 1.5f, 2, 20); }},
        {"draw_text_ext_transformed",
         [&] {
             Call("draw_text_ext_transformed", {N(30), N(30), S(text), N(9), N(20), N(1.5), N(2), N(20)});
         },
         [&] { Text_DrawTransformed(text, 9, 20, 30, 30, 1.5f, 2, 20); }},
        {"draw_text_colour",
         [&] {
             // The alpha 0.75 passed here differs from the drawing alpha 0.5 set before the loop,
             // so a colour form that used the drawing alpha would fail.
             Call("draw_text_colour", {N(4), N(6), S(text), N(red), N(green), N(blue), N(red), N(0.75)});
         },
         [&] { Text_DrawColour(text, -1, -1, kRed, kGreen, kBlue, kRed, 4, 6, 0.75f); }},
        {"draw_text_transformed_colour",
         [&] {
             Call("draw_text_transformed_colour",
                  {N(30), N(30), S(text), N(1.5), N(2), N(20), N(red), N(green), N(blue), N(red), N(0.75)});
         },
         [&] {
             Text_DrawTransformedColour(text, -1, -1, kRed, kGreen, kBlue, kRed, 30, 30, 1.5f, 2, 20, 0.75f);
         }},
        {"draw_text_ext_colour",
         [&] {
             Call("draw_text_ext_colour",
                  {N(4), N(6), S(text), N(9), N(20), N(red), N(green), N(blue), N(red), N(0.75)});
         },
         [&] { Text_DrawColour(text, 9, 20, kRed, kGreen, kBlue, kRed, 4, 6, 0.75f); }},
        {"draw_text_ext_transformed_colour",
         [&] {
             Call("draw_text_ext_transformed_colour", {N(30), N(30), S(text), N(9), N(20), N(1.5), N(2),
                                                       N(20), N(red), N(green), N(blue), N(red), N(0.75)});
         },
         [&] {
             // The routine takes separation and width right after the text and the position after
             // the colours, while the built-in starts with the position. The handler has to
             // reorder its thirteen arguments accordingly.
             Text_DrawTransformedColour(text, 9, 20, kRed, kGreen, kBlue, kRed, 30, 30, 1.5f, 2, 20, 0.75f);
         }},
    };
    // The forms without colour arguments take this colour and the alpha below from the drawing
    // state. Both are set before the loop, so the built-in and its routine see the same values.
    Call("draw_set_colour", {N(0x33CC99)});
    Call("draw_set_alpha", {N(0.5)});
    for (const Case& c : cases) EXPECT_TRUE(DrawSame(c.builtin, c.routine)) << c.what;
    // The wrapping width and separation do reach the routine: the wrapped text draws otherwise.
    ClearBlack();
    // The reference frame has neither separation nor width set. Without this comparison, the _ext
    // case above would also pass if 9 and 20 had no effect on either side.
    Text_Draw(text, -1, -1, 4, 6);
    const std::vector<uint8_t> unwrapped = Frame();
    ClearBlack();
    Call("draw_text_ext", {N(4), N(6), S(text), N(9), N(20)});
    EXPECT_FALSE(Frame() == unwrapped);
}

// The typed text entries draw as their handlers do.
TEST_F(GraphicsBuiltinsTest, TypedTextEntriesDrawAsTheirHandlers) {
    // The typed entries take their arguments in the same order as the built-ins, so each pair
    // below reads alike on both sides and only the way into the drawing differs.
    struct Case {
        const char* what;
        std::function<void()> builtin;
        std::function<void()> typed;
    };
    const Case cases[] = {
        {"plain",
         [&] {
             Call("draw_text", {N(4), N(8), S("Hi")});
         },
         [] { DrawText(4, 8, "Hi"); }},
        {"transformed",
         [&] {
             Call("draw_text_transformed", {N(4), N(8), S("Hi"), N(2), N(3), N(30)});
         },
         [] { DrawTextTransformed(4, 8, "Hi", 2, 3, 30); }},
        {"colour",
         [&] {
             Call("draw_text_colour", {N(4), N(8), S("Hi"), N(kRed), N(kGreen), N(kBlue), N(kRed), N(0.5)});
         },
         [] { DrawTextColour(4, 8, "Hi", kRed, kGreen, kBlue, kRed, 0.5f); }},
        {"transformed colour",
         [&] {
             Call("draw_text_transformed_colour",
                  {N(4), N(8), S("Hi"), N(2), N(1), N(10), N(kRed), N(kGreen), N(kBlue), N(kRed), N(1)});
         },
         [] { DrawTextTransformedColour(4, 8, "Hi", 2, 1, 10, kRed, kGreen, kBlue, kRed, 1); }},
        {"ext colour",
         [&] {
             Call("draw_text_ext_colour",
                  {N(4), N(8), S("Hi there"), N(12), N(20), N(kRed), N(kGreen), N(kBlue), N(kRed), N(1)});
         },
         [] { DrawTextExtColour(4, 8, "Hi there", 12, 20, kRed, kGreen, kBlue, kRed, 1); }},
    };
    ClearBlack();
    // Checks the helper itself: two equal black frames have to be refused, or the cases below
    // could pass without drawing a pixel.
    EXPECT_FALSE(SameLitFrames(Frame(), Frame())) << "blank frames prove nothing";
    // With font -1 the built-in default font draws.
    ASSERT_EQ(Text_GetFont(), -1);
    for (const Case& c : cases) EXPECT_TRUE(DrawSame(c.builtin, c.typed)) << c.what;
}

// Sprite built-ins over a 4-frame 8 x 8 sprite whose frames are red, green, blue and yellow, side
// by side on one page; a vector and a skeleton sprite beside it for the refusals. All three come
// from a "SPRT" chunk over "TPAG" entries, both written by the pack writers.
constexpr uint32_t kFrameTexel[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
// The low 24 bits of kFrameTexel in the same order, without the opaque alpha byte on top. Yellow
// is red and green together, 0x00FFFF.
constexpr uint32_t kFrameSeen[4] = {kRed, kGreen, kBlue, 0x00FFFFu};
// Side of a frame in pixels. Four frames side by side make the page 32 wide and 8 high.
constexpr int kFrameSize = 8;

// Stands on the window, device and table of the base fixture, so its SetUp runs after the base one
// and its TearDown ends with the base one. Tests draw sprite_ through its id index_, and go
// through CallAs where a handler reads its caller.
class SpriteBuiltinsTest : public GraphicsBuiltinsTest {
protected:
    void SetUp() override {
        GraphicsBuiltinsTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp leaves that function alone and comes back
        // here. Without this line the code below would create textures with no device.
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<uint32_t> texels(4 * kFrameSize * kFrameSize);
        // The column, i % 32, divided by 8 picks the frame: texel 45 lies in column 13, so it
        // belongs to frame 1 and is green.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = kFrameTexel[(i % (4 * kFrameSize)) / kFrameSize];
        const int page = Texture_CreateFromData(4 * kFrameSize, kFrameSize, texels.data(), texels.size() * 4);
        ASSERT_GE(page, 0);
        std::vector<pack::TexturePageEntry> entries(4);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Frame i starts at x = 8 * i on the page, so frame 2 starts at 16. The six equal
            // fields are its widths and heights. Field 10 is the index of the texture just made,
            // so the page has to be created before the entries are filled in.
            uint16_t* f = entries[i].fields;
            f[0] = static_cast<uint16_t>(kFrameSize * i);
            f[2] = f[3] = f[6] = f[7] = f[8] = f[9] = kFrameSize;
            f[10] = static_cast<uint16_t>(page);
        }
        // The three sprites share size, box and frames, and differ in name, type and body. The box
        // edges are inclusive, so a side of 8 ends at 7. Type 0 is written as a plain record,
        // types 1 and 2 as extended ones.
        const auto sprite = [](const char* name, int32_t type) {
            pack::SpriteRecord r;
            r.name = name;
            r.width = r.height = kFrameSize;
            r.bbox_right = r.bbox_bottom = kFrameSize - 1;
            r.frames = {0, 1, 2, 3};
            r.extended = type != 0;
            r.type = type;
            if (type == 1) {
                // An empty vector sprite of the record's size.
                pack::VectorDataDesc empty;
                // The vector extent counts twentieths of a pixel: 8 * 20 = 160.
                empty.right = empty.bottom = static_cast<float>(kFrameSize) * 20;
                r.body = pack::WriteVectorData(empty);
            }
            r.vector_textures = {0, 1, 2, 3};
            return r;
        };
        pack::SpriteRecord skeleton = sprite("spr_skeleton", 2);
        pack::ByteWriter body;
        body.I32(1);  // skeleton format, then the JSON, atlas and one texture
        body.U32(0);
        // The lengths 3, 2 and 4 add up to the 9 bytes of text written at the end, so a change to
        // that text needs matching lengths here.
        body.I32(3);
        body.I32(2);
        body.I32(4);
        body.I32(1);
        body.I32(1);
        body.Bytes("{}}abTEXT");
        skeleton.body = body.Data();
        // Saved before it is changed, so that TearDown can put back the value the process had. It
        // is set before the file is written and loaded.
        wasV2_ = GameDataV2;
        GameDataV2 = false;
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, entries);
        pack::WriteSpriteChunk(w, 1, {sprite("spr_frames", 0), sprite("spr_vector", 1), skeleton});
        bytes_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
        std::string error;
        ASSERT_TRUE(Sprite_Load(GameDataImage(bytes_.data(), bytes_.size()), chunk, &error)) << error;
        // Found by name, so the tests don't depend on the ids that the loader gives out.
        index_ = Sprite_Find("spr_frames");
        vectorIndex_ = Sprite_Find("spr_vector");
        skeletonIndex_ = Sprite_Find("spr_skeleton");
        ASSERT_GE(index_, 0);
        // Fatal checks, because the lines after them read through these pointers.
        ASSERT_NE(Sprite_Data(vectorIndex_), nullptr);
        ASSERT_NE(Sprite_Data(skeletonIndex_), nullptr);
        ASSERT_EQ(Sprite_Data(vectorIndex_)->m_type, kSpriteVector);
        ASSERT_EQ(Sprite_Data(skeletonIndex_)->m_type, kSpriteSkeleton);
        sprite_ = Sprite_Data(index_);
        ASSERT_EQ(sprite_->m_frameCount, 4);
        ASSERT_EQ(sprite_->m_frames[2]->tp, page);
        Graphics_CullingOff = 1;
        // A caller at (20, 20) showing the four-frame sprite. Tests that need another image, place
        // or scale change its fields, and each test gets a new one.
        instance_ = std::make_unique<CInstance>(20, 20, 1, 0, false);
        instance_->m_spriteIndex = index_;
    }
    void TearDown() override {
        // The instance and the sprites go while the graphics device is still up, which the base
        // TearDown ends. Run_Room is cleared because a test can have aimed it at a room among its
        // own locals, which no longer exists here.
        instance_.reset();
        Sprite_Init();
        GameDataV2 = wasV2_;
        Graphics_CullingOff = 0;
        Run_Room = nullptr;
        GraphicsBuiltinsTest::TearDown();
    }
    // The same as Call but with a calling instance, which draw_self and the negative subimages
    // read. The result lands in the same result_, so the next call of either kind overwrites it.
    const RValue& CallAs(CInstance* self, const char* name, std::vector<RValue> args) {
        return tessel_test::CallBuiltin(self, result_, name, std::move(args));
    }
    // The frame seen at a pixel, -1 for none.
    static int FrameAt(int x, int y) {
        // The colour has to match exactly: a blended, half transparent or black pixel gives -1. A
        // test that asks for a frame therefore has to draw with full alpha and with a tint that
        // leaves the frame's colour alone.
        const uint32_t p = Pixel(x, y);
        for (int i = 0; i < 4; ++i)
            if (p == kFrameSeen[i]) return i;
        return -1;
    }

    std::vector<uint8_t> bytes_;  // the sprites' page entries lie in it
    bool wasV2_ = false;
    // The sprite table's entry for index_, kept so that tests can call its drawers directly; the
    // fixture never deletes it.
    CSprite* sprite_ = nullptr;
    int32_t index_ = -1, vectorIndex_ = -1, skeletonIndex_ = -1;
    std::unique_ptr<CInstance> instance_;
};

TEST_F(SpriteBuiltinsTest, SpriteBuiltinsDrawWhatTheirDrawersDraw) {
    // Smaller than the 64 by 64 window, so a tiled form that filled the window and not the room
    // would draw a different picture.
    CRoom room;
    room.m_width = 40;
    room.m_height = 30;
    Run_Room = &room;
    // Forms without an alpha take the draw alpha: half, so that a form passing 1 shows.
    Draw_SetAlpha(0.5f);
    // Read back and not written as 0.5f: the alpha is stored as 127 out of 255, slightly less than
    // a half, and the drawers have to be given that same value.
    const float half = Draw_GetAlpha();
    struct Case {
        const char* what;
        std::function<void()> builtin;
        std::function<void()> drawer;
    };
    const double s = index_;
    const Case cases[] = {
        {"sprite",
         [&] {
             Call("draw_sprite", {N(s), N(1), N(10), N(12)});
         },
         [&] { sprite_->DrawSimple(1, 10, 12); }},
        {"ext",
         [&] {
             Call("draw_sprite_ext", {N(s), N(1), N(30), N(30), N(2), N(3), N(30), N(kGreen), N(0.5)});
         },
         [&] { sprite_->Draw(kGreen, 1, 30, 30, 2, 3, 30, 0.5f); }},
        {"pos",
         [&] {
             // The built-in has no colour argument, so the drawer is given white. The alpha comes
             // from the last argument and not from the drawing state, which holds a half at this
             // point.
             Call("draw_sprite_pos", {N(s), N(3), N(5), N(5), N(40), N(8), N(50), N(50), N(2), N(30), N(1)});
         },
         [&] { sprite_->DrawPos(3, 0xFFFFFFFFu, 5, 5, 40, 8, 50, 50, 2, 30, 1); }},
        {"stretched",
         [&] {
             Call("draw_sprite_stretched", {N(s), N(0), N(4), N(6), N(30), N(20)});
         },
         [&] { sprite_->DrawStretched(0, 0xFFFFFF, 4, 6, 30, 20, half); }},
        {"stretched ext",
         [&] {
             Call("draw_sprite_stretched_ext", {N(s), N(2), N(4), N(6), N(30), N(20), N(kBlue), N(1)});
         },
         [&] { sprite_->DrawStretched(2, kBlue, 4, 6, 30, 20, 1); }},
        {"part",
         [&] {
             // Here the handler supplies white, a scale of 1 in both directions and the drawing
             // alpha, for which draw_sprite_part_ext has arguments of its own.
             Call("draw_sprite_part", {N(s), N(2), N(2), N(2), N(4), N(5), N(20), N(20)});
         },
         [&] { sprite_->DrawPart(2, 0xFFFFFF, 2, 2, 4, 5, 20, 20, 1, 1, half); }},
        {"part ext",
         [&] {
             Call("draw_sprite_part_ext",
                  {N(s), N(3), N(0), N(0), N(6), N(6), N(20), N(20), N(3), N(2), N(kRed), N(1)});
         },
         [&] { sprite_->DrawPart(3, kRed, 0, 0, 6, 6, 20, 20, 3, 2, 1); }},
        {"general",
         [&] {
             // Each corner has a colour of its own, and the two scales differ, so mixing up two of
             // these values would change the picture.
             Call("draw_sprite_general", {N(s), N(0), N(1), N(1), N(6), N(6), N(30), N(30), N(4), N(3), N(45),
                                          N(kRed), N(kGreen), N(kBlue), N(0xFFFFFF), N(1)});
         },
         [&] { sprite_->DrawGeneral(0, kRed, kGreen, kBlue, 0xFFFFFF, 1, 1, 6, 6, 30, 30, 4, 3, 45, 1); }},
        {"tiled over the room",
         [&] {
             // The built-in names no area. The handler takes 40 by 30 from Run_Room and repeats
             // the sprite in both directions.
             Call("draw_sprite_tiled", {N(s), N(1), N(3), N(2)});
         },
         [&] { sprite_->DrawTiled(1, true, true, 0xFFFFFF, 3, 2, 1, 1, 0, 0, 40, 30, half); }},
        {"tiled ext",
         [&] {
             Call("draw_sprite_tiled_ext", {N(s), N(1), N(3), N(2), N(2), N(1), N(kGreen), N(1)});
         },
         [&] { sprite_->DrawTiled(1, true, true, kGreen, 3, 2, 2, 1, 0, 0, 40, 30, 1); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(DrawSame(c.builtin, c.drawer)) << c.what;
    // Back to full alpha, since FrameAt would not recognise the half transparent red below.
    g_DrawAlpha = 255;
    // A sprite on its own run-time texture tiles only the room's area.
    std::vector<uint32_t> red(8 * 8, kFrameTexel[0]);
    // This sprite has a texture in m_textures and no page entries, unlike the loaded one, so the
    // limit to the room has to hold for this kind of frame as well.
    CSprite textured;
    textured.m_width = textured.m_height = 8;
    textured.m_frameCount = 1;
    textured.m_textures = {Texture_CreateFromData(8, 8, red.data(), red.size() * 4)};
    textured.m_boundingRadius = CSprite::BoundingRadius(8, 8, 0, 0);
    const int32_t textured_index = Sprite_AddForTest(&textured, "spr_textured");
    ClearBlack();
    Call("draw_sprite_tiled", {N(textured_index), N(0), N(0), N(0)});
    // (38, 28) lies inside the 40 by 30 room, in the fifth column and fourth row of tiles. The two
    // points after it lie to the right of the room and below it, still inside the window.
    EXPECT_EQ(FrameAt(38, 28), 0);
    EXPECT_EQ(Pixel(45, 20), 0u);
    EXPECT_EQ(Pixel(20, 35), 0u);
}

TEST_F(SpriteBuiltinsTest, NegativeSubimageTakesTheCallersImage) {
    struct Case {
        float image_index;
        int floored;    // the handlers
        int truncated;  // the typed entries
    };
    // The handlers round down and the typed entries cut toward zero; the result then wraps into
    // the 4 frames. -0.5 shows the difference: rounded down it is -1, which wraps to frame 3, and
    // cut it is 0. 5.2 gives 5 both ways, and 5 - 4 = 1.
    const Case cases[] = {{2.7f, 2, 2}, {-0.5f, 3, 0}, {5.2f, 1, 1}};
    const double s = index_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image_index);
        instance_->m_imageIndex = c.image_index;
        // Both values have to show the same frame: it only matters that the subimage is negative,
        // and not by how much.
        for (double sub : {-1.0, -2.0}) {
            ClearBlack();
            CallAs(instance_.get(), "draw_sprite", {N(s), N(sub), N(10), N(10)});
            EXPECT_EQ(FrameAt(14, 14), c.floored);
        }
        ClearBlack();
        CallAs(instance_.get(), "draw_sprite_ext",
               {N(s), N(-1), N(10), N(10), N(1), N(1), N(0), N(0xFFFFFF), N(1)});
        EXPECT_EQ(FrameAt(14, 14), c.floored);
        ClearBlack();
        // Three typed entries draw side by side at x = 10, 30 and 50, so one picture checks them
        // together. Each is sampled 4 pixels in, in the middle of its 8 by 8 frame.
        DrawSprite(instance_.get(), index_, -1, 10, 10);
        DrawSpriteExt(instance_.get(), index_, -1, 0xFFFFFF, 30, 10, 1, 1, 0, 1);
        DrawSpritePart(instance_.get(), index_, -1, 0, 0, 8, 8, 50, 10);
        EXPECT_EQ(FrameAt(14, 14), c.truncated);
        EXPECT_EQ(FrameAt(34, 14), c.truncated);
        EXPECT_EQ(FrameAt(54, 14), c.truncated);
    }
    // draw_sprite_pos passes its subimage as given: -1 is the last frame whatever the image.
    instance_->m_imageIndex = 1;
    // The corners span (0, 0) to (20, 20), with (10, 10) in the middle. Frame 1 there would mean
    // that the caller's image had been used.
    ClearBlack();
    CallAs(instance_.get(), "draw_sprite_pos",
           {N(s), N(-1), N(0), N(0), N(20), N(0), N(20), N(20), N(0), N(20), N(1)});
    EXPECT_EQ(FrameAt(10, 10), 3);
    // Without a calling instance a negative subimage is frame 0.
    ClearBlack();
    Call("draw_sprite", {N(s), N(-1), N(10), N(10)});
    DrawSprite(nullptr, index_, -3, 30, 10);
    EXPECT_EQ(FrameAt(14, 14), 0);
    EXPECT_EQ(FrameAt(34, 14), 0);
}

TEST_F(SpriteBuiltinsTest, DrawSelfDrawsTheCallerWithItsImageFields) {
    // The image index 2.9 set below means frame 2, which is blue. The blue tint leaves blue
    // unchanged, so FrameAt can still recognise the frame.
    instance_->m_x = 30;
    instance_->m_y = 20;
    instance_->m_imageIndex = 2.9f;
    instance_->m_xScale = 2;
    instance_->m_yScale = 3;
    instance_->m_blend = kBlue;
    CInstance* outer = instance_.get();
    // Plays the part of an instance that is already being drawn when the call starts. Both ways of
    // drawing have to leave the global pointing at it again.
    CInstance before(0, 0, 2, 0, false);
    g_SkeletonCurrentInstance = &before;
    // The second round asks the same picture and the same restored pointer of the typed entry.
    for (int typed = 0; typed < 2; ++typed) {
        SCOPED_TRACE(typed ? "DrawSelf" : "draw_self");
        ClearBlack();
        if (typed)
            DrawSelf(outer);
        else
            CallAs(outer, "draw_self", {});
        // Scaled by 2 and 3, the frame covers x from 30 to 45 and y from 20 to 43, so this is its
        // last pixel in both directions, and a smaller scale would miss it.
        EXPECT_EQ(FrameAt(45, 43), 2);
        EXPECT_EQ(Pixel(47, 45), 0u) << "16 x 24 from (30, 20)";
        EXPECT_EQ(g_SkeletonCurrentInstance, &before)
            << "the instance being drawn is the caller's only for the call";
    }
    // before is a local of this test, so the global must not go on pointing at it.
    g_SkeletonCurrentInstance = nullptr;
    // A black tint turns the blue frame black. The point (40, 30) is well inside the scaled
    // sprite, so a draw that ignored the tint would show there.
    instance_->m_blend = 0;
    ClearBlack();
    CallAs(outer, "draw_self", {});
    EXPECT_EQ(Pixel(40, 30), 0u) << "image_blend tints";
    instance_->m_spriteIndex = 4000;
    EXPECT_EQ(ScriptErrorOf([&] { CallAs(outer, "draw_self", {}); }), "Trying to draw non-existing sprite.");
    // No caller: nothing to draw and nothing read.
    EXPECT_EQ(ScriptErrorOf([&] { Call("draw_self", {}); }), "");
    DrawSelf(nullptr);
}

TEST_F(SpriteBuiltinsTest, MisuseIsReportedWithTheRowsText) {
    const double vec = vectorIndex_, skel = skeletonIndex_;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* expected;
    };
    // The cases fix an order: the subimage is read, then the sprite is looked up, then the
    // remaining arguments are read. The string "x" after sprite 4000 is therefore not complained
    // about, while the string "a" in second place is.
    const Case cases[] = {
        // The sprite is tested before the later arguments are read.
        {"draw_sprite", {N(4000), N(0), S("x"), N(0)}, "Trying to draw non-existing sprite."},
        {"draw_sprite_ext",
         {N(-1), N(0), S("x"), N(0), N(1), N(1), N(0), N(0), N(1)},
         "Trying to draw non-existing sprite."},
        {"draw_sprite_general",
         {N(4000), N(0), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(0), N(0), N(0), N(1)},
         "Trying to draw non-existing sprite."},
        // ...but after the subimage.
        {"draw_sprite", {N(4000), S("a"), N(0), N(0)}, "draw_sprite argument 2 incorrect type (string)"},
        {"draw_sprite_pos",
         {N(4000), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(1)},
         "Trying to draw non-existing sprite."},
        {"draw_sprite_pos",
         {N(vec), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(1)},
         "draw_sprite_pos: not supported for vector sprites"},
        {"draw_sprite_pos",
         {N(skel), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(1)},
         "draw_sprite_pos: not supported for skeleton based sprites"},
        {"draw_sprite_part",
         {N(vec), N(0), N(0), N(0), N(8), N(8), N(0), N(0)},
         "draw_sprite_part: not supported for vector sprites"},
        {"draw_sprite_part",
         {N(skel), N(0), N(0), N(0), N(8), N(8), N(0), N(0)},
         "draw_sprite_part: not supported for skeleton based sprites"},
        {"draw_sprite_part_ext",
         {N(vec), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(1), N(1), N(0), N(1)},
         "draw_sprite_part_ext: not supported for vector sprites"},
        {"draw_sprite_part_ext",
         {N(skel), N(0), N(0), N(0), N(8), N(8), N(0), N(0), N(1), N(1), N(0), N(1)},
         "draw_sprite_part_ext: not supported for skeleton based sprites"},
        {"draw_sprite_general",
         {N(vec), N(0), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(0), N(0), N(0), N(1)},
         "draw_sprite_general: not supported for vector sprites"},
        {"draw_sprite_general",
         {N(skel), N(0), N(0), N(0), N(1), N(1), N(0), N(0), N(1), N(1), N(0), N(0), N(0), N(0), N(0), N(1)},
         "draw_sprite_general: not supported for skeleton based sprites"},
        // Outside any room the tiled forms read nothing, so nothing is wrong.
        {"draw_sprite_tiled", {N(4000), S("a"), N(0), N(0)}, ""},
        {"draw_sprite_tiled_ext", {N(4000), N(0), N(0), N(0), N(1), N(1), N(0), N(1)}, ""},
    };
    for (const Case& c : cases) {
        ClearBlack();
        const std::string message = ErrorOf(c.name, c.args);
        // An empty expectation needs its own comparison, because a search for an empty string
        // succeeds in any message.
        if (*c.expected == '\0')
            EXPECT_EQ(message, "") << c.name;
        else
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(Pixel(4, 4), 0u) << c.name << " draws nothing";
    }
    // The typed entries name the index.
    EXPECT_EQ(ScriptErrorOf([] { DrawSprite(nullptr, 4000, 0, 0, 0); }), "Unable to render sprite 4000\n");
    // Compared whole, with the final line break and the index as the caller gave it; -1 isn't
    // taken for a request to draw nothing.
    EXPECT_EQ(ScriptErrorOf([] { DrawSpriteExt(nullptr, -1, 0, 0, 0, 0, 1, 1, 0, 1); }),
              "Unable to render sprite -1\n");
    EXPECT_EQ(ScriptErrorOf([] { DrawSpritePart(nullptr, 4000, 0, 0, 0, 1, 1, 0, 0); }),
              "Unable to render sprite 4000\n");
    // While errors are suppressed the handler stops at the report.
    g_RuntimeErrorsSuppressed = true;
    // Emptied first, so that the unused batch at the end speaks for the two calls below and not
    // for what earlier cases queued.
    Graphics_ResetBatch();
    Call("draw_sprite_part", {N(vec), N(0), N(0), N(0), N(8), N(8), N(0), N(0)});
    DrawSprite(nullptr, 4000, 0, 0, 0);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(g_VertexBatch.used, 0);
}

// A sprite font drawn through the table shows its frames; once the font is deleted, its index
// selects the default font as an unknown index does.
TEST_F(SpriteBuiltinsTest, SpriteFontsDrawTheirFramesAndDeletedOnesFallBack) {
    Font_Init();
    // 'A' is the code of frame 0 and the codes after it follow the frames, so "AB" draws frame 0
    // in red and frame 1 in green.
    const int font = Font_AddSprite(index_, 'A', false, 0);
    ASSERT_GE(font, 0);
    Call("draw_set_font", {N(font)});
    EXPECT_EQ(Real("draw_get_font", {}), font);
    ClearBlack();
    Call("draw_text", {N(10), N(10), S("AB")});
    // The x at which the second character starts, measured with the font that drew it. Three
    // pixels further in lies inside its 8 pixel wide frame.
    const int second = 10 + Text_Width("A", -1, -1);
    EXPECT_EQ(FrameAt(13, 13), 0);
    EXPECT_EQ(FrameAt(second + 3, 13), 1);
    // The index is selected again after the delete, because this test is about draw_set_font: it
    // has to notice that the slot is empty and store -1.
    ASSERT_TRUE(Font_Delete(font));
    Call("draw_set_font", {N(font)});
    EXPECT_EQ(Real("draw_get_font", {}), -1);
    ClearBlack();
    Call("draw_text", {N(10), N(10), S("AB")});
    const std::vector<uint8_t> frame = Frame();
    EXPECT_GT(LitCount(frame), 0) << "the default font draws";
    // The same point showed frame 0 before the delete. The default font draws in the text colour,
    // so no frame colour may be left here.
    EXPECT_EQ(FrameAt(13, 13), -1);
    // The fixtures' TearDown doesn't shut the font table down, so the test does it while the
    // sprites and the device still exist.
    Font_Shutdown();
}

// The typed sprite entries draw as their handlers do; the typed colour keeps its low 24 bits.
TEST_F(SpriteBuiltinsTest, TypedSpriteEntriesDrawAsTheirHandlers) {
    // The plain and the part form take the drawing alpha on both sides, so it is set once, before
    // any case runs.
    g_DrawAlpha = 255;
    const double s = index_;
    struct Case {
        const char* what;
        std::function<void()> builtin;
        std::function<void()> typed;
    };
    const Case cases[] = {
        {"sprite",
         [&] {
             Call("draw_sprite", {N(s), N(2), N(7), N(9)});
         },
         [&] { DrawSprite(nullptr, index_, 2, 7, 9); }},
        {"ext",
         [&] {
             Call("draw_sprite_ext", {N(s), N(1), N(20), N(20), N(2), N(-1), N(60), N(kGreen), N(0.75)});
         },
         [&] {
             // 0xAB00FF00 has to draw exactly as the kGreen of the built-in beside it: the top
             // byte 0xAB is dropped, and it doesn't act as an alpha, which stays 0.75.
             DrawSpriteExt(nullptr, index_, 1, static_cast<int32_t>(0xAB00FF00u), 20, 20, 2, -1, 60, 0.75f);
         }},
        {"part",
         [&] {
             Call("draw_sprite_part", {N(s), N(3), N(1), N(2), N(5), N(4), N(30), N(12)});
         },
         [&] { DrawSpritePart(nullptr, index_, 3, 1, 2, 5, 4, 30, 12); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(DrawSame(c.builtin, c.typed)) << c.what;
}

// One frame with sprites, text and shapes drawn through the table and the typed entries together.
TEST_F(SpriteBuiltinsTest, AFrameOfSpritesTextAndShapes) {
    ClearBlack();
    const double s = index_;
    Call("draw_sprite", {N(s), N(0), N(2), N(2)});
    // The first sprite covers x from 2 to 9 and this one from 12 to 19, so the samples at x = 5
    // and x = 15 fall into different sprites and show frames 0 and 1.
    DrawSpriteExt(nullptr, index_, 1, 0xFFFFFF, 12, 2, 1, 1, 0, 1);
    Call("draw_set_colour", {N(kBlue)});
    Call("draw_rectangle", {N(30), N(0), N(40), N(10), N(0)});
    Call("draw_set_colour", {N(0xFFFFFF)});
    Call("draw_text", {N(2), N(30), S("ok")});
    DrawText(30, 30, "ok");
    EXPECT_EQ(FrameAt(5, 5), 0);
    EXPECT_EQ(FrameAt(15, 5), 1);
    EXPECT_EQ(Pixel(35, 5), kBlue);
    const std::vector<uint8_t> frame = Frame();
    // The picture is split at x = 28 to tell the two texts apart: the one drawn through the table
    // starts at 2 and the typed one at 30.
    EXPECT_GT(LitCount(frame, 0, 28, 28, 46), 0) << "draw_text";
    EXPECT_GT(LitCount(frame, 28, 28, 60, 46), 0) << "DrawText";
    EXPECT_EQ(LitCount(frame, 0, 50, kSize, kSize), 0) << "nothing below the text";
}

}  // namespace
