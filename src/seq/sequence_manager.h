// The sequence manager: sequences, their instances and the sequence elements of rooms.
// Interim: `AddRoomSequences` only records the sequence lists that rooms hand over, until the
// sequences issue builds the "Sequence" layer and its elements.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

// Interim: a sequence is only its index, until sequences are read from the game data.
class CSequence {
public:
    // Interim: reads nothing of the record; the origin stays 0, 0.
    void Load(const uint8_t* record) { m_record = record; }

    int32_t m_index = -1;
    const uint8_t* m_record = nullptr;
    float m_xOrigin = 0, m_yOrigin = 0;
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
