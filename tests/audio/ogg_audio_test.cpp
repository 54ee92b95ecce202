// Ogg decoding against sounds encoded here: the in-memory callbacks, the channel's buffer fills,
// the header read and the whole-sound decode.
#include "audio/ogg_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_thread.h"
#include "core/memory_manager.h"
#include "mixer_fixture.h"
#include "openal_wave.h"
#include "pack/vorbis_encoder.h"

namespace {

// A tone per channel with a click every 100 frames, so that a gap or a repeat would show.
std::vector<uint8_t> EncodeTone(int64_t frames, int channels, int rate) {
    // Samples are interleaved: frame i, channel c sits at i * channels + c. Channel 0 gets 440 Hz
    // and channel 1 gets 550 Hz, so swapped channels would differ too. The peak is 8000 + 12000 =
    // 20000, which leaves room below the 16-bit limit of 32767 before the cast.
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            double v = 8000.0 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * static_cast<double>(i) / rate);
            if (i % 100 == 0) v += 12000.0;
            samples[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(v);
        }
    }
    return pack::EncodeVorbis(samples.data(), frames, channels, rate);
}

// Every sample of a stream, decoded straight through.
std::vector<uint8_t> DecodeAll(const std::vector<uint8_t>& ogg) {
    // This is the reference the buffer tests compare against, so it opens the stream through the
    // same OpenMemory path but reads it with plain ov_read calls, with no halves, no looping and
    // no mixer buffer in between.
    CSound sound;
    sound.oggData = ogg.data();
    sound.oggLength = static_cast<int>(ogg.size());
    SOggChannel channel;
    EXPECT_EQ(channel.OpenMemory(&sound), 0);
    std::vector<uint8_t> out;
    char chunk[4096];
    int bitstream = 0;
    for (;;) {
        // The arguments ask for little-endian, 2-byte, signed samples, the layout of the 16-bit
        // buffers it is compared with. ov_read may return less than a full chunk, so just the
        // bytes it reports are appended.
        const long got = ov_read(&channel.decoder, chunk, sizeof chunk, 0, 2, 1, &bitstream);
        // Zero is the end of the stream and a negative value is a decode error; both end the loop.
        // A short result therefore does not fail here, and callers that depend on the full length
        // check the size themselves.
        if (got <= 0) break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return out;
}

// The sound stores a pointer into the caller's vector, not a copy. The vector has to outlive the
// sound and stay unresized while a channel reads from it, so pass a named vector and not a
// temporary.
CSound MemorySound(const std::vector<uint8_t>& ogg, const char* name = "tone.ogg") {
    CSound sound;
    sound.fileName = name;
    sound.compressed = true;
    sound.oggData = ogg.data();
    sound.oggLength = static_cast<int>(ogg.size());
    return sound;
}

// Flips bytes well inside the stream's audio pages, so the decoder meets a broken page.
std::vector<uint8_t> Damaged(std::vector<uint8_t> ogg) {
    // XOR with a non-zero value changes every one of the 64 bytes, so the checksum of the Ogg page
    // they belong to no longer matches. Starting at the middle leaves the headers at the front
    // intact: the stream still opens and fails later, while decoding. The input has to be at least
    // 128 bytes long for the loop to stay inside it.
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 64; ++i) ogg[i] ^= 0x5A;
    return ogg;
}

TEST(OggMemTest, ReadCopiesAtMostWhatIsLeft) {
    std::vector<uint8_t> data(100);
    // Byte i holds the value i, so a byte that was read tells which offset it came from.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    CSound sound = MemorySound(data);
    SOggChannel channel;
    channel.sound = &sound;
    uint8_t out[64] = {};
    EXPECT_EQ(OggMem_Read(out, 1, 64, &channel), 64u);
    EXPECT_EQ(out[63], 63);
    // The first read took 64 of the 100 bytes, so 36 are left although 64 are asked for. They come
    // from offsets 64 to 99, which the first and last copied values confirm. A further read
    // returns 0, the end of the data.
    EXPECT_EQ(OggMem_Read(out, 1, 64, &channel), 36u);
    EXPECT_EQ(out[0], 64);
    EXPECT_EQ(out[35], 99);
    EXPECT_EQ(OggMem_Read(out, 1, 64, &channel), 0u);
    EXPECT_EQ(OggMem_Tell(&channel), 100);
    EXPECT_EQ(OggMem_Close(&channel), 0);
}

