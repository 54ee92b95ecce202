// The "3D.." registration, the matrix built-ins and the script matrix stack, the lights and the
// two flushes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "core/array.h"
#include "core/runtime_error.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_backend_fixture.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/hooks.h"
#include "gfx/script_call.h"
#include "gfx/shader_manager.h"
#include "gfx/texture_table.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::Call;
using gfx_test::Number;
using gfx_test::Reals;
using gfx_test::Value;

// Sixteen elements, one row of four after another, the layout in which the script arrays are
// compared throughout these tests.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The offset sits in the last row, elements 12 to 14, because points are row vectors multiplied
// from the left.
std::vector<double> Translation(double x, double y, double z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Element 15 stays 1, so only x, y and z are scaled and w is left alone.
std::vector<double> Scale(double s) {
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
}

// Compares by position, so a built-in that is added, dropped or moved within the block fails here.
// The count check also requires that nothing is registered after the hundredth entry.
TEST(Builtins3DTest, RegistersTheHundredNamesInOrderWithTheirCounts) {
    // The second number is just the count stored in the table. matrix_stack_push is listed with 0
    // and yet takes a matrix in the stack tests below.
    const std::pair<const char*, int> expected[] = {
        {"matrix_get", 1},
        {"matrix_set", 2},
        {"matrix_build_identity", 0},
        {"matrix_build", 9},
        {"matrix_build_lookat", 9},
        {"matrix_build_projection_ortho", 4},
        {"matrix_build_projection_perspective", 4},
        {"matrix_build_projection_perspective_fov", 4},
        {"matrix_multiply", 2},
        {"matrix_transform_vertex", 4},
        {"draw_texture_flush", 0},
        {"draw_flush", 0},
        {"matrix_stack_push", 0},
        {"matrix_stack_pop", 0},
        {"matrix_stack_set", 1},
        {"matrix_stack_clear", 0},
        {"matrix_stack_top", 0},
        {"matrix_stack_is_empty", 0},
        {"gpu_set_blendenable", 1},
        {"gpu_set_ztestenable", 1},
        {"gpu_set_zfunc", 1},
        {"gpu_set_zwriteenable", 1},
        {"gpu_set_fog", -1},
        {"gpu_set_cullmode", 1},
        {"gpu_set_blendmode", 1},
        {"gpu_set_blendmode_ext", -1},
        {"gpu_set_blendmode_ext_sepalpha", -1},
        {"gpu_set_colorwriteenable", -1},
        {"gpu_set_colourwriteenable", -1},
        {"gpu_set_alphatestenable", 1},
        {"gpu_set_alphatestref", 1},
        {"gpu_set_texfilter", 1},
        {"gpu_set_texfilter_ext", 2},
        {"gpu_set_texrepeat", 1},
        {"gpu_set_texrepeat_ext", 2},
        {"gpu_set_tex_filter", 1},
        {"gpu_set_tex_filter_ext", 2},
        {"gpu_set_tex_repeat", 1},
        {"gpu_set_tex_repeat_ext", 2},
        {"gpu_set_tex_mip_filter", 1},
        {"gpu_set_tex_mip_filter_ext", 2},
        {"gpu_set_tex_mip_bias", 1},
        {"gpu_set_tex_mip_bias_ext", 2},
        {"gpu_set_tex_min_mip", 1},
        {"gpu_set_tex_min_mip_ext", 2},
        {"gpu_set_tex_max_mip", 1},
        {"gpu_set_tex_max_mip_ext", 2},
        {"gpu_set_tex_max_aniso", 1},
        {"gpu_set_tex_max_aniso_ext", 2},
        {"gpu_set_tex_mip_enable", 1},
        {"gpu_set_tex_mip_enable_ext", 2},
        {"gpu_get_blendenable", 0},
        {"gpu_get_ztestenable", 0},
        {"gpu_get_zfunc", 0},
        {"gpu_get_zwriteenable", 0},
        {"gpu_get_fog", 0},
        {"gpu_get_cullmode", 0},
        {"gpu_get_blendmode", 0},
        {"gpu_get_blendmode_ext", 0},
        {"gpu_get_blendmode_ext_sepalpha", 0},
        {"gpu_get_blendmode_src", 0},
        {"gpu_get_blendmode_dest", 0},
        {"gpu_get_blendmode_srcalpha", 0},
        {"gpu_get_blendmode_destalpha", 0},
        {"gpu_get_colorwriteenable", 0},
        {"gpu_get_colourwriteenable", 0},
        {"gpu_get_alphatestenable", 0},
        {"gpu_get_alphatestref", 0},
        {"gpu_get_texfilter", 0},
        {"gpu_get_texfilter_ext", 1},
        {"gpu_get_texrepeat", 0},
        {"gpu_get_texrepeat_ext", 1},
        {"gpu_get_tex_filter", 0},
        {"gpu_get_tex_filter_ext", 1},
        {"gpu_get_tex_repeat", 0},
        {"gpu_get_tex_repeat_ext", 1},
        {"gpu_get_tex_mip_filter", 0},
        {"gpu_get_tex_mip_filter_ext", 1},
        {"gpu_get_tex_mip_bias", 0},
        {"gpu_get_tex_mip_bias_ext", 1},
        {"gpu_get_tex_min_mip", 0},
        {"gpu_get_tex_min_mip_ext", 1},
        {"gpu_get_tex_max_mip", 0},
        {"gpu_get_tex_max_mip_ext", 1},
        {"gpu_get_tex_max_aniso", 0},
        {"gpu_get_tex_max_aniso_ext", 1},
        {"gpu_get_tex_mip_enable", 0},
        {"gpu_get_tex_mip_enable_ext", 1},
        {"gpu_push_state", 0},
        {"gpu_pop_state", 0},
        {"gpu_get_state", 0},
        {"gpu_set_state", 1},
        {"draw_light_define_ambient", 1},
        {"draw_light_define_direction", 5},
        {"draw_light_define_point", 6},
        {"draw_light_enable", 2},
        {"draw_set_lighting", 1},
        {"draw_light_get_ambient", 0},
        {"draw_light_get", 1},
        {"draw_get_lighting", 0},
    };
    // Both sizes are asserted before the loop, because it indexes the two tables up to 99 and
    // would run past the end of a shorter one.
    ASSERT_EQ(std::size(expected), 100u);
    const int32_t first = gfx_test::First3DBuiltin();
    ASSERT_EQ(g_BuiltinTable.count - first, 100);
    for (int i = 0; i < 100; ++i) {
        const BuiltinFunction& entry = g_BuiltinTable.entries[first + i];
        EXPECT_STREQ(entry.name, expected[i].first) << i;
        EXPECT_EQ(entry.argumentCount, expected[i].second) << entry.name;
    }
    const std::pair<const char*, const char*> aliases[] = {
        {"gpu_set_colorwriteenable", "gpu_set_colourwriteenable"},
        {"gpu_get_colorwriteenable", "gpu_get_colourwriteenable"},
        {"gpu_set_texfilter", "gpu_set_tex_filter"},
        {"gpu_set_texfilter_ext", "gpu_set_tex_filter_ext"},
        {"gpu_set_texrepeat", "gpu_set_tex_repeat"},
        {"gpu_set_texrepeat_ext", "gpu_set_tex_repeat_ext"},
        {"gpu_get_texfilter", "gpu_get_tex_filter"},
        {"gpu_get_texfilter_ext", "gpu_get_tex_filter_ext"},
        {"gpu_get_texrepeat", "gpu_get_tex_repeat"},
        {"gpu_get_texrepeat_ext", "gpu_get_tex_repeat_ext"},
    };
    // Both spellings must hold the same handler pointer, which is stricter than two handlers that
    // behave alike.
    for (auto [a, b] : aliases)
        EXPECT_EQ(g_BuiltinTable.entries[gfx_test::Builtin3D(a)].handler,
                  g_BuiltinTable.entries[gfx_test::Builtin3D(b)].handler)
            << a;
    // Nothing in this test body pushes or clears, so the check relies on the matrix stack being
    // untouched when it runs.
    EXPECT_EQ(Reals(Call("matrix_stack_top")), kIdentity);
}

// The size assertion guards the indexing, but it returns from this helper only; the calling test
// carries on after the failure.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-6) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

// The nine arguments of matrix_build are position, rotation in degrees and scale, three of each.
// The builders are checked first for their values or array length and then for the inputs they
// refuse.
TEST(Builtins3DTest, MatrixBuilders) {
    gfx_test::First3DBuiltin();
    // Reads exactly nine values by index, so each list passed in must have all nine.
    const auto build = [](std::initializer_list<double> v) {
        const std::vector<double> a(v);
        return Reals(Call("matrix_build", {Value(a[0]), Value(a[1]), Value(a[2]), Value(a[3]), Value(a[4]),
                                           Value(a[5]), Value(a[6]), Value(a[7]), Value(a[8])}));
    };
    EXPECT_EQ(build({0, 0, 0, 0, 0, 0, 1, 1, 1}), kIdentity);
    // Row 0 is where the x axis goes: (1, 0, 0) lands on (0, -1, 0) for 90 degrees about z. The
    // tolerance takes up the rounding that leaves the cosine slightly off zero.
    ExpectNear(build({0, 0, 0, 0, 0, 90, 1, 1, 1}), {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Scales 2, 3 and 4 land on the diagonal while the position stays 1, 2, 3 and is not
    // multiplied by them, so scaling comes before the translation.
    ExpectNear(build({1, 2, 3, 0, 0, 0, 2, 3, 4}), {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    // A rotation about x turns y toward -z under the negated angle.
    ExpectNear(build({0, 0, 0, 90, 0, 0, 1, 1, 1}), {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("matrix_build", {Value(1), Value(2)});
              }),
              "Illegal argument count or type");

    EXPECT_EQ(Reals(Call("matrix_build_identity")), kIdentity);
    // For this and the next two builders only the array length is compared, not the element
    // values.
    EXPECT_EQ(Reals(Call("matrix_build_projection_ortho", {Value(2), Value(2), Value(0), Value(1)})).size(),
              16u);
    EXPECT_EQ(Reals(Call("matrix_build_lookat", {Value(0), Value(0), Value(-1), Value(0), Value(0), Value(0),
                                                 Value(0), Value(1), Value(0)}))
                  .size(),
              16u);
    EXPECT_EQ(
        Reals(Call("matrix_build_projection_perspective_fov", {Value(60), Value(1), Value(1), Value(10)}))
            .size(),
        16u);
    // One refused call: a and b are the first two arguments, and the message must carry the name
    // of the function that was called.
    struct Zero {
        const char* name;
        double a, b;
        const char* message;
    };
    // The other two arguments stay at 1 and 10, so the zero alone can cause the refusal. Negative
    // zero compares equal to zero and has to be refused like it.
    for (Zero z : {Zero{"matrix_build_projection_perspective", 0, 5,
                        "matrix_build_projection_perspective() - can't have width or height of zero"},
                   Zero{"matrix_build_projection_perspective", 5, -0.0,
                        "matrix_build_projection_perspective() - can't have width or height of zero"},
                   Zero{"matrix_build_projection_perspective_fov", 0, 1,
                        "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
                   Zero{"matrix_build_projection_perspective_fov", 60, 0,
                        "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"}})
        EXPECT_EQ(ScriptErrorOf([&] {
                      Call(z.name, {Value(z.a), Value(z.b), Value(1), Value(10)});
                  }),
                  z.message);
    // NaN compares unequal to every number, zero included, so an equality check against zero lets
    // it through.
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("matrix_build_projection_perspective", {Value(NAN), Value(1), Value(1), Value(2)});
              }),
              "")
        << "a NaN passes";
}

TEST(Builtins3DTest, MultiplyAndTransform) {
    gfx_test::First3DBuiltin();
    // With row vectors a is applied first: scale then translate.
    ExpectNear(Reals(Call("matrix_multiply", {Value(Scale(2)), Value(Translation(1, 2, 3))})),
               {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
    // With the operands swapped the offset is scaled too: 1, 2, 3 becomes 2, 4, 6, while the
    // diagonal is the same as before. The last row is thus what tells the two orders apart.
    ExpectNear(Reals(Call("matrix_multiply", {Value(Translation(1, 2, 3)), Value(Scale(2))})),
               {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1});
    const Value moved = Call("matrix_build", {Value(10), Value(20), Value(30), Value(0), Value(0), Value(0),
                                              Value(1), Value(1), Value(1)});
    // The offset is added to the vertex, 1 + 10, 2 + 20 and 3 + 30, and three elements come back
    // without a w.
    EXPECT_EQ(Reals(Call("matrix_transform_vertex", {moved, Value(1), Value(2), Value(3)})),
              (std::vector<double>{11, 22, 33}));
    // No division by w.
    std::vector<double> w = kIdentity;
    // For the vertex (1, 1, 1) these two elements give w = 1 * 5 + 2 = 7. A divide would turn each
    // 1 into 1/7, so the unchanged result shows that w is dropped.
    w[15] = 2;
    w[3] = 5;
    EXPECT_EQ(Reals(Call("matrix_transform_vertex", {Value(w), Value(1), Value(1), Value(1)})),
              (std::vector<double>{1, 1, 1}));

    struct Refusal {
        const char* name;
        std::vector<Value> args;
        const char* message;
    };
    // One element too few and one too many: the length must be exactly 16, and a longer array is
    // not cut down to fit.
    const std::vector<double> fifteen(15, 1.0), seventeen(17, 1.0);
    // The two functions word their refusals differently. matrix_multiply names what it expected,
    // while matrix_transform_vertex tells a value that is no array from an array of the wrong
    // length by its message alone.
    const Refusal refusals[] = {
        {"matrix_multiply", {Value(kIdentity)}, "Illegal argument count expected 2 got 1"},
        {"matrix_multiply",
         {Value(kIdentity), Value(kIdentity), Value(kIdentity)},
         "Illegal argument count expected 2 got 3"},
        {"matrix_multiply", {Value(kIdentity), Value(3)}, "Illegal argument type expected array"},
        {"matrix_multiply",
         {Value(fifteen), Value(kIdentity)},
         "Illegal matrix expected array with 16 elements"},
        {"matrix_multiply",
         {Value(kIdentity), Value(seventeen)},
         "Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex", {Value(4), Value(1), Value(2), Value(3)}, "Illegal argument type"},
        {"matrix_transform_vertex",
         {Value(std::vector<double>{1, 2}), Value(1), Value(2), Value(3)},
         "Illegal matrix"},
        {"matrix_transform_vertex", {Value(seventeen), Value(1), Value(2), Value(3)}, "Illegal matrix"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(ScriptErrorOf([&] { gfx_test::CallWith(r.name, r.args); }), r.message);
}

// Matrix stack state is global: every case starts from a clear stack.
class MatrixStackTest : public ::testing::Test {
protected:
    // Clearing before each case lets a case end with matrices still on the stack, as
    // RefusedCallsChangeNothing does at depth 1.
    void SetUp() override {
        gfx_test::First3DBuiltin();
        Call("matrix_stack_clear");
    }
    // The script's own answer, 1 for empty and 0 otherwise, not the depth.
    static double Empty() { return Number(Call("matrix_stack_is_empty")); }
};

// A pushed matrix is combined with the current top, so the top holds the whole chain and one pop
// undoes one push.
TEST_F(MatrixStackTest, PushMultipliesTheLatestFirstAndPopRestores) {
    EXPECT_EQ(Empty(), 1);
    const std::vector<double> a = Scale(2), b = Translation(1, 2, 3);
    Call("matrix_stack_push", {Value(a)});
    EXPECT_EQ(Empty(), 0);
    Call("matrix_stack_push", {Value(b)});
    // The new matrix is the left operand and therefore acts on a point first. Here the point is
    // moved by (1, 2, 3) and then doubled, which puts 2, 4, 6 in the last row.
    ExpectNear(Reals(Call("matrix_stack_top")), Reals(Call("matrix_multiply", {Value(b), Value(a)})));
    Call("matrix_stack_pop");
    // Compared without a tolerance: the earlier slot must come back exactly, not as the product of
    // an inverse.
    EXPECT_EQ(Reals(Call("matrix_stack_top")), a);
    Call("matrix_stack_push");
    EXPECT_EQ(Reals(Call("matrix_stack_top")), a) << "a bare push copies the slot below";
    // One push of a was left after the pop and the bare push adds the second; the identity at the
    // bottom is not counted.
    EXPECT_EQ(g_MatrixStack.depth, 2);
    Call("matrix_stack_clear");
    EXPECT_EQ(Empty(), 1);
    EXPECT_EQ(Reals(Call("matrix_stack_top")), kIdentity);
}

// Covers both ends of the stack: fifty pushes fit, the next is refused, and a pop at depth 0 must
// not take the depth below zero.
TEST_F(MatrixStackTest, FullStackAndPopBelowTheBottom) {
    for (int i = 0; i < 50; ++i) ASSERT_EQ(ScriptErrorOf([] { Call("matrix_stack_push"); }), "") << i;
    EXPECT_EQ(ScriptErrorOf([] { Call("matrix_stack_push"); }), "matrix_stack_push() - stack is full");
    // The refused push must leave the depth at 50 and not step past the last slot.
    EXPECT_EQ(g_MatrixStack.depth, 50);
    Call("matrix_stack_clear");

    // The stack was just cleared, so this writes to the bottom slot at depth 0.
    Call("matrix_stack_set", {Value(Scale(3))});
    EXPECT_EQ(Reals(Call("matrix_stack_top")), Scale(3)) << "set replaces the top without a product";
    Call("matrix_stack_pop");
    EXPECT_EQ(g_MatrixStack.depth, 0);
    // The bottom held Scale(3) before the pop, so a pop at depth 0 puts the identity back there
    // and does not merely do nothing.
    EXPECT_EQ(Reals(Call("matrix_stack_top")), kIdentity);
}

// Each bad argument is tried on a stack holding one matrix, and both depth and top are compared
// afterwards, so a handler that changes the stack before it checks its argument fails.
TEST_F(MatrixStackTest, RefusedCallsChangeNothing) {
    Call("matrix_stack_push", {Value(Scale(2))});
    const std::vector<double> top = Reals(Call("matrix_stack_top"));
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* message;
    };
    const Case cases[] = {
        {"matrix_stack_push", {Value(5)}, "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_push",
         {Value(std::vector<double>(15, 1.0))},
         "matrix_stack_push() - matrix not valid"},
        {"matrix_stack_set", {Value(5)}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {Value(std::vector<double>(3, 1.0))}, "matrix_stack_set() - Illegal matrix"},
    };
    // The second round runs with g_RuntimeErrorsSuppressed set. The message is not compared then,
    // but the stack must still be unchanged, so a handler may not count on the raised error alone
    // to protect its state.
    for (bool suppressed : {false, true}) {
        g_RuntimeErrorsSuppressed = suppressed;
        for (const Case& c : cases) {
            const std::string error = ScriptErrorOf([&] { gfx_test::CallWith(c.name, c.args); });
            if (!suppressed) {
                EXPECT_EQ(error, c.message);
            }
            EXPECT_EQ(g_MatrixStack.depth, 1) << c.message;
            EXPECT_EQ(Reals(Call("matrix_stack_top")), top) << c.message;
        }
    }
    // The flag is global and other tests compare error messages, so it has to be put back. The
    // loop uses EXPECT checks, which do not return early and so let control reach this line.
    g_RuntimeErrorsSuppressed = false;
}

// Lights are global for the run; each case defines what it reads.
TEST(Builtins3DLightTest, DirectionalAndPointLights) {
    gfx_test::First3DBuiltin();
    // Read before the reset below, so it checks the ambient colour as the test finds it.
    // 4294967295 is 0xFFFFFFFF, all four bytes full.
    EXPECT_EQ(Number(Call("draw_light_get_ambient")), 4294967295.0) << "opaque white at start";
    Graphics_ResetLights();
    Call("draw_light_define_direction", {Value(0), Value(0), Value(0), Value(2), Value(0x204080)});
    // Seven numbers come back: enabled flag, kind (0 directional, 1 point), three for the
    // direction or position, then 1 or the range, and the colour.
    const std::vector<double> light = Reals(Call("draw_light_get", {Value(0)}));
    ASSERT_EQ(light.size(), 7u);
    EXPECT_EQ(light[0], 0) << "defining does not enable";
    EXPECT_EQ(light[1], 0);
    // The direction is returned negated, which turns a zero component into -0. An equality check
    // cannot tell -0 from 0, hence the look at the sign bit.
    EXPECT_TRUE(light[2] == 0 && std::signbit(light[2]));
    EXPECT_TRUE(light[3] == 0 && std::signbit(light[3]));
    // The direction (0, 0, 2) is brought to length 1 and then negated, giving -1.
    EXPECT_EQ(light[4], -1);
    EXPECT_EQ(light[5], 1);
    // The colour was given as 0x204080 and comes back with the top byte filled, so a light's
    // colour is opaque whatever was passed.
    EXPECT_EQ(light[6], static_cast<double>(0xFF204080u));
    Call("draw_light_enable", {Value(0), Value(1)});
    EXPECT_EQ(Reals(Call("draw_light_get", {Value(0)}))[0], 1);

    // The built-in lighting got the unit direction and the colour.
    LightSlots slots;
    Graphics_BuildLightSlots(&slots);
    // The lighting slots hold the direction as it was defined, +1 along z, whereas draw_light_get
    // reports -1.
    EXPECT_FLOAT_EQ(slots.dirVector[0][2], 1.0f);
    EXPECT_FLOAT_EQ(slots.dirVector[0][0], 0.0f);
    // The lowest byte of the colour goes to component 0: 0x204080 gives 0x80 first and 0x20 third.
    EXPECT_FLOAT_EQ(slots.dirColour[0][0], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(slots.dirColour[0][2], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(slots.dirColour[0][3], 1.0f);

    // The vector (3, 0, 4) has length 5, so it becomes (0.6, 0, 0.8) and is reported negated.
    Call("draw_light_define_direction", {Value(1), Value(3), Value(0), Value(4), Value(0xFFFFFF)});
    const std::vector<double> second = Reals(Call("draw_light_get", {Value(1)}));
    ExpectNear(std::vector<double>(second.begin() + 2, second.begin() + 6), {-0.6, 0, -0.8, 1});

    // Index 7 is the last one allowed. A point light's position comes back as given, not negated
    // or normalised, and is followed by the range of 50.
    Call("draw_light_define_point", {Value(7), Value(1), Value(2), Value(3), Value(50), Value(0x0000FF)});
    Call("draw_light_enable", {Value(7), Value(1)});
    EXPECT_EQ(Reals(Call("draw_light_get", {Value(7)})),
              (std::vector<double>{1, 1, 1, 2, 3, 50, 0xFF0000FFu}));
    Call("draw_light_enable", {Value(7), Value(0)});
    EXPECT_EQ(Reals(Call("draw_light_get", {Value(7)}))[0], 0);

    Call("draw_light_define_ambient", {Value(0x336699)});
    // Unlike a light's colour, the ambient value is returned without a filled top byte.
    EXPECT_EQ(Number(Call("draw_light_get_ambient")), static_cast<double>(0x336699));
    Graphics_BuildLightSlots(&slots);
    EXPECT_FLOAT_EQ(slots.ambient[0], 0x99 / 255.0f);

    // Index 8 is the first one out of range. All three names get the same six arguments, more than
    // draw_light_enable is listed with, and the index must still be what is reported.
    for (const char* name : {"draw_light_define_direction", "draw_light_define_point", "draw_light_enable"})
        EXPECT_EQ(ScriptErrorOf([&] {
                      Call(name, {Value(8), Value(0), Value(0), Value(1), Value(1), Value(1)});
                  }),
                  "Light index out of range - must be between 0 and 7 (inclusive)")
            << name;
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("draw_light_enable", {Value(-1), Value(1)});
              }),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    // draw_light_get has its own wording for a bad index, and a separate message for a call with
    // no argument.
    EXPECT_EQ(ScriptErrorOf([] { Call("draw_light_get", {Value(8)}); }),
              "draw_light_get() - light index out of range");
    EXPECT_EQ(ScriptErrorOf([] { Call("draw_light_get"); }),
              "draw_light_get() - wrong number of arguments - should take light index");
    // The lights are shared by the whole run, so the ones defined and enabled here are reset on
    // the way out.
    Graphics_ResetLights();
}

// The script's answer and the render state must agree after each switch. The test goes on and then
// off, which leaves lighting off for whatever runs next.
TEST(Builtins3DLightTest, LightingSwitchSetsTheRenderState) {
    gfx_test::First3DBuiltin();
    Call("draw_set_lighting", {Value(1)});
    EXPECT_EQ(Number(Call("draw_get_lighting")), 1);
    EXPECT_EQ(GPUState::GetRenderState(kRenderLightingEnable), 1u);
    Call("draw_set_lighting", {Value(0)});
    EXPECT_EQ(Number(Call("draw_get_lighting")), 0);
    EXPECT_EQ(GPUState::GetRenderState(kRenderLightingEnable), 0u);
}

// Render matrices and the flushes on a started back end.
class Builtins3DDrawingTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        gfx_test::GraphicsWindowTest::SetUp();
        gfx_test::First3DBuiltin();
        // Types 0 to 2 are the full valid range, the same one matrix_get accepts. The base SetUp
        // has to come first so that the back end is started.
        for (int t = 0; t < 3; ++t) Graphics_GetMatrix(static_cast<MatrixType>(t), &saved_[t]);
    }
    // The render matrices outlive the back end: later suites draw with whatever is left.
    void TearDown() override {
        // The matrices go back before the base fixture is torn down, the reverse of the order in
        // SetUp.
        for (int t = 0; t < 3; ++t) Graphics_SetMatrix(static_cast<MatrixType>(t), &saved_[t]);
        gfx_test::GraphicsWindowTest::TearDown();
    }
    Matrix4x4 saved_[3];
};

TEST_F(Builtins3DDrawingTest, RenderMatricesGetAndSet) {
    Call("matrix_set", {Value(0), Value(Translation(4, 5, 6))});
    EXPECT_EQ(Reals(Call("matrix_get", {Value(0)})), Translation(4, 5, 6));
    // Cleared by hand so that each set below shows its own effect: type 1 must leave the flag
    // alone and type 2 must raise it.
    g_CullBoundsStale = false;
    Call("matrix_set", {Value(1), Value(Scale(2))});
    EXPECT_FALSE(g_CullBoundsStale);
    Call("matrix_set", {Value(2), Value(Scale(3))});
    EXPECT_TRUE(g_CullBoundsStale) << "a world matrix makes the view bounds stale";
    EXPECT_EQ(Reals(Call("matrix_get", {Value(2)})), Scale(3));
    Call("matrix_set", {Value(2), Value(kIdentity)});

    EXPECT_EQ(ScriptErrorOf([] { Call("matrix_get", {Value(3)}); }), "Illegal matrix type");
    EXPECT_EQ(ScriptErrorOf([] { Call("matrix_get", {Value(-1)}); }), "Illegal matrix type");
    EXPECT_EQ(ScriptErrorOf([] { Call("matrix_set", {Value(3), Value(kIdentity)}); }), "Illegal matrix type");
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("matrix_set", {Value(0), Value(std::vector<double>(15, 0.0))});
              }),
              "Illegal matrix");
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("matrix_set", {Value(0), Value(7)});
              }),
              "Illegal argument type, expecting matrix");
    // Type 0 was the target of two refused calls, one with 15 elements and one with a plain
    // number, and must still hold the first matrix.
    EXPECT_EQ(Reals(Call("matrix_get", {Value(0)})), Translation(4, 5, 6)) << "refusals set nothing";
}

