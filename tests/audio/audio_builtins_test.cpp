// The audio built-ins called through the built-in table as compiled code calls them, over the real
// mixer: family order and counts, argument order, the audio-off rule and the overlay's audio bits.
#include "audio/audio_builtins.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/hooks.h"
#include "core/builtin_table.h"
#include "gfx/overlay_flags.h"
#include "openal_wave.h"
#include "sound_fixture.h"
#include "support/builtin_call.h"
#include "vm/audio_debug.h"

namespace {

RValue N(double value) {
    return RValue_Real(value);
}

// The built-in table, the overlay hook, the overlay flags and the source count are globals, so the
// fixture registers into an empty table and puts the rest back afterwards. Tests can then change
// them freely without affecting the next one.
class AudioBuiltinsTest : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Builtin_ClearTable();
        AudioFunctions_Register();
        savedOverlay = Audio_SetOverlayAudioBits;
        // Connects the audio debug calls to the real overlay flags; the overlay test below reads
        // their effect in overlayFlags.
        Audio_SetOverlayAudioBits = VMOverlay_SetAudioBits;
        savedFlags = overlayFlags;
    }
    void TearDown() override {
        // The last call may have left a string here, so it is released before the fixture goes.
        RValue_Free(&result);
        Builtin_ClearTable();
        Audio_SetOverlayAudioBits = savedOverlay;
        overlayFlags = savedFlags;
        // The channel count test changes this global, so the start value is restored for the tests
        // that follow.
        g_AudioSourceCount = kAudioStartSources;
        SoundTest::TearDown();
    }
    // One plain sound, id 0, named "beep".
    void LoadBeep() {
        pack::GameDataWriter writer;
        pack::WriteSoundChunk(writer, {{false, "beep", 0, "b.wav", 1, 0, 0}});
        pack::WriteAudioChunk(writer, {{false, OneSecondWav()}});
        ASSERT_EQ(Load(writer.Build()), "");
        Audio_PrepareAll();
    }
    // Hands back the fixture's one result slot. A second call overwrites it, so read a text result
    // before calling again.
    const RValue& Call(const char* name, std::vector<RValue> args) {
        return tessel_test::CallBuiltin(nullptr, result, name, std::move(args));
    }
    // The real result; kUntouched while the handler left the undefined value the call prepared.
    static constexpr double kUntouched = -12345;
    double CallReal(const char* name, std::vector<RValue> args) {
        const RValue& value = Call(name, std::move(args));
        // A string result also reads as kUntouched here, so tests of text answers use Call and
        // look at the string directly.
        return value.Kind() == kValueNumber ? value.real : kUntouched;
    }

    RValue result = RValue_Real(0);
    void (*savedOverlay)(uint32_t) = nullptr;
    uint32_t savedFlags = 0;
};

TEST_F(AudioBuiltinsTest, NinetySixNamesInFamilyOrderWithTheRegistryCounts) {
    // Ids follow the order of registration, so checking id 0, id 95 and a total of 96 pins both
    // ends of the family; the rows between catch an entry added or moved in the middle.
    struct Row {
        int id;
        const char* name;
        int count;
    };
    // Ends of the family and the rows whose counts differ from what their handlers read.
    const Row rows[] = {
        {0, "MCI_command", 1},
        {9, "audio_play_sound", 3},
        {10, "audio_play_sound_on", 4},
        {11, "audio_play_sound_at", 9},
        {69, "audio_free_play_queue", 0},
        {81, "audio_get_listener_info", 0},
        {85, "audio_play_in_sync_group", 4},
        {95, "audio_debug", 1},
    };
    EXPECT_EQ(g_BuiltinTable.count, 96);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t id = -1;
        // Stops at a missing name, since the id would still be -1 and the argument count lookup
        // below needs a real one.
        ASSERT_TRUE(Builtin_FindId(row.name, &id));
        EXPECT_EQ(id, row.id);
        EXPECT_EQ(Builtin_GetArgCount(id), row.count);
    }
}

TEST_F(AudioBuiltinsTest, ArgumentsInScriptOrder) {
    LoadBeep();
    MakeSources(4);
    // Sound 0, priority 10, looping 1: here the priority comes before the loop flag.
    const double simple = CallReal("audio_play_sound", {N(0), N(10), N(1)});
    CAudioVoice* voice = Audio_FindVoice(static_cast<int>(simple));
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->priority, 10.0f);
    EXPECT_TRUE(voice->looping);

    const int emitter = static_cast<int>(CallReal("audio_emitter_create", {}));
    // The order is emitter, sound, loop, priority, so the last two are the other way round from
    // audio_play_sound. Read in the wrong order, 0 and 5 would give priority 0 and a looping
    // voice, and both checks below would fail.
    const double on = CallReal("audio_play_sound_on", {N(emitter), N(0), N(0), N(5)});
    voice = Audio_FindVoice(static_cast<int>(on));
    ASSERT_NE(voice, nullptr);
    EXPECT_FLOAT_EQ(voice->priority, 5.0f);
    EXPECT_FALSE(voice->looping);

    // The name is asked for by voice id, not by sound id, so the lookup has to go from the voice
    // to its sound.
    Call("audio_get_name", {N(on)});
    EXPECT_EQ(std::string(RValue_StringText(&result)), "beep");
    EXPECT_EQ(CallReal("audio_is_playing", {N(simple)}), 1.0);
    Call("audio_stop_sound", {N(simple)});
    EXPECT_EQ(CallReal("audio_system", {}), 1.0);
}

