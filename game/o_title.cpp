// oTitle: the title screen. Stars fill in one a step, the logo falls and fades in, the subtitle is
// uncovered, then the menu shows, the music starts and the controls are spoken. Up picks normal,
// down hard, left toggles practice; a pick blinks its line for 80 steps and enters the game room.
#include <cmath>
#include <string>

#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins.h"
#include "draw/primitives.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

constexpr double kWhite = 16777215;
constexpr double kGrey = 4210752;
constexpr double kStarColours[] = {9363154, 5906528};
constexpr int32_t kLogo = 9;
constexpr int32_t kSubtitle = 2;
constexpr int32_t kFont = 0;
constexpr double kGameRoom = 1;
constexpr double kIntroSound = 7;
constexpr double kLandSound = 12;
constexpr double kSong = 10;
constexpr double kPickSound = 8;
constexpr double kPracticeSound = 4;
constexpr double kTitleStars = 150;
constexpr double kBlinkSteps = 5;
// Menu sets selected to 1 and each alarm adds 1, so the alarm that finds 16 is the sixteenth: 16 x
// 5 = 80 steps from the pick to the room change.
constexpr double kLastBlink = 16;
constexpr const char* kWelcome =
    "Welcome to Vespertune. Press up for normal mode, down for hard mode, and left to toggle practice "
    "mode. Practice mode gives you double the amount of lives, the default is 12 lives.";
constexpr const char* kCredit = "MADE WITH TESSEL";

// Compare gives 0 for equal and 1 for greater; any other result counts as not reached. Step uses
// this to tell when logoY and logoX have arrived at their targets.
bool AtLeast(const Value& value, double bound) {
    const int order = Compare(value.v, Num(bound));
    return order == 0 || order == 1;
}

void Play(CInstance* self, double sound, double priority) {
    Call(self, self, g_fn_audio_play_sound, Num(sound), Num(priority), Num(0));
}

void Speak(CInstance* self, const std::string& text) {
    const Value spoken = Text(text.c_str());
    Call(self, self, g_fn_Speak, spoken.v);
}

// A member of a title star; a star of the wrong kind gets the read's own error.
Value Member(const Value& star, const GameCodeNameRecord& variable) {
    Value out;
    Variable_ReadFromValue(&star.v, variable.id, kNoIndex, &out.v, false, false);
    return out;
}

// Counts as odd when the remainder by 2 is not 0 beyond the epsilon.
bool Odd(double selected) {
    return Compare(Num(Mod(selected, 2)), Num(0)) != 0;
}

// Runs only while the menu shows and nothing is picked. Up and down end the menu by setting
// selected; left leaves it at 0, so practice can be toggled repeatedly before a mode is picked.
void Menu(EventFrame& frame, CInstance* self, CInstance* other) {
    frame.Line(30);
    CallScript(tsk_Script_Input, self, other);
    const bool up = Read(self, g_var_key_up_pressed).Bool();
    const bool down = Read(self, g_var_key_down_pressed).Bool();
    if (up || down) {
        frame.Line(32);
        // Down decides the value, so pressing both keys in one step picks hard; left is looked at
        // only when neither is pressed.
        WriteGlobalReal(g_var_hardMode, down ? 1 : 0);
        frame.Line(33);
        WriteReal(self, g_var_choice, down ? 1 : 0);
        frame.Line(34);
        // Closes the menu, as Step calls it only at 0, and starts the blink on a hidden phase,
        // since 1 is odd.
        WriteReal(self, g_var_selected, 1);
        frame.Line(35);
        SetAlarm(self, 0, kBlinkSteps);
        frame.Line(36);
        Call(self, self, g_fn_audio_stop_sound, Read(self, g_var_song).v);
        frame.Line(37);
        Play(self, kPickSound, 1);
        frame.Line(38);
        const char* const words[] = {"normal", "hard"};
        Speak(self, std::string(words[down ? 1 : 0]) + " mode selected");
    } else if (Read(self, g_var_key_left_pressed).Bool()) {
        frame.Line(40);
        WriteReal(self, g_var_choice, 2);
        frame.Line(41);
        const bool practice = !ReadGlobal(g_var_hintMode).Bool();
        WriteGlobalReal(g_var_hintMode, practice ? 1 : 0);
        frame.Line(42);
        Play(self, kPracticeSound, 1);
        frame.Line(43);
        Speak(self, std::string("Practice mode ") + (practice ? "activated, you now have 24 lives"
                                                              : "deactivated, you now have 12 lives"));
    }
}

