// oBeatController: keeps play in time with the song. Each step turns the song's position into a
// beat count; every cycle of numberOfBeats beats it raises the level from the score and draws a
// pattern of half-beats, calls each coming enemy by its direction's sound during the first half
// and sends the enemies themselves during the second half, 0.73 beats ahead of their half-beat.
// It also runs the tutorial while the global `start` holds.
#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

constexpr int32_t kShadow = 0;
constexpr int32_t kWarning = 4;
constexpr int32_t kEnemy = 12;
constexpr int32_t kPlayer = 13;
constexpr int32_t kSong = 10;
constexpr double kNoSong = -4;
constexpr double kNoEnemy = 4;
// The enemy leaves this far ahead of its half-beat, in beats.
constexpr double kEnemyLead = 0.73;

// The levels, highest first: the score that reaches one, the level, and the off-beat weights the
// list takes when the level changes. The 3000 row only lifts levels below 2; the 600 row sets its
// level every cycle and leaves the list alone.
struct Level {
    double score;
    double mode;
    double weights[4];
};
constexpr Level kLevels[] = {
    {40000, 9, {0, 0, 4, 8}},  {35000, 8, {0, 0, 8, 8}},    {30000, 7, {0, 1, 8, 12}},
    {20000, 6, {0, 1, 8, 16}}, {15000, 5, {0, 1, 10, 18}},  {10000, 4, {0, 6, 12, 24}},
    {5000, 3, {1, 6, 12, 24}}, {3000, 2, {-6, -1, -1, -1}}, {600, 1, {}},
};
// The tutorial's last pattern (normal mode plays the first 8 entries).
constexpr double kTutorialPattern[] = {0, 4, 3, 4, 2, 4, 1, 4, 2, 4, 3, 4, 0, 4, 1, 4};

double TutorialEnd() {
    return 9 - 4 * ReadGlobal(g_var_hardMode).Real();
}

void AddFour(CInstance* self, const Value& list, const double (&weights)[4]) {
    Call(self, self, g_fn_ds_list_add, list.v, Num(weights[0]), Num(weights[1]), Num(weights[2]),
         Num(weights[3]));
}

// The song is not playing: when the tutorial's track has stopped, the tutorial ends.
void EndWithoutSong(EventFrame& frame, CInstance* self) {
    frame.Line(3);
    const Value song = Read(self, g_var_song);
    if (ReadGlobal(g_var_start).Bool() && !Call(self, self, g_fn_audio_is_playing, song.v).Bool() &&
        song.Real() != kNoSong)
        WriteReal(self, g_var_barNumber, TutorialEnd());
}

