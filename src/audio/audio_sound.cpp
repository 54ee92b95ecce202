/*
 * Builds the sound table from the game data, binds each sound to its stored bytes and turns those
 * bytes into something playable. The SOND reader creates the records, the AUDO reader then points
 * them at their entries, and Audio_PrepareAll makes mixer buffers or Ogg references from them, so
 * these steps depend on that order. Sounds keep pointers into the game data image instead of
 * copies, which ties their lifetime to it. The lookups at the end map sound ids, and for names and
 * lengths also voice ids, back to these records.
 */
#include "audio/audio_sound.h"

#include <cstring>

#include "audio/audio_error.h"
#include "audio/audio_group.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/wav_reader.h"
#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "core/runner_options.h"

std::vector<std::unique_ptr<CSound>> g_AudioSounds;
// Runs parallel to g_AudioSounds: slot i names sound i. Both are resized and cleared together, and
// the lookups index one with a position from the other.
std::vector<std::string> g_AudioSoundNames;
std::vector<std::unique_ptr<CSound>> g_AudioBufferSounds;
std::vector<std::unique_ptr<CSound>> g_AudioPlayQueues;
std::vector<std::unique_ptr<CSound>> g_AudioStreams;

namespace {

constexpr uint32_t kSondEntryBytes = 36;

// Kinds 1 to 100 are streamed and count as compressed too, 102 is compressed only and 103 is
// decoded at load. Any other kind, such as 0 or 101, leaves all three flags off and is prepared as
// WAV data.
void SetKind(CSound* sound, int32_t kind) {
    sound->streamed = kind >= 1 && kind <= 100;
    sound->compressed = sound->streamed || kind == 102;
    sound->decodeOnLoad = kind == 103;
}

// The text at a string offset of the file; false (with the error) for one that is not inside it.
bool EntryString(const GameDataImage& image, const GameDataChunk& chunk, uint32_t at, const char* what,
                 const char** text, std::string* error) {
    // An offset of 0 is a valid missing string: the text becomes null and the call succeeds. The
    // caller must already have checked that the four bytes at `at` lie inside the image.
    const uint32_t offset = LE_ReadU32(image.Data() + at);
    *text = offset ? image.String(offset) : nullptr;
    if (offset && !*text) {
        *error = ChunkErrorAt(chunk, at, what);
        return false;
    }
    return true;
}

// The image the sounds point into is freed between passes; their mixer buffers go with them.
void ResetSounds() {
    // Has to come first: the group lists hold plain pointers to these sounds, and a loader thread
    // may still be working on them.
    AudioGroup_ForgetSounds();
    for (std::unique_ptr<CSound>& sound : g_AudioSounds)
        if (sound) sound->FreeData();
    g_AudioSounds.clear();
    g_AudioSoundNames.clear();
}

void ResetGroups() {
    AudioGroup_FreeAll();
}

bool ReadAudo(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    return Audio_WAVs(image, chunk, 0, error);
}

}  // namespace

bool Audio_IsOff() {
    return RunnerOptions.noAudio;
}

// The option flag being set means the engine is on, hence the negation. This switch is independent
// of Audio_IsOff, so callers that need both conditions test both.
bool Audio_EngineOff() {
    return !g_GameOptions.flags[kOptionFlagAudioGroups];
}

// Resets the playback state along with the stored fields. The name is not kept here; Audio_Load
// puts it in g_AudioSoundNames.
void CSound::LoadFromChunk(const char* name, int32_t kind, const char* file, float entryGain, int32_t group,
                           int32_t audo) {
    (void)name;
    fileName = file ? file : "";
    gain = entryGain;
    pitch = 1.0f;
    audoIndex = audo;
    audioGroup = group;
    SetKind(this, kind);
    // A duration that is not positive means not measured yet, and Audio_GetSoundLength then works
    // it out on request.
    duration = -1.0f;
    sampleRate = 0;
    channels = 1;
    sampleFrames = 0;
    startPosition = 0.0f;
    // Stays null until Audio_WAVs binds an entry; Prepare skips a sound without one.
    sampleData = nullptr;
    oggData = nullptr;
    oggLength = 0;
    resolvedPath.clear();
    mixerBuffer = 0;
    fadeEndTime = 0;
}

