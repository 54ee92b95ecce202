// Sync groups: every member decoded by the group's thread, mixed with its gain ramp into one
// stream on the group's own source.
#include "audio/ogg_sync_group.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "core/console.h"
#include "core/mutex.h"
#include "core/timing.h"

namespace {

// Mixes several Ogg sounds into one 16-bit stream and keeps them in step even while some are
// silent. Callers post sounds and requests under the mutex; the group's thread takes them at the
// start of a Round and does the decoding and queueing itself. To refill a played buffer it zeroes
// a half, lets MixChannels add the members into it, uploads it and queues it again. Member
// positions, counted in frames, hold the alignment, and `draining` lets the queue play out once no
// member is active. Init must come before AddSound, and the thread must have ended before Release.
constexpr float kAudibleGain = 0.01f;

// The previous gain counts as well, so a member cut from 0.5 to 0 is decoded for one more block
// that ramps down. DecodeAndMix then stores 0 as the previous gain and the next block is skipped.
bool Audible(const SOggChannel& member) {
    return member.previousGain >= kAudibleGain || (member.sound && member.sound->gain >= kAudibleGain);
}

}  // namespace

// Adds one block to the group's current half, which must already be zeroed or hold the other
// members' sums. Both callers close the member when this returns 0.
int SOggChannel::DecodeAndMix(SOggSyncGroup* group, bool looping) {
    if (!decoderOpen || !info || !decodeArea || !sound) return 0;
    const int filled = DecodeHalf(group, looping, false);
    if (filled < 0) return 0;
    const uint8_t* target = decodeArea + half * kOggHalfBytes;
    const float g0 = previousGain;
    const float g1 = sound->gain;
    if (filled > 1) {
        const int samples = filled / 2;
        const auto* in = reinterpret_cast<const int16_t*>(target);
        int16_t* out = group->CurrentHalf();
        // A full half is 8192 samples, so a change from 0 to 1 steps by 1/8192 and ends on
        // 8191/8192; the next block starts at exactly 1. The test above keeps `samples` from being
        // zero.
        const float step = (g1 - g0) / static_cast<float>(samples);
        for (int i = 0; i < samples; ++i) {
            const float gain = g0 + step * static_cast<float>(i);
            const int v = static_cast<int>(static_cast<float>(in[i]) * gain + static_cast<float>(out[i]));
            // The sum is clamped before it is narrowed: 30000 + 10000 would wrap to a negative
            // value in 16 bits.
            out[i] = static_cast<int16_t>(std::clamp(v, -32767, 32767));
        }
    }
    previousGain = g1;
    // Bytes become frames here: 16384 bytes of stereo are 4096 frames, of mono 8192.
    position += filled / (info->channels * 2);
    if (looping && length > 0) position %= length;
    half ^= 1;
    return filled;
}

SOggSyncGroup::SOggSyncGroup(bool loop) : looping(loop) {
    thread.stopLock = new Mutex("TermMutex");
}

SOggSyncGroup::~SOggSyncGroup() {
    Shutdown();
    delete thread.stopLock;
}

// On a group that is already started this returns true and keeps the existing members, whatever
// capacity is passed.
bool SOggSyncGroup::Init(int index, int /*groupCount*/, int memberCapacity) {
    if (started) return true;
    groupIndex = index;
    capacity = std::max(memberCapacity, 0);
    members = new SOggChannel[static_cast<size_t>(capacity)];
    for (int k = 0; k < capacity; ++k) members[k].Init(0);
    mixArea = static_cast<uint8_t*>(std::calloc(1, kMixAreaBytes));
    // Rounds up to a multiple of 128: address 1000 gives 1127, masked to 1024. The shift is at
    // most 127 bytes, which is why the area is 2 * 16384 + 127 = 32895 bytes.
    const auto aligned = (reinterpret_cast<uintptr_t>(mixArea) + 127) & ~static_cast<uintptr_t>(127);
    halves[0] = reinterpret_cast<int16_t*>(aligned);
    halves[1] = reinterpret_cast<int16_t*>(aligned + kOggHalfBytes);
    alGenSources(1, &source);
    sourceMade = true;
    // The source stays silent until Play raises it to 1; the members' own gains are applied in the
    // mix.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcei(source, AL_DISTANCE_MODEL_MIXER, 0);
    alSourcei(source, AL_SOURCE_2D_MIXER, 1);
    alGenBuffers(2, buffers);
    currentHalf = 0;
    snapshot = new uint8_t[static_cast<size_t>(std::max(capacity, 1)) * 16]();
    started = true;
    // Set before the thread starts, because Round clears it on ending and a later store here could
    // overwrite that.
    running = true;
    thread.error = 0;
    thread.function = nullptr;
    if (!Thread::Start(&thread, ThreadMain, this, "Ogg Sync Thread", 0)) {
        Console_Printf("Error %d creating ogg thread\n", thread.error);
        running = false;
        Release();
        return false;
    }
    return true;
}