// A new cycle: the level from the score, the hard-mode weights, the bar count and the pattern.
// False when the tutorial has just ended (the step stops there).
bool StartCycle(EventFrame& frame, CInstance* self) {
    const Value extra = Read(self, g_var_extraBeat);
    frame.Line(11);
    const double score = ReadGlobal(g_var_score).Real();
    for (const Level& level : kLevels) {
        if (score < level.score) continue;
        const double mode = Read(self, g_var_mode).Real();
        if (level.mode == 1) {
            frame.Line(13);
            WriteReal(self, g_var_mode, 1);
        } else if (level.mode == 2 ? mode < 2 : mode != level.mode) {
            frame.Line(12);
            Call(self, self, g_fn_ds_list_clear, extra.v);
            AddFour(self, extra, level.weights);
            frame.Line(13);
            WriteReal(self, g_var_mode, level.mode);
        }
        break;
    }
    frame.Line(14);
    const bool hard = ReadGlobal(g_var_hardMode).Bool();
    if (hard && Call(self, self, g_fn_ds_list_size, extra.v).Real() != 8) {
        frame.Line(15);
        AddFour(self, extra, {-1, -1, -1, -1});
    }
    frame.Line(16);
    const bool start = ReadGlobal(g_var_start).Bool();
    if (start || Read(self, g_var_mode).Real() >= 3)
        WriteReal(self, g_var_barNumber, Read(self, g_var_barNumber).Real() + 1);
    frame.Line(17);
    const double bar = Read(self, g_var_barNumber).Real();
    if (bar == TutorialEnd() && start) return false;

    frame.Line(18);
    if (bar == TutorialEnd() - 1 && start) {
        Value pattern;
        {
            RValue entries[16];
            RValue* argv[16];
            for (int i = 0; i < 16; ++i) {
                entries[i] = RValue_Real(kTutorialPattern[i]);
                argv[i] = &entries[i];
            }
            CallById(self, self, pattern.v, 16, g_fn___NewTSKArray__.id, argv);
        }
        Write(self, g_var_beats, pattern.v);
    } else {
        frame.Line(19);
        Call(self, self, g_fn_ds_list_shuffle, extra.v);
        frame.Line(20);
        const int32_t count = static_cast<int32_t>(Read(self, g_var_numberOfBeats).Real());
        for (int32_t i = 0; i < count; ++i) {
            const double mode = Read(self, g_var_mode).Real();
            double entry = kNoEnemy;
            if (i % 2 == 1) {
                frame.Line(22);
                // Weights past the list's end count as none.
                const int32_t pair = i / 2;
                double weight = -1;
                if (!start && mode > 1 && pair < Call(self, self, g_fn_ds_list_size, extra.v).Real())
                    weight = Call(self, self, g_fn_ds_list_find_value, extra.v, Num(pair)).Real();
                if (!(start || mode <= 1 || weight == -1)) {
                    frame.Line(23);
                    RValue bound[2] = {RValue_Real(0), RValue_Real(8 - bar)};
                    RValue* bound_args[2] = {&bound[0], &bound[1]};
                    Value most;
                    Math_Max(most.v, 2, bound_args);
                    // The draw comes first, whatever the level.
                    const double draw = Math_IRandom(Real_ToInt64(most.Real() + weight));
                    if (draw == 0 || mode == 2) entry = Math_IRandom(3);
                }
            } else {
                frame.Line(25);
                if (!(!start && i % 4 == 2 && mode == 0)) entry = Math_IRandom(3);
            }
            ArrayWrite(self, g_var_beats, i, Num(entry));
        }
    }
    frame.Line(27);
    if (Read(self, g_var_mode).Real() == 2) WriteReal(self, g_var_mode, 2.5);
    return true;
}

// The pattern's entry for a half-beat of the call half; no enemy outside it.
double PatternEntry(CInstance* self, double half_beat, double count) {
    if (half_beat < 0 || half_beat >= count) return kNoEnemy;
    return ArrayRead(Read(self, g_var_beats), static_cast<int32_t>(half_beat)).Real();
}

}  // namespace

void tsk_Object_oBeatController_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBeatController_Create_0", self);
    frame.Line(0);
    WriteReal(self, g_var_song, kNoSong);
    frame.Line(1);
    WriteReal(self, g_var_numberOfBeats, 8 + 8 * ReadGlobal(g_var_hardMode).Real());
    frame.Line(2);
    {
        const Value count = Read(self, g_var_numberOfBeats);
        Write(self, g_var_beats, Call(self, self, g_fn_array_create, count.v, Num(0)).v);
    }
    frame.Line(3);
    WriteReal(self, g_var_lastTime, 100);
    frame.Line(4);
    WriteReal(self, g_var_aheadLastTime, 100);
    frame.Line(5);
    WriteReal(self, g_var_bpm, 130);
    frame.Line(6);
    WriteReal(self, g_var_barNumber, 0);
    frame.Line(7);
    WriteReal(self, g_var_startTime, 0);
    frame.Line(8);
    WriteReal(self, g_var_mode, 0);
    frame.Line(9);
    Write(self, g_var_dirSounds, Call(self, self, g_fn___NewTSKArray__, Num(3), Num(5), Num(15), Num(14)).v);
    frame.Line(10);
    Write(self, g_var_extraBeat, Call(self, self, g_fn_ds_list_create).v);
    frame.Line(11);
    const Value extra = Read(self, g_var_extraBeat);
    AddFour(self, extra, {-1, -1, -1, -1});
    frame.Line(12);
    if (ReadGlobal(g_var_hardMode).Bool()) AddFour(self, extra, {-1, -1, -1, -1});
}

void tsk_Object_oBeatController_Destroy_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBeatController_Destroy_0", self);
    frame.Line(0);
    Call(self, self, g_fn_ds_list_destroy, Read(self, g_var_extraBeat).v);
}

