// Audio tracks through the real mixer: their bindings get emitters, the active key starts its
// sound on the emitter at the head's offset, the node's gain and the volumes steer the emitter,
// and leaving the key, pausing and finishing stop the voice.
#include <gtest/gtest.h>

#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "audio/sound_fixture.h"
#include "core/game_header.h"
#include "core/runner_options.h"
#include "pack/audio_chunk_writer.h"
#include "playback_fixture.h"

namespace {

// Audio tracks play here through a real mixer context on top of the playback fixture. SetUp makes
// the context current, creates sources and loads one packed sound; the test then builds a
// sequence, places it and lets Update start, steer and stop the voice. The audio options, the
// source list and the Ogg state are globals shared with other tests, so TearDown puts them back or
// empties them. It works in a fixed order: sequence instances first, then emitters and voices,
// then sounds, and the context last.
class SequenceAudioTest : public seq_test::PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        alGetError();
        device_.SetupOutput();
        context_ = alcCreateContext(&device_, nullptr);
        alcMakeContextCurrent(context_);
        // Read before the two lines below overwrite them, because TearDown restores the options
        // from these copies.
        savedNoAudio_ = RunnerOptions.noAudio;
        savedEngine_ = g_GameOptions.flags[kOptionFlagAudioGroups];
        RunnerOptions.noAudio = false;
        g_GameOptions.flags[kOptionFlagAudioGroups] = true;
        g_OggSuspended = true;
        // Sources belong to the current context, so they can only be generated once the context
        // above has been made current.
        for (int i = 0; i < 4; ++i) {
            uint32_t id = 0;
            alGenSources(1, &id);
            g_AudioSources.push_back(id);
        }
        g_OggAudio.Init(4, 4);
        pack::GameDataWriter writer;
        // The first sound gets index 0, which the test's audio key names.
        pack::WriteSoundChunk(writer, {{false, "snd0", 0, "snd.wav", 1.0f, 0, 0}});
        pack::WriteAudioChunk(writer, {{false, pack::BuildWav(std::vector<int16_t>(88200, 1000), 2, 44100)}});
        image_ = writer.Build();
        ASSERT_EQ(sound_test::LoadSoundChunks(image_), "");
        Audio_PrepareAll();
    }
    void TearDown() override {
        // The sequence instances free their emitters while the engine is still on.
        PlaybackTest::TearDown();
        Audio_FreeEmitters();
        Audio_FreeVoices();
        g_OggAudio.Shutdown();
        g_OggSuspended = false;
        Audio_FreeSounds();
        AudioGroup_FreeAll();
        g_AudioSources.clear();
        RunnerOptions.noAudio = savedNoAudio_;
        g_GameOptions.flags[kOptionFlagAudioGroups] = savedEngine_;
        alcDestroyContext(context_);
        alGetError();
    }

    ALCdevice_struct device_;
    MixerContext* context_ = nullptr;
    std::vector<uint8_t> image_;
    bool savedNoAudio_ = false, savedEngine_ = false;
};

TEST_F(SequenceAudioTest, TheActiveKeyPlaysOnItsEmitterSteeredByTheTree) {
    StartRoom();
    CSequence* s = NewSequence(60, 30, 0, 0);  // half a frame per game frame at 60 fps
    s->m_volume = 0.8f;
    CSequenceBaseTrack* group = AddTrack(s, kTrackGroup);
    // Gains multiply down the tree: 0.5 here times 0.5 on the audio track gives the 0.25 checked
    // below.
    AddReal(group, kSubTypeGain, {0.5f});
    CSequenceBaseTrack* audio = AddChild(group, kTrackAudio);
    AddReal(audio, kSubTypeGain, {0.5f});
    AddReal(audio, kSubTypePosition, {40, 30});
    // Covers frames 10 to 30, so head positions 15 and 15.5 fall inside it and 40 falls outside.
    AddKey<CAudioTrackKey>(audio, 10, 20, [](CAudioTrackKey* k, int) {
        k->m_soundIndex = 0;
        k->m_playbackMode = 1;
    });
    CLayerSequenceElement* e = Place(s);
    CSequenceInstance* instance = Instance(e);
    instance->m_volume = 0.5f;
    // One update adds half a frame, so the head stands at 15 when the key is evaluated.
    instance->m_headPosition = 14.5f;
    Update();
    ASSERT_EQ(instance->m_audioBindings->Count(), 1u);
    // The root node is the group's, and its first child is the audio track's. The pointer is taken
    // once and its voice read again after each update.
    const TrackEvalNode* node = instance->m_rootNodes->m_firstChild;
    ASSERT_GE(node->m_voice, kFirstVoiceId);
    const int32_t voice = node->m_voice;
    EXPECT_TRUE(Audio_SoundIsPlaying(voice));
    EXPECT_FALSE(Audio_FindVoice(voice)->looping) << "play mode 1 plays once";
    // Tree gain 0.25, instance volume 0.5 and sequence volume 0.8 multiply to 0.1.
    EXPECT_NEAR(Audio_EmitterGetGain(node->m_emitter), 0.25f * 0.5f * 0.8f, 1e-5f);
    float x = 0, y = 0, z = 0;
    Audio_EmitterGetPosition(node->m_emitter, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 40);
    EXPECT_FLOAT_EQ(y, 30);
    // Started 5 frames into the key at 30 frames a second.
    EXPECT_NEAR(Audio_GetTrackPos(voice), 5.0f / 30, 0.02f);

    Update();
    EXPECT_EQ(node->m_voice, voice) << "a playing voice goes on";
    instance->Pause();
    // The request makes the paused instance go through evaluation again, which is where its voice
    // is stopped.
    e->m_updateRequest = 1;
    Update();
    EXPECT_EQ(node->m_voice, -1) << "a forced update of a paused instance stops its voices";
    EXPECT_FALSE(Audio_SoundIsPlaying(voice));
    instance->Play();
    instance->m_headPosition = 40;
    Update();
    EXPECT_EQ(node->m_voice, -1) << "outside the key nothing plays";

    CSequenceManager::DestroyInstance(instance);
    EXPECT_EQ(Audio_EmitterExists(node->m_emitter), false) << "the emitters go with the instance";
}

}  // namespace
