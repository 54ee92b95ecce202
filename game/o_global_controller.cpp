// oGlobalController: the game's settings and globals, the two star fields, and the stick edges that
// Input reads like key presses; fullscreen and quit keys; the speech is stopped at game end.
#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "data/ds_services.h"
#include "game/challenge_ids.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/game_builtins.h"

namespace game {

namespace {

// Create seeds the random generator, sets the sizes and fills globals that other code reads; it
// must run before the first Step, which writes into the two maps it makes. Each Step walks the
// pads, reduces their stick axes to a sign and stores an [edge, stamp] pair per pad in a
// horizontal and a vertical map. The counter lastTime ties the Steps together: a stamp equal to it
// means the stick was already out one Step earlier. The same Step notes the pad used last and
// counts the rumble down. Destroy frees the maps.
constexpr double kWebPlatform = 24;
constexpr double kNoGamepad = -4;
constexpr double kSurfaceWidth = 256;
constexpr double kSurfaceHeight = 224;
constexpr double kWindowScale = 4;
constexpr int kBackgroundStars = 120;
constexpr int kFrontStars = 20;
// StarColour copies both entries by index, so a third colour has no effect until its arrays and
// the count 2 grow too.
constexpr double kStarColours[] = {9363154, 5906528};
// Both ends are included in the button loop of the Step, which makes 16 checks per pad.
constexpr double kFirstButton = 32769;
constexpr double kLastButton = 32784;

bool OnWeb(CInstance* self) {
    return ReadBuiltin(self, g_var_os_type).Real() == kWebPlatform;
}

// Math_Choose takes pointers, so the values sit in a local array that outlives the call. The pick
// draws on the random generator like the star positions, so its place among the other draws
// matters.
Value StarColour() {
    RValue choices[2] = {RValue_Real(kStarColours[0]), RValue_Real(kStarColours[1])};
    RValue* argv[2] = {&choices[0], &choices[1]};
    Value out;
    Math_Choose(out.v, 2, argv);
    return out;
}

// Makes a new array for each stored entry: index 0 is the edge (-1, 0 or 1), index 1 the stamp
// that Edge compares with lastTime.
Value Pair(CInstance* self, double edge, double stamp) {
    return Call(self, self, g_fn___NewTSKArray__, Num(edge), Num(stamp));
}

// One axis of one pad: [edge, stamp] with the edge only in the Step the stick leaves the centre.
void Edge(CInstance* self, const GameCodeNameRecord& map_variable, const RValue& pad, double direction,
          double last_time) {
    // A pad has no key in the map until its stick first leaves the centre on this axis.
    const Value map = ReadGlobal(map_variable);
    const bool known = Call(self, self, g_fn_ds_map_exists, map.v, pad).Bool();
    if (direction == 0) {
        // The stamp 0 cannot match later, because lastTime is at least 1 from the second Step on.
        // That makes the next push count as fresh.
        if (known) Call(self, self, g_fn_ds_map_set, map.v, pad, Pair(self, 0, 0).v);
        return;
    }
    if (known) {
        const Value entry = Call(self, self, g_fn_ds_map_find_value, map.v, pad);
        // Example: a push seen with last_time 7 stores [1, 8]. In the next Step last_time is 8,
        // the stamp matches, and a stick still held stores [0, 9]. A stick that swings from one
        // side to the other between two Steps, with no centred reading, gives no new edge, since
        // its stamp still matches.
        const bool fresh = ArrayRead(entry, 1).Real() != last_time;
        Call(self, self, g_fn_ds_map_set, map.v, pad, Pair(self, fresh ? direction : 0, last_time + 1).v);
        return;
    }
    // With no earlier stamp to compare, the first push of a pad is taken as an edge.
    const Value entry = Pair(self, direction, last_time + 1);
    DsMap_AddValue(static_cast<int>(map.Real()), &pad, &entry.v);
}

double StickSign(CInstance* self, const RValue& pad, double axis_a, double axis_b) {
    const double sum = Call(self, self, g_fn_gamepad_axis_value, pad, Num(axis_a)).Real() +
                       Call(self, self, g_fn_gamepad_axis_value, pad, Num(axis_b)).Real();
    return CallBuiltin(self, self, "sign", Num(sum)).Real();
}

// Asks the window for its state instead of keeping a flag, so a change made elsewhere cannot put
// the toggle out of step.
void ToggleFullscreen(CInstance* self) {
    if (OnWeb(self)) return;
    const bool fullscreen = Call(self, self, g_fn_window_get_fullscreen).Bool();
    Call(self, self, g_fn_window_set_fullscreen, Num(fullscreen ? 0 : 1));
}

}  // namespace

void tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGlobalController_Create_0", self);
    frame.Line(0);
    // Has to come before the first random draw below; without it GameMaker starts each run from
    // the same seed and the stars would fall in the same places.
    Call(self, self, g_fn_randomize);
    frame.Line(1);
    const Value surface = ReadBuiltin(self, g_var_application_surface);
    Call(self, self, g_fn_surface_resize, surface.v, Num(kSurfaceWidth), Num(kSurfaceHeight));
    frame.Line(2);
    Call(self, self, g_fn_audio_master_gain, Num(0.6));

