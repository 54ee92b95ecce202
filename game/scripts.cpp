// The script file "Scripts": the routines the objects share, bound to global names by the file's
// global script.
#include "builtins/math_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/hooks.h"
#include "core/value_operators.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

// Runs once at start-up with the global object as self: each function of the file becomes a global
// method bound to it, in source order.
RValue& tsk_GlobalScript_Scripts(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_Scripts", self, result, nullptr);
    frame.Line(0);
    BindGlobalFunction(self, g_var_Approach, tsk_Script_Approach);
    frame.Line(1);
    BindGlobalFunction(self, g_var_ApproachFade, tsk_Script_ApproachFade);
    frame.Line(2);
    BindGlobalFunction(self, g_var_ApproachCircleEase, tsk_Script_ApproachCircleEase);
    frame.Line(3);
    BindGlobalFunction(self, g_var_Wave, tsk_Script_Wave);
    frame.Line(4);
    BindGlobalFunction(self, g_var_drawCircle, tsk_Script_drawCircle);
    frame.Line(5);
    BindGlobalFunction(self, g_var_GetHighscore, tsk_Script_GetHighscore);
    frame.Line(6);
    BindGlobalFunction(self, g_var_Input, tsk_Script_Input);
    frame.Line(7);
    BindGlobalFunction(self, g_var_Rumble, tsk_Script_Rumble);
    return result;
}

namespace {

constexpr double kWebPlatform = 24;
constexpr double kNoGamepad = -4;
constexpr double kTwoPi = 6.283185307179586;

// value + median(-maxStep, maxStep, (1 - fade) * distance).
Value Eased(CInstance* self, const RValue& value, const RValue& max_step, const RValue& fade,
            const Value& distance) {
    // Numbers (what the game passes) take the operators' real arithmetic and median's order
    // directly; other kinds take the operators and the built-in, with their errors.
    if (value.Kind() == kValueNumber && max_step.Kind() == kValueNumber && fade.Kind() == kValueNumber &&
        distance.IsNumber())
        return Value(value.real +
                     Math_Median3(0.0 - max_step.real, max_step.real, (1.0 - fade.real) * distance.v.real));
    Value low(0.0);
    RValue_SubtractAssign(&low.v, &max_step);
    Value share(1.0);
    RValue_SubtractAssign(&share.v, &fade);
    RValue_MultiplyAssign(&share.v, &distance.v);
    const Value clamped = Call(self, self, g_fn_median, low.v, max_step, share.v);
    Value out;
    RValue_CopyConstruct(&out.v, &value);
    RValue_AddAssign(&out.v, &clamped.v);
    return out;
}

void ReturnValue(RValue& result, const Value& value) {
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &value.v);
}

bool Pressed(CInstance* self, double key) {
    return Call(self, self, g_fn_keyboard_check_pressed, Num(key)).Bool();
}

// A key variable of self as the pad loop uses it: its own slot, found once per Input() so each of
// the pads' buttons costs no lookup; null when the variable is not a plain own value (a built-in,
// inherited, unset or counted), which takes the general read and write.
struct KeyFlag {
    KeyFlag(CInstance* self, const GameCodeNameRecord& flag)
        : variable(flag), slot(VariableAccess_PlainSlot(AsObject(self), flag.id, kNoIndex)) {}
    const GameCodeNameRecord& variable;
    RValue* slot;
};

// gamepad_button_check_pressed for the pad loop, which asks it seven times for each of the 32
// pads: one argument array and one result serve every call, and the built-in goes straight to the
// call dispatch, where Call() would wrap each call in a result and argument array of its own and
// pass it through CallById.
class PadButtonCheck {
public:
    explicit PadButtonCheck(CInstance* self) : self_(self) {}
    [[gnu::always_inline]] const RValue& operator()(double pad, double button) {
        // Built whole here, so the dispatch's copy of each argument takes its stores forwarded.
        RValue args[2] = {RValue_Real(pad), RValue_Real(button)};
        RValue* argv[2] = {&args[0], &args[1]};
        const int32_t id = g_fn_gamepad_button_check_pressed.id;
        if (id < kFirstScriptId)
            Builtin_Call(self_, self_, result_.v, 2, id, argv);
        else
            CallById(self_, self_, result_.v, 2, id, argv);
        return result_.v;
    }

private:
    CInstance* self_;
    Value result_;
};

// Sets a direction variable from a pad button unless it is 1 already. Inline in the pad loop, where
// a call's entry and exit would cost as much as the check.
[[gnu::always_inline]] inline void PadDirection(CInstance* self, const KeyFlag& flag, PadButtonCheck& check,
                                                double pad, double button) {
    if (!flag.slot) {
        if (Read(self, flag.variable).Bool()) return;
        Write(self, flag.variable, check(pad, button));
        return;
    }
    // The read and the write Variable_ReadFromObject and Variable_WriteToObject make of a plain own
    // slot, without the lookup.
    if (Truthy(*flag.slot)) return;
    const RValue& pressed = check(pad, button);
    if (VariableAccess_IsPlain(flag.slot->kind) && VariableAccess_IsPlain(pressed.kind)) {
        // Field by field, as the built-in stored its result: a wider load of the fresh result
        // would wait for its stores instead of taking them forwarded.
        flag.slot->v64 = pressed.v64;
        flag.slot->flags = pressed.flags;
        flag.slot->kind = pressed.kind;
    } else
        Write(self, flag.variable, pressed);
}