TEST_F(AudioBuiltinsTest, AudioOffLeavesResultsExceptTheFourThatAnswer) {
    LoadBeep();
    // Set after the sound is loaded, so audio_exists on sound 0 stays unanswered because audio is
    // off and not because the sound is missing.
    RunnerOptions.noAudio = true;
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;  // kUntouched: the caller's value stands
        const char* log;
    };
    const Case cases[] = {
        {"audio_play_sound", {0, 10, 0}, kUntouched, ""},
        {"audio_system", {}, kUntouched, ""},
        {"audio_exists", {0}, kUntouched, ""},
        {"audio_music_is_playing", {}, kUntouched, ""},
        {"audio_system_is_available", {}, 1, ""},
        {"audio_sound_is_playable", {0}, 0, ""},
        {"audio_stop_recording", {3}, -1, "audio_stop_recording : recorder 3 is not currently recording\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        // A fresh capture for each case keeps one call's log text out of the next comparison.
        mixer_test::LogCapture log;
        EXPECT_EQ(CallReal(c.name, std::move(args)), c.expected);
        EXPECT_EQ(log.Text(), c.log);
    }
    // The fourth call that answers gives text, which CallReal would report as kUntouched, so it is
    // checked outside the table.
    Call("MCI_command", {N(0)});
    EXPECT_EQ(std::string(RValue_StringText(&result)), "");
}

TEST_F(AudioBuiltinsTest, DeprecatedMusicCallsOnlyLog) {
    const char* names[] = {"audio_play_music",   "audio_stop_music", "audio_pause_music",
                           "audio_resume_music", "audio_music_gain", "audio_music_is_playing"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        mixer_test::LogCapture log;
        const double value = CallReal(name, {});
        EXPECT_EQ(log.Text(), std::string(name) + " :: deprecated function\n");
        // With audio on, the playing query answers 0 while the other five leave the result alone.
        // With audio off, the test above expects no answer from the same query.
        EXPECT_EQ(value, std::string(name) == "audio_music_is_playing" ? 0.0 : kUntouched);
    }
}

TEST_F(AudioBuiltinsTest, ShortCallsOfZeroCountRowsFail) {
    // Registered with no arguments: a call without one must not read past the arguments.
    EXPECT_EQ(CallReal("audio_get_listener_info", {}), -1.0);
    EXPECT_EQ(CallReal("audio_get_listener_count", {}), 1.0);
    EXPECT_EQ(CallReal("audio_free_play_queue", {}), 0.0);
}

