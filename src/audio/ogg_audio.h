// Ogg Vorbis decoding: the channel record that decodes a sound a buffer ahead of playback into
// two alternating mixer buffers, the in-memory read callbacks, the one-time header read and the
// whole-sound decode of decode-on-load sounds.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct CSound;
struct CAudioVoice;
struct SOggMessages;
struct SOggThread;
struct SOggSyncGroup;

// Bytes in each half of a channel's decode area: one mixer buffer's worth.
constexpr int kOggHalfBytes = 16384;
constexpr int kOggDecodeAreaBytes = 2 * kOggHalfBytes;

// Request bits of a channel's command byte.
constexpr uint8_t kOggCommandPlay = 1;
constexpr uint8_t kOggCommandLoop = 2;
constexpr uint8_t kOggCommandStartPaused = 4;
constexpr uint8_t kOggCommandStop = 8;
constexpr uint8_t kOggCommandSeek = 0x10;

struct SOggChannel {
    SOggChannel();
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Takes the mixer source, makes the two mixer buffers and the decode area.
    void Init(uint32_t mixerSource);
    // Deletes the buffers and the area and closes the decoder.
    void Release();
    // Decodes up to one half into `buffer`; the bytes decoded, 0 on error or at the end.
    int FillBuffer(SOggMessages* group, uint32_t buffer, bool looping);
    // Opens the decoder over the sound's Ogg bytes; the decoder's result (0 on success).
    int OpenMemory(CSound* sound);
    // Opens a streamed sound's resolved file or a sound's bytes in memory; 0 on success. The
    // failures are logged to `log` when given.
    int OpenSound(CSound* sound, SOggMessages* log);
    void CloseDecoder();
    // Decodes up to one half and adds it, with the gain ramped from the previous gain to the
    // sound's, into the group's current half; the bytes decoded.
    int DecodeAndMix(SOggSyncGroup* group, bool looping);
    // Decodes up to one half into the current half: the bytes, -1 after a decode error. At the end
    // a looping channel rewinds, to the start or (sync members) to the position within its length.
    int DecodeHalf(SOggMessages* log, bool looping, bool rewindToStart);

    OggVorbis_File decoder;
    bool decoderOpen = false;
    vorbis_info* info = nullptr;
    uint8_t* decodeArea = nullptr;
    int half = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int channelIndex = -1;
    CSound* sound = nullptr;
    CAudioVoice* voice = nullptr;
    uint32_t memoryOffset = 0;
    int streamState = 0;  // 0 closed, 1 once, 2 looped, 3 playing out
    bool buffersMade = false;
    bool active = false;
    uint8_t command = 0;
    // From the thread taking a play command until the source is started, under the group's lock;
    // a pause asked for meanwhile is kept for the start.
    bool starting = false;
    bool pauseAfterStart = false;
    CSound* pendingSound = nullptr;
    CAudioVoice* pendingVoice = nullptr;
    uint32_t listenerMask = 0;
    int buffersCompleted = 0;
    int seekMilliseconds = 0;
    float seekSeconds = 0.0f;
    float previousGain = 1.0f;
    int64_t position = 0;
    int64_t length = std::numeric_limits<int64_t>::max();
};

// The decoder's callbacks over a channel's sound in memory; the datasource is the channel.
size_t OggMem_Read(void* destination, size_t size, size_t count, void* channel);
int OggMem_Seek(void* channel, ogg_int64_t offset, int whence);
int OggMem_Close(void* channel);
long OggMem_Tell(void* channel);
extern const ov_callbacks kOggMemCallbacks;

// Fills the sound's duration, sample rate, channels and frames from its Ogg header.
void Ogg_ReadInfo(CSound* sound);
// Decodes the whole sound into a new mixer buffer (the caller makes it own the data); 0 on failure.
uint32_t DecompressOgg(CSound* sound);

// The Ogg manager: channel i belongs to thread group i mod 4 as its slot i / 4 and plays on voice
// source i; sync groups live in a table of their own.
struct COggAudio {
    static constexpr int kMaxGroups = 4;
    static constexpr int kSyncGroupGrowth = 8;

    // Thread groups are made here and started on first use.
    void Init(int groups, int voiceSources);
    // Ends every thread group and sync group; returns once their threads have ended.
    void Shutdown();
    // Ends every stream the same way, so that none reads a sound after this returns; the thread
    // groups start again on their next play.
    void StopAll();
    // The slot (or sync-group member) the sound plays on; -1 on failure.
    int PlaySound(CSound* sound, CAudioVoice* voice, int syncGroup);
    void StopChannel(int sourceIndex);
    void PauseChannel(int sourceIndex);
    void ResumeChannel(int sourceIndex, CAudioVoice* voice);
    SOggChannel* FindChannel(int sourceIndex, int syncGroup);
    // Resolves a streamed sound's bundle file, then reads its header.
    void ReadSoundInfo(CSound* sound);

    // Main thread, every frame: prints the workers' messages, runs the polled groups, hands
    // finished voices back, frees freed streams nothing plays and sync groups that failed.
    void Update(std::vector<CAudioVoice*>& voices);
    void SuspendAll();
    void ResumeAll();

    // The new group's index, -1 when its thread cannot be created.
    int CreateSyncGroup(bool looping);
    void DestroySyncGroup(int index);
    void PlaySyncGroup(int index);
    void StopSyncGroup(int index);
    void PauseSyncGroup(int index);
    void ResumeSyncGroup(int index);
    bool SyncGroupIsPlaying(int index);
    // Seconds; -1 for a missing group.
    double SyncGroupGetPosition(int index);
    void SetDebugSyncGroup(int index) { debugSyncGroup = index; }
    // The selected group's buffers and members on the debug overlay.
    void DrawSyncGroupDebug();

    SOggSyncGroup* SyncGroup(int index);

    SOggThread* groups = nullptr;
    int groupCount = kMaxGroups;
    int channelCount = 0;
    int syncCapacity = 0;
    int syncCount = 0;  // slots in use, never lowered
    SOggSyncGroup** syncGroups = nullptr;
    int debugSyncGroup = -1;

private:
    // The group of the source, started if needed; none when it cannot start.
    SOggThread* StartedGroup(int sourceIndex);
    bool PlayedByActiveChannel(const CSound* sound);
};

extern COggAudio g_OggAudio;