// The matrix stack and the world matrix are separate state: a push alone does not reach type 2,
// and the script has to hand the stack's top to matrix_set itself.
TEST_F(Builtins3DDrawingTest, StackChangesNothingDrawnUntilSet) {
    Call("matrix_set", {Value(2), Value(kIdentity)});
    Call("matrix_stack_clear");
    Call("matrix_stack_push", {Value(Scale(5))});
    EXPECT_EQ(Reals(Call("matrix_get", {Value(2)})), kIdentity);
    Call("matrix_set", {Value(2), Call("matrix_stack_top")});
    EXPECT_EQ(Reals(Call("matrix_get", {Value(2)})), Scale(5));
    Call("matrix_set", {Value(2), Value(kIdentity)});
    // TearDown restores the render matrices but not the stack, so the pushed matrix is cleared
    // here.
    Call("matrix_stack_clear");
}

// What RecordEvent saw last. These are globals because a plain variadic function has no object to
// keep them in.
int g_EventCount = 0;
std::string g_LastEvent;
int g_LastCategory = -1;

// Keeps the format string itself and ignores the arguments after it, so a recorded event is
// compared before any substitution.
void RecordEvent(int category, const char* format, ...) {
    ++g_EventCount;
    g_LastCategory = category;
    g_LastEvent = format;
}

