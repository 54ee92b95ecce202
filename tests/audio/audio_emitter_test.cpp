// Emitters and the listener over the real mixer.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/hooks.h"
#include "audio/mixer.h"
#include "openal_wave.h"
#include "sound_fixture.h"

namespace {

class AudioEmitterTest : public sound_test::SoundTest {};

TEST_F(AudioEmitterTest, CreateReusesFreedSlotsAndGrowsByEight) {
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    // The first emitter already brings a block of eight slots. Slots 3 to 7 are then filled
    // without growth, and index 8 takes the table to 16.
    EXPECT_EQ(g_AudioEmitters.size(), 8u);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    Audio_FreeEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    // The freed slot 1 is taken before the unused slot 3.
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(Audio_CreateEmitter(), i);
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(g_AudioEmitters.size(), 16u);
    // Counts the emitters in use, 0 to 8, and not the 16 slots.
    EXPECT_EQ(Audio_EmitterCount(), 9);
    // Index 9 lies inside the table but holds no emitter, while 16 is the first index past its
    // end.
    for (int index : {-1, 9, 16, 1000}) EXPECT_FALSE(Audio_EmitterExists(index)) << index;
    g_GameOptions.flags[kOptionFlagAudioGroups] = false;
    EXPECT_EQ(Audio_CreateEmitter(), -1);
}

TEST_F(AudioEmitterTest, GainPitchAndFalloffReachTheVoices) {
    MakeSources(4);
    LoadPlainSounds(1);
    g_AudioSounds[0]->pitch = 1.5f;
    const int e = Audio_CreateEmitter();
    Audio_EmitterSetPitch(e, 2.0f);
    Audio_EmitterSetGain(e, 0.5f);
    // Negative values are ignored rather than clamped, so the getters below still give 0.5 and 2.
    Audio_EmitterSetGain(e, -1.0f);
    Audio_EmitterSetPitch(e, -1.0f);
    EXPECT_EQ(Audio_EmitterGetGain(e), 0.5f);
    EXPECT_EQ(Audio_EmitterGetPitch(e), 2.0f);
    const int id = Audio_PlaySound(e, 0, 1, 1.0f);
    ASSERT_GT(id, 0);
    const uint32_t source = SourceOf(id);
    // Sound pitch times emitter pitch: 1.5 x 2 = 3. The later change to 0.5 gives 0.75 at once,
    // without a tick.
    EXPECT_FLOAT_EQ(Source(source)->pitch, 3.0f);
    EXPECT_FLOAT_EQ(Source(source)->targetGain, 0.5f);
    Audio_EmitterSetPitch(e, 0.5f);
    EXPECT_FLOAT_EQ(Source(source)->pitch, 0.75f);
    // Gains are applied by the tick: sound x voice x emitter.
    Audio_EmitterSetGain(e, 0.25f);
    Audio_SoundGain(id, 0.5f, 0);
    Audio_Tick();
    // With the sound's own gain at 1, this is 1 x 0.5 x 0.25 = 0.125.
    EXPECT_FLOAT_EQ(Source(source)->targetGain, 0.125f);
    Audio_EmitterSetFalloff(e, 7.0f, 70.0f, 3.0f);
    // Falloff, like pitch, reaches the playing source without another tick.
    EXPECT_EQ(Source(source)->referenceDistance, 7.0f);
    EXPECT_EQ(Source(source)->maxDistance, 70.0f);
    EXPECT_EQ(Source(source)->rolloffFactor, 3.0f);
    // Invalid indexes give the neutral values.
    EXPECT_EQ(Audio_EmitterGetGain(99), 0.0f);
    EXPECT_EQ(Audio_EmitterGetPitch(99), 1.0f);
    EXPECT_EQ(Audio_EmitterGetListenerMask(-3), 1u);
}

TEST_F(AudioEmitterTest, TheTickMovesPlayingVoicesAndReleasesEndedOnes) {
    MakeSources(4);
    LoadPlainSounds(1);
    const int e = Audio_CreateEmitter();
    const int playing = Audio_PlaySound(e, 0, 1, 1.0f);
    const int ended = Audio_PlaySound(e, 0, 0, 1.0f);
    // Voice and source are looked up while the sound still plays, because the tick releases the
    // voice and the checks below need both.
    CAudioVoice* endedVoice = Voice(ended);
    const uint32_t endedSource = SourceOf(ended);
    Audio_EmitterSetPosition(e, 10.0f, 20.0f, 30.0f);
    Audio_EmitterSetVelocity(e, 1.0f, 2.0f, 3.0f);
    // Stopped behind the engine's back, so the engine has to notice the end by itself during the
    // tick.
    alSourceStop(endedSource);
    Audio_Tick();
    const MixerSource* s = Source(SourceOf(playing));
    EXPECT_EQ(s->position[1], 20.0f);
    EXPECT_EQ(s->velocity[2], 3.0f);
    EXPECT_FALSE(endedVoice->active);
    EXPECT_EQ(endedVoice->emitter, nullptr);
    EXPECT_EQ(Source(endedSource)->position[0], 0.0f);  // a released voice's source is left alone
    float x = 0, y = 0, z = 0;
    Audio_EmitterGetPosition(e, &x, &y, &z);
    EXPECT_EQ(z, 30.0f);
    Audio_EmitterGetVelocity(42, &x, &y, &z);
    // x held 10 from the position call above, so 0 proves that an unknown emitter writes zeros
    // instead of leaving the outputs alone.
    EXPECT_EQ(x, 0.0f);
}

TEST_F(AudioEmitterTest, FreeingAnEmitterSilencesItsVoices) {
    MakeSources(4);
    LoadPlainSounds(1);
    const int e = Audio_CreateEmitter();
    const int id = Audio_PlaySound(e, 0, 1, 1.0f);
    // Fetched before the emitter is freed, since the voice is no longer playing afterwards.
    const uint32_t source = SourceOf(id);
    Audio_FreeEmitter(e);
    EXPECT_FALSE(Audio_EmitterExists(e));
    EXPECT_EQ(Source(source)->targetGain, 0.0f);
    EXPECT_FALSE(Audio_SoundIsPlaying(id));
}

TEST_F(AudioEmitterTest, ListenerIsSentEveryTickAndOnlyListenerZeroCounts) {
    Audio_ListenerSetPosition(0, 1.0f, 2.0f, 3.0f);
    Audio_ListenerSetVelocity(0, 4.0f, 5.0f, 6.0f);
    // The first three numbers are the look-at vector and the last three the up vector, so the 1s
    // are expected in listenerAt[2] and listenerUp[1].
    Audio_ListenerSetOrientation(0, 0, 0, 1, 0, 1, 0);
    // Must have no effect: had it been accepted for the one listener, the z sent below would be 9
    // instead of 3.
    Audio_ListenerSetPosition(1, 9.0f, 9.0f, 9.0f);
    Audio_Tick();
    EXPECT_EQ(context->listenerPosition[2], 3.0f);
    EXPECT_EQ(context->listenerVelocity[0], 4.0f);
    EXPECT_EQ(context->listenerAt[2], 1.0f);
    EXPECT_EQ(context->listenerUp[1], 1.0f);
    EXPECT_FALSE(g_AudioListener.dirty);
    // Sent again even though nothing changed.
    context->listenerPosition[2] = 0.0f;
    Audio_Tick();
    EXPECT_EQ(context->listenerPosition[2], 3.0f);

    Audio_SetMasterGain(0, 0.6f);
    EXPECT_FLOAT_EQ(context->listenerGain, 0.6f);
    // A negative master gain becomes 0, unlike a negative emitter gain, which is ignored.
    Audio_SetMasterGain(0, -2.0f);
    EXPECT_EQ(context->listenerGain, 0.0f);
    Audio_SetMasterGain(1, 0.9f);
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    EXPECT_EQ(Audio_GetMasterGain(1), 0.0f);
    EXPECT_EQ(Audio_GetListenerCount(), 1);
}

// The pairs a map would be built from, as the data hook receives them.
std::vector<std::string> g_pairs;
// Reads triples of key, number and text, and keeps the number when the text is null. Pairs are
// appended, so the test clears the list before each call it checks.
int RecordPairs(int n, ...) {
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        g_pairs.push_back(std::string(key) + "=" + (text ? std::string(text) : std::to_string(real)));
    }
    va_end(args);
    return 77;
}

