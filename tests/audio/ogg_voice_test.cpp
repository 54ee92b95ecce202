// The voices' requests to the Ogg manager, checked in the channel records the streaming threads
// will read.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_thread.h"
#include "mixer_fixture.h"
#include "openal_wave.h"

namespace {

// Drives g_OggAudio with one compressed sound and one voice and reads back the channel records
// that its calls fill in. Holding the workers back in SetUp is what keeps a posted command
// readable. The voice sits on source 9, which belongs to group 9 % 4 = 1 and slot 9 / 4 = 2, so
// PlaySound answers 2 and the tests look into group 1.
class OggVoiceTest : public mixer_test::MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        // The workers see the requests only after these tests have read them.
        g_OggSuspended = true;
        for (int i = 0; i < 16; ++i) g_AudioSources.push_back(NewSource());
        g_OggAudio.Init(4, 18);  // rounded down to 16 channels
        sound.fileName = "music.ogg";
        sound.compressed = true;
        voice.sourceIndex = 9;
        voice.listenerMask = 6;
    }
    void TearDown() override {
        // The manager goes down first, while the sources its channels refer to are still listed
        // and the workers are still held.
        g_OggAudio.Shutdown();
        g_OggSuspended = false;
        g_AudioSources.clear();
        MixerTest::TearDown();
    }
    SOggChannel& Channel(int index) { return g_OggAudio.groups[index % 4].channels[index / 4]; }

    CSound sound;
    CAudioVoice voice;
};

TEST_F(OggVoiceTest, PlayPostsTheRequestOnTheVoicesChannel) {
    EXPECT_EQ(g_OggAudio.channelCount, 16);
    struct Case {
        bool looping;
        float start;
        uint8_t command;
    };
    // The command is a set of bits: 1 in each case, 2 for a looping voice and 0x10 for a start
    // position other than zero. Looping from 2.0 s gives 1 + 2 + 0x10 = 0x13.
    for (const Case& c :
         {Case{false, 0.0f, 1}, Case{true, 0.0f, 3}, Case{false, 1.5f, 0x11}, Case{true, 2.0f, 0x13}}) {
        voice.looping = c.looping;
        sound.startPosition = c.start;
        EXPECT_EQ(g_OggAudio.PlaySound(&sound, &voice, -1), 2);
        ASSERT_TRUE(g_OggAudio.groups[1].started);
        SOggChannel& channel = Channel(9);
        EXPECT_EQ(channel.command, c.command);
        EXPECT_EQ(channel.seekSeconds, c.start);
        EXPECT_EQ(channel.channelIndex, 9);
        EXPECT_EQ(channel.source, g_AudioSources[9]);
        EXPECT_EQ(channel.listenerMask, 6u);
        EXPECT_EQ(channel.pendingSound, &sound);
        EXPECT_EQ(channel.pendingVoice, &voice);
        EXPECT_TRUE(channel.active);
        EXPECT_STREQ(Buffer(channel.buffers[0])->name, "music.ogg");
        EXPECT_STREQ(Buffer(channel.buffers[1])->name, "music.ogg");
    }
    // A group starts with the first play on one of its own channels, so group 0 stays idle.
    EXPECT_FALSE(g_OggAudio.groups[0].started);
    EXPECT_EQ(g_OggAudio.groups[1].channelCount, 4);
}

TEST_F(OggVoiceTest, StreamedSoundWithoutAFileIsRefused) {
    // For a streamed sound the file name alone is not enough: without a resolved path the play is
    // refused before the group starts.
    sound.streamed = true;
    mixer_test::LogCapture log;
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, &voice, -1), -1);
    EXPECT_EQ(log.Text(), "COggAudio::PlaySound- could not find audio file for sound music.ogg\n");
    EXPECT_FALSE(g_OggAudio.groups[1].started);
    sound.resolvedPath = "assets/music.ogg";
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, &voice, -1), 2);
}

TEST_F(OggVoiceTest, PauseAndResumeBeforeTheStreamStarts) {
    g_OggAudio.PlaySound(&sound, &voice, -1);
    // No source plays yet, so the pause is kept as a bit in the pending command, and resuming
    // takes that bit out again.
    g_OggAudio.PauseChannel(9);
    EXPECT_EQ(Channel(9).command, kOggCommandPlay | kOggCommandStartPaused);
    g_OggAudio.ResumeChannel(9, &voice);
    EXPECT_EQ(Channel(9).command, kOggCommandPlay);
    // Without a pending play there is nothing to start paused.
    g_OggAudio.StopChannel(9);
    EXPECT_EQ(Channel(9).command, kOggCommandStop);
    g_OggAudio.PauseChannel(9);
    EXPECT_EQ(Channel(9).command, kOggCommandStop);
}

TEST_F(OggVoiceTest, PauseAndResumeAPlayingSource) {
    g_OggAudio.PlaySound(&sound, &voice, -1);
    const uint32_t source = g_AudioSources[9];
    // The buffer is attached by hand because the held workers supply none. With the source really
    // playing, a pause acts on it and leaves the command as it was.
    alSourcei(source, AL_BUFFER, static_cast<int>(NewBuffer(48000)));
    alSourcePlay(source);
    g_OggAudio.PauseChannel(9);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(Channel(9).command, kOggCommandPlay);
    g_OggAudio.PauseChannel(9);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
    voice.listenerMask = 4;
    g_OggAudio.ResumeChannel(9, &voice);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Source(source)->listenerMask, 4u);
}

TEST_F(OggVoiceTest, FindChannelAndSeek) {
    EXPECT_EQ(g_OggAudio.FindChannel(9, -1), nullptr);
    g_OggAudio.PlaySound(&sound, &voice, -1);
    EXPECT_EQ(g_OggAudio.FindChannel(9, -1), &Channel(9));
    // Channel 13 was never played, but 13 % 4 = 1: a lookup needs a started group, not an active
    // channel.
    EXPECT_EQ(g_OggAudio.FindChannel(13, -1), &Channel(13));
    EXPECT_EQ(g_OggAudio.FindChannel(10, -1), nullptr);  // group 2 not started
    EXPECT_EQ(g_OggAudio.FindChannel(16, -1), nullptr);
    EXPECT_EQ(g_OggAudio.FindChannel(-1, -1), nullptr);
    EXPECT_EQ(g_OggAudio.FindChannel(9, 0), nullptr);
    // Seek takes the slot within the group; slot 2 of group 1 is channel 2 * 4 + 1 = 9. The
    // pending play is kept.
    g_OggAudio.groups[1].Seek(2, 2.5f);
    EXPECT_EQ(Channel(9).command, kOggCommandPlay | kOggCommandSeek);
    EXPECT_EQ(Channel(9).seekSeconds, 2.5f);
}

TEST_F(OggVoiceTest, AGroupWithoutEnoughSourcesDoesNotStart) {
    g_OggAudio.Shutdown();
    g_AudioSources.resize(9);
    g_OggAudio.Init(4, 12);  // group 1 needs sources 1, 5 and 9
    // The slot comes back even though source 9 is missing from the nine listed (0 to 8), so the
    // result does not prove that the group started.
    EXPECT_EQ(g_OggAudio.PlaySound(&sound, &voice, -1), 2);
    EXPECT_FALSE(g_OggAudio.groups[1].started);
    EXPECT_EQ(g_OggAudio.FindChannel(9, -1), nullptr);
}

}  // namespace
