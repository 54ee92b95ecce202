// The sequence manager: sequences, their instances and the sequence elements of rooms.
// Interim: `AddRoomSequences` only records the sequence lists that rooms hand over, until the
// sequences issue builds the "Sequence" layer and its elements.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

// One key of a sprite-frames track (track kind 13): from `time` for `length` frames (up to the
// next key's time when it stretches) the sprite shows `frame`.
struct SpriteFramesKey {
    float time = 0;
    float length = 1;
    bool stretch = false;
    int32_t frame = 0;
};

// Interim: a sequence is its index, length, playback mode and at most a sprite-frames track, with
// the broadcast messages it was asked to collect recorded, until sequences are read from the game
// data.
class CSequence {
public:
    enum PlaybackMode : int32_t { kLoop = 0, kPingPong = 1, kOnce = 2 };

    // Wraps (loop), reflects (ping-pong, flipping the speed factor) or clamps (once) the head
    // into 0 .. length.
    void ApplyPlaybackMode(float* head, float* speed_factor) const;
    // The key of the sprite-frames track whose interval holds the position, found by halving;
    // null when none does.
    const SpriteFramesKey* FindSpriteFramesKey(float position) const;
    // Interim: records the call.
    void CollectMessageEvents(int32_t element_id, float rate, float playback_speed, float speed_factor,
                              float old_position, float new_position);

    // Interim: reads nothing of the record; the origin stays 0, 0.
    void Load(const uint8_t* record) { m_record = record; }

    int32_t m_index = -1;
    const uint8_t* m_record = nullptr;
    float m_xOrigin = 0, m_yOrigin = 0;
    float m_length = 0;
    int32_t m_playbackMode = kLoop;
    bool m_hasSpriteFramesTrack = false;          // the first track is a sprite-frames track
    std::vector<SpriteFramesKey> m_spriteFrames;  // sorted by time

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
    // Interim: no sequences are loaded yet; tests add them.
    static CSequence* GetSequence(int32_t index);
    static void AddSequenceForTest(int32_t index);
    // Interim: runs no event method; records (instance id, event type) for the tests.
    static void PerformInstanceEvent(CSequenceInstance* instance, int32_t event_type, int32_t subtype);
    struct PerformedEvent {
        int32_t instanceId;
        int32_t eventType;
    };
    static const std::vector<PerformedEvent>& PerformedEvents();
    // Destroys every instance and sequence, forgets the recorded events, capacity back to 1024.
    static void ResetForTest();
};

// The prepare chain's step for the sequences. Interim: true, there is nothing to prepare yet.
bool Sequence_Prepare();