void tsk_Object_oBeatController_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBeatController_Step_0", self);
    frame.Line(0);
    if (ReadGlobal(g_var_lives).Real() <= 0) {
        frame.Line(1);
        Call(self, self, g_fn_audio_stop_sound, Read(self, g_var_song).v);
        return;
    }
    frame.Line(2);
    {
        const bool playing = Call(self, self, g_fn_audio_is_playing, Read(self, g_var_song).v).Bool();
        if (!playing ||
            (ReadGlobal(g_var_start).Bool() && !(Read(self, g_var_barNumber).Real() < TutorialEnd()))) {
            EndWithoutSong(frame, self);
            return;
        }
    }

    frame.Line(5);
    Value position = Call(self, self, g_fn_audio_sound_get_track_position, Read(self, g_var_song).v);
    // A voice that has gone answers no number: the song counts as stopped.
    if (!position.IsNumber()) {
        EndWithoutSong(frame, self);
        return;
    }
    double pos = position.Real() - Read(self, g_var_startTime).Real();
    frame.Line(6);
    // The looping song wrapped past its start.
    if (pos < 0) pos += Call(self, self, g_fn_audio_sound_length, Num(kSong)).Real();
    frame.Line(7);
    WriteGlobal(g_var_time, Num(pos / 60 * Read(self, g_var_bpm).Real()));

    frame.Line(8);
    const double count = Read(self, g_var_numberOfBeats).Real();
    const double time = ReadGlobal(g_var_time).Real();
    const double beat = Call(self, self, g_fn_floor, Num(Mod(time, count) * 2)).Real();
    frame.Line(9);
    const double ahead = Call(self, self, g_fn_floor, Num(Mod(time + kEnemyLead, count) * 2)).Real();

    frame.Line(10);
    if (beat < Read(self, g_var_lastTime).Real() && !StartCycle(frame, self)) return;

    frame.Line(28);
    if (beat != Read(self, g_var_lastTime).Real()) {
        frame.Line(29);
        if (Mod(beat, 2) == 0) {
            frame.Line(30);
            WriteRealToObject(kPlayer, g_var_cannonMove, 2);
            frame.Line(31);
            if (!ReadGlobal(g_var_start).Bool()) WriteRealToObject(kShadow, g_var_radius, 1);
        }
        frame.Line(32);
        const double entry = PatternEntry(self, beat, count);
        if (entry != kNoEnemy) {
            frame.Line(33);
            const double direction = entry * 90;
            frame.Line(34);
            if (ReadGlobal(g_var_start).Bool() || ReadGlobal(g_var_hintMode).Bool()) {
                const double half_width = ReadBuiltin(self, g_var_room_width).Real() / 2;
                const double half_height = ReadBuiltin(self, g_var_room_height).Real() / 2;
                const float x =
                    Math_LengthDirX(static_cast<float>(half_width - 32), static_cast<float>(direction));
                const float y =
                    Math_LengthDirY(static_cast<float>(half_height - 32), static_cast<float>(direction));
                const Value layer = Text("GUI");
                Call(self, self, g_fn_instance_create_layer, Num(half_width + x), Num(half_height + y),
                     layer.v, Num(kWarning));
            }
            frame.Line(35);
            const Value sounds = Read(self, g_var_dirSounds);
            Call(self, self, g_fn_audio_play_sound, ArrayRead(sounds, static_cast<int32_t>(entry)).v, Num(3),
                 Num(0));
        }
    }

    frame.Line(36);
    if (ahead != Read(self, g_var_aheadLastTime).Real() && ahead >= count) {
        const double entry = PatternEntry(self, ahead - count, count);
        if (entry != kNoEnemy) {
            frame.Line(37);
            const double direction = entry * 90;
            frame.Line(38);
            const double half_width = ReadBuiltin(self, g_var_room_width).Real() / 2;
            const double half_height = ReadBuiltin(self, g_var_room_height).Real() / 2;
            const float x = Math_LengthDirX(150, static_cast<float>(direction));
            const float y = Math_LengthDirY(150, static_cast<float>(direction));
            const Value layer = Text("Enemy");
            const Value enemy = Call(self, self, g_fn_instance_create_layer, Num(half_width + x),
                                     Num(half_height + y), layer.v, Num(kEnemy));
            frame.Line(39);
            WriteToValue(enemy.v, g_var_direction, Num(direction));
        }
    }

    frame.Line(40);
    WriteReal(self, g_var_lastTime, beat);
    frame.Line(41);
    WriteReal(self, g_var_aheadLastTime, ahead);
}

void tsk_Object_oBeatController_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oBeatController_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