void MenuLine(float x, float y, const char* text, bool grey, bool hidden) {
    Draw_SetColour(static_cast<uint32_t>(grey ? kGrey : kWhite));
    if (!hidden) DrawText(x, y, text);
}

}  // namespace

void tsk_Object_oTitle_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Create_0", self);
    frame.Line(0);
    const Value hard = ArrayRead(ReadGlobal(g_var_challengeID), 1);
    WriteReal(self, g_var_choice, Compare(ReadGlobal(g_var_challenge).v, hard.v) == 0 ? 1 : 0);
    frame.Line(1);
    WriteReal(self, g_var_show, 0);
    frame.Line(2);
    WriteReal(self, g_var_selected, 0);
    frame.Line(3);
    WriteReal(self, g_var_logoY, 0);
    frame.Line(4);
    WriteReal(self, g_var_logoX, 0);
    frame.Line(5);
    Write(self, g_var_stars, Call(self, self, g_fn___NewTSKArray__).v);
    frame.Line(6);
    WriteReal(self, g_var_bpm, 130);
    frame.Line(7);
    WriteReal(self, g_var_song, -4);
    frame.Line(8);
    // A beat number the song does not begin with: the first beat, 0, differs from 100 and so kicks
    // the logo at once.
    WriteReal(self, g_var_lastTime, 100);
    frame.Line(9);
    WriteReal(self, g_var_bounce, 1);
    frame.Line(11);
    Play(self, kIntroSound, 2);
}

void tsk_Object_oTitle_Alarm_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Alarm_0", self);
    frame.Line(0);
    const double selected = Read(self, g_var_selected).Real();
    // An equality test on a count that rises by whole ones: the room change is asked for once,
    // though the alarm goes on counting and arming itself.
    if (selected == kLastBlink) {
        frame.Line(1);
        Call(self, self, g_fn_room_goto, Num(kGameRoom));
    }
    frame.Line(2);
    WriteReal(self, g_var_selected, selected + 1);
    frame.Line(3);
    SetAlarm(self, 0, kBlinkSteps);
}

void tsk_Object_oTitle_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oTitle_Step_0", self);
    frame.Line(0);
    const Value song = Read(self, g_var_song);
    if (Call(self, self, g_fn_audio_is_playing, song.v).Bool()) {
        frame.Line(1);
        // Beats since the track began: seconds / 60 x bpm, rounded down. At 130, half a second
        // gives 1.08, so beat 1; ten seconds give 21.67, so beat 21.
        const double position = Call(self, self, g_fn_audio_sound_get_track_position, song.v).Real();
        const double beat =
            Call(self, self, g_fn_floor, Num(position / 60 * Read(self, g_var_bpm).Real())).Real();
        frame.Line(2);
        // Tests for a change, not a rise, so the drop back to 0 when the track loops counts as a
        // beat too.
        if (Compare(Num(beat), Read(self, g_var_lastTime).v) != 0) WriteReal(self, g_var_bounce, 1.2);
        frame.Line(3);
        WriteReal(self, g_var_lastTime, beat);
    }
    frame.Line(5);
    Write(self, g_var_bounce,
          CallScript(tsk_Script_ApproachFade, self, other, Read(self, g_var_bounce).v, Num(1), Num(0.05),
                     Num(0.6))
              .v);

    frame.Line(7);
    // show is set further down in this method, so the menu first takes keys in the step after it
    // is opened.
    if (Read(self, g_var_show).Bool() && Read(self, g_var_selected).Real() == 0) Menu(frame, self, other);

    frame.Line(46);
    Write(self, g_var_logoY,
          CallScript(tsk_Script_ApproachFade, self, other, Read(self, g_var_logoY).v, Num(1), Num(0.02),
                     Num(0.85))
              .v);
    frame.Line(47);
    if (AtLeast(Read(self, g_var_logoY), 1)) {
        frame.Line(48);
        // logoX is still 0 only on the first step after the logo arrives; the approach just below
        // moves it on, so the sound plays once. Swapping the two would silence it.
        if (Read(self, g_var_logoX).Real() == 0) Play(self, kLandSound, 1);
        frame.Line(49);
        Write(self, g_var_logoX,
              CallScript(tsk_Script_Approach, self, other, Read(self, g_var_logoX).v, Num(2), Num(0.05)).v);
    }
    frame.Line(51);
    // The test of show makes the song and the welcome start once. The song's handle is kept for
    // the beat count and for stopping it on a pick.
    if (AtLeast(Read(self, g_var_logoX), 2) && !Read(self, g_var_show).Bool()) {
        frame.Line(52);
        WriteReal(self, g_var_show, 1);
        frame.Line(53);
        Write(self, g_var_song, Call(self, self, g_fn_audio_play_sound, Num(kSong), Num(1), Num(1)).v);
        frame.Line(54);
        Speak(self, kWelcome);
    }

    frame.Line(56);
    // At most one star is added a step, so the field takes 150 steps to fill and then stays at
    // that number.
    if (Call(self, self, g_fn_array_length, Read(self, g_var_stars).v).Real() < kTitleStars) {
        frame.Line(57);
        const double width = ReadBuiltin(self, g_var_room_width).Real();
        const double height = ReadBuiltin(self, g_var_room_height).Real();
        // Drawn in field order: the order fixes the field for a seed.
        const RValue x = Num(Math_Random(width));
        const RValue y = Num(Math_Random(height));
        RValue choices[2] = {Num(kStarColours[0]), Num(kStarColours[1])};
        RValue* argv[2] = {&choices[0], &choices[1]};
        Value col;
        Math_Choose(col.v, 2, argv);
        // The colour's draw sits between position and opacity in the generator's order. Each draw
        // has its own statement because C++ does not fix the order in which call arguments are
        // evaluated.
        const RValue alpha1 = Num(Math_Random(1));
        const RValue alpha2 = Num(Math_Random(1));
        const RValue speed = Num(Math_RandomRange(1, 5));
        const RValue offset = Num(Math_Random(1));
        const RValue far = Num(Math_Random(1));
        const Value star =
            StructLiteral(self, other, EventStatic("tsk_Object_oTitle_Step_0"), g_var____struct___14,
                          tsk_Script____struct___14_tsk_Object_oTitle_Step_0, g_fn___NewTSKObject__, x, y,
                          col.v, alpha1, alpha2, speed, offset, far);
        Call(self, self, g_fn_array_push, Read(self, g_var_stars).v, star.v);
    }
}

