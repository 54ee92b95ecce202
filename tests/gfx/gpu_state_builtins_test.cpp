// The render-state built-ins as scripts reach them: setters through the dirty rule, the getters'
// presets and encodings, texture stages, wrong counts and arrays, the ds_map snapshot, and the
// effect of blend mode, colour mask and fog on real drawing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "data/data_install.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "gfx/gl_backend_fixture.h"
#include "gfx/gpu_state.h"
#include "gfx/script_call.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::Call;
using gfx_test::Number;
using gfx_test::Reals;
using gfx_test::Value;

// A function-local static holds the text because the console hook set in SetUp captures nothing
// and so needs storage it can reach by name. It outlives each test, so SetUp and the anisotropy
// test clear it before they compare.
std::string& Console() {
    static std::string text;
    return text;
}

// Tests built on this fixture work on the recorded state and never draw. Every one starts from an
// empty state stack, a reset state and an empty console text.
class GPUStateBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data_InstallHooks();
        gfx_test::First3DBuiltin();
        while (GPUState::StackDepth() > 0) GPUState::Pop();
        // The reset has to come after the pops: a pop brings back the state that was pushed, so
        // leftovers from another test would overwrite a reset done first.
        GPUState::Reset();
        Console().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Console() += text; };
        // The old flag is read before logging is forced on, so that TearDown can put back whatever
        // was configured. The anisotropy test depends on the log being on to see its line.
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
    }
    // Both the hook and the log flag are process-wide. Without this, tests that run later would
    // keep adding text to Console().
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
    }
    // Marks nothing dirty: what the record holds now counts as applied (no GL is touched).
    static void CleanWithoutGL() {
        // A value unlike both marks the state; going back to the applied value clears the mark.
        for (int i = 0; i < kRenderStateCount; ++i) {
            // The record ends up holding the applied values, so a test's earlier changes that were
            // never applied are dropped here. The sum is unsigned: an applied 0xFFFFFFFF becomes
            // 0, which still differs from it, so the detour through another value works for every
            // number.
            const uint32_t applied = GPUState::GetAppliedRenderState(i);
            GPUState::SetRenderState(i, applied + 1);
            GPUState::SetRenderState(i, applied);
        }
        for (int s = 0; s < kGPUStages; ++s)
            for (int j = 0; j < kSamplerStatesPerStage; ++j) {
                const uint32_t applied = GPUState::GetAppliedSamplerState(s, j);
                GPUState::SetSamplerState(s, j, applied + 1);
                GPUState::SetSamplerState(s, j, applied);
            }
    }
    // Marks of real states only: the bits past the last state stay set from the reset until a
    // real apply.
    static uint64_t RenderMarks() { return GPUState::RenderDirtyMask() & ((1ull << kRenderStateCount) - 1); }
    // The sampler marks fill the first word and the low 16 bits of the second; bits above those
    // belong to no sampler state and are left out, as RenderMarks() does for render states.
    static bool Marked() {
        return RenderMarks() != 0 || GPUState::SamplerDirtyMask(0) != 0 ||
               (GPUState::SamplerDirtyMask(1) & 0xFFFF) != 0;
    }
    static uint32_t Render(int state) { return GPUState::GetRenderState(state); }
    static uint32_t Sampler(int stage, int state) { return GPUState::GetSamplerState(stage, state); }
    bool consoleWasOn_ = false;
};

// The mode is not read back as given but as the name of the factor pair. Mode 7 is unknown, gets
// the pair of mode 0 (5, 6), and therefore reads back as 0.
TEST_F(GPUStateBuiltinsTest, BlendModesMapToFactorPairsAndBack) {
    struct Case {
        int mode;
        uint32_t src, dest;
        double readBack;
    };
    for (Case c :
         {Case{0, 5, 6, 0}, Case{1, 5, 2, 1}, Case{2, 5, 4, 2}, Case{3, 1, 4, 3}, Case{7, 5, 6, 0}}) {
        // Separate alpha is switched on before each round; otherwise the later check for 0 would
        // pass even if the setter never touched it.
        GPUState::SetRenderState(kRenderSepAlphaEnable, 1);
        EXPECT_EQ(Number(Call("gpu_set_blendmode", {Value(c.mode)})), -1) << "setters answer -1";
        EXPECT_EQ(Render(kRenderSrcBlend), c.src) << c.mode;
        EXPECT_EQ(Render(kRenderDestBlend), c.dest) << c.mode;
        // The plain setter writes the alpha pair as well, so colour and alpha factors agree again
        // whatever an earlier separate-alpha call left there.
        EXPECT_EQ(Render(kRenderSrcBlendAlpha), c.src) << c.mode;
        EXPECT_EQ(Render(kRenderDestBlendAlpha), c.dest) << c.mode;
        EXPECT_EQ(Render(kRenderSepAlphaEnable), 0u) << c.mode;
        EXPECT_EQ(Number(Call("gpu_get_blendmode")), c.readBack) << c.mode;
    }
    Call("gpu_set_blendmode_ext_sepalpha", {Value(5), Value(6), Value(2), Value(4)});
    EXPECT_EQ(Render(kRenderSepAlphaEnable), 1u);
    // The colour pair 5, 6 alone would be mode 0. The answer is -1 because separate alpha is on
    // with a different alpha pair, which no single mode describes.
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), -1);
    // The order is source, destination, source alpha, destination alpha, the same as the setter
    // takes. The two-value getter below gives just the first half of it.
    EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext_sepalpha")), (std::vector<double>{5, 6, 2, 4}));
    EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext")), (std::vector<double>{5, 6}));
    EXPECT_EQ(Number(Call("gpu_get_blendmode_srcalpha")), 2);
    EXPECT_EQ(Number(Call("gpu_get_blendmode_destalpha")), 4);
    Call("gpu_set_blendmode_ext", {Value(9), Value(1)});
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), -1) << "a pair outside the four modes";
}

