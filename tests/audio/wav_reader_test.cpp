// The WAV reader against images built here: the four formats, chunk walking, and refusals.
#include "audio/wav_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "mixer_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& out, uint32_t v) {
    // The low byte goes first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// One chunk with its pad byte; `size` may differ from the payload to make broken images.
void PutChunk(Bytes& out, const char* tag, const Bytes& payload, bool pad = true) {
    PutTag(out, tag);
    PutU32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    // The stored size leaves the pad byte out: a payload of 5 stores 5 and takes 8 + 5 + 1 = 14
    // bytes.
    if (pad && payload.size() % 2 != 0) out.push_back(0xEE);
}

// Builds the 16-byte body of a "fmt " chunk, plus filler when an extension is asked for. Stereo
// 16-bit at 44100 Hz gives 44100 * 2 * 16 / 8 = 176400 bytes a second and 4 bytes a frame.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extension = 0) {
    Bytes p;
    PutU16(p, tag);
    PutU16(p, channels);
    PutU32(p, rate);
    PutU32(p, rate * channels * bits / 8);
    PutU16(p, static_cast<uint16_t>(channels * bits / 8));
    PutU16(p, bits);
    p.resize(p.size() + extension, 0xAB);
    return p;
}

Bytes Riff(const Bytes& chunks, const char* wave = "WAVE") {
    Bytes out;
    PutTag(out, "RIFF");
    // The outer size counts the four bytes of the form tag and the chunks, but not the "RIFF" tag
    // and the size field themselves.
    PutU32(out, static_cast<uint32_t>(chunks.size() + 4));
    PutTag(out, wave);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes Samples(size_t size) {
    Bytes data(size);
    // The bytes run 1, 8, 15 and so on, and repeat only after 256, so data taken from a slightly
    // wrong offset does not compare equal.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    return data;
}

class WavTest : public mixer_test::MixerTest {};

TEST_F(WavTest, AcceptedImagesPointIntoTheImage) {
    struct Case {
        const char* name;
        Bytes chunks;
        int format;
        int frequency;
        int frames;
        size_t dataSize;
    };
    Bytes list(5, 'L');
    std::vector<Case> cases;
    // Puts the `before` bytes between "fmt " and "data", so a case can make the reader step over
    // other chunks. The expected frame count follows from the sizes: 400 bytes of 4-byte frames
    // are 100 frames.
    auto add = [&](const char* name, Bytes before, uint16_t channels, uint32_t rate, uint16_t bits,
                   size_t dataSize, int format, size_t extension = 0) {
        Bytes chunks;
        PutChunk(chunks, "fmt ", Fmt(1, channels, rate, bits, extension));
        chunks.insert(chunks.end(), before.begin(), before.end());
        PutChunk(chunks, "data", Samples(dataSize));
        const int frameSize = channels * bits / 8;
        cases.push_back(
            {name, chunks, format, static_cast<int>(rate), static_cast<int>(dataSize) / frameSize, dataSize});
    };
    Bytes odd;
    PutChunk(odd, "LIST", list);
    Bytes unknown;
    PutChunk(unknown, "junk", Bytes(12, 0x55));
    Bytes unknownOdd;
    PutChunk(unknownOdd, "cue ", Bytes(3, 0x66));
    add("stereo16", {}, 2, 44100, 16, 400, AL_FORMAT_STEREO16);
    // An odd data size makes the "data" chunk itself end in a pad byte, which the pointer check
    // below has to allow for.
    add("mono8", {}, 1, 22050, 8, 301, AL_FORMAT_MONO8);
    add("mono16", {}, 1, 48000, 16, 64, AL_FORMAT_MONO16);
    add("stereo8", {}, 2, 32000, 8, 90, AL_FORMAT_STEREO8);
    add("fmt18", {}, 2, 44100, 16, 40, AL_FORMAT_STEREO16, 2);
    // The 5-byte "LIST" payload is followed by a pad byte, so "data" is found only by a walk that
    // skips it.
    add("oddList", odd, 1, 44100, 16, 20, AL_FORMAT_MONO16);
    add("unknownChunks", unknownOdd, 2, 44100, 8, 8, AL_FORMAT_STEREO8);
    add("unknownEven", unknown, 2, 44100, 16, 16, AL_FORMAT_STEREO16);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = Riff(c.chunks);
        const uint32_t id = Wav_CreateMixerBuffer(image.data(), image.size());
        ASSERT_NE(id, 0u);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        const MixerBuffer* buffer = Buffer(id);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->format, c.format);
        EXPECT_EQ(buffer->frequency, c.frequency);
        EXPECT_EQ(buffer->frameCount, c.frames);
        // With this flag clear the buffer borrows the image's bytes, so its data may be read only
        // while the image is alive.
        EXPECT_EQ(buffer->flags & kMixerBufferOwnsData, 0u);
        // The data is the last chunk's payload, in place.
        const size_t pad = c.dataSize % 2;
        EXPECT_EQ(static_cast<const uint8_t*>(buffer->data), image.data() + image.size() - pad - c.dataSize);
        EXPECT_EQ(std::memcmp(buffer->data, Samples(c.dataSize).data(), c.dataSize), 0);
    }
}

