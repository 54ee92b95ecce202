// Voices: finding and stealing, the three plays, stops, pause, gains and fades, pitch, falloff and
// the track position, over the real mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/audio_engine.h"
#include "audio/mixer.h"
#include "core/timing.h"
#include "openal_wave.h"
#include "pack/vorbis_encoder.h"
#include "sound_fixture.h"

namespace {

// The tests call the engine's public functions, then read the voice records and the MixerSource
// behind them to see what reached the mixer. Tests that play call MakeSources first, because its
// count limits how many voices can sound at once, then load and prepare sounds. Fades and delayed
// stops move on in Audio_Tick, while play positions move when blocks are mixed.
class AudioVoiceTest : public sound_test::SoundTest {
protected:
    // Mixes and advances one block of the test device.
    void MixBlock(int frames = 800) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        // The block is rendered from the current offsets before they are advanced, and both calls
        // take the same frame count, so the sources move by exactly what was mixed.
        Mixer_Mix(&device, out.data(), frames, true);
        Mixer_Advance(&device, frames);
    }
    // Loads one plain sound (id 0) and one compressed sound (id 1).
    void LoadPlainAndOgg() {
        const std::vector<int16_t> tone = mixer_test::Tone(22050, 22050, 440.0, 8000.0);
        pack::GameDataWriter writer;
        // Kind 102 keeps the second sound compressed, so it plays through an Ogg channel and not
        // from a mixer buffer.
        pack::WriteSoundChunk(writer,
                              {{false, "plain", 0, "p.wav", 1, 0, 0}, {false, "ogg", 102, "o.ogg", 1, 0, 1}});
        pack::WriteAudioChunk(
            writer, {{false, OneSecondWav()}, {false, pack::EncodeVorbis(tone.data(), 22050, 1, 22050)}});
        ASSERT_EQ(Load(writer.Build()), "");
        // Has to follow the load, since it makes the mixer buffer and the Ogg pointer that the
        // plays start from.
        Audio_PrepareAll();
    }
};

TEST_F(AudioVoiceTest, VoicesGrowToTheSourcesWithIdsFrom400001) {
    MakeSources(4);
    LoadPlainSounds(1);
    // The counter may already have moved on when this test runs, so the ids are checked relative
    // to its present value.
    const int first = g_AudioNextVoiceId;
    for (int i = 0; i < 4; ++i) {
        // The second argument loops the sound, so no voice can end and hand its source to a later
        // play. The third is the priority.
        const int id = Audio_PlaySimpleSound(0, 1, 5.0f);
        EXPECT_EQ(id, first + i);
        ASSERT_NE(Voice(id), nullptr);
        EXPECT_EQ(Voice(id)->sourceIndex, i);
        EXPECT_EQ(SourceInt(g_AudioSources[static_cast<size_t>(i)], AL_SOURCE_STATE), AL_PLAYING);
    }
    EXPECT_GE(first, kFirstVoiceId);
    EXPECT_EQ(g_AudioVoices.size(), 4u);
}

TEST_F(AudioVoiceTest, StealingByPriority) {
    MakeSources(128);
    LoadPlainSounds(1);
    std::vector<int> ids;
    for (int i = 0; i < 128; ++i) ids.push_back(Audio_PlaySimpleSound(0, 1, 5.0f));
    // With all 128 sources held at priority 5, an equal priority isn't enough to steal. The 6 on
    // the next line is, and it takes the first voice.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 5.0f), -1);
    const int stolen = Audio_PlaySimpleSound(0, 1, 6.0f);
    ASSERT_GT(stolen, 0);
    EXPECT_EQ(Voice(stolen)->sourceIndex, 0);
    EXPECT_EQ(Voice(ids[0]), nullptr);
    // A soft-stopped voice goes first, whatever the priority asked.
    Audio_StopSound(ids[7]);
    // The live voices have priorities 5 and 6, so a request at -5 could not displace one of them.
    // Source 7 is available solely because its voice was stopped.
    const int taken = Audio_PlaySimpleSound(0, 1, -5.0f);
    ASSERT_GT(taken, 0);
    EXPECT_EQ(Voice(taken)->sourceIndex, 7);
}