bool Audio_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ReleaseConsole().Output("Audio_Load()\n");
    ChunkReader r(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    for (uint32_t& offset : offsets) offset = r.U32();
    // The whole offset list is read before anything is reset, so a truncated list leaves the
    // existing tables untouched.
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    ResetSounds();
    g_AudioSounds.resize(offsets.size());
    g_AudioSoundNames.resize(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint32_t at = offsets[i];
        // A zero offset leaves an empty slot, which keeps later sounds at the index the file gives
        // them.
        if (at == 0) continue;
        // The sum is made in 64 bits so that a huge offset cannot wrap around. 36 bytes cover the
        // last field read below, four bytes at +32. The error points at the offset word itself:
        // for i = 3 that is 16 bytes into the chunk, after the count and three offsets.
        if (static_cast<uint64_t>(at) + kSondEntryBytes > image.Size()) {
            *error = ChunkErrorAt(chunk, chunk.offset + 4 + 4 * i, "entry runs past the end of the file");
            return false;
        }
        const uint8_t* entry = image.Data() + at;
        const char* name = nullptr;
        const char* file = nullptr;
        if (!EntryString(image, chunk, at, "name", &name, error)) return false;
        if (!EntryString(image, chunk, at + 12, "file name", &file, error)) return false;
        float entryGain = 0.0f;
        const uint32_t gainBits = LE_ReadU32(entry + 20);
        // Copies the bit pattern, not the value: 0x3F800000 becomes 1.0.
        std::memcpy(&entryGain, &gainBits, sizeof entryGain);
        auto sound = std::make_unique<CSound>();
        sound->LoadFromChunk(name, LE_ReadI32(entry + 4), file, entryGain, LE_ReadI32(entry + 28),
                             LE_ReadI32(entry + 32));
        g_AudioSounds[i] = std::move(sound);
        g_AudioSoundNames[i] = name ? name : "";
    }
    return true;
}

bool Audio_ReadAudoEntries(const GameDataImage& image, const GameDataChunk& chunk,
                           std::vector<const uint8_t*>* entries, std::string* error) {
    ChunkReader r(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    // Slots start as null, and a zero offset keeps its slot that way, so positions still match the
    // audoIndex of the sounds.
    entries->assign(static_cast<size_t>(count), nullptr);
    for (size_t i = 0; i < entries->size(); ++i) {
        const uint32_t at = r.U32();
        if (!r.Ok()) break;
        if (at == 0) continue;
        // The length word and the bytes it counts both lie inside the file.
        if (static_cast<uint64_t>(at) + 4 > image.Size() ||
            static_cast<uint64_t>(at) + 4 + LE_ReadU32(image.Data() + at) > image.Size()) {
            *error = ChunkErrorAt(chunk, chunk.offset + 4 + 4 * i, "entry runs past the end of the file");
            return false;
        }
        (*entries)[i] = image.Data() + at;
    }
    // Also reached by the break above when an offset could not be read.
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    return true;
}

bool Audio_WAVs(const GameDataImage& image, const GameDataChunk& chunk, int groupIndex, std::string* error) {
    ReleaseConsole().Output("Audio_WAVs()\n");
    std::vector<const uint8_t*> entries;
    if (!Audio_ReadAudoEntries(image, chunk, &entries, error)) return false;
    const int count = static_cast<int>(entries.size());
    // Binds only sounds that already exist, so the sound table must be filled before this runs.
    // Sounds of other groups keep the data pointer they have.
    for (const std::unique_ptr<CSound>& sound : g_AudioSounds) {
        if (!sound) continue;
        // Without a group table each sound is moved to group 0, whatever its entry said, and only
        // a call for group 0 binds data.
        if (g_AudioGroups.empty()) {
            sound->audioGroup = 0;
            if (groupIndex != 0) continue;
        } else if (sound->audioGroup != groupIndex) {
            continue;
        }
        // An index outside the chunk leaves the sound without new data instead of failing the
        // load.
        if (sound->audoIndex < 0 || sound->audoIndex >= count) continue;
        sound->sampleData = entries[static_cast<size_t>(sound->audoIndex)];
    }
    return true;
}

bool AudioGroup_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ReleaseConsole().Output("AudioGroup_Load()\n");
    ChunkReader r(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    // Names are gathered locally first, so a bad entry returns before the group table is replaced.
    std::vector<std::string> names(static_cast<size_t>(count));
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t at = r.U32();
        if (!r.Ok()) break;
        if (at == 0) continue;
        // Two steps lead to a name: the list holds the offset of a group entry, and the first word
        // of that entry is the offset of the string.
        if (static_cast<uint64_t>(at) + 4 > image.Size()) {
            *error = ChunkErrorAt(chunk, chunk.offset + 4 + 4 * i, "entry runs past the end of the file");
            return false;
        }
        const char* name = nullptr;
        if (!EntryString(image, chunk, at, "group name", &name, error)) return false;
        names[i] = name ? name : "";
    }
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    // No groups means no table, and an empty table is what makes the other functions treat every
    // sound as group 0.
    if (names.empty()) return true;
    AudioGroup_CreateTable(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) g_AudioGroups[i]->name = std::move(names[i]);
    return true;
}