TEST(OggMemTest, SeekStaysInsideTheData) {
    struct Case {
        int64_t start;
        int64_t offset;
        int whence;
        int result;
        long after;
    };
    // Whence 0, 1 and 2 count from the start, the current offset and the end. A target from 0 to
    // 100 is accepted, the end itself included. A target outside that range returns -1 and leaves
    // the offset at 100, while an unknown whence returns -1 and leaves the offset as it was. The
    // last case, 2^32 + 5, would pass as 5 if the offset were cut to 32 bits before the range
    // check.
    const Case cases[] = {
        {10, 50, 0, 0, 50}, {10, 100, 0, 0, 100}, {10, 101, 0, -1, 100}, {10, -1, 0, -1, 100},
        {50, 10, 1, 0, 60}, {50, -50, 1, 0, 0},   {50, -51, 1, -1, 100}, {50, 51, 1, -1, 100},
        {10, 0, 2, 0, 100}, {10, 0, 3, -1, 10},   {10, 0, -1, -1, 10},   {0, (1LL << 32) + 5, 0, -1, 100},
    };
    std::vector<uint8_t> data(100);
    CSound sound = MemorySound(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.whence);
        SOggChannel channel;
        channel.sound = &sound;
        channel.memoryOffset = static_cast<uint32_t>(c.start);
        EXPECT_EQ(OggMem_Seek(&channel, c.offset, c.whence), c.result);
        EXPECT_EQ(OggMem_Tell(&channel), c.after);
    }
}

// These values have to hold before Init or an open has run: tests here use channels that skip
// Init, and an index of -1 cannot be mistaken for a real source.
TEST(OggChannelTest, ConstructionDefaults) {
    SOggChannel channel;
    EXPECT_EQ(channel.channelIndex, -1);
    EXPECT_EQ(channel.streamState, 0);
    EXPECT_EQ(channel.previousGain, 1.0f);
    EXPECT_EQ(channel.position, 0);
    EXPECT_EQ(channel.length, INT64_MAX);
    EXPECT_FALSE(channel.buffersMade);
    EXPECT_EQ(channel.decodeArea, nullptr);
}

class OggTest : public mixer_test::MixerTest {};

TEST_F(OggTest, InitMakesTwoBuffersAndReleaseDeletesThem) {
    const uint32_t source = NewSource();
    // 0x7777 is no source parameter, so OpenAL records AL_INVALID_ENUM, which is 0xA002 or 40962
    // in the log. The error stays pending until something asks for it, and that is the check Init
    // makes ahead of alGenBuffers.
    alSourcef(source, 0x7777, 1.0f);  // a pending error, named by the channel's first check
    mixer_test::LogCapture log;
    SOggChannel channel;
    channel.Init(source);
    EXPECT_EQ(log.Text(), "OpenAL error: 40962 (SOggChannel before alGenBuffers)\n");
    EXPECT_EQ(channel.source, source);
    ASSERT_TRUE(channel.buffersMade);
    ASSERT_NE(channel.decodeArea, nullptr);
    EXPECT_NE(Buffer(channel.buffers[0]), nullptr);
    EXPECT_NE(Buffer(channel.buffers[1]), nullptr);
    EXPECT_NE(channel.buffers[0], channel.buffers[1]);
    // Both ids are copied first, so that the lookups after Release do not depend on what the
    // channel's own fields hold by then.
    const uint32_t made[2] = {channel.buffers[0], channel.buffers[1]};
    channel.Release();
    EXPECT_EQ(Buffer(made[0]), nullptr);
    EXPECT_EQ(Buffer(made[1]), nullptr);
    EXPECT_FALSE(channel.buffersMade);
    EXPECT_EQ(channel.decodeArea, nullptr);
    EXPECT_FALSE(channel.decoderOpen);
}

