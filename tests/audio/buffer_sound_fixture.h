// The sound engine over a fresh mixer context with the real buffer table, maps and an event log in
// place of the asynchronous request list: what buffer sounds, play queues and recorders post.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/audio_buffer_sound.h"
#include "audio/audio_recorder.h"
#include "audio/hooks.h"
#include "core/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "sound_fixture.h"

namespace sound_test {

// One posted event: its kind, its map's pairs (numbers as integers) and the buffer posted with it.
struct PostedEvent {
    int kind = 0;
    std::map<std::string, std::string> pairs;
    // Stays -1 for an event posted without a buffer, as RecordMapEvent does, so it cannot be taken
    // for a buffer id.
    int buffer = -1;
};

// The list is a function-local static, so it outlives a single test; the fixture empties it in
// SetUp and again in TearDown to keep one test's events out of the next.
inline std::vector<PostedEvent>& PostedEvents() {
    static std::vector<PostedEvent> events;
    return events;
}

// Copies the map into text so that it can be compared after the map is gone. Numbers lose their
// fraction and become integer text: 200000.0 is stored as "200000". An id with no map gives an
// empty result.
inline std::map<std::string, std::string> MapPairs(int mapId) {
    std::map<std::string, std::string> pairs;
    const CDS_Map* map = DsMap_Get(mapId);
    if (!map) return pairs;
    for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
        const RValue& value = map->Find(*key)->value;
        pairs[RValue_StringText(key)] = value.Kind() == kValueNumber
                                            ? std::to_string(static_cast<long long>(value.real))
                                            : std::string(RValue_StringText(&value));
    }
    return pairs;
}

// Takes over the map it is handed: the pairs are copied first, since destroying the map ends the
// life of its keys and values.
inline void RecordMapEvent(int mapId, int kind) {
    PostedEvents().push_back({kind, MapPairs(mapId), -1});
    DsMap_Destroy(mapId);
}

inline void RecordMapBufferEvent(int mapId, int bufferId, int kind) {
    PostedEvents().push_back({kind, MapPairs(mapId), bufferId});
    DsMap_Destroy(mapId);
}

class BufferSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The initialisers fill Saved by position, so their order has to match its fields. They
        // are read before the hooks below are replaced.
        saved = {Audio_BufferGet,          Audio_BufferHold,   Audio_BufferRelease,     Audio_BufferCreate,
                 Audio_CreateMapWithPairs, Audio_PostMapEvent, Audio_PostMapBufferEvent};
        Audio_BufferGet = Buffer_Get;
        Audio_BufferHold = Buffer_Hold;
        Audio_BufferRelease = Buffer_Release;
        Audio_BufferCreate = Buffer_Create;
        Audio_CreateMapWithPairs = DsMap_CreateWithPairs;
        Audio_PostMapEvent = RecordMapEvent;
        Audio_PostMapBufferEvent = RecordMapBufferEvent;
        PostedEvents().clear();
    }
    void TearDown() override {
        // Queues go first, because a buffer sound still held by a queue refuses to be freed.
        // Buffers go after the sounds that hold them, and the hooks are restored after that, since
        // freeing still posts events and releases buffers through them.
        for (size_t i = 0; i < g_AudioPlayQueues.size(); ++i)
            Audio_FreePlayQueue(kPlayQueueIdBase + static_cast<int>(i));
        for (size_t i = 0; i < g_AudioBufferSounds.size(); ++i)
            Audio_FreeBufferSound(kBufferSoundIdBase + static_cast<int>(i));
        Audio_FreeRecorders();
        Buffer_FreeAll();
        Audio_BufferGet = saved.get;
        Audio_BufferHold = saved.hold;
        Audio_BufferRelease = saved.release;
        Audio_BufferCreate = saved.create;
        Audio_CreateMapWithPairs = saved.map;
        Audio_PostMapEvent = saved.post;
        Audio_PostMapBufferEvent = saved.postBuffer;
        PostedEvents().clear();
        SoundTest::TearDown();
    }

    // A fixed buffer of `bytes`, all of them used, holding `fill`.
    static int NewBuffer(int bytes, uint8_t fill = 0x40, int kind = kBufferKindFixed) {
        const int id = Buffer_Create(bytes, kind, 1);
        IBuffer* buffer = Buffer_Get(id);
        for (int i = 0; i < bytes; ++i) buffer->data[i] = fill;
        // A buffer whose used size is still zero counts as empty and gives no sound, so the fill
        // alone would not be enough.
        buffer->used_size = bytes;
        return id;
    }
    // A buffer of 16-bit mono samples.
    static int SampleBuffer(const std::vector<int16_t>& samples) {
        const int bytes = static_cast<int>(samples.size() * 2);
        const int id = NewBuffer(bytes);
        std::memcpy(Buffer_Get(id)->data, samples.data(), static_cast<size_t>(bytes));
        return id;
    }
    // Mixes and advances the test device by `frames`.
    void Mix(int frames) {
        // The output takes two 16-bit values per frame, so 480 frames need 960.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        Mixer_Mix(&device, out.data(), frames, true);
        Mixer_Advance(&device, frames);
    }
    static int BufferBytes(int soundId) {
        // Remains -1 if the query writes nothing, which no expected size matches.
        int size = -1;
        alGetBufferi(static_cast<uint32_t>(Audio_GetSound(soundId)->mixerBuffer), AL_SIZE, &size);
        return size;
    }

    struct Saved {
        IBuffer* (*get)(int32_t);
        bool (*hold)(int32_t);
        void (*release)(int32_t);
        int32_t (*create)(int32_t, int32_t, int32_t);
        int (*map)(int, ...);
        void (*post)(int, int);
        void (*postBuffer)(int, int, int);
    } saved{};
};

}  // namespace sound_test