    frame.Line(4);
    // Step writes into this map and the next one, so both must exist before it runs.
    WriteGlobal(g_var_joystickPressedH, Call(self, self, g_fn_ds_map_create).v);
    frame.Line(5);
    WriteGlobal(g_var_joystickPressedV, Call(self, self, g_fn_ds_map_create).v);
    frame.Line(6);
    // Pad indices start at 0, so -4 cannot be mistaken for a pad. It stays until a stick moves or
    // a button is pressed.
    WriteGlobalReal(g_var_lastUsedGamepad, kNoGamepad);
    frame.Line(7);
    WriteGlobalReal(g_var_rumble, 0);
    frame.Line(8);
    WriteGlobalReal(g_var_score, 0);
    frame.Line(9);
    WriteGlobalReal(g_var_hiScore, 0);
    frame.Line(10);
    WriteGlobalReal(g_var_lives, 0);
    frame.Line(11);
    WriteGlobalReal(g_var_time, 0);
    frame.Line(12);
    {
        const Value normal = Text(kChallengeIdNormal), hard = Text(kChallengeIdHard);
        // Index 0 is normal and 1 is hard, so hardMode serves directly as the index; modeName
        // below has to keep the same order.
        WriteGlobal(g_var_challengeID, Call(self, self, g_fn___NewTSKArray__, normal.v, hard.v).v);
    }

    frame.Line(14);
    if (OnWeb(self)) {
        frame.Line(15);
        const Value name = Text("challenge");
        const Value query = ReadGlobal(g_var_nimbo_get_query_param);
        WriteGlobal(g_var_challenge, CallMethod(self, other, query.v, name.v).v);
    } else {
        frame.Line(17);
        // The test that sets start looks for undefined, so off the web start becomes 1.
        WriteGlobal(g_var_challenge, RValue_Undefined());
    }

    frame.Line(19);
    WriteGlobalReal(g_var_hardMode, 0);
    frame.Line(20);
    {
        const Value normal = Text("normal"), hard = Text("hard");
        WriteGlobal(g_var_modeName, Call(self, self, g_fn___NewTSKArray__, normal.v, hard.v).v);
    }
    frame.Line(21);
    WriteGlobalReal(g_var_hintMode, 0);
    frame.Line(22);
    // Needs challenge to be set already: undefined gives 1, another value gives 0. oGUI shows its
    // tutorial label while start is true.
    WriteGlobalReal(g_var_start, ReadGlobal(g_var_challenge).v.Kind() == kValueUndefined ? 1 : 0);

    frame.Line(24);
    WriteGlobal(g_var_stars, Call(self, self, g_fn___NewTSKArray__).v);
    frame.Line(25);
    WriteGlobal(g_var_frontStars, Call(self, self, g_fn___NewTSKArray__).v);