TEST_F(OggTest, FillsWholeBuffersWithAShorterLastOne) {
    const std::vector<uint8_t> ogg = EncodeTone(100000, 2, 44100);
    const std::vector<uint8_t> straight = DecodeAll(ogg);
    // 100000 frames of 2 channels at 2 bytes make 400000 bytes. An exact size also shows that the
    // reference decode did not stop early on an error.
    ASSERT_EQ(straight.size(), 400000u);
    CSound sound = MemorySound(ogg);
    SOggChannel channel;
    channel.Init(NewSource());
    ASSERT_EQ(channel.OpenMemory(&sound), 0);
    SOggThread group;
    std::vector<uint8_t> joined;
    std::vector<int> sizes;
    for (int i = 0; i < 30; ++i) {
        const uint32_t buffer = channel.buffers[i % 2];
        // A successful fill flips the channel's half, so the half this fill writes to has to be
        // noted before the call.
        const int half = channel.half;
        const int got = channel.FillBuffer(&group, buffer, false);
        if (got == 0) {
            EXPECT_EQ(channel.half, half) << "a fill that decoded nothing keeps its half";
            break;
        }
        sizes.push_back(got);
        const MixerBuffer* b = Buffer(buffer);
        EXPECT_EQ(b->format, AL_FORMAT_STEREO16);
        EXPECT_EQ(b->frequency, 44100);
        // The mixer buffer points straight into the decode area instead of holding a copy. Its
        // bytes stay valid until the same half is filled again, two fills later, which is why they
        // are appended to the joined stream at once.
        EXPECT_EQ(b->data, channel.decodeArea + half * kOggHalfBytes);
        EXPECT_EQ(channel.half, half ^ 1);
        const auto* bytes = static_cast<const uint8_t*>(b->data);
        joined.insert(joined.end(), bytes, bytes + got);
    }
    ASSERT_EQ(sizes.size(), 25u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 16384);
    // 24 full halves take 393216 bytes and leave 6784 for the last one, which is 1696 stereo
    // frames. That fill is number 24 counted from zero, so it lands in buffer 0, while buffer 1
    // still holds the full 4096 frames of fill 23.
    EXPECT_EQ(sizes.back(), 400000 - 24 * 16384);
    EXPECT_EQ(Buffer(channel.buffers[1])->frameCount, 4096);
    EXPECT_EQ(Buffer(channel.buffers[0])->frameCount, 1696);
    EXPECT_EQ(joined, straight);
    EXPECT_EQ(group.TakeMessages(), "");
    channel.Release();
}