TEST_F(AudioVoiceTest, PlainSoundsNeverStealOggVoices) {
    MakeSources(4);
    LoadPlainAndOgg();
    for (int i = 0; i < 4; ++i) ASSERT_GT(Audio_PlaySimpleSound(1, 1, 1.0f), 0);
    // The priority of 9 is far above the 1 of the Ogg voices, so the refusal is due to the kind of
    // voice. The Ogg sound below asks with the same 9 and does steal.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 9.0f), -1);
    const int id = Audio_PlaySimpleSound(1, 0, 9.0f);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Voice(id)->sourceIndex, 0);
    EXPECT_TRUE(Voice(id)->oggVoice);
}

TEST_F(AudioVoiceTest, FailedPlaysAndTheirMessages) {
    MakeSources(4);
    pack::GameDataWriter writer;
    // "far" belongs to group 2, which the file names but does not load, and "broken" is bound to
    // three bytes that are no WAV, so preparing gives it nothing playable.
    pack::WriteSoundChunk(writer, {{false, "loud", 0, "l.wav", 1, 0, 0},
                                   {false, "far", 0, "f.wav", 1, 2, 0},
                                   {false, "broken", 0, "b.wav", 1, 0, 1}});
    pack::WriteAudioGroupChunk(writer, {"default", "one", "two"});
    pack::WriteAudioChunk(writer, {{false, OneSecondWav()}, {false, {1, 2, 3}}});
    ASSERT_EQ(Load(writer.Build()), "");
    Audio_PrepareAll();
    const int emitter = Audio_CreateEmitter();
    struct Case {
        const char* name;
        // The lambdas without captures convert to this one signature. Each ignores the argument it
        // has no use for, so a single table can drive all three plays.
        int (*play)(int sound, int emitter);
        int sound;
        int result;
        const char* message;
    };
    auto simple = [](int s, int) { return Audio_PlaySimpleSound(s, 0, 1.0f); };
    auto at = [](int s, int) { return Audio_PlaySoundAt(s, 0, 0, 0, 100, 1000, 1, 0, 1.0f); };
    auto on = [](int s, int e) { return Audio_PlaySound(e, s, 0, 1.0f); };
    // The failure value depends on the cause and the call. A missing sound gives 0 everywhere, a
    // group that isn't loaded gives -1 from the simple play but 0 from the other two, and a failed
    // start gives -1 everywhere.
    const Case cases[] = {
        {"simple missing", simple, 9, 0, "Error: no sound exists for soundid 9\n"},
        {"at missing", at, 9, 0, "Error: no sound exists for soundid 9\n"},
        {"emitter missing", on, 9, 0, "Error: no sound exists for soundid 9\n"},
        {"simple group", simple, 1, -1, "far: Audio Group 2 is not loaded\n"},
        {"at group", at, 1, 0, "far: Audio Group 2 is not loaded\n"},
        {"emitter group", on, 1, 0, "far: Audio Group 2 is not loaded\n"},
        // A sound the mixer could not take fails to start and leaves its voice free.
        {"simple start", simple, 2, -1, ""},
        {"at start", at, 2, -1, ""},
        {"emitter start", on, 2, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixer_test::LogCapture log;
        EXPECT_EQ(c.play(c.sound, emitter), c.result);
        EXPECT_EQ(log.Text(), c.message);
        for (const CAudioVoice* voice : g_AudioVoices) EXPECT_FALSE(voice->active);
    }
    // The emitter may have an untouched voice list or a cleared first slot. Testing for empty
    // first keeps the index from reading past the end.
    EXPECT_TRUE(Audio_GetEmitter(emitter)->voices.empty() || !Audio_GetEmitter(emitter)->voices[0]);
    mixer_test::LogCapture log;
    EXPECT_EQ(Audio_PlaySound(99, 0, 0, 1.0f), -1);  // outside the table: no message
    Audio_FreeEmitter(emitter);
    // The freed emitter's id is still inside the table, so this play is reported. The log must
    // hold that message alone, which also proves the play on 99 silent.
    EXPECT_EQ(Audio_PlaySound(emitter, 0, 0, 1.0f), -1);
    EXPECT_EQ(log.Text(), "Audio_PlaySound Attempting to play sound on inactive emitter 0\n");
}

TEST_F(AudioVoiceTest, EachPlaySetsUpItsSource) {
    MakeSources(4);
    LoadPlainSounds(1);
    g_AudioSounds[0]->gain = 0.5f;
    g_AudioSounds[0]->pitch = 1.5f;
    const int simple = Audio_PlaySimpleSound(0, 0, 1.0f);
    const MixerSource* s = Source(SourceOf(simple));
    // A simple play sits at the listener's own position and moves with it, so distance can't lower
    // its gain, which remains the sound's 0.5.
    EXPECT_TRUE(s->relative);
    EXPECT_EQ(s->maxDistance, 100000.0f);
    EXPECT_EQ(s->position[0], 0.0f);
    EXPECT_EQ(s->targetGain, 0.5f);
    EXPECT_EQ(s->pitch, 1.5f);

    struct Case {
        int model;
        int distance;
        const char* message;
    };
    // An unknown model is logged and passed to the source as -1, but the play itself still
    // succeeds.
    const Case cases[] = {{0, 0, ""},
                          {1, AL_INVERSE_DISTANCE, ""},
                          {4, AL_LINEAR_DISTANCE_CLAMPED, ""},
                          {6, AL_EXPONENT_DISTANCE_CLAMPED, ""},
                          {7, -1, "Audio falloff is an unknown model\n"}};
    for (const Case& c : cases) {
        // Written directly and not through Audio_SetFalloffModel, so the model seen on the source
        // must have been put there by the play.
        g_AudioFalloffModel = c.model;
        mixer_test::LogCapture log;
        const int id = Audio_PlaySoundAt(0, 1, 2, 3, 10, 500, 2, 0, 1.0f);
        ASSERT_GT(id, 0);
        const MixerSource* at = Source(SourceOf(id));
        EXPECT_EQ(at->distanceModel, c.distance);
        EXPECT_EQ(log.Text(), c.message);
        EXPECT_FALSE(at->relative);
        EXPECT_EQ(at->position[2], 3.0f);
        EXPECT_EQ(at->referenceDistance, 10.0f);
        EXPECT_EQ(at->maxDistance, 500.0f);
        EXPECT_EQ(at->rolloffFactor, 2.0f);
        // The hard stop frees the sources for the next case. Without it, five cases plus the
        // simple voice would need six of the four, and an equal priority steals nothing.
        Audio_StopAll(true);
    }
}

TEST_F(AudioVoiceTest, SoftStopIsSilentAtOnceAndStopsTwoTicksLater) {
    MakeSources(2);
    LoadPlainSounds(1);
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    const uint32_t source = SourceOf(id);
    // Taken before the stop, because the record itself stays in g_AudioVoices and can still be
    // read once the id has stopped counting as playing.
    CAudioVoice* voice = Voice(id);
    Audio_StopSound(id);
    EXPECT_EQ(Source(source)->targetGain, 0.0f);
    EXPECT_FALSE(Audio_SoundIsPlaying(id));
    EXPECT_FALSE(Audio_SoundIsPlaying(0));
    // This priority is what puts a stopping voice first in line when a new play has to take a
    // source.
    EXPECT_EQ(voice->priority, kStoppedPriority);
    Audio_Tick();
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Source(source)->targetGain, 0.0f);  // a stopping voice keeps its silence
    // The first tick left the source running at zero gain, so the mix could ramp down without a
    // cut. This second one stops it and releases the voice.
    Audio_Tick();
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_FALSE(voice->active);
}

