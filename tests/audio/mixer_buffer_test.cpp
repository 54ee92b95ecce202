// Mixer buffers: creation, the checks of alBufferData, deletion around in-use buffers, the getters,
// and the names and owned data the engine gives them.
#include <cstring>

#include "core/memory_manager.h"
#include "mixer_fixture.h"

namespace mixer_test {
namespace {

using BufferTest = MixerTest;

// Ids count up from 1 in creation order, which leaves 0 free to mean no buffer, and new buffers
// are appended to the tail of the context's linked list.
TEST_F(BufferTest, NewBuffersAreZeroedAndNamedTest) {
    uint32_t ids[3] = {0, 0, 0};
    alGenBuffers(3, ids);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], i + 1);
        const MixerBuffer* buffer = Buffer(ids[i]);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->data, nullptr);
        EXPECT_EQ(buffer->size, 0);
        EXPECT_EQ(buffer->format, 0);
        EXPECT_EQ(buffer->frequency, 0);
        EXPECT_EQ(buffer->frameSize, 0);
        EXPECT_EQ(buffer->frameCount, 0);
        EXPECT_EQ(buffer->inUse, 0);
        EXPECT_EQ(buffer->flags, 0u);
        EXPECT_STREQ(buffer->name, "test");
        EXPECT_EQ(buffer->queueSource, nullptr);
    }
    EXPECT_EQ(context->bufferHead, Buffer(1));
    EXPECT_EQ(context->bufferTail, Buffer(3));
    EXPECT_EQ(Buffer(2)->previous, Buffer(1));

    // A count of 0 or less returns without writing, while a null array with a positive count is an
    // invalid value. None of these calls uses up an id, as the next buffer gets 4.
    uint32_t untouched = 99;
    alGenBuffers(0, &untouched);
    alGenBuffers(-1, &untouched);
    EXPECT_EQ(untouched, 99u);
    alGenBuffers(1, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(NewBuffer(0), 4u);

    EXPECT_TRUE(alIsBuffer(2));
    EXPECT_FALSE(alIsBuffer(0));
    EXPECT_FALSE(alIsBuffer(5));
}

