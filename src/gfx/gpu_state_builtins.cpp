/*
 * Exposes the GPU state to scripts: each function checks its argument count, converts the
 * arguments to 32-bit state words and calls the `GPUState` setters, or reads the current words
 * back as numbers. Functions with the same shape are templates over a constexpr row of a table,
 * and the table at the end binds script names to them. Nothing here reaches GL directly, so a
 * change waits for the next apply. The map functions save a chosen set of states in a ds_map under
 * text keys and load them back, holding the map lock throughout.
 */
#include "gfx/gpu_state_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "gfx/gpu_state.h"
#include "gfx/hooks.h"

namespace {

// State words are integers, so floats travel as their bit pattern: 1.0 is stored as 0x3F800000.
// Copying the bytes avoids a numeric conversion, which would give 1. `BitsFloat` is the way back.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The elements of an array argument, or null (with length 0) for any other value and for an array
// without element storage.
const RValue* ArrayElements(const RValue& value, int* length) {
    *length = 0;
    // The kind is tested first because `arr` means something only for an array value.
    if (value.Kind() != kValueArray || !value.arr || !value.arr->m_items) return nullptr;
    *length = value.arr->m_length;
    return value.arr->m_items;
}

// Reads `count` integers either from the arguments themselves or from one array argument of at
// least `min_length` (exactly, when `exact`). False after raising `count_text` or `array_text`.
bool ReadInts(int argc, const RValue* args, int count, int min_length, bool exact, const char* count_text,
              const char* array_text, int32_t* out) {
    // The arguments and the array's elements are both runs of `RValue`, so the reading loop below
    // works on either through this pointer.
    const RValue* source = args;
    // A lone argument is taken to be the array form: passing one plain number reports the array
    // message, not the count message.
    if (argc == 1) {
        int length = 0;
        source = ArrayElements(args[0], &length);
        // With `exact` off, a longer array passes and its extra elements are ignored: [5, 6, 7]
        // read as two integers gives 5 and 6. With it on, the length has to match.
        if (!source || length < min_length || (exact && length != min_length)) {
            Runtime_ErrorText(array_text);
            return false;
        }
    } else if (argc != count) {
        Runtime_ErrorText(count_text);
        return false;
    }
    // `out` is written only after the checks have passed, so callers must not use it after a false
    // return.
    for (int i = 0; i < count; ++i) out[i] = Arg_GetInt32(source, i);
    return true;
}

// Writes all five blend states together, so no call leaves alpha factors or the separate flag over
// from an earlier blend setting. Callers without separate alpha pass the colour pair twice and 0
// as the flag.
void SetBlendFactors(uint32_t src, uint32_t dest, uint32_t src_alpha, uint32_t dest_alpha,
                     uint32_t separate) {
    GPUState::SetRenderState(kRenderSrcBlend, src);
    GPUState::SetRenderState(kRenderDestBlend, dest);
    GPUState::SetRenderState(kRenderSrcBlendAlpha, src_alpha);
    GPUState::SetRenderState(kRenderDestBlendAlpha, dest_alpha);
    GPUState::SetRenderState(kRenderSepAlphaEnable, separate);
}

// One-argument setters of a single render state.
struct RenderSetter {
    // Index into the render states; also the key that ties a setter row to its getter row, since
    // the two tables are ordered differently.
    int state;
    bool boolean;  // read with Arg_GetBool and stored as 1 or 0
    // Raised when the argument count isn't 1.
    const char* message;
};
// Rows are picked by number in the table of script names: `F_SetRender<4>` is the cull mode.
// Inserting or moving a row here shifts those numbers, so new rows belong at the end.
constexpr RenderSetter kRenderSetters[] = {
    {kRenderBlendEnable, false,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"},
    {kRenderZTestEnable, false,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)"},
    {kRenderZFunc, false, "gpu_set_zfunc() - should be passed a single parameter"},
    {kRenderZWriteEnable, true,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)"},
    {kRenderCullMode, false, "gpu_set_cullmode() - should be passed a single parameter"},
    {kRenderAlphaTestEnable, true,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)"},
    {kRenderAlphaTestRef, false,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
};

// The row is a template argument because a built-in has a fixed signature with no room for extra
// data. Each row yields a function of its own with the row's fields known at compile time.
template <int Row>
void F_SetRender(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr RenderSetter row = kRenderSetters[Row];
    // Setters have nothing to return; the script sees -1 on success and on error alike.
    result = RValue_Real(-1);
    if (argc != 1) {
        Runtime_ErrorText(row.message);
        return;
    }
    // Rows that aren't boolean store the integer unchanged. gpu_set_blendenable(3) stores 3, and
    // its getter still reports 1 because that row is boolean.
    const uint32_t value =
        row.boolean ? (Arg_GetBool(args, 0) ? 1u : 0u) : static_cast<uint32_t>(Arg_GetInt32(args, 0));
    GPUState::SetRenderState(row.state, value);
}

// Zero-argument getters of a single render state.
struct RenderGetter {
    // Passed to `GPUState::GetRenderState`, so the getter reports the value last set, whether or
    // not it has been applied.
    int state;
    bool boolean;  // 1 when non-zero
    const char* message;
};
// Chosen by number as well, with a different order from the setters: row 5 is the source blend
// factor here and the alpha test switch there.
constexpr RenderGetter kRenderGetters[] = {
    {kRenderBlendEnable, true, "gpu_get_blendenable() - shouldn't take any arguments"},
    {kRenderZTestEnable, true, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {kRenderZFunc, false, "gpu_get_zfunc() - shouldn't take any arguments"},
    {kRenderZWriteEnable, true, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {kRenderCullMode, false, "gpu_get_cullmode() - shouldn't take any arguments"},
    {kRenderSrcBlend, false, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {kRenderDestBlend, false, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {kRenderSrcBlendAlpha, false, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {kRenderDestBlendAlpha, false, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
    {kRenderAlphaTestEnable, true, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {kRenderAlphaTestRef, false, "gpu_get_alphatestref() - shouldn't take any arguments"},
};

// Answers 0 when arguments were passed; otherwise the state's word as a number, or 0 or 1 for a
// boolean row.
template <int Row>
void F_GetRender(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    constexpr RenderGetter row = kRenderGetters[Row];
    result = RValue_Real(0);
    if (argc != 0) {
        Runtime_ErrorText(row.message);
        return;
    }
    const uint32_t value = GPUState::GetRenderState(row.state);
    result = RValue_Real(row.boolean ? (value != 0 ? 1 : 0) : static_cast<double>(value));
}

// Sampler setters and getters: the stage-less form covers every stage (stage 0 first), the
// `_ext` form one stage; stages outside 0..7 are ignored without a message.
enum class SamplerValue { kFilter, kRepeat, kInt, kFloat, kAniso };

// Everything that distinguishes one sampler option: which state it drives, how its value is
// converted and the four messages for its all-stage and one-stage setters and getters.
struct SamplerAccess {
    // For filter and repeat this is the first state of a pair; the second is the next index.
    int state;
    // Selects the conversion in both directions, in `ReadSamplerValue` and in `SamplerResult`.
    SamplerValue kind;
    // The four messages are raised for a wrong argument count alone. An out-of-range stage or
    // anisotropy never uses them.
    const char* setAll;
    const char* setExt;
    const char* getAll;
    const char* getExt;
};
// The order must match `SamplerRow` below, whose enumerators index this table. A row out of place
// would still build and would drive the wrong state.
constexpr SamplerAccess kSamplerAccess[] = {
    {kSamplerMagFilter, SamplerValue::kFilter, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
     "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {kSamplerAddressU, SamplerValue::kRepeat, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
     "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {kSamplerMipFilter, SamplerValue::kInt, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
     "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {kSamplerMipBias, SamplerValue::kFloat, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
     "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {kSamplerMinMip, SamplerValue::kFloat, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
     "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {kSamplerMaxMip, SamplerValue::kFloat, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
     "gpu_get_texmaxmip() - shouldn't take any parameters",
     "gpu_get_texmaxmip_ext() - should take stage index"},
    {kSamplerMaxAniso, SamplerValue::kAniso, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
     "gpu_get_texmaxaniso() - shouldn't take any parameters",
     "gpu_get_texmaxaniso_ext() - should take stage index"},
    {kSamplerMipEnable, SamplerValue::kInt, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
     "gpu_get_texmipenable() - shouldn't take any parameters",
     "gpu_get_texmipenable_ext() - should take stage index"},
};
// Names for the positions in `kSamplerAccess`, used as template arguments in the table of script
// names. Add an enumerator and its row at the same place.
enum SamplerRow {
    kRowFilter,
    kRowRepeat,
    kRowMipFilter,
    kRowMipBias,
    kRowMinMip,
    kRowMaxMip,
    kRowMaxAniso,
    kRowMipEnable
};

// Reads the value argument; false (after the console line) for an anisotropy outside 1..16.
[[gnu::always_inline]] inline bool ReadSamplerValue(const SamplerAccess& row, const RValue* args, int index,
                                                    uint32_t* value) {
    // Each case converts one kind of script value to its state word. The integer kind leaves the
    // switch and shares the plain conversion at the end.
    switch (row.kind) {
        case SamplerValue::kFilter:
            *value = Arg_GetBool(args, index) ? 1 : 0;
            return true;
        // Inverted: address value 0 means repeat, so true stores 0 and false stores 1.
        // `SamplerResult` turns it round again.
        case SamplerValue::kRepeat:
            *value = Arg_GetBool(args, index) ? 0 : 1;
            return true;
        // Mip bias and mip limits may be fractions, so they are kept as float bits.
        case SamplerValue::kFloat:
            *value = FloatBits(Arg_GetFloat(args, index));
            return true;
        case SamplerValue::kAniso: {
            const int32_t aniso = Arg_GetInt32(args, index);
            // 1 and 16 are accepted, 0 and 17 are not. A refused value prints a console line and
            // returns false, so the caller changes no stage; it doesn't raise a script error.
            if (aniso < 1 || aniso > 16) {
                DebugConsole().Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
                return false;
            }
            *value = static_cast<uint32_t>(aniso);
            return true;
        }
        // Named without a conversion of its own, so that the switch lists all the kinds.
        case SamplerValue::kInt:
            break;
    }
    *value = static_cast<uint32_t>(Arg_GetInt32(args, index));
    return true;
}

[[gnu::always_inline]] inline void SetSamplerStage(const SamplerAccess& row, int stage, uint32_t value) {
    // The stage has been checked by the callers or comes from a loop over valid stages. For filter
    // this sets state 0 (mag) and then state 1 (min); for repeat, state 2 (U) and then state 3
    // (V). The pairing depends on those enumerators staying next to each other.
    GPUState::SetSamplerState(stage, row.state, value);
    // Filter and repeat each drive a pair of states.
    if (row.kind == SamplerValue::kFilter || row.kind == SamplerValue::kRepeat)
        GPUState::SetSamplerState(stage, row.state + 1, value);
}

template <int Row>
void F_SetSamplerAll(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr SamplerAccess row = kSamplerAccess[Row];
    result = RValue_Real(-1);
    if (argc != 1) {
        Runtime_ErrorText(row.setAll);
        return;
    }
    uint32_t value;
    // The value is read and checked once, ahead of the loop, so a refused one can't leave some
    // stages changed and others not.
    if (!ReadSamplerValue(row, args, 0, &value)) return;
    for (int stage = 0; stage < kGPUStages; ++stage) SetSamplerStage(row, stage, value);
}

// Arguments are (stage, value). The value is at index 1 and is converted first, so a bad
// anisotropy prints its line even when the stage is out of range too.
template <int Row>
void F_SetSamplerExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr SamplerAccess row = kSamplerAccess[Row];
    result = RValue_Real(-1);
    if (argc != 2) {
        Runtime_ErrorText(row.setExt);
        return;
    }
    uint32_t value;
    if (!ReadSamplerValue(row, args, 1, &value)) return;
    // The unsigned cast folds both range checks into one: stage -1 becomes 4294967295 and is
    // ignored just like stage 8.
    const uint32_t stage = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (stage >= kGPUStages) return;
    SetSamplerStage(row, static_cast<int>(stage), value);
}

// The reverse of `ReadSamplerValue` for one stage. The caller makes sure that the stage is in
// 0..7.
double SamplerResult(const SamplerAccess& row, int stage) {
    const uint32_t value = GPUState::GetSamplerState(stage, row.state);
    switch (row.kind) {
        case SamplerValue::kFilter:
            // Tests for exactly 1, so any other word counts as unfiltered; a state map can store
            // such a word. For pairs only the first state is read: mag filter here, U below.
            return value == 1 ? 1 : 0;
        case SamplerValue::kRepeat:
            return value == 0 ? 1 : 0;
        case SamplerValue::kFloat:
            // Turns the stored bits back into the number that was set: 0x41800000 reads as 16.
            return BitsFloat(value);
        default:
            return value;
    }
}

// Filter and repeat getters preset 0, the mip and anisotropy getters -1.
double SamplerPreset(const SamplerAccess& row) {
    // The preset is what a script gets after a wrong argument count or an out-of-range stage.
    return row.kind == SamplerValue::kFilter || row.kind == SamplerValue::kRepeat ? 0 : -1;
}

// Reads stage 0 as the representative of all stages, so a value set on another stage through the
// `_ext` form doesn't show up here.
template <int Row>
void F_GetSamplerAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    constexpr SamplerAccess row = kSamplerAccess[Row];
    result = RValue_Real(SamplerPreset(row));
    if (argc != 0) {
        Runtime_ErrorText(row.getAll);
        return;
    }
    result = RValue_Real(SamplerResult(row, 0));
}

template <int Row>
void F_GetSamplerExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    constexpr SamplerAccess row = kSamplerAccess[Row];
    result = RValue_Real(SamplerPreset(row));
    if (argc != 1) {
        Runtime_ErrorText(row.getExt);
        return;
    }
    const uint32_t stage = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    // The preset is already in `result`: gpu_get_texfilter_ext(8) gives 0 and
    // gpu_get_tex_mip_bias_ext(8) gives -1, both without a message.
    if (stage >= kGPUStages) return;
    result = RValue_Real(SamplerResult(row, static_cast<int>(stage)));
}

// Takes (enable, colour, start, end) as four arguments or as one array of four. `ReadInts` doesn't
// fit, because the distances are read as floats and keep their fractions.
void F_SetFog(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    const RValue* source = args;
    if (argc == 1) {
        int length = 0;
        source = ArrayElements(args[0], &length);
        // Exactly four elements; a longer array is refused too.
        if (!source || length != 4) {
            Runtime_ErrorText("gpu_set_fog() - invalid array (must be 4 values)");
            return;
        }
    } else if (argc != 4) {
        Runtime_ErrorText(
            "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))");
        return;
    }
    // All four values are converted before the first state is set, so an error raised by a
    // conversion leaves the fog as it was.
    const int32_t enable = Arg_GetInt32(source, 0);
    const int32_t colour = Arg_GetInt32(source, 1);
    const float start = Arg_GetFloat(source, 2);
    const float end = Arg_GetFloat(source, 3);
    GPUState::SetRenderState(kRenderFogEnable, static_cast<uint32_t>(enable));
    // Switching off ends here: the colour and distances passed along are dropped, and the earlier
    // ones stay stored.
    if (enable == 0) return;
    // Keeps the low 24 bits and forces the top byte to 0xFF. After the mask the addition can't
    // carry: colour 255 is stored as 0xFF0000FF.
    GPUState::SetRenderState(kRenderFogColor, (static_cast<uint32_t>(colour) & 0xFFFFFFu) + 0xFF000000u);
    GPUState::SetRenderState(kRenderFogStart, FloatBits(start));
    GPUState::SetRenderState(kRenderFogEnd, FloatBits(end));
}

void F_GetFog(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Same order as the setter's arguments. The enable value is reduced to 0 or 1, and the colour
    // is the stored word with its top byte: after colour 255 was set with fog on, the script reads
    // 4278190335. The argument count isn't checked.
    RValue_CreateRealArray(&result, 4, GPUState::GetRenderState(kRenderFogEnable) != 0 ? 1.0 : 0.0,
                           static_cast<double>(GPUState::GetRenderState(kRenderFogColor)),
                           static_cast<double>(BitsFloat(GPUState::GetRenderState(kRenderFogStart))),
                           static_cast<double>(BitsFloat(GPUState::GetRenderState(kRenderFogEnd))));
}

void F_SetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 1) {
        Runtime_ErrorText("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    // The normal blend pair, kept for mode 0 and for any number without a case. Mode 1 gives (5,
    // 2), mode 2 gives (5, 4) and mode 3 gives (1, 4); `F_GetBlendMode` decodes the same pairs.
    uint32_t src = 5, dest = 6;
    switch (Arg_GetInt32(args, 0)) {
        case 1:
            dest = 2;
            break;
        case 2:
            dest = 4;
            break;
        case 3:
            src = 1;
            dest = 4;
            break;
        default:
            break;
    }
    // Alpha follows colour and the separate flag is cleared, which undoes an earlier
    // gpu_set_blendmode_ext_sepalpha.
    SetBlendFactors(src, dest, src, dest, 0);
}

void F_SetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    int32_t f[2];
    // Takes two arguments or an array of at least two. The four-factor array that
    // gpu_get_blendmode_ext_sepalpha returns is therefore accepted, and its first two elements,
    // the colour pair, are used.
    if (!ReadInts(argc, args, 2, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                  "gpu_set_blendmode_ext() - invalid array (must be 2 values)", f))
        return;
    // The factors are stored as given, with no range check; a negative one wraps to a large
    // unsigned word.
    SetBlendFactors(f[0], f[1], f[0], f[1], 0);
}

void F_SetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    int32_t f[4];
    // Order is source, destination, source alpha, destination alpha. An array needs exactly four
    // elements, unlike the two-factor form.
    if (!ReadInts(argc, args, 4, 4, true,
                  "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                  "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", f))
        return;
    // The flag is set even when both pairs are equal.
    SetBlendFactors(f[0], f[1], f[2], f[3], 1);
}

void F_GetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    result = RValue_Real(-1);
    if (argc != 0) {
        Runtime_ErrorText("gpu_get_blendmode() - shouldn't take any arguments");
        return;
    }
    const uint32_t s = GPUState::GetRenderState(kRenderSrcBlend);
    const uint32_t d = GPUState::GetRenderState(kRenderDestBlend);
    // A mode number can describe just one pair, so differing colour and alpha factors leave the
    // preset -1. The factors are compared and the separate flag isn't: sepalpha factors (5, 6, 5,
    // 6) still report mode 0.
    if (s != GPUState::GetRenderState(kRenderSrcBlendAlpha) ||
        d != GPUState::GetRenderState(kRenderDestBlendAlpha))
        return;
    int mode = -1;
    if (s == 1 && d == 4) mode = 3;
    // Source 5 decides by destination: 2 is mode 1, 4 is mode 2, 6 is mode 0, anything else -1.
    // Together with (1, 4) as mode 3 above, this mirrors the setter; a pair such as (2, 2) gives
    // -1.
    if (s == 5) mode = d == 2 ? 1 : d == 4 ? 2 : d == 6 ? 0 : -1;
    result = RValue_Real(mode);
}

// Shared by the two factor getters. On arguments it raises `message` and leaves -1, a number
// instead of an array.
void BlendFactorsResult(RValue& result, int argc, int count, const char* message) {
    result = RValue_Real(-1);
    if (argc != 0) {
        Runtime_ErrorText(message);
        return;
    }
    // Colour pair first, so a count of 2 takes just that pair and a count of 4 takes both. The
    // order matches the setters, so a script can pass the returned array straight back to the
    // matching one.
    const double f[4] = {static_cast<double>(GPUState::GetRenderState(kRenderSrcBlend)),
                         static_cast<double>(GPUState::GetRenderState(kRenderDestBlend)),
                         static_cast<double>(GPUState::GetRenderState(kRenderSrcBlendAlpha)),
                         static_cast<double>(GPUState::GetRenderState(kRenderDestBlendAlpha))};
    RValue_CreateRealArrayFrom(&result, count, f);
}

void F_GetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // Reports the colour pair even while the alpha factors differ from it.
    BlendFactorsResult(result, argc, 2, "gpu_get_blendmode_ext() - shouldn't take any arguments");
}

void F_GetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    BlendFactorsResult(result, argc, 4, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments");
}

void F_SetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    int32_t c[4];
    if (!ReadInts(argc, args, 4, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                  "gpu_set_colourwriteenable() - invalid array (must be 4 values)", c))
        return;
    // Packs the four switches into bits 0 to 3 in argument order: (1, 0, 1, 1) gives 1 + 4 + 8 =
    // 13. All four on gives 15, the default.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (c[i] != 0) mask |= 1u << i;
    GPUState::SetRenderState(kRenderColorWriteEnable, mask);
}

void F_GetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    result = RValue_Real(0);
    if (argc != 0) {
        Runtime_ErrorText("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
        return;
    }
    const uint32_t mask = GPUState::GetRenderState(kRenderColorWriteEnable);
    // Unpacks the bits in the order the setter packed them: mask 13 gives [1, 0, 1, 1].
    RValue_CreateRealArray(&result, 4, (mask & 1) ? 1.0 : 0.0, (mask & 2) ? 1.0 : 0.0, (mask & 4) ? 1.0 : 0.0,
                           (mask & 8) ? 1.0 : 0.0);
}

void F_PushState(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Saves every render and sampler state, including ones that gpu_get_state leaves out. `result`
    // isn't written.
    GPUState::Push();
}

void F_PopState(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Restores the latest push by way of the dirty rule, so states that come back to their applied
    // value cost no back-end call.
    GPUState::Pop();
}

// The keys of the snapshot map.
struct RenderKey {
    // Script-visible text: scripts can build or read such maps themselves, so renaming a key
    // breaks them.
    const char* key;
    int state;
    // Decides both directions: the number in the map is the float's value, while the state word
    // holds its bits.
    bool isFloat;
};
// The 18 render states that go into a map. Lighting and stencil states aren't among them, so they
// survive a gpu_set_state unchanged, whereas push and pop cover them.
constexpr RenderKey kRenderKeys[] = {
    {"blendenable", kRenderBlendEnable, false},
    {"ztestenable", kRenderZTestEnable, false},
    {"zfunc", kRenderZFunc, false},
    {"zwriteenable", kRenderZWriteEnable, false},
    {"fogenable", kRenderFogEnable, false},
    {"fogcolor", kRenderFogColor, false},
    {"fogstart", kRenderFogStart, true},
    {"fogend", kRenderFogEnd, true},
    {"cullmode", kRenderCullMode, false},
    {"srcblend", kRenderSrcBlend, false},
    {"destblend", kRenderDestBlend, false},
    {"srcblendalpha", kRenderSrcBlendAlpha, false},
    {"destblendalpha", kRenderDestBlendAlpha, false},
    {"sepalphaenable", kRenderSepAlphaEnable, false},
    {"colorwriteenable", kRenderColorWriteEnable, false},
    {"alphatestenable", kRenderAlphaTestEnable, false},
    {"alphatestref", kRenderAlphaTestRef, false},
    {"alphatestfunc", kRenderAlphaTestFunc, false},
};
// Names without the stage digit, which is appended on saving and parsed on loading. Loading
// compares prefixes and takes the first match, so no key here may be the beginning of another. The
// text "mipmip" belongs to `kSamplerMinMip`.
constexpr RenderKey kSamplerKeys[] = {
    {"magfilter", kSamplerMagFilter, false}, {"minfilter", kSamplerMinFilter, false},
    {"mipfilter", kSamplerMipFilter, false}, {"addressu", kSamplerAddressU, false},
    {"addressv", kSamplerAddressV, false},   {"mipmip", kSamplerMinMip, true},
    {"maxmip", kSamplerMaxMip, true},        {"mipbias", kSamplerMipBias, true},
    {"maxaniso", kSamplerMaxAniso, false},   {"mipenable", kSamplerMipEnable, false},
};

double StateValue(uint32_t bits, bool is_float) {
    return is_float ? static_cast<double>(BitsFloat(bits)) : static_cast<double>(bits);
}

uint32_t ReadStateValue(const RValue& value, bool is_float) {
    // A map value is a single `RValue`; its address serves as an argument list of length one, read
    // at index 0.
    return is_float ? FloatBits(Arg_GetFloat(&value, 0)) : static_cast<uint32_t>(Arg_GetInt32(&value, 0));
}

// Holds "DsMutex" for a scope, a thrown script error included.
class MapLock {
public:
    // Taking the lock in the constructor and releasing it in the destructor covers early returns
    // and exceptions without an unlock on each path.
    MapLock() { Gfx_DsLock(); }
    ~MapLock() { Gfx_DsUnlock(); }
    // A copy would release the lock a second time.
    MapLock(const MapLock&) = delete;
    MapLock& operator=(const MapLock&) = delete;
};

void F_GetState(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(-1);
    // Taken before the map is created and held until it is filled, so that other holders of the
    // lock can't see it half written.
    MapLock lock;
    const int32_t id = Gfx_MapCreate();
    // A failed creation leaves the preset -1 as the answer.
    if (id < 0) return;
    for (const RenderKey& k : kRenderKeys)
        Gfx_MapAddReal(id, k.key, StateValue(GPUState::GetRenderState(k.state), k.isFloat));
    // Far longer than needed: the longest name has nine characters and the stage adds one digit.
    char key[255];
    for (const RenderKey& k : kSamplerKeys) {
        for (int stage = 0; stage < kGPUStages; ++stage) {
            // Gives names such as magfilter0 to magfilter7. Ten keys over eight stages make 80
            // entries, 98 with the render states.
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            Gfx_MapAddReal(id, key, StateValue(GPUState::GetSamplerState(stage, k.state), k.isFloat));
        }
    }
    // The script receives the map's id; nothing here destroys the map later.
    result = RValue_Real(id);
}

// Called for each entry of the map given to gpu_set_state; the context pointer isn't used. Unknown
// keys are skipped without a message, so a map may hold other data too.
void SetStateFromEntry(void*, const RValue& key, const RValue& value) {
    // Map keys can be of other kinds, and a string value may lack its text; neither can name a
    // state.
    if (key.Kind() != kValueString || !key.str || !key.str->m_text) return;
    const char* text = key.str->m_text;
    for (const RenderKey& k : kRenderKeys) {
        // Render keys have to match in full, and they are tried before the sampler prefixes.
        if (std::strcmp(text, k.key) == 0) {
            GPUState::SetRenderState(k.state, ReadStateValue(value, k.isFloat));
            return;
        }
    }
    for (const RenderKey& k : kSamplerKeys) {
        const size_t length = std::strlen(k.key);
        if (std::strncmp(text, k.key, length) != 0) continue;
        // Parses what follows the name: "magfilter3" gives stage 3. strtol yields 0 when it finds
        // no digits, so plain "magfilter" means stage 0.
        const long stage = std::strtol(text + length, nullptr, 10);
        // Stops at the matching key: "magfilter8" is ignored and not tried against the remaining
        // names.
        if (stage < 0 || stage >= kGPUStages) return;
        GPUState::SetSamplerState(static_cast<int>(stage), k.state, ReadStateValue(value, k.isFloat));
        return;
    }
}

// Loads the entries one at a time over the current state. States without an entry keep their
// value, so a partial map changes just what it names. The script gets -1 on success as well.
void F_SetState(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc != 1) {
        Runtime_ErrorText("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    MapLock lock;
    // A false return is reported as an invalid map index. The lock is still held while the error
    // is raised, and `MapLock` releases it even if that throws.
    if (!Gfx_MapForEach(Arg_GetInt32(args, 0), SetStateFromEntry, nullptr))
        Runtime_ErrorText("gpu_set_state() - ds_map index is invalid");
}

}  // namespace

// Binds each script name to its function and argument count. The count is -1 for the functions
// that take either separate values or one array and check that themselves. Several names share one
// function: texfilter and tex_filter, texrepeat and tex_repeat, and both spellings of colour.
// Plain numbers in the template arguments index the render tables, setters and getters separately;
// the kRow names index the sampler table.
const BuiltinRow kBuiltinRows[] = {
    {"gpu_set_blendenable", F_SetRender<0>, 1},
    {"gpu_set_ztestenable", F_SetRender<1>, 1},
    {"gpu_set_zfunc", F_SetRender<2>, 1},
    {"gpu_set_zwriteenable", F_SetRender<3>, 1},
    {"gpu_set_fog", F_SetFog, -1},
    {"gpu_set_cullmode", F_SetRender<4>, 1},
    {"gpu_set_blendmode", F_SetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, -1},
    {"gpu_set_colorwriteenable", F_SetColourWriteEnable, -1},
    {"gpu_set_colourwriteenable", F_SetColourWriteEnable, -1},
    {"gpu_set_alphatestenable", F_SetRender<5>, 1},
    {"gpu_set_alphatestref", F_SetRender<6>, 1},
    {"gpu_set_texfilter", F_SetSamplerAll<kRowFilter>, 1},
    {"gpu_set_texfilter_ext", F_SetSamplerExt<kRowFilter>, 2},
    {"gpu_set_texrepeat", F_SetSamplerAll<kRowRepeat>, 1},
    {"gpu_set_texrepeat_ext", F_SetSamplerExt<kRowRepeat>, 2},
    {"gpu_set_tex_filter", F_SetSamplerAll<kRowFilter>, 1},
    {"gpu_set_tex_filter_ext", F_SetSamplerExt<kRowFilter>, 2},
    {"gpu_set_tex_repeat", F_SetSamplerAll<kRowRepeat>, 1},
    {"gpu_set_tex_repeat_ext", F_SetSamplerExt<kRowRepeat>, 2},
    {"gpu_set_tex_mip_filter", F_SetSamplerAll<kRowMipFilter>, 1},
    {"gpu_set_tex_mip_filter_ext", F_SetSamplerExt<kRowMipFilter>, 2},
    {"gpu_set_tex_mip_bias", F_SetSamplerAll<kRowMipBias>, 1},
    {"gpu_set_tex_mip_bias_ext", F_SetSamplerExt<kRowMipBias>, 2},
    {"gpu_set_tex_min_mip", F_SetSamplerAll<kRowMinMip>, 1},
    {"gpu_set_tex_min_mip_ext", F_SetSamplerExt<kRowMinMip>, 2},
    {"gpu_set_tex_max_mip", F_SetSamplerAll<kRowMaxMip>, 1},
    {"gpu_set_tex_max_mip_ext", F_SetSamplerExt<kRowMaxMip>, 2},
    {"gpu_set_tex_max_aniso", F_SetSamplerAll<kRowMaxAniso>, 1},
    {"gpu_set_tex_max_aniso_ext", F_SetSamplerExt<kRowMaxAniso>, 2},
    {"gpu_set_tex_mip_enable", F_SetSamplerAll<kRowMipEnable>, 1},
    {"gpu_set_tex_mip_enable_ext", F_SetSamplerExt<kRowMipEnable>, 2},
    {"gpu_get_blendenable", F_GetRender<0>, 0},
    {"gpu_get_ztestenable", F_GetRender<1>, 0},
    {"gpu_get_zfunc", F_GetRender<2>, 0},
    {"gpu_get_zwriteenable", F_GetRender<3>, 0},
    {"gpu_get_fog", F_GetFog, 0},
    {"gpu_get_cullmode", F_GetRender<4>, 0},
    {"gpu_get_blendmode", F_GetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GetRender<5>, 0},
    {"gpu_get_blendmode_dest", F_GetRender<6>, 0},
    {"gpu_get_blendmode_srcalpha", F_GetRender<7>, 0},
    {"gpu_get_blendmode_destalpha", F_GetRender<8>, 0},
    {"gpu_get_colorwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GetRender<9>, 0},
    {"gpu_get_alphatestref", F_GetRender<10>, 0},
    {"gpu_get_texfilter", F_GetSamplerAll<kRowFilter>, 0},
    {"gpu_get_texfilter_ext", F_GetSamplerExt<kRowFilter>, 1},
    {"gpu_get_texrepeat", F_GetSamplerAll<kRowRepeat>, 0},
    {"gpu_get_texrepeat_ext", F_GetSamplerExt<kRowRepeat>, 1},
    {"gpu_get_tex_filter", F_GetSamplerAll<kRowFilter>, 0},
    {"gpu_get_tex_filter_ext", F_GetSamplerExt<kRowFilter>, 1},
    {"gpu_get_tex_repeat", F_GetSamplerAll<kRowRepeat>, 0},
    {"gpu_get_tex_repeat_ext", F_GetSamplerExt<kRowRepeat>, 1},
    {"gpu_get_tex_mip_filter", F_GetSamplerAll<kRowMipFilter>, 0},
    {"gpu_get_tex_mip_filter_ext", F_GetSamplerExt<kRowMipFilter>, 1},
    {"gpu_get_tex_mip_bias", F_GetSamplerAll<kRowMipBias>, 0},
    {"gpu_get_tex_mip_bias_ext", F_GetSamplerExt<kRowMipBias>, 1},
    {"gpu_get_tex_min_mip", F_GetSamplerAll<kRowMinMip>, 0},
    {"gpu_get_tex_min_mip_ext", F_GetSamplerExt<kRowMinMip>, 1},
    {"gpu_get_tex_max_mip", F_GetSamplerAll<kRowMaxMip>, 0},
    {"gpu_get_tex_max_mip_ext", F_GetSamplerExt<kRowMaxMip>, 1},
    {"gpu_get_tex_max_aniso", F_GetSamplerAll<kRowMaxAniso>, 0},
    {"gpu_get_tex_max_aniso_ext", F_GetSamplerExt<kRowMaxAniso>, 1},
    {"gpu_get_tex_mip_enable", F_GetSamplerAll<kRowMipEnable>, 0},
    {"gpu_get_tex_mip_enable_ext", F_GetSamplerExt<kRowMipEnable>, 1},
    {"gpu_push_state", F_PushState, 0},
    {"gpu_pop_state", F_PopState, 0},
    {"gpu_get_state", F_GetState, 0},
    {"gpu_set_state", F_SetState, 1},
};
// Taken from the array itself, so adding a row needs no change here.
const int kBuiltinRowCount = sizeof kBuiltinRows / sizeof kBuiltinRows[0];
