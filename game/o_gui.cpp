// oGUI: the heads-up display (score, the middle label, three hearts) and the game over: once the
// cannon is gone a tick every 30 steps speaks the result and saves a new record, the screen shows
// "GAME OVER" with a blinking "NEW RECORD", and left retries the room while right goes back to
// the title.
#include <string>

#include "builtins/misc_builtins.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

// Draws the score display and runs the game-over sequence from one counter, gameoverNum, which
// starts at 0. Once the player object is gone, Step arms alarm 0; its first run speaks, records
// the result and lifts the counter to 0.5. From then on Step accepts the two choices and Draw adds
// the game-over text. Score, high score, lives and mode flags are globals, while scale, newRecord
// and gameoverNum belong to the instance. An asynchronous reply can raise the high score whenever
// it arrives.
constexpr double kWhite = 16777215;
constexpr double kRed = 255;
constexpr int32_t kFont = 0;
constexpr int32_t kHeartSprite = 5;
constexpr double kMenuSound = 4;
constexpr int32_t kPlayerObject = 13;
constexpr double kTickSteps = 30;
constexpr double kWebPlatform = 24;
constexpr int kLeft = 0, kCentre = 1, kRight = 2;
constexpr int kTop = 0, kMiddle = 1;

// A value that is not a string, or has no text, gives an empty string. A std::string must not be
// built from a null pointer, so callers can join the result without a check.
std::string TextOf(const Value& value) {
    const char* text = value.v.Kind() == kValueString ? RValue_StringText(&value.v) : nullptr;
    return text ? text : "";
}

// string(value), as the script's `+` joins it to text.
std::string Stringify(CInstance* self, const Value& value) {
    return TextOf(Call(self, self, g_fn_string, value.v));
}

// The number with at least `digits` digits, padded with zeros.
std::string Padded(CInstance* self, const Value& value, double digits) {
    // string_format fills up with spaces on the left, which the replacement turns into zeros: 70
    // with 4 digits becomes two spaces and 70, then 0070. A longer number such as 12345 keeps its
    // five digits.
    const Value formatted = Call(self, self, g_fn_string_format, value.v, Num(digits), Num(0));
    const Value blank = Text(" ");
    const Value zero = Text("0");
    return TextOf(Call(self, self, g_fn_string_replace_all, formatted.v, blank.v, zero.v));
}

// Strictly greater: a score equal to the record does not count as beating it.
bool Above(const Value& a, const Value& b) {
    return Compare(a.v, b.v) == 1;
}

bool OnWeb(CInstance* self) {
    return ReadBuiltin(self, g_var_os_type).Real() == kWebPlatform;
}

// The callers check with variable_struct_exists first, so the name is known to be there when it is
// read.
Value Member(const Value& target, const GameCodeNameRecord& variable) {
    Value out;
    Variable_ReadFromValue(&target.v, variable.id, kNoIndex, &out.v, false, false);
    return out;
}

// Opens, writes and closes in one go. GameMaker holds one ini file open at a time and puts the
// changes on disk at ini_close, so the closing call must not be skipped.
void SaveRecord(EventFrame& frame, CInstance* self, const Value& record) {
    const Value file = Text("save.ini");
    const Value section = Text("scores");
    frame.Line(14);
    CallBuiltin(self, self, "ini_open", file.v);
    frame.Line(15);
    // hardMode picks the key, 0 for normal and 1 for hard, so each mode keeps its own record.
    const Value key =
        ArrayRead(ReadGlobal(g_var_modeName), static_cast<int32_t>(ReadGlobal(g_var_hardMode).Real()));
    CallBuiltin(self, self, "ini_write_real", section.v, key.v, record.v);
    frame.Line(16);
    Call(self, self, g_fn_ini_close);
}