void Audio_RegisterChunkReaders() {
    Runner_RegisterChunkReader("SOND", Audio_Load, ResetSounds);
    // Registered without a reset: this reader owns no table and only sets pointers in the sounds,
    // which go away with the SOND reset.
    Runner_RegisterChunkReader("AUDO", ReadAudo);
    Runner_RegisterChunkReader("AGRP", AudioGroup_Load, ResetGroups);
}

void Audio_FreeSounds() {
    // The group lists are emptied while the sounds they point to still exist.
    AudioGroup_ForgetSounds();
    for (auto* table : {&g_AudioSounds, &g_AudioBufferSounds, &g_AudioPlayQueues, &g_AudioStreams}) {
        for (std::unique_ptr<CSound>& sound : *table)
            if (sound) sound->FreeData();
        table->clear();
    }
    g_AudioSoundNames.clear();
}

// Does nothing for a sound without bound data or one of another group. Groups are ignored when
// there is no table.
void CSound::Prepare(int groupIndex) {
    if (Audio_IsOff() || !sampleData) return;
    if (g_AudioGroups.empty())
        audioGroup = 0;
    else if (audioGroup != groupIndex)
        return;
    // An entry is a 32-bit length followed by that many bytes; the length was checked against the
    // file when the entries were read.
    const uint32_t length = LE_ReadU32(sampleData);
    const uint8_t* bytes = sampleData + 4;
    // Must be tested before `compressed`, which is also set for streamed sounds. No Ogg data is
    // bound here.
    if (streamed) {
        resolvedPath.clear();
    } else if (decodeOnLoad) {
        // Set before decoding, since DecompressOgg receives only the sound and has to find its
        // input there.
        oggData = bytes;
        oggLength = static_cast<int>(length);
        const uint32_t buffer = DecompressOgg(this);
        if (buffer) {
            Mixer_SetBufferOwnsData(buffer);
            mixerBuffer = static_cast<int>(buffer);
        }
    } else if (compressed) {
        // Stays compressed: only a pointer into the image is kept, so the image must outlive the
        // sound.
        oggData = bytes;
        oggLength = static_cast<int>(length);
    } else {
        const uint32_t buffer = Wav_CreateMixerBuffer(bytes, length);
        if (buffer != 0 && alGetError() == AL_NO_ERROR) mixerBuffer = static_cast<int>(buffer);
    }
}

// Ids of 0 and -1 both mean no buffer. The id becomes -1 after deletion, so a repeated call does
// nothing.
void CSound::FreeBuffer() {
    if (mixerBuffer > 0 && alIsBuffer(static_cast<uint32_t>(mixerBuffer))) {
        const uint32_t id = static_cast<uint32_t>(mixerBuffer);
        alDeleteBuffers(1, &id);
        mixerBuffer = -1;
    }
}

void CSound::FreeData() {
    fileName.clear();
    resolvedPath.clear();
    FreeBuffer();
    oggData = nullptr;
    oggLength = 0;
    queueVoice = nullptr;
}

void Audio_PrepareAll() {
    if (Audio_IsOff() || Audio_EngineOff()) return;
    // Groups get their sound lists first. Only group 0 is then prepared here, which without a
    // group table covers all sounds.
    AudioGroup_AssignSounds();
    for (std::unique_ptr<CSound>& sound : g_AudioSounds)
        if (sound) sound->Prepare(0);
}

