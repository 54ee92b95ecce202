// The mixer context: its defaults, the current context, the nesting "ALC" lock, the error words,
// the distance model and the listener.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/memory_manager.h"
#include "mixer_fixture.h"

namespace mixer_test {
namespace {

using ContextTest = MixerTest;

// Compares with gtest's float tolerance of four units in the last place. `actual` must point to at
// least three floats; a mismatch is reported but does not end the test.
void ExpectVector(const float* actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual[0], x);
    EXPECT_FLOAT_EQ(actual[1], y);
    EXPECT_FLOAT_EQ(actual[2], z);
}

TEST_F(ContextTest, StartsWithTheListenerDefaults) {
    EXPECT_EQ(context->lastError, 0);
    EXPECT_EQ(context->distanceModel, 0);
    ExpectVector(context->listenerPosition, 0, 0, 0);
    ExpectVector(context->listenerVelocity, 0, 0, 0);
    // The listener starts out looking along negative z with y up, which is why the mixing tests
    // treat (0, 0, -5) as ahead and (5, 0, 0) as right.
    ExpectVector(context->listenerAt, 0, 0, -1);
    ExpectVector(context->listenerUp, 0, 1, 0);
    EXPECT_FLOAT_EQ(context->listenerGain, 1.0f);
    EXPECT_FLOAT_EQ(context->dopplerFactor, 1.0f);
    EXPECT_FLOAT_EQ(context->dopplerVelocity, 1.0f);
    EXPECT_FLOAT_EQ(context->speedOfSound, 343.3f);
    EXPECT_EQ(context->playListenerMask, 1u);
    EXPECT_NE(context->mutex, nullptr);
    EXPECT_EQ(context->sourceHead, nullptr);
    EXPECT_EQ(context->bufferHead, nullptr);
}

TEST_F(ContextTest, CurrentContextAndDevice) {
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_EQ(alcGetContextsDevice(context), &device);
    EXPECT_EQ(alcGetContextsDevice(nullptr), nullptr);

    // Made without a device, so the null that alcGetContextsDevice(other) returns below is the
    // context's own device, unlike the null above, which came from a null context.
    MixerContext* other = alcCreateContext(nullptr, nullptr);
    EXPECT_EQ(alcMakeContextCurrent(other), 1);
    EXPECT_EQ(alcGetCurrentContext(), other);
    EXPECT_EQ(alcGetContextsDevice(other), nullptr);
    // Null is a valid argument: it leaves no context current and still reports success.
    EXPECT_EQ(alcMakeContextCurrent(nullptr), 1);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    alcDestroyContext(other);
}

TEST_F(ContextTest, WithoutACurrentContextNothingHappens) {
    const uint32_t buffer = NewBuffer();
    alcMakeContextCurrent(nullptr);
    // 77 is a marker: if alGenSources wrote anything to the array, even zeros, the two checks
    // after it would fail.
    uint32_t ids[2] = {77, 77};
    alGenSources(2, ids);
    EXPECT_EQ(ids[0], 77u);
    EXPECT_EQ(ids[1], 77u);
    EXPECT_FALSE(alIsBuffer(buffer));
    // With a current context the first two calls would leave an error, since 12345 is no distance
    // model and AL_PITCH no listener parameter. Without one, alGetError must still return
    // AL_NO_ERROR.
    alDistanceModel(12345);
    alListenerf(AL_PITCH, 1.0f);
    alSourcef(1, AL_PITCH, -1.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Buffers belong to their context, so the name that was unknown a moment ago is valid again
    // once that context is current.
    alcMakeContextCurrent(context);
    EXPECT_EQ(context->sourceHead, nullptr);
    EXPECT_TRUE(alIsBuffer(buffer));
}

TEST_F(ContextTest, DestroyFreesEverythingAndForgetsTheCurrentContext) {
    // Sources live, deleted and holding buffers, buffers with owned data and names: the sanitizer
    // build reports anything left behind.
    uint32_t sources[3];
    alGenSources(3, sources);
    alDeleteSources(1, &sources[0]);
    uint32_t buffers[2];
    alGenBuffers(2, buffers);
    // Mixer_SetBufferOwnsData hands this block over to the buffer, so the test never frees it;
    // destroying the context has to.
    void* owned = MemoryManager::Alloc(64, __FILE__, __LINE__, true);
    alBufferData(buffers[0], AL_FORMAT_STEREO16, owned, 64, 22050);
    Mixer_SetBufferOwnsData(buffers[0]);
    Mixer_SetBufferName(buffers[0], "music");
    alSourceQueueBuffers(sources[1], 2, buffers);
    // The member dangles after this call. It gets a new context below because TearDown destroys
    // whatever it holds, and the old pointer would otherwise be destroyed twice.
    alcDestroyContext(context);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    // A context that is not current leaves the current one alone.
    context = alcCreateContext(nullptr, nullptr);
    MixerContext* other = alcCreateContext(nullptr, nullptr);
    alcMakeContextCurrent(context);
    alcDestroyContext(other);
    EXPECT_EQ(alcGetCurrentContext(), context);
    alcDestroyContext(nullptr);
}

TEST_F(ContextTest, SuspendNestsAndBlocksOtherThreads) {
    alcSuspendContext(context);
    // Two suspends by one thread need two processes: the depth goes 2, 1, 0, and the other thread
    // gets through only at 0.
    alcSuspendContext(context);
    // Atomic because it is read while the other thread may be running. The plain `id` is read only
    // after join, which orders the write before the read.
    std::atomic<bool> done{false};
    uint32_t id = 0;
    std::thread other([&] {
        // A process without a suspend of its own must not release the holder's lock.
        alcProcessContext(context);
        alGenSources(1, &id);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    alcProcessContext(context);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    alcProcessContext(context);
    other.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(id, 1u);
    // The holder's calls pass its own lock, and a stray process afterwards does nothing.
    alcSuspendContext(context);
    // The suspending thread may still call into the mixer; a lock that its holder could not enter
    // again would hang here.
    EXPECT_EQ(NewSource(), 2u);
    alcProcessContext(context);
    alcProcessContext(context);
    // A new thread has to get the lock. Had the extra process upset the nesting depth, this call
    // could block and the join would not return.
    std::thread again([&] { alGenSources(1, &id); });
    again.join();
    EXPECT_EQ(id, 3u);
}

TEST_F(ContextTest, ErrorsAreReadOnceAndTheLatestWins) {
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alDistanceModel(1);
    EXPECT_EQ(context->lastError, AL_INVALID_VALUE);
    // The error from alDistanceModel has not been read yet; this one replaces it instead of
    // queueing behind it.
    alListenerf(AL_PITCH, 1.0f);
    EXPECT_EQ(context->lastError, AL_INVALID_ENUM);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The context keeps its copy; the word is shared by every thread.
    EXPECT_EQ(context->lastError, AL_INVALID_ENUM);
    alDistanceModel(1);
    int seen = -1;
    // Raised on the main thread, the error is read and cleared on another, so the main thread then
    // finds nothing.
    std::thread reader([&] { seen = alGetError(); });
    reader.join();
    EXPECT_EQ(seen, AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(ContextTest, DistanceModels) {
    const struct {
        int model;
        bool stored;
    } cases[] = {{0, true},       {0xD001, true}, {0xD002, true}, {0xD003, true},
                 {0xD004, true},  {0xD005, true}, {0xD006, true}, {0xD000, false},
                 {0xD007, false}, {1, false},     {-1, false}};
    for (const auto& c : cases) {
        // Written straight to the field, past the check in alDistanceModel, so that a rejected
        // model shows as this marker left in place. The cases 0xD000 and 0xD007 pin both ends of
        // the accepted range 0xD001 to 0xD006.
        context->distanceModel = 0x1234;
        alDistanceModel(c.model);
        EXPECT_EQ(context->distanceModel, c.stored ? c.model : 0x1234) << std::hex << c.model;
        EXPECT_EQ(alGetError(), c.stored ? AL_NO_ERROR : AL_INVALID_VALUE) << std::hex << c.model;
    }
}

TEST_F(ContextTest, ListenerParameters) {
    alListener3f(AL_POSITION, 1, 2, 3);
    alListener3f(AL_VELOCITY, 4, 5, 6);
    ExpectVector(context->listenerPosition, 1, 2, 3);
    ExpectVector(context->listenerVelocity, 4, 5, 6);
    const float position[3] = {-1, -2, -3};
    const float velocity[3] = {-4, -5, -6};
    // Six floats in one array: the "at" vector first, then the "up" vector.
    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_VELOCITY, velocity);
    alListenerfv(AL_ORIENTATION, orientation);
    ExpectVector(context->listenerPosition, -1, -2, -3);
    ExpectVector(context->listenerVelocity, -4, -5, -6);
    ExpectVector(context->listenerAt, 1, 0, 0);
    ExpectVector(context->listenerUp, 0, 0, 1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    // A gain above 1 is accepted, so there is no upper limit. NaN needs its own case because it
    // compares false with everything, and a plain `gain < 0` test would let it through.
    const struct {
        float gain;
        int error;
    } gains[] = {
        {0.0f, AL_NO_ERROR}, {2.5f, AL_NO_ERROR}, {-0.5f, AL_INVALID_VALUE}, {NAN, AL_INVALID_VALUE}};
    for (const auto& g : gains) {
        for (bool vector : {false, true}) {
            context->listenerGain = 0.75f;
            if (vector) {
                alListenerfv(AL_GAIN, &g.gain);
            } else {
                alListenerf(AL_GAIN, g.gain);
            }
            EXPECT_EQ(alGetError(), g.error) << g.gain;
            if (g.error == AL_NO_ERROR) {
                EXPECT_FLOAT_EQ(context->listenerGain, g.gain);
            } else {
                EXPECT_FLOAT_EQ(context->listenerGain, 0.75f);
            }
        }
    }

    // Each parameter accepts only its own call form: a position is no scalar, and an orientation
    // or a gain is no triple. A mismatch counts as a bad enum, not a bad value.
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alListener3f(AL_ORIENTATION, 1, 1, 1);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alListener3f(AL_GAIN, 1, 1, 1);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alListenerfv(AL_PITCH, position);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // Here the parameter is valid and only the pointer is bad, hence AL_INVALID_VALUE. The
    // position set earlier must survive all the rejected calls.
    alListenerfv(AL_POSITION, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    ExpectVector(context->listenerPosition, -1, -2, -3);
}

TEST_F(ContextTest, PlayListenerMaskIsCopiedByEveryPlay) {
    const uint32_t id = NewSource();
    Mixer_SetPlayListenerMask(6);
    EXPECT_EQ(context->playListenerMask, 6u);
    // Setting the mask on the context leaves existing sources alone; the source takes it over at
    // alSourcePlay.
    EXPECT_EQ(Source(id)->listenerMask, 1u);
    alSourcePlay(id);
    EXPECT_EQ(Source(id)->listenerMask, 6u);
    Mixer_SetSourceListenerMask(id, 8);
    EXPECT_EQ(Source(id)->listenerMask, 8u);
    // Neither id + 1 nor 0 names a source, so both calls must pass without effect.
    Mixer_SetSourceListenerMask(id + 1, 9);
    Mixer_SetSourceListenerMask(0, 9);
    alcMakeContextCurrent(nullptr);
    Mixer_SetPlayListenerMask(3);
    EXPECT_EQ(context->playListenerMask, 6u);
}

}  // namespace
}  // namespace mixer_test
