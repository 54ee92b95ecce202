// The WAV reader: "RIFF"/"WAVE", chunks in order up to "data", a PCM "fmt " before it.
#include "audio/wav_reader.h"

#include <climits>
#include <cstring>

#include "audio/mixer.h"

namespace {

// Builds the value from little-endian bytes, so neither alignment nor host byte order matters.
// Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int WavFormat(int bits, int channels) {
    if (channels == 1 && bits == 8) return AL_FORMAT_MONO8;
    if (channels == 1 && bits == 16) return AL_FORMAT_MONO16;
    if (channels == 2 && bits == 8) return AL_FORMAT_STEREO8;
    if (channels == 2 && bits == 16) return AL_FORMAT_STEREO16;
    return 0;
}

uint32_t CreateBuffer(const void* data, uint32_t size, int format, int frequency) {
    // alBufferData takes a signed size, so a larger value would turn negative in the cast below.
    if (size > static_cast<uint32_t>(INT_MAX)) return 0;
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) return 0;
    alBufferData(id, format, data, static_cast<int>(size), frequency);
    if (alGetError() != AL_NO_ERROR) {
        // A buffer that holds no data is of no use to anyone.
        alDeleteBuffers(1, &id);
        // Clears whatever error the delete raised, so the next alGetError check does not pick it
        // up.
        alGetError();
        return 0;
    }
    return id;
}

}  // namespace

uint32_t Wav_CreateMixerBuffer(const void* bytes, size_t length) {
    const auto* image = static_cast<const uint8_t*>(bytes);
    if (!image || length < 12) return 0;
    if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return 0;

    bool formatSeen = false;
    int channels = 0;
    int bits = 0;
    int frequency = 0;
    // Offsets and sizes in 64 bits: a chunk size is any unsigned 32-bit value.
    uint64_t offset = 12;
    const uint64_t end = length;
    // Offset never passes end, so the unsigned subtraction cannot wrap.
    while (end - offset >= 8) {
        const uint8_t* header = image + offset;
        const uint32_t size = ReadU32(header + 4);
        offset += 8;
        if (size > end - offset) return 0;
        const uint8_t* payload = image + offset;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16) return 0;
            // Format tag 1 is plain PCM.
            if (ReadU16(payload) != 1) return 0;
            channels = ReadU16(payload + 2);
            // A rate above INT_MAX becomes negative here and is refused by the frequency check at
            // "data".
            frequency = static_cast<int>(ReadU32(payload + 4));
            bits = ReadU16(payload + 14);
            formatSeen = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatSeen) return 0;
            const int format = WavFormat(bits, channels);
            if (format == 0 || frequency < 1) return 0;
            return CreateBuffer(payload, size, format, frequency);
        }
        offset += size;
        // Chunks are padded to an even length that the size does not count: a 17-byte payload is
        // followed by one pad byte, so the next header starts 18 bytes on.
        if (size % 2 != 0) {
            if (offset >= end) return 0;
            ++offset;
        }
    }
    return 0;
}