TEST_F(AudioBuiltinsTest, RunTimeSoundRowsReachTheirTables) {
    MakeSources(2);
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    // The rows run in order against the same tables. The queue must exist for the second row, so
    // that its -1 comes from buffer -1 and not from a missing queue; the first free then gives 1
    // and the repeated one 0.
    const Case cases[] = {
        {"audio_create_play_queue", {4, 22050, 1}, 200000},
        {"audio_queue_sound", {200000, -1, 0, 0}, -1},  // no such buffer
        {"audio_free_play_queue", {200000}, 1},
        {"audio_free_play_queue", {200000}, 0},
        {"audio_free_buffer_sound", {100000}, 0},
        {"audio_create_buffer_sound", {-1, 1, 8000, 0, 0, 0}, -1},
        {"audio_destroy_stream", {300000}, -1},
        {"audio_start_recording", {0}, -1},
        {"audio_get_recorder_info", {0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_EQ(CallReal(c.name, std::move(args)), c.expected);
    }
    RValue name;
    RValue_InitString(&name, "no-such-stream.ogg");
    // Takes a file name, so it cannot join the table of numeric arguments.
    EXPECT_EQ(CallReal("audio_create_stream", {name}), -1.0);
}

TEST_F(AudioBuiltinsTest, DebugCallsChangeOnlyTheAudioPairOfOverlayBits) {
    struct Case {
        uint32_t before;
        const char* name;
        double arg;
        uint32_t after;
    };
    // The pair is bit 16 for audio_debug and bit 32 for audio_sync_group_debug, and at most one is
    // left set. Turning one on clears the other: 0xff loses 0x30 and regains 0x10, giving 0xdf. An
    // argument of 0 or -1 clears both, as 18 becomes 2, and the other bits pass through unchanged.
    const Case cases[] = {
        {2, "audio_debug", 1, 18},
        {18, "audio_sync_group_debug", -1, 2},
        {2, "audio_sync_group_debug", 3, 34},
        {34, "audio_debug", 0, 2},
        {16, "audio_sync_group_debug", -1, 0},
        {0xff, "audio_debug", 1, 0xdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.before));
        overlayFlags = c.before;
        Call(c.name, {N(c.arg)});
        EXPECT_EQ(overlayFlags, c.after);
    }
}

TEST_F(AudioBuiltinsTest, PlainSoundsStayOutOfSyncGroups) {
    LoadBeep();
    MakeSources(4);
    const int group = static_cast<int>(CallReal("audio_create_sync_group", {N(0)}));
    mixer_test::LogCapture log;
    // Sound 0 exists but is a plain one, while 7 was never loaded. Both calls return -1, so only
    // the two log lines, compared in order, tell the reasons apart.
    EXPECT_EQ(CallReal("audio_play_in_sync_group", {N(group), N(0)}), -1.0);
    EXPECT_EQ(CallReal("audio_play_in_sync_group", {N(group), N(7)}), -1.0);
    EXPECT_EQ(
        log.Text(),
        "Error: cannot play uncompressed sounds in a sync group\nError: no sound exists for soundid 7\n");
    Call("audio_destroy_sync_group", {N(group)});
}

TEST_F(AudioBuiltinsTest, ChannelCountRoundsUpAndRebuildsTheSources) {
    LoadBeep();
    Audio_CreateSources(8);
    ASSERT_EQ(g_AudioSources.size(), 8u);
    // Started before any change, so that the rebuild has a live voice to stop.
    const double voice = CallReal("audio_play_sound", {N(0), N(1), N(0)});
    ASSERT_GT(voice, 0);
    struct Case {
        int asked;
        int sources;
        const char* log;
    };
    // Each case starts from the count the one before it left. Asking for 8 is silent because there
    // are 8 already, and 2 is silent because the 1 before it had already given 4. The refused 5000
    // keeps the 10 from the previous row.
    const Case cases[] = {
        {8, 8, ""},
        {1, 4, "Audio setting channel count to 4\n"},
        {2, 4, ""},
        {7, 10, "Audio setting channel count to 10\n"},
        {5000, 10, "Audio channel count 5000 refused: at most 1024\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        mixer_test::LogCapture log;
        Call("audio_channel_num", {N(c.asked)});
        EXPECT_EQ(log.Text(), c.log);
        EXPECT_EQ(g_AudioSourceCount, c.sources);
        EXPECT_EQ(g_AudioSources.size(), static_cast<size_t>(c.sources));
    }
    // The change hard-stopped the voice and dropped its record.
    EXPECT_EQ(CallReal("audio_is_playing", {N(voice)}), 0.0);
    EXPECT_TRUE(g_AudioVoices.empty());
}

struct PostedEvent {
    int kind = 0;
    std::string text;
};
PostedEvent g_Posted;

// Each pair arrives as three variadic arguments: key, number, text. The returned 7 serves as the
// map handle, which RecordEvent looks for.
int RecordMap(int n, ...) {
    va_list list;
    va_start(list, n);
    g_Posted.text.clear();
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(list, const char*);
        // The number is not used, but it has to be read to move the list on to the text.
        va_arg(list, double);
        const char* text = va_arg(list, const char*);
        g_Posted.text += std::string(key) + "=" + (text ? text : "") + ";";
    }
    va_end(list);
    return 7;
}

void RecordEvent(int map, int kind) {
    // A handle other than the one RecordMap gave records -1, so the expected kind also proves that
    // the new map was the one posted.
    g_Posted.kind = map == 7 ? kind : -1;
}

TEST_F(AudioBuiltinsTest, SystemStatusIsPostedAlsoWithAudioOff) {
    auto* savedMap = Audio_CreateMapWithPairs;
    auto* savedPost = Audio_PostMapEvent;
    Audio_CreateMapWithPairs = RecordMap;
    Audio_PostMapEvent = RecordEvent;
    RunnerOptions.noAudio = true;
    Audio_PostSystemStatus();
    // Both hooks go back before the checks, so a failing check cannot leave the recorders
    // installed.
    Audio_CreateMapWithPairs = savedMap;
    Audio_PostMapEvent = savedPost;
    EXPECT_EQ(g_Posted.kind, 75);
    EXPECT_EQ(g_Posted.text, "event_type=audio_system_status;status=available;");
}

}  // namespace