// One array argument can stand in for the separate arguments. The two-value form accepts longer
// arrays and ignores the rest, while the four-value forms insist on exactly four.
TEST_F(GPUStateBuiltinsTest, ArrayFormsReadOnlyTheirRealLength) {
    // Three elements pass although the error text speaks of 2 values: 2 and 3 are used and 9 is
    // ignored. Only arrays with fewer than two elements are refused, as the first two rows of the
    // table show.
    Call("gpu_set_blendmode_ext", {Value{2.0, 3.0, 9.0}});
    EXPECT_EQ(Render(kRenderSrcBlend), 2u);
    EXPECT_EQ(Render(kRenderDestBlend), 3u);
    EXPECT_EQ(Render(kRenderDestBlendAlpha), 3u);
    Call("gpu_set_blendmode_ext_sepalpha", {Value{1.0, 2.0, 3.0, 4.0}});
    EXPECT_EQ(Render(kRenderDestBlendAlpha), 4u);
    Call("gpu_set_colourwriteenable", {Value{0.0, 1.0, 0.0, 1.0}});
    // The channels are bits in argument order, worth 1, 2, 4 and 8. With the second and fourth on,
    // that makes 2 + 8 = 10.
    EXPECT_EQ(Render(kRenderColorWriteEnable), 10u);
    Call("gpu_set_fog", {Value{1.0, 255.0, 2.0, 3.0}});
    // The fog colour is kept with its top byte set to 0xFF: 255 is 0x000000FF, becomes 0xFF0000FF,
    // and reads back as 4278190335.
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 2, 3}));

    struct Case {
        const char* name;
        std::vector<double> array;
        const char* message;
    };
    // The elements are chosen to show a partial write. No blend factor in force is 7, and three
    // ones would alter the colour mask of 10 left by the calls above.
    const Case cases[] = {
        {"gpu_set_blendmode_ext", {7}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext", {}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext_sepalpha",
         {7, 7, 7},
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext_sepalpha",
         {7, 7, 7, 7, 7},
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_colorwriteenable",
         {1, 1, 1},
         "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
        {"gpu_set_fog", {1, 7, 7, 7, 7}, "gpu_set_fog() - invalid array (must be 4 values)"},
    };
    for (const Case& c : cases) {
        // Both values are taken anew in each round, just before the call, so a row is compared
        // with the state it met and not with the one the test began with.
        const uint32_t src = Render(kRenderSrcBlend), mask = Render(kRenderColorWriteEnable);
        EXPECT_EQ(ScriptErrorOf([&] { Call(c.name, {Value(c.array)}); }), c.message) << c.name;
        EXPECT_EQ(Render(kRenderSrcBlend), src) << c.name << " changed nothing";
        EXPECT_EQ(Render(kRenderColorWriteEnable), mask) << c.name;
    }
    // A number where the array belongs, and an array value without element storage.
    EXPECT_EQ(ScriptErrorOf([] { Call("gpu_set_blendmode_ext", {Value(3)}); }),
              "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    // This builds an array value whose element pointer is null, which must end in the ordinary
    // script error and not in a read through that pointer.
    Value bare(0.0);
    bare.value.kind = kValueArray;
    bare.value.arr = nullptr;
    EXPECT_EQ(ScriptErrorOf([&] { Call("gpu_set_fog", {bare}); }),
              "gpu_set_fog() - invalid array (must be 4 values)");
    // The value is made a plain number again before it goes out of scope, so that nothing meets an
    // array kind with a null element pointer.
    bare.value = RValue_Real(0);
}

TEST_F(GPUStateBuiltinsTest, FogAndColourMask) {
    Call("gpu_set_fog", {Value(1), Value(255), Value(10), Value(100)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 10, 100}));
    // With the first argument 0 the other three are not stored: 0x123456, 1 and 2 are dropped, and
    // the colour, start and end of the call before remain.
    Call("gpu_set_fog", {Value(0), Value(0x123456), Value(1), Value(2)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{0, 4278190335.0, 10, 100}))
        << "disabling changes only fogenable";
    EXPECT_EQ(Reals(Call("gpu_get_fog", {Value(1), Value(2)})).size(), 4u) << "the count is not examined";

    Call("gpu_set_colourwriteenable", {Value(1), Value(0), Value(2), Value(0)});
    // Any argument that counts as true sets its bit, so the 2 does not leak into the mask: bits 1
    // and 4 give 5, and the getter answers 1 for that channel.
    EXPECT_EQ(Render(kRenderColorWriteEnable), 5u);
    EXPECT_EQ(Reals(Call("gpu_get_colourwriteenable")), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(Reals(Call("gpu_get_colorwriteenable")), (std::vector<double>{1, 0, 1, 0}));
}

TEST_F(GPUStateBuiltinsTest, SingleStateSettersAndGetters) {
    // What is stored and what is read back are checked apart, because they differ for some states.
    // Blend enable 7 is stored as 7 but read as 1, while depth write 3 is already reduced to 1 on
    // the way in.
    struct Case {
        const char* setter;
        const char* getter;
        int state;
        double given;
        uint32_t stored;
        double readBack;
    };
    // Rows for the same state follow each other without a reset, so the second must really replace
    // the first. The alpha reference is not clamped: 300 stays 300, and -1 wraps to 0xFFFFFFFF,
    // which reads back as 4294967295 and not as -1.
    const Case cases[] = {
        {"gpu_set_blendenable", "gpu_get_blendenable", kRenderBlendEnable, 0, 0, 0},
        {"gpu_set_blendenable", "gpu_get_blendenable", kRenderBlendEnable, 7, 7, 1},
        {"gpu_set_ztestenable", "gpu_get_ztestenable", kRenderZTestEnable, 1, 1, 1},
        {"gpu_set_zfunc", "gpu_get_zfunc", kRenderZFunc, 7, 7, 7},
        {"gpu_set_zwriteenable", "gpu_get_zwriteenable", kRenderZWriteEnable, 0.4, 0, 0},
        {"gpu_set_zwriteenable", "gpu_get_zwriteenable", kRenderZWriteEnable, 3, 1, 1},
        {"gpu_set_cullmode", "gpu_get_cullmode", kRenderCullMode, 2, 2, 2},
        {"gpu_set_alphatestenable", "gpu_get_alphatestenable", kRenderAlphaTestEnable, 1, 1, 1},
        {"gpu_set_alphatestref", "gpu_get_alphatestref", kRenderAlphaTestRef, 300, 300, 300},
        {"gpu_set_alphatestref", "gpu_get_alphatestref", kRenderAlphaTestRef, -1, 0xFFFFFFFFu, 4294967295.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(Call(c.setter, {Value(c.given)})), -1);
        EXPECT_EQ(Render(c.state), c.stored) << c.setter << " " << c.given;
        EXPECT_EQ(Number(Call(c.getter)), c.readBack) << c.getter;
    }
    Call("gpu_set_blendmode", {Value(1)});
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 1);
}