TEST_F(AudioVoiceTest, StopSoundOfASoundStopsEveryLiveVoice) {
    MakeSources(4);
    LoadPlainSounds(2);
    const int a = Audio_PlaySimpleSound(0, 1, 1.0f);
    const int b = Audio_PlaySimpleSound(0, 1, 1.0f);
    const int other = Audio_PlaySimpleSound(1, 1, 1.0f);
    // The argument is a sound id, so every voice of sound 0 ends and their ids stop resolving,
    // while the voice of sound 1 plays on.
    Audio_StopSound(0);
    EXPECT_EQ(Voice(a), nullptr);
    EXPECT_EQ(Voice(b), nullptr);
    EXPECT_TRUE(Audio_SoundIsPlaying(other));
}

TEST_F(AudioVoiceTest, HardStopOfAnOggVoiceWaitsForTheOggLayer) {
    MakeSources(4);
    LoadPlainAndOgg();
    const int id = Audio_PlaySimpleSound(1, 0, 1.0f);
    CAudioVoice* voice = Voice(id);
    ASSERT_NE(voice, nullptr);
    // For an Ogg voice even a hard stop merely posts a command to the channel feeding the source.
    // The voice stays active so that its source isn't reused while that channel may still be
    // queueing buffers.
    Audio_StopVoice(voice, true);
    EXPECT_TRUE(voice->hardStopped);
    EXPECT_TRUE(voice->active);
    // Masked because the command is a set of bits, and others may be set beside the stop.
    EXPECT_EQ(g_OggAudio.groups[0].channels[0].command & kOggCommandStop, kOggCommandStop);
    EXPECT_EQ(Audio_GetTrackPos(id), 0.0f);
    // Stands in for the Ogg layer finishing the stop: the reset is what finally frees the voice.
    Audio_ResetVoice(voice);
    EXPECT_FALSE(voice->active);
}

