/*
 * Turns script buffers into mixer sounds, chains such sounds on the voice of a play queue, and
 * registers files as streams. Each kind lives in a global table of owned CSound slots, and an id
 * is the kind's base plus the slot index. Queued data enters through Audio_QueueSound, which makes
 * a buffer sound for the region and hands its mixer buffer to the voice's source.
 * Audio_ReleaseQueueBuffers later unqueues what has been played, frees that sound and posts the
 * event. The script buffer stays held from creation to the free, because the mixer reads its
 * memory directly.
 */
#include "audio/audio_buffer_sound.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/audio_error.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/hooks.h"
#include "audio/mixer.h"
#include "core/buffer.h"
#include "core/console.h"
#include "core/runtime_error.h"
#include "core/save_area.h"

namespace {

// Sample rates outside these two bounds are clamped to them, not refused.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 48000;
// Slots added at a time: the first sound grows an empty table to 16, and the seventeenth live one
// grows it to 32.
constexpr int kBufferSoundGrowth = 16;
// Used both to ask for a voice and as the priority that voice then carries.
constexpr float kQueuePriority = 10.0f;

// Either switch is enough to refuse queueing. The create and free functions here do not ask, so
// they work on their tables regardless.
bool Off() {
    return Audio_IsOff() || Audio_EngineOff();
}

bool KnownType(int type) {
    return type == kBufferU8 || type == kBufferS16;
}

// Relies on the three settings being consecutive, 0 to 2.
bool KnownChannels(int channels) {
    return channels >= kAudioMono && channels <= kAudio3D;
}

// A 3D sound gets a mono format, since OpenAL positions only mono data in space. Whatever is not
// U8 is treated as 16-bit, so the type must have passed KnownType first.
int MixerFormat(int type, int channels) {
    const bool stereo = channels == kAudioStereo;
    if (type == kBufferU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The first empty slot of the table, or a new one after growing it by `growth`.
size_t TakeSlot(std::vector<std::unique_ptr<CSound>>& table, size_t growth) {
    // Freed slots are reused first, so the id of a freed sound can come back for a new one.
    // Growing moves only the owning pointers; a CSound* taken earlier stays valid.
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) return i;
    const size_t slot = table.size();
    table.resize(slot + growth);
    return slot;
}

// Null for an id below the base, past the table or on an empty slot. With base 200000, id 200003
// looks at index 3.
CSound* SlotOf(std::vector<std::unique_ptr<CSound>>& table, int base, int id) {
    if (id < base) return nullptr;
    const size_t index = static_cast<size_t>(id - base);
    return index < table.size() ? table[index].get() : nullptr;
}

// 0 stands for no source: a null voice, or a source index that is negative or past the end of
// g_AudioSources.
uint32_t SourceOf(const CAudioVoice* voice) {
    if (!voice || voice->sourceIndex < 0 || static_cast<size_t>(voice->sourceIndex) >= g_AudioSources.size())
        return 0;
    return g_AudioSources[static_cast<size_t>(voice->sourceIndex)];
}

int SourceInt(uint32_t source, int param) {
    // Starts at 0 so that a query that writes nothing reads as zero, which makes the release loop
    // do nothing.
    int value = 0;
    alGetSourcei(source, param, &value);
    return value;
}

void LogMixerError(int code, const char* context) {
    Console_Printf("OpenAL error: %d (%s)\n", code, context);
}

// Frees the buffer sound playing mixer buffer `buffer`; that sound's script buffer id, or -1.
int FreeBufferSoundOfMixerBuffer(uint32_t buffer) {
    for (size_t i = 0; i < g_AudioBufferSounds.size(); ++i) {
        CSound* sound = g_AudioBufferSounds[i].get();
        if (!sound || sound->mixerBuffer != static_cast<int>(buffer)) continue;
        // Read before the free, which destroys the sound that holds it.
        const int source = sound->sourceBuffer;
        Audio_FreeBufferSound(kBufferSoundIdBase + static_cast<int>(i));
        return source;
    }
    return -1;
}

// The voice a queue plays on in the tick: the first one not stopping that plays it.
CAudioVoice* PlayingQueueVoice(int queueId) {
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && voice->stopCountdown == 0 && voice->soundId == queueId && voice->active) return voice;
    return nullptr;
}

}  // namespace