TEST_F(WavTest, Fmt18PlacesTheNextChunk26BytesOn) {
    Bytes chunks;
    PutChunk(chunks, "fmt ", Fmt(1, 1, 8000, 16, 2));
    PutChunk(chunks, "data", Samples(10));
    const Bytes image = Riff(chunks);
    const uint32_t id = Wav_CreateMixerBuffer(image.data(), image.size());
    ASSERT_NE(id, 0u);
    // The outer header takes 12 bytes, the "fmt " chunk 8 + 18 = 26 and the "data" header 8, so
    // the samples begin at offset 46.
    EXPECT_EQ(static_cast<const uint8_t*>(Buffer(id)->data), image.data() + 12 + 26 + 8);
}

TEST_F(WavTest, RefusedImagesGiveNoBuffer) {
    struct Case {
        const char* name;
        Bytes image;
    };
    // Wraps a format body and matching samples into an otherwise valid image, so that a case
    // differs from a good one only in what it passes.
    auto wav = [](const Bytes& fmt, size_t dataSize = 16) {
        Bytes chunks;
        PutChunk(chunks, "fmt ", fmt);
        PutChunk(chunks, "data", Samples(dataSize));
        return Riff(chunks);
    };
    const Bytes good = wav(Fmt(1, 2, 44100, 16));
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"riffOnly", Bytes(good.begin(), good.begin() + 4)});
    cases.push_back({"elevenBytes", Bytes(good.begin(), good.begin() + 11)});
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
        PutChunk(chunks, "data", Samples(16));
        Bytes noRiff = Riff(chunks);
        std::memcpy(noRiff.data(), "RIFX", 4);
        cases.push_back({"noRiff", noRiff});
        cases.push_back({"noWave", Riff(chunks, "AVI ")});
    }
    {
        Bytes shortFmt = Fmt(1, 2, 44100, 16);
        // Cutting the body to 14 bytes drops the bits-per-sample field, and the stored chunk size
        // becomes 14 with it.
        shortFmt.resize(14);
        cases.push_back({"fmtBelow16", wav(shortFmt)});
    }
    cases.push_back({"floatTag", wav(Fmt(3, 2, 44100, 32))});
    // 18 bytes are three whole frames of 6 bytes here and in the next case, so a partial frame
    // cannot be the cause of the refusal.
    cases.push_back({"24bit", wav(Fmt(1, 2, 44100, 24), 18)});
    cases.push_back({"3channels", wav(Fmt(1, 3, 44100, 16), 18)});
    cases.push_back({"zeroRate", wav(Fmt(1, 2, 0, 16))});
    {
        Bytes chunks;
        PutChunk(chunks, "data", Samples(16));
        // The chunks are both valid and only their order is wrong: at "data" the format is still
        // unknown.
        PutChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
        cases.push_back({"dataBeforeFmt", Riff(chunks)});
    }
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
        PutChunk(chunks, "LIST", Bytes(6, 1));
        cases.push_back({"noData", Riff(chunks)});
    }
    // A "data" payload that reaches past the image.
    {
        Bytes cut = good;
        // One byte less leaves 15 bytes behind a header that promises 16.
        cut.resize(cut.size() - 1);
        cases.push_back({"dataPastEnd", cut});
    }
    // Sizes near 2^32 must not wrap the offset back into the image.
    for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF8u, 0x80000000u}) {
        // In 32 bits, 8 + 0xFFFFFFFF + 1 for the pad wraps to 8, which is just behind the "junk"
        // header, where a valid "data" chunk waits. A reader that wrapped would therefore accept
        // this image. With 0xFFFFFFF8 the step wraps to 0 and the walk would stay in place.
        Bytes chunks;
        PutChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
        PutTag(chunks, "junk");
        PutU32(chunks, size);
        PutChunk(chunks, "data", Samples(16));
        cases.push_back({"hugeSkip", Riff(chunks)});
        Bytes fmtHuge;
        PutTag(fmtHuge, "fmt ");
        PutU32(fmtHuge, size);
        const Bytes fmt = Fmt(1, 2, 44100, 16);
        // A complete format body follows the huge size, so only the size itself can give the
        // refusal.
        fmtHuge.insert(fmtHuge.end(), fmt.begin(), fmt.end());
        PutChunk(fmtHuge, "data", Samples(16));
        cases.push_back({"hugeFmt", Riff(fmtHuge)});
    }
    // A chunk header cut short, and an odd chunk whose pad byte is missing at the end.
    {
        Bytes chunks;
        PutChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
        for (char c : {'d', 'a', 't'}) chunks.push_back(static_cast<uint8_t>(c));
        cases.push_back({"shortHeader", Riff(chunks)});
        Bytes odd;
        PutChunk(odd, "fmt ", Fmt(1, 2, 44100, 16));
        // Without the pad byte, rounding 5 up to 6 puts the next chunk one byte past the end of
        // the image.
        PutChunk(odd, "LIST", Bytes(5, 1), false);
        cases.push_back({"missingPad", Riff(odd)});
    }
    // A data size that is not whole frames: the mixer refuses it and the buffer must not stay.
    cases.push_back({"partFrame", wav(Fmt(1, 2, 44100, 16), 6)});
    cases.push_back({"emptyData", wav(Fmt(1, 2, 44100, 16), 0)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids from this value up to the later `nextBufferId` are the ones handed out during
        // the call, which lets the loop below look up each of them.
        const uint32_t before = context->nextBufferId;
        EXPECT_EQ(Wav_CreateMixerBuffer(c.image.data(), c.image.size()), 0u);
        // A refusal by the mixer along the way must not stay pending, or a later caller would take
        // the error for its own.
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        // Any buffer made on the way is gone again.
        for (uint32_t id = before; id < context->nextBufferId; ++id) EXPECT_EQ(Buffer(id), nullptr);
    }
}

// A plain TEST rather than a WavTest, since the fixture works with a mixer context. The image is a
// valid one, so the missing context is the only cause for the result of 0.
TEST(WavNoContextTest, WithoutAContextThereIsNoBuffer) {
    alcMakeContextCurrent(nullptr);
    Bytes chunks;
    PutChunk(chunks, "fmt ", Fmt(1, 2, 44100, 16));
    PutChunk(chunks, "data", Samples(16));
    const Bytes image = Riff(chunks);
    EXPECT_EQ(Wav_CreateMixerBuffer(image.data(), image.size()), 0u);
}

}  // namespace