TEST_F(AudioVoiceTest, PauseAndResume) {
    MakeSources(2);
    LoadPlainSounds(1);
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    const uint32_t source = SourceOf(id);
    Audio_PauseSound(id);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_TRUE(Audio_SoundIsPaused(id));
    EXPECT_TRUE(Audio_SoundIsPlaying(id));  // paused still counts as playing
    // Changed while paused and on the voice alone, so the source can have the new mask only if
    // resuming copies it over.
    Voice(id)->listenerMask = 4;
    Audio_ResumeSound(0);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Source(source)->listenerMask, 4u);
    Audio_PauseAll();
    EXPECT_TRUE(Audio_SoundIsPaused(0));
    Audio_ResumeAll();
    EXPECT_FALSE(Audio_SoundIsPaused(0));
}

TEST_F(AudioVoiceTest, GainFadesAdvanceEachTick) {
    MakeSources(2);
    LoadPlainSounds(1);
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    CAudioVoice* voice = Voice(id);
    const uint32_t source = SourceOf(id);
    Audio_SoundGain(id, 0.0f, 1000);
    // Half-way through, then just past the end.
    voice->fadeStartTime -= 500000;
    voice->fadeEndTime -= 500000;
    Audio_Tick();
    // The fade runs from 1 to 0 over 1000 ms, and the times are in microseconds. Moving both ends
    // back by 500000 puts now at the middle, hence 0.5.
    EXPECT_NEAR(voice->gain, 0.5f, 0.01f);
    EXPECT_NEAR(Source(source)->targetGain, 0.5f, 0.01f);
    // Once the end has passed, the tick must set the exact target and zero fadeEndTime, which
    // marks that no fade is running.
    voice->fadeEndTime = Timing_Time() - 1;
    Audio_Tick();
    EXPECT_EQ(voice->gain, 0.0f);
    EXPECT_EQ(voice->fadeEndTime, 0);

    // A gain with time 0 cancels a running fade; a negative time acts as 0.
    Audio_SoundGain(id, 1.0f, 1000);
    Audio_SoundGain(id, 0.25f, 0);
    EXPECT_EQ(voice->fadeEndTime, 0);
    EXPECT_EQ(Audio_GetGain(id), 0.25f);
    Audio_SoundGain(id, 0.75f, -40);
    EXPECT_EQ(voice->fadeEndTime, 0);
    EXPECT_EQ(Audio_GetGain(id), 0.75f);
    // NaN is stored as 0, since it would otherwise spread through every product and comparison
    // made with this gain.
    Audio_SoundGain(id, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(Audio_GetGain(id), 0.0f);

    // Sound gain x voice gain every tick; a sound fade too.
    Audio_SoundGain(id, 0.5f, 0);
    Audio_SoundGain(0, 0.5f, 0);
    Audio_Tick();
    EXPECT_FLOAT_EQ(Source(source)->targetGain, 0.25f);
    Audio_SoundGain(0, 1.0f, 1000);
    g_AudioSounds[0]->fadeStartTime -= 500000;
    g_AudioSounds[0]->fadeEndTime -= 500000;
    Audio_Tick();
    // The sound is halfway from 0.5 to 1, so 0.75, and the voice's own gain is 0.5: 0.75 x 0.5 =
    // 0.375.
    EXPECT_NEAR(Source(source)->targetGain, 0.375f, 0.01f);
}

TEST_F(AudioVoiceTest, PitchIsClampedAndReachesTheSources) {
    MakeSources(2);
    LoadPlainSounds(1);
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    const uint32_t source = SourceOf(id);
    struct Case {
        float in, out;
    };
    for (const Case& c :
         {Case{0.0f, 0.0039f}, Case{-3.0f, 0.0039f}, Case{1000.0f, 256.0f}, Case{2.0f, 2.0f}}) {
        Audio_SetPitch(id, c.in);
        EXPECT_FLOAT_EQ(Audio_GetPitch(id), c.out);
        EXPECT_FLOAT_EQ(Source(source)->pitch, c.out);
    }
    EXPECT_FLOAT_EQ(Audio_GetPitch(0), 1.0f);  // a voice id leaves the sound alone
    // The voice was left at 2.0, yet its source ends at 0.5 and not 1.0. Setting a sound's pitch
    // replaces the pitch on its playing sources, where gains are multiplied.
    Audio_SetPitch(0, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetPitch(0), 0.5f);
    EXPECT_FLOAT_EQ(Source(source)->pitch, 0.5f);
    // Unlike a gain, a NaN pitch is ignored and the last value stays.
    Audio_SetPitch(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(Audio_GetPitch(0), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetPitch(12345), 1.0f);
}

TEST_F(AudioVoiceTest, FalloffModelSetsTheContext) {
    struct Case {
        int model;
        int distance;
        const char* message;
    };
    // Starts from a value the first case must change, so a call that did nothing would show.
    context->distanceModel = 0;
    for (const Case& c :
         {Case{3, AL_LINEAR_DISTANCE, ""}, Case{5, AL_EXPONENT_DISTANCE, ""},
          Case{-1, AL_EXPONENT_DISTANCE, "Attempting to set audio falloff to unknown model\n"},
          Case{0, 0, ""}}) {
        mixer_test::LogCapture log;
        // The order of the cases matters: -1 is remembered as the model but leaves the context as
        // it was, which is why it expects the exponent distance set by the case before.
        Audio_SetFalloffModel(c.model);
        EXPECT_EQ(g_AudioFalloffModel, c.model);
        EXPECT_EQ(context->distanceModel, c.distance);
        EXPECT_EQ(log.Text(), c.message);
    }
}

TEST_F(AudioVoiceTest, TrackPositionOfSoundsAndPlainVoices) {
    MakeSources(2);
    LoadPlainSounds(1);
    g_AudioPlayQueues.push_back(std::make_unique<CSound>());
    {
        mixer_test::LogCapture log;
        Audio_SetTrackPos(200000, 0.5f);
        EXPECT_EQ(log.Text(), "Error: audio_sound_set_track_position not supported on sound queues.\n");
    }
    Audio_SetTrackPos(0, 0.25f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.25f);
    Audio_SetTrackPos(0, 1.0f);  // at the length: unchanged
    // A position at or past the one-second length is dropped, not clamped, so the 0.25 set earlier
    // survives both calls.
    Audio_SetTrackPos(0, 7.0f);
    EXPECT_EQ(Audio_GetTrackPos(0), 0.25f);
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    EXPECT_NEAR(Audio_GetTrackPos(id), 0.25f, 1e-4);  // the start position applies to the play
    Audio_SetTrackPos(id, 0.5f);
    EXPECT_NEAR(Audio_GetTrackPos(id), 0.5f, 1e-4);
    EXPECT_EQ(Audio_GetTrackPos(400000), 0.0f);
}

TEST_F(AudioVoiceTest, TrackPositionOfOggVoicesCountsTheChannelsBuffers) {
    MakeSources(4);
    LoadPlainAndOgg();
    // A looping voice wraps and any other stops at the length. Three buffers of 8192 / 22050 =
    // 0.3715 s from 0.5 s make 1.6146 s, which reads as 0.6146 when looping and as 1.0 when not.
    // One buffer gives 0.8715.
    struct Case {
        int loop;
        int completed;
        float expected;
    };
    // One second of mono at 22050 Hz: each buffer holds 8192 frames; the channel started at 0.5 s.
    for (const Case& c : {Case{0, 1, 0.5f + 8192.0f / 22050},
                          Case{1, 3, std::fmod(0.5f + 3 * 8192.0f / 22050, 1.0f)}, Case{0, 3, 1.0f}}) {
        const int id = Audio_PlaySimpleSound(1, c.loop, 1.0f);
        ASSERT_GT(id, 0);
        SOggChannel* channel = g_OggAudio.FindChannel(Voice(id)->sourceIndex, -1);
        ASSERT_NE(channel, nullptr);
        // Set by hand in place of real decoding, so the expected position doesn't depend on how
        // far the Ogg layer has got.
        channel->buffersCompleted = c.completed;
        channel->seekSeconds = 0.5f;
        EXPECT_NEAR(Audio_GetTrackPos(id), c.expected, 1e-4) << c.loop << " " << c.completed;
        Audio_StopVoice(Voice(id), true);
        // The hard stop leaves an Ogg voice active, so it is reset here. The next case then gets
        // the same first voice and a fresh channel state to fill in.
        Audio_ResetVoice(g_AudioVoices[0]);
    }
}

TEST_F(AudioVoiceTest, StreamedFilesOutsideTheBundleAreRefused) {
    MakeSources(2);
    pack::GameDataWriter writer;
    pack::WriteSoundChunk(writer, {{false, "escape", 1, "../../etc/passwd", 1, 0, 0}});
    pack::WriteAudioChunk(writer, {{false, {0, 0, 0, 0}}});
    ASSERT_EQ(Load(writer.Build()), "");
    Audio_PrepareAll();
    mixer_test::LogCapture log;
    // The file is looked up when the sound is played, not when it is prepared, so the message
    // appears in a log opened after Audio_PrepareAll.
    EXPECT_EQ(Audio_PlaySimpleSound(0, 0, 1.0f), -1);
    EXPECT_TRUE(g_AudioSounds[0]->resolvedPath.empty());
    EXPECT_NE(log.Text().find("could not find audio file for sound ../../etc/passwd"), std::string::npos);
}

// The heard position: the source's offset less what the output has been handed but not yet
// played, driven here by hand.
TEST_F(AudioVoiceTest, TrackPositionFollowsWhatIsHeard) {
    MakeSources(2);
    pack::GameDataWriter writer;
    // A second at 48000 Hz, so source and output frames are the same.
    pack::WriteSoundChunk(writer, {{false, "song", 0, "s.wav", 1, 0, 0}});
    pack::WriteAudioChunk(writer, {{false, pack::BuildWav(std::vector<int16_t>(48000, 500), 1, 48000)}});
    ASSERT_EQ(Load(writer.Build()), "");
    Audio_PrepareAll();
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    device.clockKind = 1;
    device.clockTime = Timing_Time() + 3600000000LL;  // no time passes between readings
    // Sets how many frames the output has been handed and how many it has played. The difference
    // is still unheard and is taken off the source's offset. With 800 handed and none played, an
    // offset of 0 gives -800, which plain wrapping would turn into 0.983 s of this looping second.
    auto at = [&](int64_t handed, int64_t played) {
        device.clockHanded = handed;
        device.clockPlayed = played;
        return Audio_GetTrackPos(id);
    };
    const float block = 800.0f / 48000.0f;
    // Nothing of the play heard yet: its start, not the end of a looping sound.
    EXPECT_EQ(at(800, 0), 0.0f);
    for (int i = 0; i < 4; ++i) MixBlock();
    // Four blocks mixed; the output has played three, then moves through the fourth.
    EXPECT_NEAR(at(3200, 2400), 3 * block, 1e-5);
    float last = 0.0f;
    for (int64_t played = 2400; played <= 3200; played += 100) {
        // The source stays at frame 3200 while the output catches up by 100 frames a step, so the
        // position may rise up to what was mixed but not beyond it.
        const float position = at(3200, played);
        EXPECT_GE(position, last);
        EXPECT_LE(position, 4 * block + 1e-6f);
        last = position;
    }
    EXPECT_NEAR(last, 4 * block, 1e-5);            // exact at the block's edge
    // By the subtraction alone this would be 3200 - 1200 = 2000 frames, behind the 3200 already
    // reported, so the earlier answer is kept.
    EXPECT_NEAR(at(3200, 2000), 4 * block, 1e-5);  // never backwards
    // Back only on a seek.
    Audio_SetTrackPos(id, 0.1f);
    EXPECT_NEAR(at(3200, 3200), 0.1f, 1e-4);
    // A stopped or paused source gives the raw offset.
    Audio_PauseSound(id);
    EXPECT_NEAR(at(3200, 2400), 0.1f, 1e-4);
    Audio_ResumeSound(id);
    // Across the loop's end: the position wraps back to the start.
    Audio_SetTrackPos(id, 0.99f);
    EXPECT_NEAR(at(3200, 3200), 0.99f, 1e-4);
    // From 0.99 s, frame 47520, two blocks add 1600 frames and wrap the source to frame 1120. With
    // all 1600 unheard, the position is 1120 - 1600 = -480, which wraps back to 47520.
    for (int i = 0; i < 2; ++i) MixBlock();
    // The source has wrapped, but what is heard is still the end of the first pass.
    EXPECT_NEAR(at(4800, 3200), 0.99f, 1e-4);
    // Half of the new frames are now heard: 1120 - 800 = 320 frames, or 0.0067 s. This drop from
    // 0.99 is the loop's wrap and must not be held back by the rule against moving backwards.
    EXPECT_NEAR(at(4800, 4000), 0.99f + block - 1.0f, 1e-4);
    EXPECT_NEAR(at(4800, 4800), 0.99f + 2 * block - 1.0f, 1e-4);
}

}  // namespace
