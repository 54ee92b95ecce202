// Ogg Vorbis decoding for the channels, the header read and the decode-on-load path.
#include "audio/ogg_audio.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_error.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_sync_group.h"
#include "audio/ogg_thread.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/save_area.h"

namespace {

// Signed 16-bit little-endian samples.
long DecodeInto(OggVorbis_File* decoder, uint8_t* target, int room) {
    int bitstream = 0;
    // A single call may return far less than the room offered, so callers loop: a positive result
    // is the number of bytes written, 0 is the end of the stream and a negative value is an error.
    return ov_read(decoder, reinterpret_cast<char*>(target), room, 0, 2, 1, &bitstream);
}

// Anything but mono maps to stereo, which holds because OpenSound and OpenMemory turn down streams
// that CheckChannels refuses.
int StreamFormat(const vorbis_info* info) {
    return info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// Only mono and stereo streams have a mixer format; others would play with a wrong frame size.
int CheckChannels(OggVorbis_File* decoder, vorbis_info** info) {
    *info = ov_info(decoder, -1);
    // The info pointer stays set even when the channel count is refused, so a caller that gets an
    // error has to reset it along with the decoder.
    if (!*info || (*info)->channels < 1 || (*info)->channels > 2) return OV_EIMPL;
    return 0;
}

}  // namespace

// Read callback for the decoder, with the channel as its data source. It copies at most what is
// left of the sound's Ogg data and advances memoryOffset: with 1000 bytes, an offset of 900 and a
// request for 500, it copies 100, and the next call returns 0. A sound without data reads as an
// empty stream.
size_t OggMem_Read(void* destination, size_t size, size_t count, void* datasource) {
    auto* channel = static_cast<SOggChannel*>(datasource);
    const CSound* sound = channel->sound;
    if (!sound || !sound->oggData || sound->oggLength <= 0) return 0;
    const size_t length = static_cast<size_t>(sound->oggLength);
    // An offset at or past the end gives 0 here; the unsigned subtraction alone would wrap to a
    // huge count.
    const size_t left = channel->memoryOffset < length ? length - channel->memoryOffset : 0;
    size_t n = size * count;
    if (size != 0 && n / size != count) n = left;  // a product that wrapped asks for everything
    if (n > left) n = left;
    std::memcpy(destination, sound->oggData + channel->memoryOffset, n);
    channel->memoryOffset += static_cast<uint32_t>(n);
    return n;
}

int OggMem_Seek(void* datasource, ogg_int64_t offset, int whence) {
    auto* channel = static_cast<SOggChannel*>(datasource);
    const int64_t length = channel->sound && channel->sound->oggLength > 0 ? channel->sound->oggLength : 0;
    int64_t target = 0;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(channel->memoryOffset) + offset;
            break;
        case SEEK_END:
            target = length;
            break;
        default:
            return -1;
    }
    // A target equal to the length is valid and makes the next read return 0. A target outside the
    // data fails but still moves the offset to the end, so a read after a failed seek finds
    // nothing.
    if (target < 0 || target > length) {
        channel->memoryOffset = static_cast<uint32_t>(length);
        return -1;
    }
    channel->memoryOffset = static_cast<uint32_t>(target);
    return 0;
}

// Reached through ov_clear. The Ogg bytes belong to the CSound, so there is nothing to free and
// the same sound can be opened again.
int OggMem_Close(void* /*datasource*/) {
    return 0;
}

long OggMem_Tell(void* datasource) {
    return static_cast<long>(static_cast<SOggChannel*>(datasource)->memoryOffset);
}

// The library expects the order read, seek, close, tell. Having seek and tell makes the stream
// seekable, which ov_pcm_total and the rewinds in DecodeHalf depend on.
const ov_callbacks kOggMemCallbacks = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};

SOggChannel::SOggChannel() {
    std::memset(&decoder, 0, sizeof decoder);
}

// The mixer buffers are not deleted here, so a channel that went through Init needs Release first.
// The local channels in Ogg_ReadInfo and DecompressOgg skip Init and own no buffers.
SOggChannel::~SOggChannel() {
    std::free(decodeArea);
    if (decoderOpen) ov_clear(&decoder);
}

void SOggChannel::Init(uint32_t mixerSource) {
    source = mixerSource;
    // Checking before the call reports an error left by earlier mixer work under its own label,
    // not as a failure of alGenBuffers.
    Audio_CheckError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckError("SOggChannel alGenBuffers");
    buffersMade = true;
    // The allocation may fail without a report here; FillBuffer then finds a null area and returns
    // 0.
    decodeArea = static_cast<uint8_t*>(std::malloc(kOggDecodeAreaBytes));
}