// The stick edges of one axis map: element 0 of each entry's value, -1 toward `low`, 1 toward
// `high`.
void StickEdges(CInstance* self, const GameCodeNameRecord& map_variable, const GameCodeNameRecord& low,
                const GameCodeNameRecord& high) {
    const Value map = ReadGlobal(map_variable);
    Value key = Call(self, self, g_fn_ds_map_find_first, map.v);
    while (key.v.Kind() != kValueUndefined) {
        const Value entry = Call(self, self, g_fn_ds_map_find_value, map.v, key.v);
        const Value edge = ArrayRead(entry, 0);
        if (!Read(self, low).Bool() && Compare(edge.v, Num(-1)) == 0) WriteReal(self, low, 1);
        if (!Read(self, high).Bool() && Compare(edge.v, Num(1)) == 0) WriteReal(self, high, 1);
        key = Call(self, self, g_fn_ds_map_find_next, map.v, key.v);
    }
}

}  // namespace

RValue& tsk_Script_Approach(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_Approach", self, result, &g_script_tsk_Script_Approach);
    ArgumentCopies arg(argc, args, 3);
    frame.Line(0);
    if (Compare(arg[0], arg[1]) == -1) {
        frame.Line(1);
        RValue_AddAssign(&arg[0], &arg[2]);
        frame.Line(2);
        RValue_CopyConstruct(&result, Compare(arg[0], arg[1]) == 1 ? &arg[1] : &arg[0]);
        return result;
    }
    frame.Line(4);
    RValue_SubtractAssign(&arg[0], &arg[2]);
    frame.Line(5);
    RValue_CopyConstruct(&result, Compare(arg[0], arg[1]) == -1 ? &arg[1] : &arg[0]);
    return result;
}

RValue& tsk_Script_ApproachFade(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_ApproachFade", self, result, &g_script_tsk_Script_ApproachFade);
    ArgumentCopies arg(argc, args, 4);
    frame.Line(0);
    Value distance;
    RValue_CopyConstruct(&distance.v, &arg[1]);
    RValue_SubtractAssign(&distance.v, &arg[0]);
    ReturnValue(result, Eased(self, arg[0], arg[2], arg[3], distance));
    return result;
}

RValue& tsk_Script_ApproachCircleEase(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_ApproachCircleEase", self, result, &g_script_tsk_Script_ApproachCircleEase);
    ArgumentCopies arg(argc, args, 4);
    frame.Line(0);
    const Value distance = Call(self, self, g_fn_angle_difference, arg[1], arg[0]);
    ReturnValue(result, Eased(self, arg[0], arg[2], arg[3], distance));
    return result;
}

RValue& tsk_Script_Wave(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_Wave", self, result, &g_script_tsk_Script_Wave);
    frame.Line(0);
    const double from = RValue_ToReal(&Argument(argc, args, 0));
    const double to = RValue_ToReal(&Argument(argc, args, 1));
    const double period = RValue_ToReal(&Argument(argc, args, 2));
    const double offset = RValue_ToReal(&Argument(argc, args, 3));
    const double half = (to - from) * 0.5;
    frame.Line(1);
    const double now = ReadBuiltin(self, g_var_current_time).Real();
    const Value phase = Call(self, self, g_fn_sin, Num((now * 0.001 + period * offset) / period * kTwoPi));
    result = RValue_Real(from + half + phase.Real() * half);
    return result;
}

RValue& tsk_Script_drawCircle(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_drawCircle", self, result, &g_script_tsk_Script_drawCircle);
    frame.Line(0);
    const double d = ReadBuiltin(self, g_var_os_type).Real() == kWebPlatform ? 0 : 1;
    const double x = RValue_ToReal(&Argument(argc, args, 0)) - d;
    const double y = RValue_ToReal(&Argument(argc, args, 1)) - d;
    const double radius = RValue_ToReal(&Argument(argc, args, 2));
    const double alpha = RValue_ToReal(&Argument(argc, args, 3));
    for (int i = 0; i < 6; ++i) {
        frame.Line(1);
        CallBuiltin(self, self, "draw_set_alpha", Num((0.8 - i * 0.1) * alpha));
        frame.Line(2);
        Call(self, self, g_fn_draw_circle, Num(x), Num(y), Num(radius + 3 * i), Num(0));
    }
    frame.Line(3);
    CallBuiltin(self, self, "draw_set_alpha", Num(alpha));
    frame.Line(4);
    Call(self, self, g_fn_draw_circle, Num(x), Num(y), Num(16), Num(0));
    frame.Line(5);
    if (alpha != 1) CallBuiltin(self, self, "draw_set_alpha", Num(1));
    return result;
}