// Builds one star. self is the new struct, and the eight arguments land in its fields by position,
// counted from 0: argument 3 goes to alpha1, argument 7 to far. The literal in Step must keep this
// order.
RValue& tsk_Script____struct___14_tsk_Object_oTitle_Step_0(CInstance* self, CInstance*, RValue& result,
                                                           int argc, RValue** args) {
    ConstructorFrame frame("tsk_Script____struct___14_tsk_Object_oTitle_Step_0", self, result,
                           &g_script_tsk_Script____struct___14_tsk_Object_oTitle_Step_0);
    const GameCodeNameRecord* fields[] = {&g_var_x,      &g_var_y,          &g_var_col,         &g_var_alpha1,
                                          &g_var_alpha2, &g_var_alphaSpeed, &g_var_alphaOffset, &g_var_far};
    for (int i = 0; i < 8; ++i) {
        frame.Line(i);
        Write(self, *fields[i], Argument(argc, args, i));
    }
    return result;
}

// Paints back to front: stars, menu text, logo, subtitle. It also moves the stars, so their drift
// follows draws and not steps. logoX, read once, drives both the drift and the uncovering of the
// subtitle.
void tsk_Object_oTitle_Draw_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oTitle_Draw_0", self);
    const double logo_x = Read(self, g_var_logoX).Real();
    // The length is asked each round, as the loop is written.
    for (int32_t i = 0; i < Call(self, self, g_fn_array_length, Read(self, g_var_stars).v).Real(); ++i) {
        frame.Line(1);
        const Value star = ArrayRead(Read(self, g_var_stars), i);
        frame.Line(2);
        const Value wave = CallScript(tsk_Script_Wave, self, other, Member(star, g_var_alpha1).v,
                                      Member(star, g_var_alpha2).v, Member(star, g_var_alphaSpeed).v,
                                      Member(star, g_var_alphaOffset).v);
        Draw_SetAlpha(static_cast<float>(wave.Real()));
        frame.Line(3);
        Draw_PointColour(static_cast<uint32_t>(Member(star, g_var_col).Real()),
                         static_cast<float>(Member(star, g_var_x).Real()),
                         static_cast<float>(Member(star, g_var_y).Real()));
        frame.Line(4);
        Draw_SetAlpha(1);
        frame.Line(5);
        // far sets how fast a star drifts: at logoX 2, a far of 0.5 moves it 5 pixels left a draw.
        // While logoX is 0 the field stands still.
        double x = Member(star, g_var_x).Real() - Member(star, g_var_far).Real() * 5 * logo_x;
        WriteToValue(star.v, g_var_x, Num(x));
        frame.Line(6);
        // A star past the left edge comes back one room width to the right, -2 becoming 254 in a
        // room 256 wide, on a new random row. The loop needs a positive room width to end.
        while (x < 0) {
            frame.Line(7);
            x += ReadBuiltin(self, g_var_room_width).Real();
            WriteToValue(star.v, g_var_x, Num(x));
            frame.Line(8);
            const int64_t height = static_cast<int64_t>(ReadBuiltin(self, g_var_room_height).Real());
            WriteToValue(star.v, g_var_y, Num(Math_IRandom(height)));
        }
    }

    frame.Line(12);
    if (Read(self, g_var_show).Bool()) {
        frame.Line(13);
        DrawSetFont(kFont);
        DrawSetHAlign(0);
        DrawSetVAlign(0);
        frame.Line(14);
        const double choice = Read(self, g_var_choice).Real();
        Draw_SetColour(static_cast<uint32_t>(kWhite));
        // Choices 0, 1 and 2 give y 120, 140 and 170, the rows of the three lines below; the extra
        // 10 matches the wider gap before the practice line.
        DrawText(98, static_cast<float>(120 + 20 * choice + (choice == 2 ? 10 : 0)), ">");
        frame.Line(16);
        const bool challenge = ReadGlobal(g_var_challenge).v.Kind() != kValueUndefined;
        const bool odd = Odd(Read(self, g_var_selected).Real());
        frame.Line(17);
        // Only while a challenge is set does a mode that is not the choice go grey. The blink
        // hides the picked mode on odd counts; with selected at 0 nothing is hidden, so choice 2
        // hides neither mode.
        MenuLine(113, 120, "NORMAL", choice != 0 && challenge, choice != 1 && odd);
        frame.Line(19);
        MenuLine(113, 140, "HARD", choice != 1 && challenge, choice != 0 && odd);
        frame.Line(21);
        const char* const practice[] = {"PRACTICE: OFF", "PRACTICE: ON"};
        MenuLine(113, 170, practice[ReadGlobal(g_var_hintMode).Bool() ? 1 : 0], challenge, false);
        frame.Line(23);
        DrawSetHAlign(1);
        DrawSetVAlign(1);
        Draw_SetColour(static_cast<uint32_t>(kWhite));
        DrawText(static_cast<float>(ReadBuiltin(self, g_var_room_width).Real() / 2), 204, kCredit);
        DrawSetHAlign(0);
        DrawSetVAlign(0);
    }

    frame.Line(27);
    const Value logo_y = Read(self, g_var_logoY);
    const double bounce = Read(self, g_var_bounce).Real();
    const double width = ReadBuiltin(self, g_var_room_width).Real();
    // logoY drives place, width and opacity together: at 0.5, y is 70, the width scale 1.25 before
    // the bounce and the opacity 0.5. The bounce multiplies both scales, so a beat swells the
    // whole logo.
    const double y = Call(self, self, g_fn_lerp, Num(100), Num(40), logo_y.v).Real();
    const double xscale = Call(self, self, g_fn_lerp, Num(1.5), Num(1), logo_y.v).Real() * bounce;
    DrawSpriteExt(self, kLogo, 0, static_cast<int32_t>(kWhite), static_cast<float>(width / 2),
                  static_cast<float>(y), static_cast<float>(xscale), static_cast<float>(bounce), 0,
                  static_cast<float>(logo_y.Real()));
    frame.Line(28);
    // Shows the left part of the subtitle: half its width at logoX 0.5, all of it at 1. logoX runs
    // on to 2, which leaves a pause before the menu opens.
    const double part = Call(self, self, g_fn_sprite_get_width, Num(kSubtitle)).Real() * logo_x;
    const double height = Call(self, self, g_fn_sprite_get_height, Num(kSubtitle)).Real();
    DrawSpritePart(self, kSubtitle, 0, 0, 0, static_cast<float>(part), static_cast<float>(height),
                   static_cast<float>(width / 2 - 10), 50);
}

// Defined and empty: the menu is driven by keys and gamepads only.
void tsk_Object_oTitle_Gesture_64(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Gesture_64", self);
}

// Adds nothing of its own to the inherited event.
void tsk_Object_oTitle_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oTitle_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