TEST_F(GPUStateBuiltinsTest, SettersGoThroughTheDirtyRule) {
    // The reset leaves marks behind, so the masks say nothing about a single setter until they
    // have been cleared. The assertion that follows stops the test if that start is not reached.
    CleanWithoutGL();
    ASSERT_FALSE(Marked());
    // Mode 0 and filter 1 are the values the state already has after a reset, so both calls write
    // what is there.
    Call("gpu_set_blendmode", {Value(0)});
    Call("gpu_set_tex_filter_ext", {Value(3), Value(1)});
    EXPECT_FALSE(Marked()) << "unchanged values mark nothing";
    Call("gpu_set_blendmode", {Value(3)});
    // Going from pair 5, 6 to pair 1, 4 changes all four factors. The separate-alpha switch is
    // written by the same call but stays 0, so it has no bit here.
    EXPECT_EQ(RenderMarks(), (1ull << kRenderSrcBlend) | (1ull << kRenderDestBlend) |
                                 (1ull << kRenderSrcBlendAlpha) | (1ull << kRenderDestBlendAlpha));
    Call("gpu_set_blendmode", {Value(0)});
    EXPECT_FALSE(Marked()) << "changed back before a flush is clean again";
    Call("gpu_set_tex_repeat_ext", {Value(6), Value(1)});
    // Repeat is kept as two address states, one per direction, hence two marks. For stage 6 they
    // are the last two bits of the first word, which makes this a check at the edge of the 64-bit
    // split.
    EXPECT_EQ(GPUState::SamplerDirtyMask(0), (1ull << 62) | (1ull << 63));
}