// Rows with two faults at once fix the order of the checks: id, size, in use, format, then whole
// frames. The 3202-byte row with a bad format reports the format, and with a good one the frame
// size, because 3202 is not a multiple of 4.
TEST_F(BufferTest, BufferDataChecksInOrder) {
    const uint32_t id = NewBuffer(0);
    const uint32_t busy = NewBuffer(0);
    const uint32_t source = NewSource();
    // Attaching the buffer to a source is what marks it as in use.
    alSourcei(source, AL_BUFFER, static_cast<int>(busy));
    // Static, because the mixer keeps the pointer and the context outlives this function.
    static char bytes[4096];
    const struct {
        const char* what;
        uint32_t id;
        int format;
        const void* data;
        int size;
        int frequency;
        int error;
    } cases[] = {
        {"unknown id first", 999, 0x1205, nullptr, 0, 0, AL_INVALID_NAME},
        {"id 0", 0, AL_FORMAT_MONO8, bytes, 16, 8000, AL_INVALID_NAME},
        {"size 0 before the format", id, 0x1205, bytes, 0, 8000, AL_INVALID_VALUE},
        {"negative size", id, AL_FORMAT_MONO8, bytes, -4, 8000, AL_INVALID_VALUE},
        {"in use before the format", busy, 0x1205, bytes, 16, 8000, AL_INVALID_VALUE},
        {"unknown format", id, 0x1205, bytes, 3200, 8000, AL_INVALID_ENUM},
        {"format before the frame size", id, 0x1205, bytes, 3202, 8000, AL_INVALID_ENUM},
        {"no whole frames", id, AL_FORMAT_STEREO16, bytes, 3202, 8000, AL_INVALID_VALUE},
        {"no frequency", id, AL_FORMAT_STEREO16, bytes, 3200, 0, AL_INVALID_VALUE},
        {"negative frequency", id, AL_FORMAT_STEREO16, bytes, 3200, -1, AL_INVALID_VALUE},
        {"no data", id, AL_FORMAT_STEREO16, nullptr, 3200, 8000, AL_INVALID_VALUE},
    };
    for (const auto& c : cases) {
        alBufferData(c.id, c.format, c.data, c.size, c.frequency);
        EXPECT_EQ(alGetError(), c.error) << c.what;
        EXPECT_EQ(Buffer(id)->frameCount, 0) << c.what;
        EXPECT_EQ(Buffer(id)->data, nullptr) << c.what;
        EXPECT_EQ(Buffer(busy)->data, nullptr) << c.what;
    }

    // The buffer takes the caller's bytes, not a copy.
    alBufferData(id, AL_FORMAT_STEREO16, bytes, 3200, 22050);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    const MixerBuffer* buffer = Buffer(id);
    EXPECT_EQ(buffer->data, bytes);
    EXPECT_EQ(buffer->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(buffer->size, 3200);
    EXPECT_EQ(buffer->frequency, 22050);
    // Two channels of two bytes make a 4-byte frame, and 3200 / 4 = 800 frames.
    EXPECT_EQ(buffer->frameSize, 4);
    EXPECT_EQ(buffer->frameCount, 800);
}

TEST_F(BufferTest, EveryFormatOfTheTable) {
    const struct {
        int format;
        int channels;
        int bytes;
    } formats[] = {{0x1100, 1, 1},  {0x1101, 1, 2},  {0x1102, 2, 1},  {0x1103, 2, 2},
                   {0x10010, 1, 4}, {0x10011, 2, 4}, {0x10012, 1, 8}, {0x10013, 2, 8}};
    // Declared as double to give the memory the alignment that the 64-bit formats need.
    static double samples[64];
    for (const auto& f : formats) {
        EXPECT_EQ(Mixer_FormatChannels(f.format), f.channels);
        EXPECT_EQ(Mixer_FormatBytes(f.format), f.bytes);
        const uint32_t id = NewBuffer(0);
        // 32 bytes is a multiple of the largest frame, 2 * 8 = 16, so it passes the whole-frame
        // check for each row: 2 frames there, 32 for 8-bit mono.
        alBufferData(id, f.format, samples, 32, 44100);
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << std::hex << f.format;
        int value = 0;
        alGetBufferi(id, AL_FREQUENCY, &value);
        EXPECT_EQ(value, 44100);
        alGetBufferi(id, AL_BITS, &value);
        EXPECT_EQ(value, f.bytes * 8) << std::hex << f.format;
        alGetBufferi(id, AL_CHANNELS, &value);
        EXPECT_EQ(value, f.channels) << std::hex << f.format;
        alGetBufferi(id, AL_SIZE, &value);
        EXPECT_EQ(value, 32);
        EXPECT_EQ(Buffer(id)->frameCount, 32 / (f.channels * f.bytes)) << std::hex << f.format;
    }
    // Zero marks a format outside the table, including the values just past its two runs.
    for (int other : {0, 0x1104, 0x1205, 0x10014}) {
        EXPECT_EQ(Mixer_FormatChannels(other), 0);
        EXPECT_EQ(Mixer_FormatBytes(other), 0);
    }
}

// The null destination is checked before the id, as the call with both wrong reports an invalid
// value. A failed query leaves the destination alone, so value is still 5 after the two failures
// that were given its address.
TEST_F(BufferTest, GetBufferiErrors) {
    const uint32_t id = NewBuffer(8, 11025);
    int value = 5;
    alGetBufferi(id, AL_FREQUENCY, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetBufferi(999, AL_FREQUENCY, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetBufferi(999, AL_FREQUENCY, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetBufferi(id, AL_PITCH, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(value, 5);
    alGetBufferi(id, AL_FREQUENCY, &value);
    EXPECT_EQ(value, 11025);
    // A buffer without data has no format yet.
    alGetBufferi(NewBuffer(0), AL_BITS, &value);
    EXPECT_EQ(value, 0);
}

// One delete call gets a queued buffer, a source's current buffer, a free one and an unknown id.
// The two in use are skipped without an error, and the rest of the list is still processed.
TEST_F(BufferTest, DeleteSkipsBuffersInUseAndFreesOwnedData) {
    const uint32_t source = NewSource();
    const uint32_t queued = NewBuffer();
    const uint32_t current = NewBuffer();
    const uint32_t owned = NewBuffer(0);
    // Comes from the memory manager because the mixer frees owned data itself when the buffer is
    // deleted; a stack or static array could not be handed over.
    void* bytes = MemoryManager::Alloc(16, __FILE__, __LINE__, true);
    alBufferData(owned, AL_FORMAT_MONO8, bytes, 16, 8000);
    Mixer_SetBufferOwnsData(owned);
    EXPECT_EQ(Buffer(owned)->flags, kMixerBufferOwnsData);
    Mixer_SetBufferOwnsData(0);
    Mixer_SetBufferOwnsData(999);
    alSourceQueueBuffers(source, 1, &queued);
    // Setting the current buffer does not empty the queue, so one source keeps both buffers in
    // use.
    alSourcei(source, AL_BUFFER, static_cast<int>(current));

    const uint32_t all[4] = {queued, current, owned, 999};
    alDeleteBuffers(4, all);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_TRUE(alIsBuffer(queued));
    EXPECT_TRUE(alIsBuffer(current));
    EXPECT_FALSE(alIsBuffer(owned));
    EXPECT_EQ(Source(source)->queueHead, Buffer(queued));
    int size = 0;
    alGetBufferi(queued, AL_SIZE, &size);
    EXPECT_EQ(size, 8);

    alDeleteBuffers(1, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alDeleteBuffers(0, nullptr);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(BufferTest, NewDataFreesTheDataTheBufferOwned) {
    // The sanitizer build reports the first block if it is lost.
    const uint32_t id = NewBuffer(0);
    void* first = MemoryManager::Alloc(16, __FILE__, __LINE__, true);
    void* second = MemoryManager::Alloc(32, __FILE__, __LINE__, true);
    alBufferData(id, AL_FORMAT_MONO16, first, 16, 8000);
    Mixer_SetBufferOwnsData(id);
    // Passing the block the buffer already owns must not free it, since the buffer would then
    // point at released memory.
    alBufferData(id, AL_FORMAT_MONO16, first, 16, 16000);
    EXPECT_EQ(Buffer(id)->data, first);
    alBufferData(id, AL_FORMAT_MONO16, second, 32, 8000);
    EXPECT_EQ(Buffer(id)->data, second);
    // Ownership carries over to the new block, so deleting the buffer will free the second one.
    EXPECT_EQ(Buffer(id)->flags, kMixerBufferOwnsData);
}

TEST_F(BufferTest, NamesAreCopies) {
    const uint32_t id = NewBuffer();
    char text[] = "snd_shot";
    Mixer_SetBufferName(id, text);
    // The change would show through if the buffer had kept a pointer to the caller's array.
    text[0] = 'X';
    EXPECT_STREQ(Buffer(id)->name, "snd_shot");
    Mixer_SetBufferName(id, "snd_music");
    EXPECT_STREQ(Buffer(id)->name, "snd_music");
    // A null name and an id without a buffer are ignored; the last name set stays.
    Mixer_SetBufferName(id, nullptr);
    Mixer_SetBufferName(0, "nothing");
    Mixer_SetBufferName(999, "nothing");
    EXPECT_STREQ(Buffer(id)->name, "snd_music");
    const uint32_t deleted = NewBuffer();
    Mixer_SetBufferName(deleted, "gone");
    alDeleteBuffers(1, &deleted);
    EXPECT_FALSE(alIsBuffer(deleted));
}

}  // namespace
}  // namespace mixer_test