    HbObjectBase* site = EventStatic("tsk_Object_oGlobalController_Create_0");
    for (int i = 0; i < kBackgroundStars; ++i) {
        frame.Line(27);
        const double width = ReadBuiltin(self, g_var_room_width).Real();
        const double height = ReadBuiltin(self, g_var_room_height).Real();
        // Drawn in field order: the order fixes the field for a seed.
        const RValue x = Num(Math_Random(width));
        const RValue y = Num(Math_Random(height));
        const Value col = StarColour();
        const RValue alpha1 = Num(Math_Random(1));
        const RValue alpha2 = Num(Math_Random(1));
        const RValue speed = Num(Math_RandomRange(1, 5));
        const RValue offset = Num(Math_Random(1));
        // The random values sit in locals because C++ does not fix the order in which function
        // arguments are evaluated; drawing them inside this call could change the sequence. The
        // arguments must follow the field table of the constructor.
        const Value star = StructLiteral(self, other, site, g_var____struct___10,
                                         tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0,
                                         g_fn___NewTSKObject__, x, y, col.v, alpha1, alpha2, speed, offset);
        Call(self, self, g_fn_array_push, ReadGlobal(g_var_stars).v, star.v);
    }
    // These draws continue where the background stars stopped, so changing kBackgroundStars also
    // moves the front stars for the same seed.
    for (int i = 0; i < kFrontStars; ++i) {
        frame.Line(37);
        const double width = ReadBuiltin(self, g_var_room_width).Real();
        const double height = ReadBuiltin(self, g_var_room_height).Real();
        const RValue x = Num(Math_Random(width));
        const RValue y = Num(Math_Random(height));
        const Value col = StarColour();
        const RValue alpha = Num(Math_Random(2));
        const RValue speed = Num(Math_RandomRange(0.005, 0.01));
        const Value star = StructLiteral(self, other, site, g_var____struct___11,
                                         tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0,
                                         g_fn___NewTSKObject__, x, y, col.v, alpha, speed);
        Call(self, self, g_fn_array_push, ReadGlobal(g_var_frontStars).v, star.v);
    }

    frame.Line(45);
    if (!OnWeb(self)) {
        frame.Line(46);
        // 256 x 4 by 224 x 4 gives a window of 1024 by 896, with the same proportions as the
        // surface.
        Call(self, self, g_fn_window_set_size, Num(kSurfaceWidth * kWindowScale),
             Num(kSurfaceHeight * kWindowScale));
    }
    frame.Line(48);
    // The count is asked each pass: a pad may go away meanwhile.
    for (int32_t pad = 0; pad < Call(self, self, g_fn_gamepad_get_device_count).Real(); ++pad) {
        frame.Line(49);
        // Axis readings inside the dead zone come back as 0, so a resting stick with slight drift
        // still gives StickSign an exact 0.
        Call(self, self, g_fn_gamepad_set_axis_deadzone, Num(pad), Num(0.5));
    }
    frame.Line(51);
    WriteReal(self, g_var_lastTime, 0);
}

// Runs once for each background star and copies argument i into the i-th name of the table. The
// table, the bound 7 and the argument order in Create have to change together.
RValue& tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance*,
                                                                        RValue& result, int argc,
                                                                        RValue** args) {
    ConstructorFrame frame("tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0", self, result,
                           &g_script_tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0);
    const GameCodeNameRecord* fields[] = {&g_var_x,      &g_var_y,          &g_var_col,        &g_var_alpha1,
                                          &g_var_alpha2, &g_var_alphaSpeed, &g_var_alphaOffset};
    for (int i = 0; i < 7; ++i) {
        frame.Line(i);
        Write(self, *fields[i], Argument(argc, args, i));
    }
    return result;
}

// Works the same way with five fields: a front star has a single alpha and no offset.
RValue& tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance*,
                                                                        RValue& result, int argc,
                                                                        RValue** args) {
    ConstructorFrame frame("tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0", self, result,
                           &g_script_tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0);
    const GameCodeNameRecord* fields[] = {&g_var_x, &g_var_y, &g_var_col, &g_var_alpha, &g_var_alphaSpeed};
    for (int i = 0; i < 5; ++i) {
        frame.Line(i);
        Write(self, *fields[i], Argument(argc, args, i));
    }
    return result;
}