TEST_F(GPUStateBuiltinsTest, TextureStages) {
    // Stage-less setters cover all stages; _ext forms one; the getters report stage 0.
    Call("gpu_set_tex_filter", {Value(0)});
    // Repeat is stored inverted: repeat 1 becomes address mode 0 and repeat 0 becomes address mode
    // 1. The getter turns it round again, so scripts see the number they passed.
    Call("gpu_set_texrepeat", {Value(1)});
    Call("gpu_set_tex_mip_bias", {Value(-1.5)});
    for (int s = 0; s < kGPUStages; ++s) {
        EXPECT_EQ(Sampler(s, kSamplerMagFilter), 0u) << s;
        EXPECT_EQ(Sampler(s, kSamplerMinFilter), 0u) << s;
        EXPECT_EQ(Sampler(s, kSamplerAddressU), 0u) << s;
        EXPECT_EQ(Sampler(s, kSamplerAddressV), 0u) << s;
        // Mip bias, like the minimum mip, is a float kept by its bit pattern in a 32-bit state.
        // Comparing with -1.5 converted to an integer would fail.
        EXPECT_EQ(Sampler(s, kSamplerMipBias), std::bit_cast<uint32_t>(-1.5f)) << s;
    }
    EXPECT_EQ(Number(Call("gpu_get_texfilter")), 0);
    EXPECT_EQ(Number(Call("gpu_get_tex_repeat")), 1);
    // Only stage 5 gets these values, so the stage-less getters, which report stage 0, must give
    // other answers than the _ext getters. Old and new spellings of the names are mixed on purpose
    // of coverage: both reach the same state.
    Call("gpu_set_texfilter_ext", {Value(5), Value(1)});
    Call("gpu_set_tex_repeat_ext", {Value(5), Value(0)});
    Call("gpu_set_tex_min_mip_ext", {Value(5), Value(2.5)});
    Call("gpu_set_tex_max_mip_ext", {Value(5), Value(4)});
    Call("gpu_set_tex_mip_filter_ext", {Value(5), Value(2)});
    Call("gpu_set_tex_mip_enable_ext", {Value(5), Value(1)});
    Call("gpu_set_tex_max_aniso_ext", {Value(5), Value(4)});
    EXPECT_EQ(Number(Call("gpu_get_tex_filter_ext", {Value(5)})), 1);
    EXPECT_EQ(Number(Call("gpu_get_texfilter")), 0) << "stage 0 is reported";
    EXPECT_EQ(Number(Call("gpu_get_texrepeat_ext", {Value(5)})), 0);
    EXPECT_EQ(Sampler(5, kSamplerAddressV), 1u);
    EXPECT_EQ(Number(Call("gpu_get_tex_min_mip_ext", {Value(5)})), 2.5);
    EXPECT_EQ(Number(Call("gpu_get_tex_max_mip_ext", {Value(5)})), 4);
    // Stage 0 was never given a maximum mip here, so this is the reset value 16 beside the 4 of
    // stage 5. The mip enable of 2 further down is a reset value in the same way.
    EXPECT_EQ(Number(Call("gpu_get_tex_max_mip")), 16);
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_filter_ext", {Value(5)})), 2);
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_enable_ext", {Value(5)})), 1);
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_enable")), 2);
    EXPECT_EQ(Number(Call("gpu_get_tex_max_aniso_ext", {Value(5)})), 4);
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_bias")), -1.5);
    EXPECT_EQ(Sampler(4, kSamplerMagFilter), 0u) << "other stages untouched";

    // Stages outside 0..7, negative ones included, are ignored; getters keep their preset.
    CleanWithoutGL();
    // Both edges are covered: -1 lies just below the range and 8 just above it. The answers cannot
    // come from stage 0, whose filter is back to 1 after the cleaning, while an ignored stage
    // gives the preset 0.
    for (double stage : {-1.0, 8.0, 9.0}) {
        EXPECT_EQ(ScriptErrorOf([&] { Call("gpu_set_tex_filter_ext", {Value(stage), Value(1)}); }), "");
        Call("gpu_set_tex_max_aniso_ext", {Value(stage), Value(3)});
        EXPECT_EQ(Number(Call("gpu_get_tex_mip_bias_ext", {Value(stage)})), -1) << stage;
        EXPECT_EQ(Number(Call("gpu_get_tex_max_aniso_ext", {Value(stage)})), -1) << stage;
        EXPECT_EQ(Number(Call("gpu_get_tex_filter_ext", {Value(stage)})), 0) << stage;
    }
    // Had a bad stage been wrapped or clamped into the range, filter or anisotropy marks would
    // show up here.
    EXPECT_FALSE(Marked());
}