// Flags and pointers are reset as things are freed, so a second Release, or the destructor
// afterwards, frees nothing twice.
void SOggChannel::Release() {
    if (buffersMade) {
        alDeleteBuffers(2, buffers);
        buffers[0] = buffers[1] = 0;
        buffersMade = false;
    }
    std::free(decodeArea);
    decodeArea = nullptr;
    CloseDecoder();
}

// Clearing an open decoder also closes its data source, including the FILE of a streamed sound.
// Zeroing the struct and dropping info matters because info points into memory the decoder owned.
void SOggChannel::CloseDecoder() {
    if (decoderOpen) ov_clear(&decoder);
    std::memset(&decoder, 0, sizeof decoder);
    decoderOpen = false;
    info = nullptr;
}

// Opens the sound from memory or, if streamed, from its resolved file. Returns 0 or a negative OV_
// code, and log may be null. On failure no decoder stays open, so FillBuffer yields 0, though
// sound already points at the new sound.
int SOggChannel::OpenSound(CSound* playing, SOggMessages* log) {
    if (!playing->streamed) {
        const int result = OpenMemory(playing);
        if (result != 0 && log) log->Log("ov_open_callbacks error %d\n", result);
        return result;
    }
    CloseDecoder();
    sound = playing;
    FILE* file = playing->resolvedPath.empty() ? nullptr : std::fopen(playing->resolvedPath.c_str(), "rb");
    if (!file) {
        if (log) log->Log("Could not open Ogg file %s\n", playing->resolvedPath.c_str());
        return OV_EREAD;
    }
    int result = ov_open(file, &decoder, nullptr, 0);
    if (result != 0) {
        // ov_open takes over the file only on success; after a failure it is still ours to close.
        // Once open, ov_clear closes it, so a second fclose would be wrong.
        std::fclose(file);
        std::memset(&decoder, 0, sizeof decoder);
        if (log) log->Log("ov_open error %d\n", result);
        return result;
    }
    decoderOpen = true;
    result = CheckChannels(&decoder, &info);
    if (result != 0) {
        CloseDecoder();
        if (log) log->Log("ov_open error %d\n", result);
    }
    return result;
}

int SOggChannel::OpenMemory(CSound* memorySound) {
    if (decoderOpen) ov_clear(&decoder);
    decoderOpen = false;
    info = nullptr;
    // The sound and offset must be set before the open call, because opening already reads the
    // headers through the callbacks, which use both.
    sound = memorySound;
    memoryOffset = 0;
    // The decoder keeps this channel's address as its data source, so the channel must not be
    // moved or copied while the decoder is open.
    const int result = ov_open_callbacks(this, &decoder, nullptr, 0, kOggMemCallbacks);
    if (result != 0) {
        std::memset(&decoder, 0, sizeof decoder);
        return result;
    }
    decoderOpen = true;
    const int checked = CheckChannels(&decoder, &info);
    if (checked != 0) {
        ov_clear(&decoder);
        decoderOpen = false;
        info = nullptr;
    }
    return checked;
}

// Decodes into the current half until it is full, the stream ends or a seek fails, and returns the
// bytes filled, which may be fewer than kOggHalfBytes. A decode error returns -1 and gives up
// whatever this call had already decoded.
int SOggChannel::DecodeHalf(SOggMessages* log, bool looping, bool rewindToStart) {
    uint8_t* target = decodeArea + half * kOggHalfBytes;
    int filled = 0;
    // Set after a rewind until something is decoded, so an empty stream cannot loop for ever.
    bool rewound = false;
    while (filled < kOggHalfBytes) {
        const long got = DecodeInto(&decoder, target + filled, kOggHalfBytes - filled);
        if (got < 0) {
            log->Log("ov_read error: %d\n", static_cast<int>(got));
            return -1;
        }
        if (got == 0) {
            if (!looping || rewound) break;
            // Either the loop restarts at the beginning of the data, or the position is wrapped by
            // the channel's length: at frame 100500 with a length of 100000 it seeks to frame 500,
            // keeping the overshoot.
            if (rewindToStart) {
                const int result = ov_raw_seek(&decoder, 0);
                if (result != 0) {
                    log->Log("ov_raw_seek error %d\n", result);
                    break;
                }
            } else {
                if (length <= 0) break;
                const int result = ov_pcm_seek(&decoder, ov_pcm_tell(&decoder) % length);
                if (result != 0) {
                    log->Log("ov_pcm_seek error %d\n", result);
                    break;
                }
            }
            rewound = true;
            continue;
        }
        // Decoded data allows another rewind, so a loop shorter than one half can repeat several
        // times within a single fill.
        rewound = false;
        filled += static_cast<int>(got);
    }
    return filled;
}