TEST_F(OggTest, LoopingFillRewindsWithoutAGap) {
    struct Case {
        int frames;
        int channels;
        int rate;
        int format;
    };
    // The streams take 2000, 12004 and 14000 bytes, each less than one 16384-byte half, so the
    // first fill already has to rewind in mid-buffer. The 1000-frame stream starts over eight
    // times within it.
    const Case cases[] = {
        {1000, 1, 22050, AL_FORMAT_MONO16},
        {3001, 2, 48000, AL_FORMAT_STEREO16},
        {7000, 1, 32000, AL_FORMAT_MONO16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::vector<uint8_t> ogg = EncodeTone(c.frames, c.channels, c.rate);
        const std::vector<uint8_t> straight = DecodeAll(ogg);
        ASSERT_EQ(straight.size(), static_cast<size_t>(c.frames * c.channels * 2));
        CSound sound = MemorySound(ogg);
        SOggChannel channel;
        channel.Init(NewSource());
        ASSERT_EQ(channel.OpenMemory(&sound), 0);
        SOggThread group;
        std::vector<uint8_t> joined;
        for (int i = 0; i < 4; ++i) {
            const uint32_t buffer = channel.buffers[i % 2];
            // A looping fill has to return a complete half even though the stream ends inside it.
            // A short buffer here would be heard as a gap at the loop point.
            ASSERT_EQ(channel.FillBuffer(&group, buffer, true), kOggHalfBytes);
            EXPECT_EQ(Buffer(buffer)->format, c.format);
            EXPECT_EQ(Buffer(buffer)->frequency, c.rate);
            const auto* bytes = static_cast<const uint8_t*>(Buffer(buffer)->data);
            joined.insert(joined.end(), bytes, bytes + kOggHalfBytes);
        }
        for (size_t i = 0; i < joined.size(); ++i) {
            // The four fills form one run of 65536 bytes, so byte i has to equal byte i modulo the
            // stream length. A lost or doubled sample at a loop point shifts everything behind it
            // and fails here.
            ASSERT_EQ(joined[i], straight[i % straight.size()]) << "byte " << i;
        }
        channel.Release();
    }
}

TEST_F(OggTest, DecodeErrorsGoToTheGroupsMessages) {
    const std::vector<uint8_t> ogg = Damaged(EncodeTone(100000, 1, 44100));
    CSound sound = MemorySound(ogg);
    SOggChannel channel;
    channel.Init(NewSource());
    ASSERT_EQ(channel.OpenMemory(&sound), 0);
    SOggThread group;
    mixer_test::LogCapture log;
    bool failed = false;
    // The whole stream is 200000 bytes, about 12.2 halves, so twenty fills are enough to reach the
    // damage. Reaching the end would also return 0; the message checked below is what tells an
    // error from a normal end.
    for (int i = 0; i < 20 && !failed; ++i) {
        const int half = channel.half;
        if (channel.FillBuffer(&group, channel.buffers[i % 2], false) == 0) {
            failed = true;
            EXPECT_EQ(channel.half, half);
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(group.TakeMessages().rfind("ov_read error: ", 0), 0u);
    // Fills can run on a worker thread, so the error text has to stay in the group until the main
    // thread takes it. An empty capture shows that nothing was printed directly.
    EXPECT_EQ(log.Text(), "");
    channel.Release();
}

TEST_F(OggTest, MessagesStopAtTheirLimit) {
    SOggThread group;
    const std::string line(200, 'x');
    // Twenty lines of 201 characters offer 4020, more than the group keeps. The surplus is dropped
    // and one byte of the limit is not available for text. Taking the messages also clears the
    // pending flag.
    for (int i = 0; i < 20; ++i) group.Log("%s\n", line.c_str());
    EXPECT_TRUE(group.messagePending);
    EXPECT_EQ(group.TakeMessages().size(), static_cast<size_t>(SOggThread::kMessageBytes - 1));
    EXPECT_FALSE(group.messagePending);
}

TEST(OggInfoTest, ReadsTheHeaderFromMemory) {
    struct Case {
        int frames;
        int channels;
        int rate;
    };
    for (const Case& c : {Case{1000, 1, 22050}, Case{44100, 2, 44100}, Case{12000, 2, 48000}}) {
        const std::vector<uint8_t> ogg = EncodeTone(c.frames, c.channels, c.rate);
        CSound sound = MemorySound(ogg);
        Ogg_ReadInfo(&sound);
        EXPECT_EQ(sound.sampleFrames, c.frames);
        EXPECT_EQ(sound.sampleRate, c.rate);
        EXPECT_EQ(sound.channels, c.channels);
        // The duration follows from the other two values: 12000 frames at 48000 Hz give 0.25 s.
        EXPECT_FLOAT_EQ(sound.duration, static_cast<float>(c.frames) / c.rate);
    }
}

// A bundle folder "assets/" in a temporary working directory.
class OggBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = std::filesystem::current_path();
        // Bundle paths are relative to the working directory, so the test moves the whole process
        // into a folder of its own. The process id keeps test runs that overlap from sharing that
        // folder.
        m_dir = std::filesystem::temp_directory_path() / ("tessel-ogg-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "assets");
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override {
        // The old directory is restored first, so that the process is no longer inside the folder
        // being deleted and later tests find their relative paths again.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_old, m_dir;
};

TEST_F(OggBundleTest, StreamedSoundsReadTheirBundleFile) {
    const std::vector<uint8_t> ogg = EncodeTone(5000, 2, 32000);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the header is read from it.
    std::ofstream("assets/song.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), ogg.size());
    CSound sound;
    // The capital letter is deliberate: the lookup has to turn the name into lower case to reach
    // assets/song.ogg, and the resolved path is stored in the sound.
    sound.fileName = "Song.ogg";
    sound.streamed = true;
    Ogg_ReadInfo(&sound);
    EXPECT_EQ(sound.resolvedPath, "assets/song.ogg");
    EXPECT_EQ(sound.sampleFrames, 5000);
    EXPECT_EQ(sound.sampleRate, 32000);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_FLOAT_EQ(sound.duration, 5000.0f / 32000.0f);

    CSound missing;
    missing.fileName = "gone.ogg";
    missing.streamed = true;
    // A value that no header would give, so the check below can tell an untouched duration from
    // one that was reset to zero.
    missing.duration = -1.0f;
    mixer_test::LogCapture log;
    Ogg_ReadInfo(&missing);
    EXPECT_EQ(log.Text(), "can't find file for gone.ogg at assets/gone.ogg\n");
    EXPECT_EQ(missing.resolvedPath, "");
    EXPECT_EQ(missing.duration, -1.0f);
    EXPECT_EQ(missing.sampleRate, 0);
}

TEST_F(OggTest, DecompressOggDecodesTheWholeSound) {
    const std::vector<uint8_t> ogg = EncodeTone(1000, 1, 22050);
    CSound sound = MemorySound(ogg, "blip.ogg");
    mixer_test::LogCapture log;
    const uint32_t id = DecompressOgg(&sound);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(log.Text(), "Decoding ogg blip.ogg ...\n");
    const MixerBuffer* buffer = Buffer(id);
    // 1000 mono frames at 2 bytes each. The size is compared before memcmp reads 2000 bytes from
    // the buffer.
    EXPECT_EQ(buffer->size, 2000);
    EXPECT_EQ(buffer->format, AL_FORMAT_MONO16);
    EXPECT_EQ(buffer->frequency, 22050);
    const std::vector<uint8_t> straight = DecodeAll(ogg);
    EXPECT_EQ(std::memcmp(buffer->data, straight.data(), 2000), 0);
    Mixer_SetBufferOwnsData(id);
    alDeleteBuffers(1, &id);
}

TEST_F(OggTest, DecompressOggFailures) {
    const std::vector<uint8_t> good = EncodeTone(1000, 2, 44100);
    const std::vector<uint8_t> garbage(500, 0x42);
    std::vector<int16_t> three(3 * 2000, 100);
    // Three channels make a valid Vorbis stream that the audio code still refuses, so this case
    // gets past the parser. It reports -130, vorbisfile's OV_EIMPL, where the garbage bytes give
    // -132, OV_ENOTVORBIS.
    const std::vector<uint8_t> surround = pack::EncodeVorbis(three.data(), 2000, 3, 44100);
    const std::vector<uint8_t> damaged = Damaged(EncodeTone(100000, 1, 44100));
    {
        CSound sound = MemorySound(garbage, "bad.ogg");
        mixer_test::LogCapture log;
        EXPECT_EQ(DecompressOgg(&sound), 0u);
        EXPECT_EQ(log.Text(), "Decoding ogg bad.ogg ...\nError -132 opening ogg stream for bad.ogg\n");
    }
    {
        CSound sound = MemorySound(surround, "three.ogg");
        mixer_test::LogCapture log;
        EXPECT_EQ(DecompressOgg(&sound), 0u);
        EXPECT_EQ(log.Text(), "Decoding ogg three.ogg ...\nError -130 opening ogg stream for three.ogg\n");
    }
    {
        CSound sound = MemorySound(good, "big.ogg");
        mixer_test::LogCapture log;
        // 4000 is the exact size of the decoded sound, 1000 frames of 2 channels at 2 bytes, and
        // so the allocation that has to fail. The setting is global and is cleared right after the
        // call, before anything else allocates.
        MemoryManager_SetHeapFailureForTest(4000);
        const uint32_t id = DecompressOgg(&sound);
        MemoryManager_SetHeapFailureForTest(0);
        EXPECT_EQ(id, 0u);
        EXPECT_NE(log.Text().find("ERROR: failed to allocate buffer of 4000 bytes for sound big.ogg\n"),
                  std::string::npos);
    }
    {
        CSound sound = MemorySound(damaged, "short.ogg");
        mixer_test::LogCapture log;
        const uint32_t id = DecompressOgg(&sound);
        EXPECT_NE(log.Text().find("ov_read error: "), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("Ogg unexpected decompressed size: "), std::string::npos);
        EXPECT_NE(log.Text().find("(expected: 200000)\n"), std::string::npos);
        // A damaged stream may give a shortened buffer or none. The test accepts both and insists
        // on the two log messages; a buffer that was made still has to be deleted.
        if (id != 0) {
            Mixer_SetBufferOwnsData(id);
            alDeleteBuffers(1, &id);
        }
    }
    CSound empty;
    EXPECT_EQ(DecompressOgg(&empty), 0u);
}

}  // namespace