// The options of the global-scores request: {challengeId: <argument 0>, pageSize: 1}.
RValue& tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts(CInstance* self, CInstance*,
                                                                       RValue& result, int argc,
                                                                       RValue** args) {
    ConstructorFrame frame("tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts", self, result,
                           &g_script_tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts);
    frame.Line(0);
    Write(self, g_var_challengeId, Argument(argc, args, 0));
    frame.Line(1);
    WriteReal(self, g_var_pageSize, 1);
    return result;
}

RValue& tsk_Script_GetHighscore(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_GetHighscore", self, result, &g_script_tsk_Script_GetHighscore);
    frame.Line(0);
    const Value hard = ReadGlobal(g_var_hardMode);
    const int32_t mode = static_cast<int32_t>(hard.Real());
    if (ReadBuiltin(self, g_var_os_type).Real() == kWebPlatform) {
        frame.Line(1);
        const Value challenge = ArrayRead(ReadGlobal(g_var_challengeID), mode);
        const Value options = StructLiteral(self, other, frame.Static(), g_var____struct___9,
                                            tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts,
                                            g_fn___NewTSKObject__, challenge.v);
        frame.Line(2);
        const Value request = ReadGlobal(g_var_nimbo_challenge_get_global_scores);
        CallMethod(self, other, request.v, RValue_Undefined(), options.v);
        return result;
    }
    frame.Line(4);
    const Value defaults = Call(self, self, g_fn___NewTSKArray__, Num(2000), Num(1000));
    const Value file = Text("save.ini");
    CallBuiltin(self, self, "ini_open", file.v);
    frame.Line(5);
    const Value name = ArrayRead(ReadGlobal(g_var_modeName), mode);
    const Value key = name.v.Kind() == kValueString ? Text(RValue_StringText(&name.v)) : Text("");
    const Value section = Text("scores");
    const Value fallback = ArrayRead(defaults, mode);
    WriteGlobal(g_var_hiScore, CallBuiltin(self, self, "ini_read_real", section.v, key.v, fallback.v).v);
    frame.Line(6);
    Call(self, self, g_fn_ini_close);
    return result;
}

RValue& tsk_Script_Input(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_Input", self, result, &g_script_tsk_Script_Input);
    struct Direction {
        const GameCodeNameRecord& variable;
        double key;
        double letter;
        double pad;
    };
    const Direction directions[] = {{g_var_key_left_pressed, 37, 65, 32783},
                                    {g_var_key_right_pressed, 39, 68, 32784},
                                    {g_var_key_up_pressed, 38, 87, 32781},
                                    {g_var_key_down_pressed, 40, 83, 32782}};
    bool any_direction = false;
    for (int i = 0; i < 4; ++i) {
        frame.Line(i);
        const bool pressed = Pressed(self, directions[i].key) || Pressed(self, directions[i].letter);
        WriteReal(self, directions[i].variable, pressed ? 1 : 0);
        any_direction = any_direction || pressed;
    }
    frame.Line(4);
    const bool select = Pressed(self, 1) && !Pressed(self, 115) && !Pressed(self, 122) &&
                        !Pressed(self, 27) && !any_direction;
    WriteReal(self, g_var_key_select, select ? 1 : 0);
    frame.Line(5);
    // The five variables were written just above, so each has its slot now; nothing the pad loop
    // calls adds variables to self, so the slots stay where they are.
    const KeyFlag pad_flags[] = {{self, directions[0].variable},
                                 {self, directions[1].variable},
                                 {self, directions[2].variable},
                                 {self, directions[3].variable}};
    const KeyFlag select_flag(self, g_var_key_select);
    PadButtonCheck check(self);
    for (int32_t pad = 0; pad < Call(self, self, g_fn_gamepad_get_device_count).Real(); ++pad) {
        frame.Line(6);
        for (int i = 0; i < 4; ++i) PadDirection(self, pad_flags[i], check, pad, directions[i].pad);
        frame.Line(7);
        for (double button = 32769; button <= 32772; ++button)
            PadDirection(self, select_flag, check, pad, button);
    }
    frame.Line(9);
    StickEdges(self, g_var_joystickPressedH, g_var_key_left_pressed, g_var_key_right_pressed);
    frame.Line(10);
    StickEdges(self, g_var_joystickPressedV, g_var_key_up_pressed, g_var_key_down_pressed);
    return result;
}

RValue& tsk_Script_Rumble(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_Rumble", self, result, &g_script_tsk_Script_Rumble);
    frame.Line(0);
    WriteGlobal(g_var_rumble, Argument(argc, args, 1));
    frame.Line(1);
    const Value pad = ReadGlobal(g_var_lastUsedGamepad);
    if (Compare(pad.v, Num(kNoGamepad)) != 0) {
        const RValue& strength = Argument(argc, args, 0);
        Call(self, self, g_fn_gamepad_set_vibration, pad.v, strength, strength);
    }
    return result;
}

}  // namespace game