// The score goes to the service of the current mode's challenge; no callback, so the reply comes
// back to every instance as an asynchronous social event.
void SubmitScore(EventFrame& frame, CInstance* self, CInstance* other, const Value& score) {
    frame.Line(19);
    // challengeID is ordered like modeName, so the same index picks the matching challenge.
    const Value challenge =
        ArrayRead(ReadGlobal(g_var_challengeID), static_cast<int32_t>(ReadGlobal(g_var_hardMode).Real()));
    const Value options =
        StructLiteral(self, other, EventStatic("tsk_Object_oGUI_Alarm_0"), g_var____struct___15,
                      tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0, g_fn___NewTSKObject__, challenge.v);
    const Value submit = ReadGlobal(g_var_nimbo_challenge_submit_score);
    CallMethod(self, other, submit.v, score.v, RValue_Undefined(), options.v);
}

}  // namespace

void tsk_Object_oGUI_Create_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGUI_Create_0", self);
    frame.Line(0);
    // One scale per heart, where 1 is the resting size that Draw eases towards.
    Write(self, g_var_scale, Call(self, self, g_fn_array_create, Num(3), Num(1)).v);
    frame.Line(1);
    WriteReal(self, g_var_gameoverNum, 0);
    frame.Line(2);
    WriteReal(self, g_var_newRecord, 0);
    frame.Line(3);
    // 12 lives normally and 24 when hintMode is 1. The heart formula in Draw is built on these
    // totals, so the two have to change together.
    WriteGlobalReal(g_var_lives, 12 * (1 + ReadGlobal(g_var_hintMode).Real()));
    frame.Line(4);
    WriteGlobalReal(g_var_score, 0);
    frame.Line(5);
    CallScript(tsk_Script_GetHighscore, self, other);
}

void tsk_Object_oGUI_Alarm_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGUI_Alarm_0", self);
    frame.Line(0);
    // Stands before the code that sets the first value, so a new record leaves the first tick at
    // 1, not 2. Without a record it stays 0 and the blinking text never starts.
    if (Compare(Read(self, g_var_newRecord).v, Num(0)) != 0)
        WriteReal(self, g_var_newRecord, Read(self, g_var_newRecord).Real() + 1);

    const Value score = ReadGlobal(g_var_score);
    // Read before the record is overwritten below. The spoken sentence therefore quotes the old
    // record: with a score of 500 against 300 it says that the high score is 300 and that it was
    // beaten.
    const Value high = ReadGlobal(g_var_hiScore);
    // gameoverNum is 0 just until the end of the first tick, so speech, saving and submitting
    // happen once per game over.
    const bool first = Compare(Read(self, g_var_gameoverNum).v, Num(0)) == 0;
    const bool practice = ReadGlobal(g_var_hintMode).Bool();
    const bool tutorial = ReadGlobal(g_var_start).Bool();
    frame.Line(2);
    if (first) {
        frame.Line(3);
        std::string sentence = "Game Over! Your score was " + Stringify(self, score) + ".";
        if (!practice && !tutorial) {
            frame.Line(5);
            sentence += " The high score is " + Stringify(self, high) + ".";
            frame.Line(6);
            if (Above(score, high)) sentence += " You beat the high score!";
        }
        frame.Line(8);
        sentence += " Press left to retry and right to exit to the main menu.";
        frame.Line(9);
        const Value spoken = Text(sentence.c_str());
        Call(self, self, g_fn_Speak, spoken.v);
    }

    frame.Line(11);
    if (!practice) {
        frame.Line(12);
        // Practice and tutorial games leave the record alone. On the web the new value goes into
        // the global alone, as the ini file is written only elsewhere.
        if (first && !tutorial && Above(score, high)) {
            WriteReal(self, g_var_newRecord, Read(self, g_var_newRecord).Real() + 1);
            frame.Line(13);
            WriteGlobal(g_var_hiScore, score.v);
            if (!OnWeb(self)) SaveRecord(frame, self, score);
        }
        frame.Line(18);
        // Does not ask whether the record was beaten: on the web each finished game outside
        // practice and tutorial is submitted.
        if (first && OnWeb(self) && !tutorial) SubmitScore(frame, self, other, score);
    }
    frame.Line(21);
    // Any value above 0 opens the choices in Step and the text in Draw; it comes last because the
    // code above needs the 0 to know the first tick.
    WriteReal(self, g_var_gameoverNum, Read(self, g_var_gameoverNum).Real() + 0.5);
}