namespace {

CSound* Slot(std::vector<std::unique_ptr<CSound>>& table, int base, int id) {
    // Subtracts in 64 bits, so a very negative id cannot overflow on its way to the range test.
    const int64_t index = static_cast<int64_t>(id) - base;
    if (index < 0 || index >= static_cast<int64_t>(table.size())) return nullptr;
    return table[static_cast<size_t>(index)].get();
}

bool InRange(const std::vector<std::unique_ptr<CSound>>& table, int base, int id) {
    return id >= base && static_cast<int64_t>(id) - base < static_cast<int64_t>(table.size());
}

// The sound id of the voice of a voice id, or the id itself; -1 when the voice is gone.
int SoundOfId(int id) {
    if (id < kVoiceIdBase) return id;
    const CAudioVoice* voice = Audio_FindVoice(id);
    return voice ? voice->soundId : -1;
}

}  // namespace

// The id range picks the table and the rest is the slot: 200003 is slot 3 of the play queues. An
// id between two ranges, or past a table's end, gives null.
CSound* Audio_GetSound(int soundId) {
    if (InRange(g_AudioSounds, 0, soundId)) return Slot(g_AudioSounds, 0, soundId);
    if (InRange(g_AudioBufferSounds, kBufferSoundIdBase, soundId))
        return Slot(g_AudioBufferSounds, kBufferSoundIdBase, soundId);
    if (InRange(g_AudioPlayQueues, kPlayQueueIdBase, soundId))
        return Slot(g_AudioPlayQueues, kPlayQueueIdBase, soundId);
    if (InRange(g_AudioStreams, kStreamIdBase, soundId)) {
        CSound* stream = Slot(g_AudioStreams, kStreamIdBase, soundId);
        // A destroyed stream may still occupy its slot while a channel plays it, but lookups by id
        // already treat it as gone.
        return stream && !stream->freed ? stream : nullptr;
    }
    return nullptr;
}

int Audio_FindByName(const char* name) {
    if (!name) return -1;
    int found = -1;
    // Runs to the end without stopping at a match, which is how a later duplicate wins.
    for (size_t i = 0; i < g_AudioSoundNames.size(); ++i)
        if (g_AudioSounds[i] && g_AudioSoundNames[i] == name) found = static_cast<int>(i);
    return found;
}

const char* Audio_GetName(int soundId) {
    static const char kUndefined[] = "<undefined>";
    if (Audio_EngineOff()) return kUndefined;
    const int id = SoundOfId(soundId);
    // Only sound assets have names, so ids outside that table, including -1 for a voice that is
    // gone, end here.
    if (id < 0 || id >= static_cast<int>(g_AudioSoundNames.size()) || !g_AudioSounds[static_cast<size_t>(id)])
        return kUndefined;
    return g_AudioSoundNames[static_cast<size_t>(id)].c_str();
}

float Audio_GetSoundLength(int soundId) {
    if (Audio_IsOff() || Audio_EngineOff()) return -1.0f;
    const int id = SoundOfId(soundId);
    CSound* sound = id < 0 ? nullptr : Audio_GetSound(id);
    if (!sound) return -1.0f;
    // A positive duration is reused, so the work below is done once per sound.
    if (sound->duration > 0.0f) return sound->duration;
    // A group being loaded or gone holds no data the main thread may read.
    if (!AudioGroup_IsLoaded(sound->audioGroup)) return -1.0f;
    // The duration is read back from the record after the Ogg code has looked at the sound.
    if (sound->streamed || sound->compressed) {
        g_OggAudio.ReadSoundInfo(sound);
        return sound->duration;
    }
    if (sound->mixerBuffer <= 0) return sound->duration;
    const uint32_t buffer = static_cast<uint32_t>(sound->mixerBuffer);
    int size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    // Guards the divisions below: fewer than 8 bits would make bits / 8 zero.
    if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // Bytes become frames, then seconds: 176400 bytes in 2 channels of 16 bits are 44100 frames,
    // which at 44100 Hz last 1.0 second.
    sound->duration = static_cast<float>(size / channels / (bits / 8)) / static_cast<float>(frequency);
    return sound->duration;
}
