// The sound engine over a fresh mixer context: the engine switched on, a few voice sources, game
// data built with the pack writer and read by the sound chunk readers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "core/game_header.h"
#include "core/runner_options.h"
#include "mixer_fixture.h"
#include "pack/audio_chunk_writer.h"
#include "sound_chunks.h"

namespace sound_test {

class SoundTest : public mixer_test::MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        savedNoAudio = RunnerOptions.noAudio;
        savedEngine = g_GameOptions.flags[kOptionFlagAudioGroups];
        RunnerOptions.noAudio = false;
        g_GameOptions.flags[kOptionFlagAudioGroups] = true;
        // Workers leave the channels alone: these tests read the requests.
        g_OggSuspended = true;
    }
    void TearDown() override {
        Audio_FreeEmitters();
        Audio_FreeVoices();
        g_OggAudio.Shutdown();
        g_OggSuspended = false;
        Audio_FreeSounds();
        AudioGroup_FreeAll();
        g_AudioSources.clear();
        g_AudioFalloffModel = 0;
        g_AudioDefaultListenerMask = 1;
        g_AudioListener = CAudioListener{};
        RunnerOptions.noAudio = savedNoAudio;
        g_GameOptions.flags[kOptionFlagAudioGroups] = savedEngine;
        MixerTest::TearDown();
    }

    void MakeSources(int count) {
        for (int i = 0; i < count; ++i) g_AudioSources.push_back(NewSource());
        g_OggAudio.Init(4, count);
    }

    // Reads the chunks of `file` (kept alive by the fixture) with the sound readers; the first
    // error, or empty.
    std::string Load(std::vector<uint8_t> file) {
        images.push_back(std::move(file));
        return LoadSoundChunks(images.back());
    }

    // A second of 16-bit stereo at 44100 Hz.
    static std::vector<uint8_t> OneSecondWav() {
        return pack::BuildWav(std::vector<int16_t>(88200, 1000), 2, 44100);
    }
    // Sounds over one AUDO entry each, all plain WAVs of a second, prepared.
    void LoadPlainSounds(int count) {
        pack::GameDataWriter writer;
        std::vector<pack::SoundRecord> sounds;
        std::vector<pack::AudioEntry> entries;
        for (int i = 0; i < count; ++i) {
            sounds.push_back({false, "snd" + std::to_string(i), 0, "snd.wav", 1.0f, 0, i});
            entries.push_back({false, OneSecondWav()});
        }
        pack::WriteSoundChunk(writer, sounds);
        pack::WriteAudioChunk(writer, entries);
        ASSERT_EQ(Load(writer.Build()), "");
        Audio_PrepareAll();
    }

    CAudioVoice* Voice(int voiceId) { return Audio_FindVoice(voiceId); }
    uint32_t SourceOf(int voiceId) {
        const CAudioVoice* voice = Voice(voiceId);
        return voice ? g_AudioSources[static_cast<size_t>(voice->sourceIndex)] : 0;
    }

    std::vector<std::vector<uint8_t>> images;
    bool savedNoAudio = false;
    bool savedEngine = false;
};

}  // namespace sound_test