TEST_F(Builtins3DDrawingTest, FlushesDrawTheBatchAndReleaseTextures) {
    // Three vertices make one triangle. They only wait in the batch here; drawing them is left to
    // draw_flush.
    auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3));
    v[0] = {0, 0, 0, 0xFFFFFFFFu};
    v[1] = {10, 0, 0, 0xFFFFFFFFu};
    v[2] = {0, 10, 0, 0xFFFFFFFFu};
    // Counting starts after the vertices are reserved, so the 1 expected below comes from
    // draw_flush alone.
    Graphics_ResetDrawCallCount();
    EXPECT_EQ(Number(Call("draw_flush")), 0);
    EXPECT_EQ(Graphics_GetDrawCallCount(), 1);
    EXPECT_EQ(Number(Call("draw_flush")), 0);
    EXPECT_EQ(Graphics_GetDrawCallCount(), 1) << "an empty batch draws nothing";

    const int id = SolidTexture(2, 2, 0xFFFFFFFFu);
    // A name of 0 or more means that a GPU copy exists. Without one at this point the release
    // check below would pass with nothing released.
    ASSERT_GE(Texture_GetGLTexture(id)->glName, 0);
    // Both hooks are global, so they are saved here and put back below. The checks in between are
    // EXPECT ones, which do not leave the test before that happens.
    const auto savedActive = Debug_EventLogActive;
    const auto savedLog = Debug_LogEvent;
    Debug_EventLogActive = [] { return true; };
    Debug_LogEvent = RecordEvent;
    g_EventCount = 0;
    EXPECT_EQ(Number(Call("draw_texture_flush")), 0);
    EXPECT_LT(Texture_GetGLTexture(id)->glName, 0) << "the GPU copy is released";
    EXPECT_EQ(g_EventCount, 1);
    EXPECT_EQ(g_LastCategory, 4);
    EXPECT_EQ(g_LastEvent, "Flushed all textures");
    // Only the active hook changes while RecordEvent stays installed, so an unchanged count shows
    // that the flush asks whether the log is on.
    Debug_EventLogActive = [] { return false; };
    Call("draw_texture_flush");
    EXPECT_EQ(g_EventCount, 1) << "nothing logged while the log is off";
    Debug_EventLogActive = savedActive;
    Debug_LogEvent = savedLog;
    // The flush drops the GPU copy but not the texture entry, so the same id can still be bound.
    Texture_Bind(id);
    EXPECT_GE(Texture_GetGLTexture(id)->glName, 0) << "the next use uploads again";
}

}  // namespace