// A ds_map lives until it is destroyed explicitly, so both would leak without this event. The
// globals still hold the old ids afterwards.
void tsk_Object_oGlobalController_Destroy_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Destroy_0", self);
    frame.Line(0);
    Call(self, self, g_fn_ds_map_destroy, ReadGlobal(g_var_joystickPressedH).v);
    frame.Line(1);
    Call(self, self, g_fn_ds_map_destroy, ReadGlobal(g_var_joystickPressedV).v);
}

void tsk_Object_oGlobalController_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Step_0", self);
    frame.Line(0);
    for (int32_t i = 0; i < Call(self, self, g_fn_gamepad_get_device_count).Real(); ++i) {
        const RValue pad = Num(i);
        frame.Line(1);
        const double h = StickSign(self, pad, 32785, 32787);
        frame.Line(2);
        const double v = StickSign(self, pad, 32786, 32788);
        frame.Line(3);
        // Runs before the countdown at the end of the Step, so a rumble of 2 lasts through two
        // Steps: the loop sees 2, then 1, and in the third Step sees 0 and stops the motors.
        if (ReadGlobal(g_var_rumble).Real() <= 0) {
            frame.Line(4);
            Call(self, self, g_fn_gamepad_set_vibration, pad, Num(0), Num(0));
        }
        frame.Line(6);
        // Both axes and all pads of one Step must see the same value, so lastTime moves on only
        // after the loop. Raised once per pad, it would run ahead of the stamps and a held stick
        // would look fresh in every Step.
        const double last_time = Read(self, g_var_lastTime).Real();
        Edge(self, g_var_joystickPressedH, pad, h, last_time);
        frame.Line(16);
        Edge(self, g_var_joystickPressedV, pad, v, last_time);
        frame.Line(26);
        // An idle stick is no proof that the pad is unused, so its buttons are checked too. When
        // several pads are active in one Step, the highest index wins, as later passes overwrite
        // earlier ones.
        if (h == 0 && v == 0) {
            for (double button = kFirstButton; button <= kLastButton; ++button) {
                frame.Line(27);
                if (Call(self, self, g_fn_gamepad_button_check_pressed, pad, Num(button)).Bool())
                    WriteGlobalReal(g_var_lastUsedGamepad, i);
            }
        } else {
            frame.Line(30);
            WriteGlobalReal(g_var_lastUsedGamepad, i);
        }
    }
    frame.Line(33);
    WriteReal(self, g_var_lastTime, Read(self, g_var_lastTime).Real() + 1);
    frame.Line(34);
    // Comes after the pad loop, so a key press wins over a pad used in the same Step.
    if (Call(self, self, g_fn_keyboard_check_pressed, Num(1)).Bool())
        WriteGlobalReal(g_var_lastUsedGamepad, kNoGamepad);
    frame.Line(35);
    const double rumble = ReadGlobal(g_var_rumble).Real();
    if (rumble > 0) WriteGlobalReal(g_var_rumble, rumble - 1);
}

void tsk_Object_oGlobalController_Other_3(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Other_3", self);
    frame.Line(0);
    Call(self, self, g_fn_SpeakStop);
}

// Shares its action with KeyPress_122, so either key toggles.
void tsk_Object_oGlobalController_KeyPress_115(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_KeyPress_115", self);
    frame.Line(0);
    ToggleFullscreen(self);
}

void tsk_Object_oGlobalController_KeyPress_27(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_KeyPress_27", self);
    frame.Line(0);
    // On the web platform the key press is ignored.
    if (!OnWeb(self)) Game_EndDirect(0, nullptr);
}

void tsk_Object_oGlobalController_KeyPress_122(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_KeyPress_122", self);
    frame.Line(0);
    ToggleFullscreen(self);
}

void tsk_Object_oGlobalController_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGlobalController_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