// A bad value is only a console line, not a script error: the call returns normally and the old
// value stays. Both ends, 1 and 16, are allowed.
TEST_F(GPUStateBuiltinsTest, AnisotropyOutsideOneToSixteenIsReportedAndKept) {
    // The _ext form reports the same text, without _ext in the name, so one string serves both
    // calls in the loop.
    const std::string line = "gpu_set_tex_max_aniso() - value must be between 1 and 16\n";
    for (double bad : {0.0, 17.0, -3.0}) {
        // The whole console text is compared, so it is emptied before each call; otherwise the
        // second report would be appended to the first and match nothing.
        Console().clear();
        EXPECT_EQ(ScriptErrorOf([&] { Call("gpu_set_tex_max_aniso", {Value(bad)}); }), "");
        EXPECT_EQ(Console(), line) << bad;
        Console().clear();
        // The value is checked before the stage: a bad stage with a bad value still reports.
        EXPECT_EQ(ScriptErrorOf([&] { Call("gpu_set_tex_max_aniso_ext", {Value(9), Value(bad)}); }), "");
        EXPECT_EQ(Console(), line) << bad;
        EXPECT_EQ(Sampler(0, kSamplerMaxAniso), 16u);
    }
    Call("gpu_set_tex_max_aniso", {Value(1)});
    EXPECT_EQ(Sampler(7, kSamplerMaxAniso), 1u);
    Console().clear();
    Call("gpu_set_tex_max_aniso", {Value(16)});
    EXPECT_EQ(Number(Call("gpu_get_tex_max_aniso")), 16);
    EXPECT_EQ(Console(), "");
}