// Decodes one half and uploads it to the given buffer, returning the bytes queued. A closed
// decoder, the end of the stream, a decode error and a refused upload all come back as 0, so the
// caller cannot tell them apart by the result.
int SOggChannel::FillBuffer(SOggMessages* group, uint32_t buffer, bool looping) {
    if (!decoderOpen || !info || !decodeArea) return 0;
    const int filled = DecodeHalf(group, looping, true);
    if (filled <= 0) return 0;
    uint8_t* target = decodeArea + half * kOggHalfBytes;
    alBufferData(buffer, StreamFormat(info), target, filled, static_cast<int>(info->rate));
    // The half is given up to the mixer only when the buffer took it; otherwise the next fill
    // reuses it, and the other half, maybe still queued, stays untouched.
    if (alGetError() != AL_NO_ERROR) return 0;
    half ^= 1;
    return filled;
}

// Fills in rate, channels, frame count and duration by opening the sound in a temporary channel,
// whose destructor closes the decoder on return. If the sound cannot be opened, those fields keep
// their old values.
void Ogg_ReadInfo(CSound* sound) {
    SOggChannel channel;
    if (sound->streamed) {
        if (sound->resolvedPath.empty()) {
            char path[LoadSave_PathBufferSize];
            LoadSave_GetBundleFilePath(path, sound->fileName.c_str());
            if (!LoadSave_BundleFileExists(sound->fileName.c_str())) {
                Console_Printf("can't find file for %s at %s\n", sound->fileName.c_str(), path);
                return;
            }
            // The path is stored on the sound, so later calls and OpenSound need no new lookup.
            sound->resolvedPath = path;
        }
        FILE* file = std::fopen(sound->resolvedPath.c_str(), "rb");
        if (!file) return;
        if (ov_open(file, &channel.decoder, nullptr, 0) != 0) {
            std::fclose(file);
            std::memset(&channel.decoder, 0, sizeof channel.decoder);
            return;
        }
        channel.decoderOpen = true;
        channel.info = ov_info(&channel.decoder, -1);
        if (!channel.info) return;
    } else if (channel.OpenMemory(sound) != 0) {
        return;
    }
    const int64_t frames = ov_pcm_total(&channel.decoder, -1);
    sound->sampleRate = static_cast<int>(channel.info->rate);
    sound->channels = channel.info->channels;
    sound->sampleFrames = frames;
    // When the total is unknown, sampleFrames keeps the negative OV_EINVAL and the duration
    // becomes 0. Otherwise 88200 frames at 44100 Hz give 2 seconds.
    sound->duration =
        frames == OV_EINVAL ? 0.0f : static_cast<float>(frames) / static_cast<float>(sound->sampleRate);
}