// Slots are handed out in order and not reused: with a capacity of 2 the calls give 0, 1, then -1.
// The sound goes into `pendingSound`, and the thread adopts it at its next round.
int SOggSyncGroup::AddSound(CSound* sound) {
    if (!started || !sound) return -1;
    MutexGuard guard(mutex);
    if (added >= capacity) {
        // Log locks the mutex this scope already holds, so the mutex must let its owner lock it
        // again.
        Log("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    const int index = added++;
    SOggChannel& member = members[index];
    member.listenerMask = 1;
    member.buffersCompleted = 0;
    member.seekSeconds = 0.0f;
    member.pendingSound = sound;
    member.active = true;
    member.command = kOggCommandPlay;
    return index;
}

void SOggSyncGroup::Shutdown() {
    if (!started) return;
    {
        MutexGuard guard(mutex);
        quitRequest = true;
    }
    // The join has to precede Release, which deletes the members, halves and source that the
    // thread works on.
    Thread::Join(&thread);
    thread.function = nullptr;
    const std::string left = TakeMessages();
    if (!left.empty()) Console_Printf("%s", left.c_str());
    Release();
}

void SOggSyncGroup::Release() {
    if (sourceMade) {
        alSourceStop(source);
        // OpenAL refuses to delete a buffer that is still queued, and unqueues only processed
        // ones, so the order is stop, unqueue, delete.
        OggSource_UnqueueAll(source);
        alDeleteBuffers(2, buffers);
        alDeleteSources(1, &source);
        buffers[0] = buffers[1] = 0;
        source = 0;
        sourceMade = false;
    }
    for (int k = 0; k < capacity; ++k) members[k].Release();
    delete[] members;
    members = nullptr;
    delete[] snapshot;
    snapshot = nullptr;
    std::free(mixArea);
    mixArea = nullptr;
    halves[0] = halves[1] = nullptr;
    started = false;
}

bool SOggSyncGroup::FlushLog() {
    MutexGuard guard(mutex);
    if (messagePending) {
        Console_Printf("ThreadIndex:(%d): %s", groupIndex, messages);
        messages[0] = 0;
        messagePending = false;
    }
    return failed;
}

void SOggSyncGroup::UpdatePlaying() {
    MutexGuard guard(mutex);
    bool any = false;
    for (int k = 0; k < added; ++k) any = any || members[k].active;
    playing = any;
    // The queued buffers still hold the members' last blocks: the source stops once they have
    // played.
    if (!any) draining = true;
}

void SOggSyncGroup::RequestPlay() {
    MutexGuard guard(mutex);
    if (added < 1) return;
    playRequest = true;
    // Set here as well as by the thread, so that a caller asking right after the request does not
    // find the group idle.
    playing = true;
}

void SOggSyncGroup::RequestStop() {
    MutexGuard guard(mutex);
    stopRequest = true;
    playing = false;
}

void SOggSyncGroup::RequestPause() {
    MutexGuard guard(mutex);
    pauseRequest = true;
}

void SOggSyncGroup::RequestResume() {
    MutexGuard guard(mutex);
    resumeRequest = true;
}

void SOggSyncGroup::CloseMember(SOggChannel& member) {
    MutexGuard guard(mutex);
    member.CloseDecoder();
    member.streamState = 0;
    member.buffersCompleted = 0;
    member.active = false;
}

// The furthest member gives the group's position, capped by the longest length because skipped
// blocks can overshoot: at a length of 10000 frames, stereo skips reach 4096, 8192, 12288, and
// 10000 is reported.
void SOggSyncGroup::UpdatePosition() {
    int64_t furthest = 0;
    int64_t longest = 0;
    for (int k = 0; k < added; ++k) {
        if (!members[k].sound) continue;
        furthest = std::max(furthest, members[k].position);
        longest = std::max(longest, members[k].length);
    }
    MutexGuard guard(mutex);
    position = std::min(furthest, longest);
}

void SOggSyncGroup::ThreadMain(Thread* record) {
    auto* group = static_cast<SOggSyncGroup*>(record->argument);
    for (;;) {
        const int64_t t0 = Timing_Time();
        bool again = false;
        if (!group->Round(&again)) break;
        if (again) continue;
        // Scales the clock difference to milliseconds, so 4000 counts as 4 and the sleep covers
        // the rest of the period. A round that overran sleeps not at all.
        const int64_t elapsed = static_cast<int64_t>(static_cast<double>(Timing_Time() - t0) * 0.001);
        if (elapsed < kOggThreadPeriodMs) Thread_Sleep(kOggThreadPeriodMs - elapsed);
    }
}

bool SOggSyncGroup::Round(bool* again) {
    suspended = g_OggSuspended.load();
    bool quit = false;
    bool play = false;
    bool stop = false;
    bool pause = false;
    bool resume = false;
    {
        MutexGuard guard(mutex);
        quit = failed || quitRequest;
        // Ending is served even while suspended, so that destroying a group never hangs.
        if (suspended && !quit) return true;
        play = playRequest;
        stop = stopRequest;
        pause = pauseRequest;
        resume = resumeRequest;
        // Taken and cleared under one lock, so a request posted later in this round waits for the
        // next. The suspended return above leaves them pending.
        playRequest = stopRequest = pauseRequest = resumeRequest = false;
        for (int k = 0; k < added; ++k) {
            SOggChannel& member = members[k];
            snapshot[k * 16] = member.command;
            member.sound = member.pendingSound;
            member.seekMilliseconds = static_cast<int>(member.seekSeconds * 1000.0f);
            member.command = 0;
        }
    }
    if (quit) {
        alSourceStop(source);
        OggSource_UnqueueAll(source);
        {
            MutexGuard guard(mutex);
            for (int k = 0; k < added; ++k) {
                if (members[k].decoderOpen) CloseMember(members[k]);
                members[k].active = false;
            }
        }
        UpdatePlaying();
        running = false;
        return false;
    }
    int state = OggSource_Int(source, AL_SOURCE_STATE);
    if (play) {
        if (state == AL_PLAYING) {
            Log("OggSyncThread already playing, ignoring new play request\n");
            *again = true;
            return true;
        }
        Play();
        MutexGuard guard(mutex);
        // A failed start ends nothing here: the next round sees `failed` and takes the quit
        // branch, which closes the members opened so far.
        if (failed) return true;
    }
    if (stop) {
        alSourceStop(source);
        OggSource_UnqueueAll(source);
        mixCount = 0;
        draining = false;
    }
    // Play and stop may both have changed the source since the first query.
    state = OggSource_Int(source, AL_SOURCE_STATE);
    if (draining && mixCount >= 1 && state != AL_PAUSED) {
        const int processed = OggSource_Int(source, AL_BUFFERS_PROCESSED);
        // A play that found nothing to decode leaves an empty queue, and 0 >= 0 finishes it too. A
        // paused source skips this block, so a resume can still reach it below.
        if (state == AL_STOPPED || processed >= OggSource_Int(source, AL_BUFFERS_QUEUED)) {
            alSourceStop(source);
            OggSource_UnqueueAll(source);
            mixCount = 0;
            draining = false;
        }
        return true;
    }
    // Stopped with `mixCount` still set means the queue ran dry, and it is refilled and restarted.
    // After a requested stop `mixCount` is 0, so the source stays stopped.
    if (state == AL_PLAYING || (state == AL_STOPPED && mixCount >= 1)) {
        for (int processed = OggSource_Int(source, AL_BUFFERS_PROCESSED); processed > 0; --processed) {
            uint32_t buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR) break;
            // Members add onto what is there, so old samples would be heard again; a short last
            // block also leaves silence behind it, as the whole half is uploaded.
            std::memset(CurrentHalf(), 0, kOggHalfBytes);
            MixChannels(mixCount);
            alBufferData(buffer, format, CurrentHalf(), kOggHalfBytes, rate);
            currentHalf ^= 1;
            alSourceQueueBuffers(source, 1, &buffer);
        }
        if (state == AL_STOPPED) {
            alSourcePlay(source);
            ++restarts;
        } else if (pause) {
            alSourcePause(source);
        }
    }
    if (resume && state == AL_PAUSED) alSourcePlay(source);
    return true;
}

void SOggSyncGroup::Play() {
    alSourceStop(source);
    OggSource_UnqueueAll(source);
    std::memset(halves[0], 0, 2 * kOggHalfBytes);
    int n = 0;
    for (int k = 0; k < added; ++k) {
        // Counts up to the last member with a sound, gaps included: sounds in members 0 and 2 give
        // 3. The loops over `n` skip the gap.
        if (members[k].sound) n = k + 1;
    }
    {
        MutexGuard guard(mutex);
        for (int k = 0; k < added; ++k) members[k].position = 0;
        position = 0;
        mixCount = n;
        draining = false;
    }
    currentHalf = 0;
    const vorbis_info* first = nullptr;
    for (int k = 0; k < n; ++k) {
        SOggChannel& member = members[k];
        if (!member.sound) continue;
        // Equal gains make the first block's ramp flat, so a sound starts at its own level instead
        // of sliding from an earlier one.
        member.previousGain = member.sound->gain;
        if (member.OpenSound(member.sound, nullptr) != 0) {
            Log("failed to open stream file!");
            MutexGuard guard(mutex);
            failed = true;
            return;
        }
        {
            MutexGuard guard(mutex);
            member.active = true;
            member.streamState = 1 + (looping ? 1 : 0);
            member.buffersCompleted = 0;
        }
        member.length = ov_pcm_total(&member.decoder, -1);
        member.half = 0;
        // Members are summed sample by sample, so one of another layout would only add noise.
        if (first && (member.info->channels != first->channels || member.info->rate != first->rate)) {
            Log("Sync group member %d has %d channels at %ld Hz, not %d at %ld Hz: not playing it\n", k,
                member.info->channels, member.info->rate, first->channels, first->rate);
            CloseMember(member);
            continue;
        }
        if (!first) first = member.info;
        if (member.sound->gain < kAudibleGain) {
            SkipBlock(member);
        } else if (member.DecodeAndMix(this, looping) == 0) {
            CloseMember(member);
        }
    }
    if (!first) {
        UpdatePlaying();
        return;
    }
    format = first->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    rate = static_cast<int>(first->rate);
    UpdatePosition();
    UpdatePlaying();
    alBufferData(buffers[0], format, halves[0], kOggHalfBytes, rate);
    // Both halves are filled before the source starts, so one is queued behind the one being
    // played.
    currentHalf = 1;
    MixChannels(n);
    alBufferData(buffers[1], format, halves[1], kOggHalfBytes, rate);
    alSourceQueueBuffers(source, 2, buffers);
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 1.0f);
    currentHalf = 0;
}

// A silent member is not decoded, but keeps its place, so that it comes back in step.
void SOggSyncGroup::SkipBlock(SOggChannel& member) {
    // With stereo and a loop length of 10000 frames, 8192 + 4096 = 12288 wraps to 2288.
    member.position += kOggHalfBytes / (member.info->channels * 2);
    if (looping && member.length > 0) {
        member.position %= member.length;
    } else if (member.position >= member.length) {
        CloseMember(member);
    }
}

void SOggSyncGroup::MixChannels(int n) {
    for (int k = 0; k < n; ++k) {
        SOggChannel& member = members[k];
        if (!member.active || !member.decoderOpen) continue;
        if (!Audible(member)) {
            SkipBlock(member);
            continue;
        }
        ++member.buffersCompleted;
        // SkipBlock moves `position` but not the decoder. After three skipped stereo blocks the
        // decoder is 12288 frames behind, and without this seek the member would come back late.
        if (ov_pcm_tell(&member.decoder) != member.position && member.length >= member.position) {
            ov_pcm_seek(&member.decoder, member.position);
        }
        if (member.DecodeAndMix(this, looping) == 0) CloseMember(member);
    }
    UpdatePosition();
    UpdatePlaying();
}