int Audio_CreateBufferSound(int bufferId, int dataType, int sampleRate, int offset, int length,
                            int channels) {
    // The checks come before any slot or mixer buffer is taken, so a refusal up to the range test
    // has nothing to undo.
    if (!KnownType(dataType)) {
        Runtime_Error("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* buffer = Audio_BufferGet(bufferId);
    if (!buffer) {
        Console_Printf("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    // A grow buffer may move its memory when it is extended, while the mixer would go on reading
    // from the old address.
    if (buffer->kind == kBufferKindGrow) {
        Console_Printf("audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n");
        return -1;
    }
    if (buffer->used_size == 0) {
        Console_Printf("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    if (!KnownChannels(channels)) {
        Runtime_Error("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    // A negative offset counts as the start: offset -5 with length 100 plays bytes 0 to 99.
    if (offset < 0) offset = 0;
    // In 64 bits, so that neither a negative length nor a sum past 2^31 slips through.
    const int64_t used = buffer->used_size;
    // With 1000 used bytes, offset 900 and length 200 end at 1100 and are refused, while offset
    // 900 and length 100 just fit.
    if (length < 0 || used < static_cast<int64_t>(offset) + length || offset > used) {
        Console_Printf(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
            offset, length);
        return -1;
    }
    // Must follow the range test, which guarantees that the difference is not negative. With 1000
    // used bytes and offset 200, length 0 becomes 800.
    if (length == 0) length = static_cast<int>(used - offset);
    sampleRate = std::clamp(sampleRate, kMinRate, kMaxRate);

    const size_t slot = TakeSlot(g_AudioBufferSounds, kBufferSoundGrowth);
    g_AudioBufferSounds[slot] = std::make_unique<CSound>();
    CSound* sound = g_AudioBufferSounds[slot].get();
    uint32_t mixerBuffer = 0;
    alGenBuffers(1, &mixerBuffer);
    if (const int code = alGetError()) {
        LogMixerError(code, "Audio_CreateBufferSound(1)");
        g_AudioBufferSounds[slot].reset();
        return -1;
    }
    // The mixer plays the script buffer in place; the hold below keeps it alive and unresized.
    alBufferData(mixerBuffer, MixerFormat(dataType, channels), buffer->data + offset, length, sampleRate);
    if (const int code = alGetError()) {
        LogMixerError(code, "Audio_CreateBufferSound(2)");
        // The sound does not know this mixer buffer yet, so emptying the slot alone would leave it
        // allocated.
        alDeleteBuffers(1, &mixerBuffer);
        g_AudioBufferSounds[slot].reset();
        Console_Printf(
            "audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        return -1;
    }
    sound->mixerBuffer = static_cast<int>(mixerBuffer);
    sound->channels = channels == kAudioStereo ? 2 : 1;
    sound->sampleRate = sampleRate;
    const int bytesPerSample = dataType == kBufferS16 ? 2 : 1;
    // Bytes divided by the frame size and the rate give seconds: 176400 bytes of 16-bit stereo at
    // 44100 are 176400 / 4 / 44100 = 1.0.
    sound->duration =
        static_cast<float>(static_cast<double>(length) / (sound->channels * bytesPerSample) / sampleRate);
    // Kept for two uses: the release when the sound is freed, and the "buffer_id" of the queue
    // event.
    sound->sourceBuffer = bufferId;
    // Taken last, when nothing can fail any more, so no error path has to release it.
    // Audio_FreeBufferSound gives back exactly this one hold.
    Audio_BufferHold(bufferId);
    return kBufferSoundIdBase + static_cast<int>(slot);
}

int Audio_FreeBufferSound(int soundId) {
    if (soundId >= kPlayQueueIdBase) return 0;
    CSound* sound = SlotOf(g_AudioBufferSounds, kBufferSoundIdBase, soundId);
    if (!sound) return 0;
    // A region still waiting in a queue cannot leave the mixer, so its buffer must stay held; the
    // queue frees it once played or when the queue goes.
    const MixerBuffer* mixed =
        sound->mixerBuffer > 0
            ? Mixer_FindBuffer(alcGetCurrentContext(), static_cast<uint32_t>(sound->mixerBuffer))
            : nullptr;
    if (mixed && mixed->queueSource) return 0;
    // Voices stop before the sound is destroyed, as they would otherwise go on playing data that
    // has been let go.
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && voice->soundId == soundId) Audio_StopVoice(voice, true);
    // The one release of the buffer table: it logs a count already at 0 and destroys a buffer
    // whose deletion waited for this sound.
    Audio_BufferRelease(sound->sourceBuffer);
    sound->FreeData();
    // Destroys the CSound and opens the slot for TakeSlot, so `sound` must not be touched after
    // this.
    g_AudioBufferSounds[static_cast<size_t>(soundId - kBufferSoundIdBase)].reset();
    return 1;
}

int Audio_CreatePlayQueue(int dataType, int sampleRate, int channels) {
    if (!KnownChannels(channels)) {
        Runtime_Error("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (!KnownType(dataType)) {
        Runtime_Error("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    // Only the settings are stored here. No voice or mixer buffer is taken until the first
    // Audio_QueueSound.
    const size_t slot = TakeSlot(g_AudioPlayQueues, 1);
    auto queue = std::make_unique<CSound>();
    // Clamped once here, so each region is created at the same rate; OpenAL wants the buffers
    // queued on one source to share a format.
    queue->sampleRate = std::clamp(sampleRate, kMinRate, kMaxRate);
    queue->queueFormat = dataType;
    queue->queueChannels = channels;
    queue->isPlayQueue = true;
    g_AudioPlayQueues[slot] = std::move(queue);
    const int id = kPlayQueueIdBase + static_cast<int>(slot);
    Console_Printf("create queue %d\n", id);
    return id;
}

int Audio_QueueSound(int queueId, int bufferId, int offset, int length) {
    if (Off()) return -1;
    CSound* queue =
        queueId >= kPlayQueueIdBase && queueId < kStreamIdBase ? Audio_GetSound(queueId) : nullptr;
    if (!queue) {
        Console_Printf("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // Each region becomes a buffer sound of its own with the queue's settings. On failure the id
    // is -1, which the range test below turns into a null sound.
    const int region = Audio_CreateBufferSound(bufferId, queue->queueFormat, queue->sampleRate, offset,
                                               length, queue->queueChannels);
    CSound* sound =
        region >= kBufferSoundIdBase && region < kPlayQueueIdBase ? Audio_GetSound(region) : nullptr;
    if (!sound) {
        Console_Printf("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", region);
        return -1;
    }
    // A voice another sound took over once the queue ran dry is no longer the queue's.
    if (queue->queueVoice && queue->queueVoice->soundId != queueId) queue->queueVoice = nullptr;
    if (!queue->queueVoice) {
        CAudioVoice* voice = Audio_GetFreeVoice(queueId, kQueuePriority);
        if (!voice) {
            // Without a voice the region would never be played or released, so it is freed at once
            // and its buffer hold ends.
            Audio_FreeBufferSound(region);
            return -1;
        }
        // A fresh id for each time the queue takes a voice; later calls return the same one while
        // the queue keeps that voice.
        voice->voiceId = g_AudioNextVoiceId++;
        voice->soundId = queueId;
        voice->sound = queue;
        voice->gain = 1.0f;
        voice->fadeEndTime = 0;
        voice->listenerMask = g_AudioDefaultListenerMask;
        voice->looping = false;
        voice->priority = kQueuePriority;
        voice->ForgetHeardPosition();
        const uint32_t source = SourceOf(voice);
        alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
        alSourcef(source, AL_GAIN, queue->gain);
        alSourcef(source, AL_PITCH, queue->pitch);
        // Relative to the listener at position zero, so the queue is heard at the listener
        // wherever that moves. The source may still carry the settings of an earlier sound.
        alSourcei(source, AL_SOURCE_RELATIVE, 1);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcei(source, AL_DISTANCE_MODEL_MIXER, 0);
        queue->queueVoice = voice;
    }
    const uint32_t source = SourceOf(queue->queueVoice);
    if (sound->mixerBuffer != 0) {
        const uint32_t buffer = static_cast<uint32_t>(sound->mixerBuffer);
        alSourceQueueBuffers(source, 1, &buffer);
        // alGetError also clears the error, so the later check reports only what happens after
        // this one.
        if (alGetError() != AL_NO_ERROR)
            Console_Printf("audio_queue_buffer_sound : OpenAL Error queueing buffer %d\n",
                           sound->mixerBuffer);
        // A looping source would repeat its queue instead of finishing regions, and none could be
        // released.
        alSourcei(source, AL_LOOPING, 0);
    }
    if (alGetError() != AL_NO_ERROR)
        Console_Printf("audio_queue_buffer_sound : OpenAL Error playing queued sound %d\n", region);
    return queue->queueVoice->voiceId;
}

void Audio_ReleaseQueueBuffers(CAudioVoice* voice, int queueId, bool shutdown) {
    const uint32_t source = SourceOf(voice);
    if (!source) return;
    // Decided by what the voice plays now: for a voice that is not on a play queue the buffers are
    // still freed, but no event is posted.
    const bool playsQueue = voice->soundId >= kPlayQueueIdBase && voice->soundId < kStreamIdBase;
    // The count is read once, and each pass removes the oldest finished buffer, so events follow
    // the order of queueing.
    for (int n = SourceInt(source, AL_BUFFERS_PROCESSED); n > 0; --n) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        // The unqueue has to come first, because Audio_FreeBufferSound refuses a buffer that a
        // source still has queued.
        const int bufferId = FreeBufferSoundOfMixerBuffer(buffer);
        if (!playsQueue) continue;
        const int map = Audio_CreateMapWithPairs(3, "queue_id", static_cast<double>(queueId), nullptr,
                                                 "buffer_id", static_cast<double>(bufferId), nullptr,
                                                 "queue_shutdown", shutdown ? 1.0 : 0.0, nullptr);
        Audio_PostMapEvent(map, kAsyncAudioPlaybackEvent);
    }
}

void Audio_UpdatePlayQueues() {
    for (size_t i = 0; i < g_AudioPlayQueues.size(); ++i) {
        if (!g_AudioPlayQueues[i]) continue;
        const int id = kPlayQueueIdBase + static_cast<int>(i);
        // A queue without an active voice is passed over, and its regions wait for a later tick.
        if (CAudioVoice* voice = PlayingQueueVoice(id)) Audio_ReleaseQueueBuffers(voice, id, false);
    }
}

int Audio_FreePlayQueue(int queueId) {
    if (queueId >= kStreamIdBase) return 0;
    CSound* queue = SlotOf(g_AudioPlayQueues, kPlayQueueIdBase, queueId);
    if (!queue) return 0;
    CAudioVoice* voice = queue->queueVoice;
    // If another sound has taken the voice over, it is left alone, or freeing the queue would cut
    // that sound off.
    if (voice && voice->soundId == queueId) {
        const uint32_t source = SourceOf(voice);
        // Stopping marks every queued region processed, so each is released below.
        alSourcePlay(source);
        // OpenAL ignores a stop on a source that was never started, so the play before it is what
        // lets a queue that only collected regions be emptied.
        alSourceStop(source);
        // Runs while soundId still names the queue; once that is cleared below, the regions would
        // be freed without their events.
        Audio_ReleaseQueueBuffers(voice, queueId, true);
        Audio_StopVoice(voice, true);
        voice->soundId = -1;
        // The CSound is destroyed below, so the voice must not keep pointing at it.
        voice->sound = nullptr;
    }
    queue->FreeData();
    g_AudioPlayQueues[static_cast<size_t>(queueId - kPlayQueueIdBase)].reset();
    return 1;
}

int Audio_CreateStream(const char* name) {
    char path[LoadSave_PathBufferSize];
    bool found = false;
    // The path functions refuse names that climb out of the save area or the bundle.
    if (name && LoadSave_SaveFileExists(name) && LoadSave_GetSaveFilePath(path, name) == 0)
        found = true;
    else if (name && LoadSave_BundleFileExists(name) && LoadSave_GetBundleFilePath(path, name) == 0)
        found = true;
    // Also reached with a null name, which both lookups skip.
    if (!found) {
        Console_Printf("audio_create_stream : could not file file '%s'\n", name ? name : "");
        return -1;
    }
    const size_t slot = TakeSlot(g_AudioStreams, 1);
    auto stream = std::make_unique<CSound>();
    // The file is not opened here, only its path is kept. Either flag alone gets the stream past
    // the compression test of Audio_PlayInSyncGroup.
    stream->streamed = true;
    stream->compressed = true;
    stream->fileName = path;
    stream->resolvedPath = path;
    stream->mixerBuffer = 0;
    g_AudioStreams[slot] = std::move(stream);
    const int id = kStreamIdBase + static_cast<int>(slot);
    Console_Printf("create stream %d\n", id);
    return id;
}

int Audio_DestroyStream(int soundId) {
    if (soundId < kStreamIdBase || soundId >= kVoiceIdBase) {
        Console_Printf("audio_destroy_stream : Invalid stream id: %d\n", soundId);
        return -1;
    }
    CSound* stream = SlotOf(g_AudioStreams, kStreamIdBase, soundId);
    if (!stream) return -1;
    for (CAudioVoice* voice : g_AudioVoices)
        if (voice && voice->soundId == soundId) Audio_StopVoice(voice, true);
    // The slot stays occupied, so TakeSlot cannot hand this id to another stream while the old one
    // awaits its release.
    stream->freed = true;
    return 1;
}