// The texts are compared exactly, and the name inside them is not always the one called:
// gpu_set_tex_filter_ext reports gpu_set_texfilter_ext, and both spellings of the colour mask
// getter report gpu_get_colorwriteenable_r.
TEST_F(GPUStateBuiltinsTest, WrongCountsRaiseTheTableTexts) {
    struct Case {
        const char* name;
        int argc;
        const char* message;
    };
    // The literals are split after \x0C because a hex escape takes every hex digit that follows.
    // Joined up, the "a" of "alse" would be read as part of the character.
    const Case cases[] = {
        {"gpu_set_blendenable", 0,
         "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0C"
         "alse parameter)"},
        {"gpu_set_ztestenable", 2,
         "gpu_set_ztestenable() - wrong number of parameters (takes a single true\x0C"
         "alse parameter)"},
        {"gpu_set_zwriteenable", 0,
         "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\x0C"
         "alse parameter)"},
        {"gpu_set_alphatestenable", 3,
         "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\x0C"
         "alse parameter)"},
        {"gpu_set_alphatestref", 0,
         "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) "
         "parameter)"},
        {"gpu_set_zfunc", 2, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_cullmode", 0, "gpu_set_cullmode() - should be passed a single parameter"},
        {"gpu_set_blendmode", 2, "gpu_set_blendmode() - should be passed a single parameter"},
        {"gpu_set_fog", 3,
         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_blendmode_ext", 3, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext_sepalpha", 2,
         "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
        {"gpu_set_colorwriteenable", 0, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_texfilter", 2, "gpu_set_texfilter() - should be passed a single parameter"},
        {"gpu_set_tex_filter_ext", 1,
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_tex_repeat", 0, "gpu_set_texrepeat() - should be passed a single parameter"},
        {"gpu_set_texrepeat_ext", 3,
         "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
        {"gpu_set_tex_mip_filter", 0, "gpu_set_texmipfilter() - should be passed a single parameter"},
        {"gpu_set_tex_mip_filter_ext", 1,
         "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
        {"gpu_set_tex_mip_bias", 2, "gpu_set_texmipbias() - should be passed a single parameter"},
        {"gpu_set_tex_mip_bias_ext", 1,
         "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
        {"gpu_set_tex_min_mip", 0, "gpu_set_texminmip() - should be passed a single parameter"},
        {"gpu_set_tex_min_mip_ext", 3,
         "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
        {"gpu_set_tex_max_mip", 0, "gpu_set_texmaxmip() - should be passed a single parameter"},
        {"gpu_set_tex_max_mip_ext", 1,
         "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
        {"gpu_set_tex_max_aniso", 0, "gpu_set_texmaxaniso() - should be passed a single parameter"},
        {"gpu_set_tex_max_aniso_ext", 1,
         "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
        {"gpu_set_tex_mip_enable", 2, "gpu_set_texmipenable() - should be passed a single parameter"},
        {"gpu_set_tex_mip_enable_ext", 1,
         "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
        {"gpu_get_blendenable", 1, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_ztestenable", 1, "gpu_get_ztestenable() - shouldn't take any arguments"},
        {"gpu_get_zfunc", 1, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_get_zwriteenable", 1, "gpu_get_zwriteenable() - shouldn't take any arguments"},
        {"gpu_get_cullmode", 1, "gpu_get_cullmode() - shouldn't take any arguments"},
        {"gpu_get_blendmode", 1, "gpu_get_blendmode() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext", 1, "gpu_get_blendmode_ext() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext_sepalpha", 1,
         "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments"},
        {"gpu_get_blendmode_src", 1, "gpu_get_blendmode_src() - shouldn't take any arguments"},
        {"gpu_get_blendmode_dest", 1, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
        {"gpu_get_blendmode_srcalpha", 1, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
        {"gpu_get_blendmode_destalpha", 1, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
        {"gpu_get_colorwriteenable", 1, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", 1, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_alphatestenable", 1, "gpu_get_alphatestenable() - shouldn't take any arguments"},
        {"gpu_get_alphatestref", 1, "gpu_get_alphatestref() - shouldn't take any arguments"},
        {"gpu_get_texfilter", 1, "gpu_get_texfilter() - shouldn't take any arguments"},
        {"gpu_get_tex_filter_ext", 0,
         "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_repeat", 1, "gpu_get_texrepeat() - shouldn't take any arguments"},
        {"gpu_get_texrepeat_ext", 2,
         "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_mip_filter", 1, "gpu_get_texmipfilter() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_filter_ext", 0,
         "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_tex_mip_bias", 1, "gpu_get_texmipbias() - shouldn't take any parameters"},
        {"gpu_get_tex_mip_bias_ext", 0,
         "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_tex_min_mip", 1, "gpu_get_texminmip() - shouldn't take any parameters"},
        {"gpu_get_tex_min_mip_ext", 2,
         "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_tex_max_mip", 1, "gpu_get_texmaxmip() - shouldn't take any parameters"},
        {"gpu_get_tex_max_mip_ext", 0, "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_get_tex_max_aniso", 1, "gpu_get_texmaxaniso() - shouldn't take any parameters"},
        {"gpu_get_tex_max_aniso_ext", 0, "gpu_get_texmaxaniso_ext() - should take stage index"},
        {"gpu_get_tex_mip_enable", 1, "gpu_get_texmipenable() - shouldn't take any parameters"},
        {"gpu_get_tex_mip_enable_ext", 2, "gpu_get_texmipenable_ext() - should take stage index"},
        {"gpu_set_state", 0, "gpu_set_state() - wrong number of arguments - should take ds_map"},
    };
    CleanWithoutGL();
    for (const Case& c : cases) {
        // The parentheses matter: they ask for argc copies of the number 1, and an argc of 0 gives
        // an empty list. Braces could be taken as a list of elements.
        const std::vector<Value> args(c.argc, Value(1));
        EXPECT_EQ(ScriptErrorOf([&] { gfx_test::CallWith(c.name, args); }), c.message) << c.name;
    }
    EXPECT_FALSE(Marked()) << "no refused call changed a state";
    // In a literal, \f is the form feed, 0x0C. So "true\false" holds that character at index 4,
    // right after "true", and this is the text the four rows above spell out.
    EXPECT_EQ(std::string("true\false").find('\x0C'), 4u);
}

TEST_F(GPUStateBuiltinsTest, RefusedGettersKeepTheirPresetWhileErrorsAreSuppressed) {
    // The flag is global and is put back at the end of the body, not in TearDown. The checks in
    // between must stay EXPECT, since a failed ASSERT would return early and leave errors
    // suppressed for later tests.
    g_RuntimeErrorsSuppressed = true;
    // With errors suppressed a refused call still returns, and its result is the preset set before
    // the count is looked at: -1 for modes and numbers such as mip enable, 0 for the on/off
    // getters, -1 for setters.
    EXPECT_EQ(Number(Call("gpu_get_blendmode", {Value(1)})), -1);
    EXPECT_EQ(Number(Call("gpu_get_tex_mip_enable_ext")), -1);
    EXPECT_EQ(Number(Call("gpu_get_blendenable", {Value(1)})), 0);
    EXPECT_EQ(Number(Call("gpu_get_texrepeat_ext")), 0);
    EXPECT_EQ(Number(Call("gpu_set_zfunc")), -1);
    g_RuntimeErrorsSuppressed = false;
}

TEST_F(GPUStateBuiltinsTest, PushAndPopTheWholeState) {
    Call("gpu_set_blendmode", {Value(1)});
    Call("gpu_push_state");
    // The exact depth relies on SetUp having emptied the stack.
    EXPECT_EQ(GPUState::StackDepth(), 1);
    Call("gpu_set_blendmode", {Value(3)});
    Call("gpu_set_tex_filter", {Value(0)});
    Call("gpu_pop_state");
    EXPECT_EQ(GPUState::StackDepth(), 0);
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 1);
    // The filter was changed after the push, so getting 1 back shows that the sampler states are
    // saved along with the render states.
    EXPECT_EQ(Number(Call("gpu_get_texfilter")), 1);
}

// The snapshot map's keys and values, read under the data lock as the ds_map built-ins do.
std::map<std::string, double> MapContents(int id) {
    // An id without a map gives an empty result, not a failure. Entries whose key is no string are
    // skipped, so the size counts string keys and can be smaller than the map.
    std::map<std::string, double> out;
    const CDS_Map* map = DsMap_Get(id);
    if (!map) return out;
    map->ForEach([&](const DsMapEntry& e) {
        if (e.key.Kind() == kValueString) out[e.key.str->m_text] = e.value.real;
    });
    return out;
}

// Each gpu_get_state call makes a new map that the caller owns, so both ids are destroyed here.
// Later state changes do not reach a snapshot already taken.
TEST_F(GPUStateBuiltinsTest, StateSnapshotMapRoundTrip) {
    Call("gpu_set_fog", {Value(1), Value(0x102030), Value(2.5), Value(9)});
    Call("gpu_set_tex_max_aniso_ext", {Value(7), Value(3)});
    Call("gpu_set_tex_min_mip_ext", {Value(0), Value(1.25)});
    const int id = static_cast<int>(Number(Call("gpu_get_state")));
    ASSERT_GE(id, 0);
    std::map<std::string, double> keys = MapContents(id);
    // The size is checked before any lookup, because operator[] on std::map inserts missing keys
    // and would raise the count. The last check uses count() for the same reason.
    EXPECT_EQ(keys.size(), 98u);
    EXPECT_EQ(keys["fogcolor"], static_cast<double>(0xFF102030u));
    EXPECT_EQ(keys["fogstart"], 2.5);
    EXPECT_EQ(keys["srcblend"], 5);
    // Sampler keys are a name followed by the stage number, and float states appear as their real
    // value, here 1.25, not as the stored bits.
    EXPECT_EQ(keys["mipmip0"], 1.25);
    EXPECT_EQ(keys["maxaniso7"], 3);
    EXPECT_EQ(keys["maxmip3"], 16);
    EXPECT_EQ(keys.count("lightingenable"), 0u);

    // A snapshot of a clean state given back marks nothing, and undoes later changes cleanly.
    CleanWithoutGL();
    const int clean = static_cast<int>(Number(Call("gpu_get_state")));
    // Every value goes back through the dirty rule, so equal values leave no mark. This also needs
    // floats and colours to survive the way through doubles unchanged, or some state would be
    // marked.
    Call("gpu_set_state", {Value(clean)});
    EXPECT_FALSE(Marked()) << "giving the snapshot back marks nothing";
    Call("gpu_set_blendmode", {Value(3)});
    Call("gpu_set_tex_max_aniso", {Value(8)});
    Call("gpu_set_state", {Value(clean)});
    EXPECT_EQ(Number(Call("gpu_get_blendmode")), 0);
    EXPECT_EQ(Sampler(6, kSamplerMaxAniso), 16u);
    EXPECT_FALSE(Marked());
    DsMap_Destroy(clean);

    // The first snapshot predates the cleaning, so this brings back values that the record no
    // longer holds, among them the anisotropy of 3 on stage 7.
    Call("gpu_set_state", {Value(id)});
    EXPECT_EQ(Sampler(7, kSamplerMaxAniso), 3u);
    EXPECT_EQ(Sampler(0, kSamplerMinMip), std::bit_cast<uint32_t>(1.25f));
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{1, static_cast<double>(0xFF102030u), 2.5, 9}));
    DsMap_Destroy(id);
}

// A key is first taken as an exact render state name, then as a sampler name with a stage read
// from the text after it. Whatever fits neither is passed over without an error.
TEST_F(GPUStateBuiltinsTest, StateMapKeysOfAnyShape) {
    struct Case {
        const char* key;
        double value;
        int stage;  // -1: a render state
        int state;
        uint32_t expected;
    };
    // The values are picked so that a misread shows. For "magfilter12" stage 1 is checked, which
    // would turn 0 if only the first digit were used; for "srcblend " the factor must still be 5
    // and not the 1 in the map.
    const Case cases[] = {
        {"magfilter", 0, 0, kSamplerMagFilter, 0},    // no digits: stage 0
        {"magfilter12", 0, 1, kSamplerMagFilter, 1},  // stage 12: nothing changes
        {"minfilter 3", 0, 3, kSamplerMinFilter, 0},  // strtol skips the blank
        {"addressv+2", 0, 2, kSamplerAddressV, 0},    // and takes a sign
        {"mipbias5x", 0.5, 5, kSamplerMipBias, std::bit_cast<uint32_t>(0.5f)},
        {"srcblend ", 1, -1, kRenderSrcBlend, 5},  // no exact render key, no sampler name
        {"fogend", 7, -1, kRenderFogEnd, std::bit_cast<uint32_t>(7.0f)},
        {"alphatestfunc", 3, -1, kRenderAlphaTestFunc, 3},
    };
    // The number is 600 zeros and a 4, so it means stage 4. A key cut off at some fixed length
    // would lose the 4 and land on stage 0.
    std::string longKey = "maxaniso" + std::string(600, '0') + "4";
    for (const Case& c : cases) {
        // The rows touch different states and stages, so each starts from the reset values and
        // cannot pass on what an earlier row left.
        GPUState::Reset();
        // Each pair is given as key, number and text. A null text leaves the number as the value,
        // as the "text" entry further down shows by contrast.
        const int id = DsMap_CreateWithPairs(1, c.key, c.value, static_cast<const char*>(nullptr));
        Call("gpu_set_state", {Value(id)});
        const uint32_t got = c.stage < 0 ? Render(c.state) : Sampler(c.stage, c.state);
        EXPECT_EQ(got, c.expected) << "\"" << c.key << "\"";
        DsMap_Destroy(id);
    }
    // A long key, a key that is no string, and a text value where a number belongs for no key.
    GPUState::Reset();
    const int id = DsMap_CreateWithPairs(2, longKey.c_str(), 2.0, static_cast<const char*>(nullptr),
                                         "unknown", 0.0, "text");
    {
        // The lock is held just for the insertion; the braces end it before gpu_set_state is
        // called on the same map.
        DsLockScope lock;
        RValue key = RValue_Real(12), value = RValue_Real(1);
        DsMap_Get(id)->Add(key, value);
    }
    EXPECT_EQ(ScriptErrorOf([&] { Call("gpu_set_state", {Value(id)}); }), "");
    EXPECT_EQ(Sampler(4, kSamplerMaxAniso), 2u) << "a key of any length is read";
    // The map has three entries, but MapContents leaves out the one with the numeric key 12, so 2
    // means nothing was added or removed among the string keys.
    EXPECT_EQ(MapContents(id).size(), 2u) << "the map is not changed";
    DsMap_Destroy(id);

    // Unlike an unknown key, an unknown map is a script error.
    EXPECT_EQ(ScriptErrorOf([] { Call("gpu_set_state", {Value(9999)}); }),
              "gpu_set_state() - ds_map index is invalid");
}

// Effects on real drawing.
class GPUStateDrawingTest : public gfx_test::BackEndTest {
protected:
    // The base class has to be set up first, since it provides the back end and gl_ that these
    // tests draw and read with.
    void SetUp() override {
        gfx_test::BackEndTest::SetUp();
        gfx_test::First3DBuiltin();
    }
    // This goes straight to GL and past the state record. glClear obeys the current colour mask,
    // so tests clear before they switch channels off.
    void Clear(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Red is the lowest byte of the pixel, then green, then blue, which is how the shifts and
    // masks in the tests below take it apart.
    uint32_t Centre() { return gl_->Pixel(kSize / 2, kSize / 2); }
};

TEST_F(GPUStateDrawingTest, BlendModeThreeDarkensAndBackToNormal) {
    Clear(200 / 255.0f, 200 / 255.0f, 200 / 255.0f);
    Call("gpu_set_blendmode", {Value(3)});
    // The quad's own colour adds nothing, and the background is scaled by one minus it: red 200 *
    // (1 - 1) = 0, green and blue 200 * (1 - 0) = 200. The tolerance of 2 allows for rounding.
    DrawQuad(0xFF0000FFu);  // opaque red: takes red away
    uint32_t p = Centre();
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 200, 2);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 2);
    Call("gpu_set_blendmode", {Value(0)});
    DrawQuad(0xFF0000FFu);
    p = Centre();
    // An opaque quad in the normal mode replaces what was there, so the 200s left in green and
    // blue must be gone. The alpha byte is not compared.
    EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GPUStateDrawingTest, ColourWriteMaskKeepsMaskedChannels) {
    Clear(0, 0, 0);
    Call("gpu_set_colourwriteenable", {Value(0), Value(1), Value(0), Value(1)});
    DrawQuad(0xFFFFFFFFu);
    EXPECT_EQ(Centre() & 0xFFFFFF, 0x00FF00u);
    // There is no clear in between: the second white quad must fill in the red and blue that the
    // mask held back, which shows that the mask is really lifted.
    Call("gpu_set_colourwriteenable", {Value(1), Value(1), Value(1), Value(1)});
    DrawQuad(0xFFFFFFFFu);
    EXPECT_EQ(Centre() & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GPUStateDrawingTest, FogTintsTowardItsColour) {
    Clear(0, 0, 0);
    DrawQuad(0xFF0000FFu);
    // The same quad is drawn first without fog, so that the later difference can come only from
    // the fog call.
    const uint32_t unfogged = Centre();
    // Everything lies beyond the fog's end, so the fog colour (green) replaces the quad's red.
    Call("gpu_set_fog", {Value(1), Value(0x00FF00), Value(-20), Value(-10)});
    // Pure green reads the same in RGB and BGR order, so the check does not hang on how the fog
    // colour is packed. Wide bounds, above 200 and below 50, ask for a clear shift and not for
    // exact values.
    DrawQuad(0xFF0000FFu);
    const uint32_t fogged = Centre();
    EXPECT_NE(fogged, unfogged);
    EXPECT_GT(static_cast<int>((fogged >> 8) & 0xFF), 200) << std::hex << fogged;
    EXPECT_LT(static_cast<int>(fogged & 0xFF), 50) << std::hex << fogged;
}

}  // namespace