// Decodes a whole in-memory sound into one block and hands it to a new mixer buffer, returning the
// buffer id or 0 on failure. After a successful upload the block is not freed here, since it then
// belongs to the buffer.
uint32_t DecompressOgg(CSound* sound) {
    if (!sound->oggData || sound->oggLength <= 0) return 0;
    const char* name = sound->fileName.c_str();
    Console_Printf("Decoding ogg %s ...\n", name);
    SOggChannel channel;
    int result = channel.OpenMemory(sound);
    const int64_t frames = result == 0 ? ov_pcm_total(&channel.decoder, -1) : 0;
    // Two bytes per sample: 2 per mono frame, 4 per stereo frame. One second of stereo at 44100 Hz
    // thus needs 176400 bytes. The division in the check below keeps that product within an int.
    const int frameBytes = result == 0 && channel.info->channels == 1 ? 2 : 4;
    // An unknown total, or one beyond what a mixer buffer can hold, cannot size the block.
    if (result == 0 && (frames < 0 || frames > INT_MAX / frameBytes)) result = OV_EINVAL;
    if (result != 0) {
        Console_Printf("Error %d opening ogg stream for %s\n", result, name);
        return 0;
    }
    const int expected = static_cast<int>(frames) * frameBytes;
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(expected), "Files/Sound/Audio_Ogg.cpp", 687, false));
    if (!block) {
        Console_Printf("ERROR: failed to allocate buffer of %d bytes for sound %s\n", expected, name);
        return 0;
    }
    int decoded = 0;
    while (decoded < expected) {
        const long got = DecodeInto(&channel.decoder, block + decoded, expected - decoded);
        if (got < 0) {
            Console_Printf("ov_read error: %d\n", static_cast<int>(got));
            break;
        }
        if (got == 0) break;
        decoded += static_cast<int>(got);
    }
    // A short decode is reported but still uploaded, with the decoded size, so the unfilled tail
    // of the block is not played.
    if (decoded != expected)
        Console_Printf("Ogg unexpected decompressed size: %d (expected: %d)\n", decoded, expected);
    uint32_t id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, StreamFormat(channel.info), block, decoded, static_cast<int>(channel.info->rate));
    if (Audio_CheckError("DecompressOgg: alBufferData") != AL_NO_ERROR) {
        // A buffer that did not take the block would never free it.
        if (id != 0) alDeleteBuffers(1, &id);
        // Clears an error the delete may have raised, so that it is not blamed on a later mixer
        // call.
        alGetError();
        MemoryManager::Free(block);
        return 0;
    }
    return id;
}

COggAudio g_OggAudio;

// Drops all existing groups and sync groups before building the new set. No thread is started
// here; StartedGroup does that when a channel is first needed.
void COggAudio::Init(int groups_, int voiceSources) {
    Shutdown();
    groupCount = groups_ < 1 ? 1 : (groups_ > kMaxGroups ? kMaxGroups : groups_);
    // Rounds down so that each group serves the same number of channels: 30 sources in 4 groups
    // give 28 channels, 7 per group.
    channelCount = voiceSources / groupCount * groupCount;
    groups = new SOggThread[static_cast<size_t>(groupCount)];
}

void COggAudio::Shutdown() {
    if (groups) {
        // The groups are shut down before the array holding their channels and mutexes is deleted.
        for (int g = 0; g < groupCount; ++g) groups[g].Shutdown();
    }
    delete[] groups;
    groups = nullptr;
    channelCount = 0;
    for (int i = 0; i < syncCount; ++i) {
        if (!syncGroups[i]) continue;
        syncGroups[i]->Shutdown();
        delete syncGroups[i];
        syncGroups[i] = nullptr;
    }
    delete[] syncGroups;
    syncGroups = nullptr;
    syncCapacity = 0;
    syncCount = 0;
    g_OggPolling = false;
}

// Rebuilds everything with the same counts, which the rounding in Init leaves unchanged. Sync
// groups are destroyed too, so their indices become invalid.
void COggAudio::StopAll() {
    if (!groups) return;
    Init(groupCount, channelCount);
}

// Sources are dealt out in turn: the remainder picks the group and the quotient the slot inside
// it. With 4 groups, source 9 is slot 2 of group 1. Returns null for an index out of range or a
// thread that fails to start.
SOggThread* COggAudio::StartedGroup(int sourceIndex) {
    if (!groups || sourceIndex < 0 || sourceIndex >= channelCount) return nullptr;
    SOggThread* group = &groups[sourceIndex % groupCount];
    if (!group->started && !group->Start(sourceIndex % groupCount, groupCount, channelCount / groupCount)) {
        return nullptr;
    }
    return group;
}

int COggAudio::PlaySound(CSound* sound, CAudioVoice* voice, int syncGroup) {
    if (sound->streamed && sound->resolvedPath.empty()) {
        Console_Printf("COggAudio::PlaySound- could not find audio file for sound %s\n",
                       sound->fileName.c_str());
        return -1;
    }
    // With a sync group the voice is ignored and the result is whatever AddSound returns;
    // otherwise the result is the slot within the thread group, not the source index.
    if (syncGroup != -1) {
        SOggSyncGroup* group = SyncGroup(syncGroup);
        return group ? group->AddSound(sound) : -1;
    }
    if (!voice) return -1;
    const int slot = voice->sourceIndex / groupCount;
    if (SOggThread* group = StartedGroup(voice->sourceIndex)) group->Play(slot, sound, voice);
    return slot;
}

void COggAudio::StopChannel(int sourceIndex) {
    if (SOggThread* group = StartedGroup(sourceIndex)) group->Stop(sourceIndex / groupCount);
}

