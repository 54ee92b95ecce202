// Sequences and the sequence manager: the sequence object, the sequence table, the prepare step
// that turns event-function ids into methods, and the freeing at game end.
// Interim: sequence instances are a plain slot table, `AddRoomSequences` only records the lists
// rooms hand over, and the playback and sprite-frame operations are the layers' first cut, until
// instances, playback and keyframe stores land.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hash_map.h"
#include "seq/sequence_object.h"

class ChunkReader;
class CRoom;
class CSequenceBaseTrack;
class CMessageEventKey;
class CSpriteFramesTrackKey;
class CMomentEventKey;
template <typename KeyPtr>
class CKeyFrameStore;

// The method properties the event-function map's indices name, 0 to 6.
extern const char* const kSequenceEventNames[7];

using SequenceEventMap = CHash<int32_t, HashKeyInt>;

class CSequence : public CSequenceBaseClass {
public:
    enum LoopMode : int32_t { kOnce = 0, kLoop = 1, kPingPong = 2 };

    // Defines the seven event properties and "event_broadcast_message" as -1.
    CSequence();
    ~CSequence() override;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;

    // Wraps (loop), reflects (ping-pong, flipping the speed factor) or clamps (once) the head
    // into 0 .. length.
    void ApplyPlaybackMode(float* head, float* speed_factor) const;
    // The first track is a sprite-frames track.
    bool HasSpriteFramesTrack() const;
    // The key of that track's keyframe whose interval holds the position, found by halving; null
    // when none does.
    const CSpriteFramesTrackKey* FindSpriteFramesKey(float position) const;
    // Interim: records the call.
    void CollectMessageEvents(int32_t element_id, float rate, float playback_speed, float speed_factor,
                              float old_position, float new_position);

    // Fills the sequence from the sequence record at the reader's position, leaving the reader
    // after it; nothing for a null argument. False (the reader's error set) when the record does
    // not hold.
    static bool LoadFromRecord(CSequence* sequence, ChunkReader* record);

    int32_t m_id = -1;
    char* m_name = nullptr;
    int32_t m_loopMode = kOnce;
    float m_playbackSpeed = 30;
    int32_t m_playbackSpeedType = 0;
    float m_length = 0;
    float m_xOrigin = 0, m_yOrigin = 0;
    float m_volume = 1;
    bool m_fromGameData = false;
    CKeyFrameStore<CMessageEventKey*>* m_messageEventKeyframes;
    CKeyFrameStore<CMomentEventKey*>* m_momentKeyframes;
    CSequenceBaseTrack* m_tracksFirst = nullptr;
    CSequenceBaseTrack* m_tracksLast = nullptr;
    int32_t m_eventFunctionCount = 0;
    SequenceEventMap* m_eventFunctions;  // event index -> function id

    struct MessageCollection {
        int32_t elementId;
        float rate, playbackSpeed, speedFactor, oldPosition, newPosition;
    };
    std::vector<MessageCollection> m_collected;
};

// Interim: the fields rooms set when a sequence element comes to life.
class CSequenceInstance {
public:
    int32_t m_id = -1;
    int32_t m_sequenceIndex = -1;
    float m_headPosition = 0;
    float m_speedScale = 1.0f;
    CSequence* m_sequence = nullptr;
};

class CSequenceManager {
public:
    // ---- The sequence table: slots doubling from 1, a sequence's id its slot, each sequence
    // pinned for the collector while it is in the table. ----
    static CSequence* NewSequence();
    static CSequence* GetSequence(int32_t index);
    static bool SequenceExists(int32_t index);
    static const char* GetSequenceName(int32_t index);
    // The first sequence in slot order with exactly that name; unnamed sequences never match.
    static CSequence* FindSequence(const char* name);
    static int32_t FindSequenceIndex(const char* name);
    // Empties the sequence's slot and unpins it; refused (false) for a sequence of the game data
    // or one the table does not hold.
    static bool RemoveSequence(CSequence* sequence);
    static bool HasSequence(const CSequence* sequence);
    static int32_t SequenceSlotCount();
    static int32_t SequenceLiveCount();
    // Unpins every sequence and instance and empties both tables.
    static void Clear();

    // The room record's sequence list: its sequence indices in list order.
    static void AddRoomSequences(CRoom* room, const std::vector<int32_t>& sequences);

    struct RoomSequences {
        CRoom* room;
        std::vector<int32_t> sequences;
    };
    // What rooms have handed over, in call order; cleared by ClearRoomSequences.
    static const std::vector<RoomSequences>& HandedRoomSequences();
    static void ClearRoomSequences();

    // Interim sequence instances: a slot table of at most `InstanceCapacity` live instances (ids
    // are slots); CreateInstance answers null when it is full.
    static CSequenceInstance* CreateInstance();
    static CSequenceInstance* GetInstance(int32_t id);
    static void DestroyInstance(CSequenceInstance* instance);
    static int32_t LiveInstanceCount();
    static void SetInstanceCapacity(int32_t capacity);
    // Interim: runs no event method; records (instance id, event type) for the tests.
    static void PerformInstanceEvent(CSequenceInstance* instance, int32_t event_type, int32_t subtype);
    struct PerformedEvent {
        int32_t instanceId;
        int32_t eventType;
    };
    static const std::vector<PerformedEvent>& PerformedEvents();
    // Clear, forgets the recorded events, capacity back to 1024.
    static void ResetForTest();
};

// The prepare chain's step: each sequence's event-function ids become methods in its event
// properties. Always true.
bool Sequence_Prepare();
// Game end: the sequence and instance tables and the curve list are emptied and unpinned; the
// final collection frees the objects.
void Sequence_FreeAll();