// {challengeId: <argument 0>}
RValue& tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0(CInstance* self, CInstance*, RValue& result,
                                                          int argc, RValue** args) {
    ConstructorFrame frame("tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0", self, result,
                           &g_script_tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0);
    frame.Line(0);
    Write(self, g_var_challengeId, Argument(argc, args, 0));
    return result;
}

void tsk_Object_oGUI_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGUI_Step_0", self);
    frame.Line(0);
    // Keys are ignored until the first tick has run, so a left or right press from the last
    // moments of play does not restart the room at once.
    if (Compare(Read(self, g_var_gameoverNum).v, Num(0)) == 1) {
        frame.Line(1);
        // Input refreshes the key_..._pressed variables of this instance, so it must run before
        // they are read.
        CallScript(tsk_Script_Input, self, other);
        const bool left = Read(self, g_var_key_left_pressed).Bool();
        const bool right = Read(self, g_var_key_right_pressed).Bool();
        frame.Line(2);
        if (left || right) {
            frame.Line(3);
            Call(self, self, g_fn_SpeakStop);
            frame.Line(4);
            Call(self, self, g_fn_audio_play_sound, Num(kMenuSound), Num(1), Num(0));
        }
        frame.Line(6);
        // Left is tested first, so pressing both retries.
        if (left) {
            Call(self, self, g_fn_room_restart);
        } else if (right) {
            frame.Line(7);
            CallBuiltin(self, self, "game_restart");
        }
    }
    frame.Line(9);
    // Arms the alarm only when it is not already counting; setting it in every Step would hold it
    // at 30 and it would never fire. After each run the next Step arms it again, which gives the
    // repeated tick.
    if (!CallBuiltin(self, self, "instance_exists", Num(kPlayerObject)).Bool() &&
        Compare(Num(Alarm(self, 0)), Num(0)) != 1)
        SetAlarm(self, 0, kTickSteps);
}

// The best score of the service's global-scores reply, when the reply carries one.
void tsk_Object_oGUI_Other_70(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Other_70", self);
    frame.Line(0);
    const Value map = ReadBuiltin(self, g_var_async_load);
    const Value data_key = Text("data");
    // The event also arrives for replies of other kinds, so each layer is tested before it is
    // opened: the key, the struct, its member, then the array. The first mismatch leaves the high
    // score as it was.
    if (!Call(self, self, g_fn_ds_map_exists, map.v, data_key.v).Bool()) return;
    frame.Line(1);
    const Value data = Call(self, self, g_fn_ds_map_find_value, map.v, data_key.v);
    frame.Line(2);
    if (!Call(self, self, g_fn_is_struct, data.v).Bool()) return;
    frame.Line(3);
    const Value scores_key = Text("scores");
    if (!Call(self, self, g_fn_variable_struct_exists, data.v, scores_key.v).Bool()) return;
    frame.Line(4);
    const Value scores = Member(data, g_var_scores);
    // The kind is checked before the length, and an empty list stops here because entry 0 is read
    // next.
    if (scores.v.Kind() != kValueArray || Call(self, self, g_fn_array_length, scores.v).Real() == 0) return;
    // A malformed entry is ignored like the other malformed replies, not raised as an error.
    frame.Line(5);
    // Takes entry 0 as the best score without searching, so it relies on the service sending the
    // highest first.
    const Value best = ArrayRead(scores, 0);
    if (!Call(self, self, g_fn_is_struct, best.v).Bool()) return;
    const Value score_key = Text("score");
    if (!Call(self, self, g_fn_variable_struct_exists, best.v, score_key.v).Bool()) return;
    const Value score = Member(best, g_var_score);
    if (!score.IsNumber()) return;
    const Value high = ReadGlobal(g_var_hiScore);
    // Can raise the high score but not lower it, so a late reply does not undo a better local
    // result.
    if (Above(score, high)) WriteGlobal(g_var_hiScore, score.v);
}