namespace {

// An index out of range gives AL_NONE, which is neither playing nor paused. Callers may therefore
// index g_AudioSources without a check of their own once they have seen either state.
int SourceState(int sourceIndex) {
    if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= g_AudioSources.size()) return AL_NONE;
    int state = AL_NONE;
    alGetSourcei(g_AudioSources[static_cast<size_t>(sourceIndex)], AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

void COggAudio::PauseChannel(int sourceIndex) {
    const int state = SourceState(sourceIndex);
    if (state == AL_PAUSED) return;
    if (state == AL_PLAYING) {
        alSourcePause(g_AudioSources[static_cast<size_t>(sourceIndex)]);
        return;
    }
    // Not started yet: the stream starts paused.
    if (SOggThread* group = StartedGroup(sourceIndex)) group->SetStartPaused(sourceIndex / groupCount, true);
}

void COggAudio::ResumeChannel(int sourceIndex, CAudioVoice* voice) {
    const int state = SourceState(sourceIndex);
    if (state == AL_PLAYING) return;
    if (state == AL_PAUSED) {
        // The voice's listener mask is set before the source plays again; without a voice it is
        // left as it stands.
        if (voice) Mixer_SetPlayListenerMask(voice->listenerMask);
        alSourcePlay(g_AudioSources[static_cast<size_t>(sourceIndex)]);
        return;
    }
    if (SOggThread* group = StartedGroup(sourceIndex)) group->SetStartPaused(sourceIndex / groupCount, false);
}

// Looks up a channel without starting a thread, so a group not yet started gives null. In a sync
// group the members are searched by channelIndex, as the quotient and remainder rule does not
// apply there.
SOggChannel* COggAudio::FindChannel(int sourceIndex, int syncGroup) {
    if (syncGroup != -1) {
        SOggSyncGroup* group = SyncGroup(syncGroup);
        if (!group) return nullptr;
        for (int k = 0; k < group->added; ++k) {
            if (group->members[k].channelIndex == sourceIndex) return &group->members[k];
        }
        return nullptr;
    }
    if (!groups || sourceIndex < 0 || sourceIndex >= channelCount) return nullptr;
    SOggThread& group = groups[sourceIndex % groupCount];
    if (!group.started) return nullptr;
    const int slot = sourceIndex / groupCount;
    return slot < group.channelCount ? &group.channels[slot] : nullptr;
}

// Resolves a missing path first. If that fails, Ogg_ReadInfo tries again and prints the message.
void COggAudio::ReadSoundInfo(CSound* sound) {
    if (sound->streamed && sound->resolvedPath.empty()) {
        char path[LoadSave_PathBufferSize];
        if (LoadSave_GetBundleFilePath(path, sound->fileName.c_str()) == 0 &&
            LoadSave_BundleFileExists(sound->fileName.c_str())) {
            sound->resolvedPath = path;
        }
    }
    Ogg_ReadInfo(sound);
}

// Takes each started group's mutex in turn, so the caller must not already hold one of them unless
// that mutex is recursive.
bool COggAudio::PlayedByActiveChannel(const CSound* sound) {
    for (int g = 0; groups && g < groupCount; ++g) {
        SOggThread& group = groups[g];
        if (!group.started) continue;
        MutexGuard guard(group.mutex);
        for (int k = 0; k < group.channelCount; ++k) {
            if (group.channels[k].active && group.channels[k].sound == sound) return true;
        }
    }
    return false;
}

void COggAudio::Update(std::vector<CAudioVoice*>& voices) {
    for (int g = 0; groups && g < groupCount; ++g) {
        SOggThread& group = groups[g];
        if (!group.started) continue;
        group.Poll();
        for (int k = 0; k < group.channelCount; ++k) {
            const int index = group.channels[k].channelIndex;
            if (index < 0 || static_cast<size_t>(index) >= voices.size()) break;
            CAudioVoice* voice = voices[static_cast<size_t>(index)];
            if (!voice || !voice->active || !voice->sound) continue;
            if (!voice->sound->streamed && !voice->sound->compressed) continue;
            bool channelActive = false;
            {
                // The lock covers just the read of the flag and is released before
                // Audio_ResetVoice runs.
                MutexGuard guard(group.mutex);
                channelActive = group.channels[k].active;
            }
            if (!channelActive) Audio_ResetVoice(voice);
        }
    }
    // A stream marked as freed keeps its data until no active channel in the thread groups plays
    // it. Its slot is then emptied, not erased, so the indices of other streams stay the same.
    for (size_t i = g_AudioStreams.size(); i-- > 0;) {
        CSound* stream = g_AudioStreams[i].get();
        if (!stream || !stream->freed || PlayedByActiveChannel(stream)) continue;
        stream->FreeData();
        g_AudioStreams[i].reset();
    }
    // A true result from FlushLog ends the group. Its slot becomes null and syncCount stays, so
    // other indices remain valid and CreateSyncGroup can reuse the gap.
    for (int i = 0; i < syncCount; ++i) {
        SOggSyncGroup* group = syncGroups[i];
        if (!group || !group->FlushLog()) continue;
        group->Shutdown();
        delete group;
        syncGroups[i] = nullptr;
    }
}

void COggAudio::SuspendAll() {
    if (!groups) return;
    // The flag goes up before the first wait, so the groups can see it while this thread is
    // waiting for them in turn.
    g_OggSuspended = true;
    for (int g = 0; g < groupCount; ++g) groups[g].WaitSuspended();
}

void COggAudio::ResumeAll() {
    g_OggSuspended = false;
}

SOggSyncGroup* COggAudio::SyncGroup(int index) {
    if (index < 0 || index >= syncCount) return nullptr;
    return syncGroups[index];
}

// Takes the first empty slot, or appends one and grows the array when it is full. Returns the
// index, which stays valid until the group is destroyed, or -1 if Init fails.
int COggAudio::CreateSyncGroup(bool looping) {
    int index = 0;
    while (index < syncCount && syncGroups[index]) ++index;
    if (index == syncCount) {
        if (syncCount == syncCapacity) {
            const int capacity = syncCapacity + kSyncGroupGrowth;
            // The trailing parentheses zero the new array; slots without a group must read as null
            // for the searches and for Shutdown.
            auto** grown = new SOggSyncGroup*[static_cast<size_t>(capacity)]();
            for (int i = 0; i < syncCount; ++i) grown[i] = syncGroups[i];
            delete[] syncGroups;
            syncGroups = grown;
            syncCapacity = capacity;
        }
        ++syncCount;
    }
    auto* group = new SOggSyncGroup(looping);
    // A group without its thread could never play; the slot stays free for the next one.
    if (!group->Init(index, groupCount, groupCount > 0 ? channelCount / groupCount : 0)) {
        delete group;
        return -1;
    }
    syncGroups[index] = group;
    return index;
}

void COggAudio::DestroySyncGroup(int index) {
    SOggSyncGroup* group = SyncGroup(index);
    if (!group) return;
    group->Shutdown();
    delete group;
    syncGroups[index] = nullptr;
}

// This and the stop, pause and resume calls below pass a request to the group; an index without a
// group is ignored.
void COggAudio::PlaySyncGroup(int index) {
    if (SOggSyncGroup* group = SyncGroup(index)) group->RequestPlay();
}

void COggAudio::StopSyncGroup(int index) {
    if (SOggSyncGroup* group = SyncGroup(index)) group->RequestStop();
}

void COggAudio::PauseSyncGroup(int index) {
    if (SOggSyncGroup* group = SyncGroup(index)) group->RequestPause();
}

void COggAudio::ResumeSyncGroup(int index) {
    if (SOggSyncGroup* group = SyncGroup(index)) group->RequestResume();
}

bool COggAudio::SyncGroupIsPlaying(int index) {
    SOggSyncGroup* group = SyncGroup(index);
    return group && group->playing;
}

// Position in seconds, or -1 without a group. The group's frame count is added to the offset the
// source has played: 88200 + 22050 frames at 44100 Hz give 2.5.
double COggAudio::SyncGroupGetPosition(int index) {
    SOggSyncGroup* group = SyncGroup(index);
    if (!group) return -1.0;
    int rate = 44100;
    CSound* first = group->added > 0 ? group->members[0].pendingSound : nullptr;
    if (first) {
        // The rate may not have been read yet, so the header is opened on demand. If there is no
        // first sound or its rate stays unknown, 44100 is used, which also keeps the division away
        // from zero.
        if (first->sampleRate <= 0) Ogg_ReadInfo(first);
        if (first->sampleRate > 0) rate = first->sampleRate;
    }
    int64_t position = 0;
    {
        MutexGuard guard(group->mutex);
        position = group->position;
    }
    const int offset = OggSource_Int(group->source, AL_SAMPLE_OFFSET);
    return static_cast<double>(position + offset) / rate;
}