TEST_F(AudioEmitterTest, ListenerMapsThroughTheDataHook) {
    EXPECT_EQ(Audio_ListenerGetData(0), -1);  // no maps before data installs its hook
    int (*saved)(int, ...) = Audio_CreateMapWithPairs;
    Audio_CreateMapWithPairs = RecordPairs;
    g_pairs.clear();
    Audio_ListenerSetPosition(0, 1.0f, 2.0f, 3.0f);
    Audio_ListenerSetVelocity(0, 4.0f, 5.0f, 6.0f);
    // All twelve numbers differ, so two swapped components would show up in the comparison.
    Audio_ListenerSetOrientation(0, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(Audio_ListenerGetData(0), 77);
    const std::vector<std::string> data = {"x=1.000000",        "y=2.000000",        "z=3.000000",
                                           "vx=4.000000",       "vy=5.000000",       "vz=6.000000",
                                           "lookat_x=7.000000", "lookat_y=8.000000", "lookat_z=9.000000",
                                           "up_x=10.000000",    "up_y=11.000000",    "up_z=12.000000"};
    EXPECT_EQ(g_pairs, data);
    g_pairs.clear();
    // The 77 is the recorder's return value, so the map handle is passed through unchanged.
    EXPECT_EQ(Audio_GetListenerInfo(0), 77);
    EXPECT_EQ(g_pairs, (std::vector<std::string>{"name=default", "mask=1.000000", "index=0.000000"}));
    // The hook is still installed here, so the -1 comes from the index and not from a missing hook
    // as at the start.
    EXPECT_EQ(Audio_ListenerGetData(1), -1);
    EXPECT_EQ(Audio_GetListenerInfo(1), -1);
    Audio_CreateMapWithPairs = saved;
}

TEST_F(AudioEmitterTest, ListenerMasksReachTheSources) {
    MakeSources(4);
    LoadPlainSounds(1);
    // Sets the default that later sounds and emitters start with: both the simple sound and the
    // emitter created below get 2.
    Audio_SetListenerMask(2);
    const int id = Audio_PlaySimpleSound(0, 1, 1.0f);
    EXPECT_EQ(Source(SourceOf(id))->listenerMask, 2u);
    Audio_VoiceSetListenerMask(id, 5);
    EXPECT_EQ(Audio_VoiceGetListenerMask(id), 5u);
    EXPECT_EQ(Source(SourceOf(id))->listenerMask, 5u);
    // Voice id 0 is no playing voice and gives the neutral mask 1.
    EXPECT_EQ(Audio_VoiceGetListenerMask(0), 1u);
    const int e = Audio_CreateEmitter();
    EXPECT_EQ(Audio_EmitterGetListenerMask(e), 2u);
    Audio_EmitterSetListenerMask(e, 8);
    const int on = Audio_PlaySound(e, 0, 1, 1.0f);
    // The emitter's own mask wins over the default of 2 for a sound played on it.
    EXPECT_EQ(Source(SourceOf(on))->listenerMask, 8u);
}

}  // namespace