void tsk_Object_oGUI_Draw_64(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGUI_Draw_64", self);
    frame.Line(0);
    // Font, alignment and colour are shared drawing state, and the game-over part below leaves the
    // alignment at right and middle, so they are set anew for each frame.
    DrawSetFont(kFont);
    DrawSetHAlign(kLeft);
    DrawSetVAlign(kTop);
    Draw_SetColour(static_cast<uint32_t>(kWhite));
    frame.Line(1);
    DrawText(6, 6, ("SCORE\n  " + Padded(self, ReadGlobal(g_var_score), 4)).c_str());

    const double width = ReadBuiltin(self, g_var_room_width).Real();
    const double height = ReadBuiltin(self, g_var_room_height).Real();
    frame.Line(3);
    DrawSetHAlign(kCentre);
    frame.Line(4);
    std::string label;
    // start is tested before hintMode, so the tutorial label wins when both are set.
    if (ReadGlobal(g_var_start).Bool())
        label = "TUTORIAL\nLEVEL";
    else if (ReadGlobal(g_var_hintMode).Bool())
        label = "PRACTICE\nMODE";
    else
        label = "HIGH SCORE\n" + Padded(self, ReadGlobal(g_var_hiScore), 5);
    DrawText(static_cast<float>(width / 2), 6, label.c_str());

    const double lives = ReadGlobal(g_var_lives).Real();
    const double hint = ReadGlobal(g_var_hintMode).Real();
    for (int32_t i = 0; i < 3; ++i) {
        frame.Line(12);
        // Each heart stands for 4 lives, or 8 with hintMode 1, and the last factor maps that to
        // subimages 0 to 8. With 5 lives and hint 0 the hearts give 10, 2 and -6, which the median
        // limits to 8, 2 and 0.
        const double filled = (lives - 4 * i * (1 + hint)) * (2 - hint);
        const int32_t subimage =
            static_cast<int32_t>(Call(self, self, g_fn_median, Num(0), Num(filled), Num(8)).Real());
        frame.Line(13);
        const float scale = static_cast<float>(ArrayRead(Read(self, g_var_scale), i).Real());
        // Heart 0 is the rightmost and the others follow 14 pixels apart to the left, so the
        // leftmost empties first.
        DrawSpriteExt(self, kHeartSprite, subimage, static_cast<int32_t>(kWhite),
                      static_cast<float>(width - 10 - 14 * i), 10, scale, scale, 0, 1);
        frame.Line(14);
        // Eases after drawing, so a changed scale is shown at full strength for one frame first.
        // The easing advances per drawn frame, not per Step.
        const Value eased = CallScript(tsk_Script_Approach, self, other,
                                       ArrayRead(Read(self, g_var_scale), i).v, Num(1), Num(0.05));
        ArrayWrite(self, g_var_scale, i, eased.v);
    }

    frame.Line(17);
    if (Compare(Read(self, g_var_gameoverNum).v, Num(0)) != 1) return;
    const float centre = static_cast<float>(width / 2);
    const float middle = static_cast<float>(height / 2);
    frame.Line(18);
    DrawSetHAlign(kCentre);
    DrawSetVAlign(kMiddle);
    frame.Line(19);
    DrawTextTransformed(centre, middle - 35, "GAME OVER", 2, 2, 0);
    frame.Line(20);
    Draw_SetColour(static_cast<uint32_t>(kRed));
    frame.Line(21);
    // newRecord grows by 1 per tick, so odd values show the text and even ones hide it: 1 shown, 2
    // hidden, 3 shown. At 0 it stays hidden.
    if (Mod(Read(self, g_var_newRecord).Real(), 2) > 0.5) DrawText(centre, 30, "NEW RECORD");
    frame.Line(22);
    // Red is meant for the record line alone; without this reset the prompt and both answers would
    // be red too.
    Draw_SetColour(static_cast<uint32_t>(kWhite));
    frame.Line(23);
    DrawText(centre, middle + 10, "CONTINUE?\n\n");
    frame.Line(24);
    DrawSetHAlign(kRight);
    frame.Line(25);
    // With right alignment the x given is where the text ends, so this answer ends 20 pixels left
    // of the centre and the other 40 pixels right of it.
    DrawText(centre - 20, middle + 40, ">YES");
    frame.Line(26);
    DrawText(centre + 40, middle + 40, "NO");
}

// Defined and empty: the game-over choice takes keys and pads only.
void tsk_Object_oGUI_Gesture_64(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Gesture_64", self);
}

void tsk_Object_oGUI_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGUI_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
