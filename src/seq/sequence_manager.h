// Sequences and the sequence manager: the sequence object, the sequence table, the prepare step
// that turns event-function ids into methods, the freeing at game end; the table of sequence
// instances, their per-frame update with track evaluation, and the sequences' events.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hash_map.h"
#include "seq/sequence_object.h"

class ChunkReader;
struct RValue;
class CRoom;
class CSequenceInstance;
class TrackEvalNode;
struct GCGeneration;
struct Matrix4x4;
struct SequenceElementData;
struct SequenceElementLayer;
class CSequenceBaseTrack;
class CMessageEventKey;
class CSpriteFramesTrackKey;
class CMomentEventKey;
class CKeyframeBase;
template <typename KeyPtr>
class CKeyFrameStore;

// The method properties the event-function map's indices name, 0 to 6.
extern const char* const kSequenceEventNames[7];

using SequenceEventMap = CHash<int32_t, HashKeyInt>;

class CSequence : public CSequenceBaseClass {
public:
    enum LoopMode : int32_t { kOnce = 0, kLoop = 1, kPingPong = 2 };

    // Its script class (see InitScriptObject).
    CSequence();
    ~CSequence() override;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;

    // The script class "Sequence" and, on the sequence itself, the seven event properties and
    // "event_broadcast_message", each -1.
    static void InitScriptObject(CSequence* sequence);

    // The loop mode applied to a head: once clamps to 0 .. length (finishing and wrapping at the
    // end it travels to), loop wraps, ping-pong reflects and turns the direction.
    void ApplyPlaybackMode(float& head, float& direction, bool& finished, bool& wrapped) const;
    // The first track is a sprite-frames track.
    bool HasSpriteFramesTrack() const;
    // The key of that track's keyframe active at the position; null when none is.
    const CSpriteFramesTrackKey* FindSpriteFramesKey(float position) const;
    // Every object index the instance tracks' keys use, once each in the order first met, nested
    // sequences included.
    std::vector<int32_t> GetObjects() const;

    // The broadcast messages and moments the instance's head passed this frame, onto the pending
    // lists (the messages tagged with the element id).
    static void CollectMessages(CSequenceInstance* instance, CSequence* sequence, int32_t element_id,
                                float rate);
    static void CollectMoments(CSequenceInstance* instance, CSequence* sequence, float rate);
    // A sprite's own sequence's messages passed from `from` to `to`, onto the pending sprite
    // messages tagged with the source id.
    static void CollectMessageEvents(CSequence* sprite_sequence, int32_t source_id, float rate,
                                     float speed_factor, float direction, float from, float to);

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

    bool m_nestingReported = false;  // the console has been told it nests too deeply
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

    // The room record's sequence list: a layer "Sequence" with an element at (0, 0) for each
    // index naming an existing sequence, once the list holds any.
    static void AddRoomSequences(CRoom* room, const std::vector<int32_t>& sequences);

    // ---- Sequence instances: slots doubling from 1, an instance's index its slot, each pinned
    // for the collector while it is in the table. ----
    static CSequenceInstance* CreateInstance();
    // Releases its game instances and audio, empties its slot and unpins it; null is ignored.
    static void DestroyInstance(CSequenceInstance* instance);
    static CSequenceInstance* GetInstance(int32_t index);
    static int32_t InstanceSlotCount();
    static int32_t InstanceLiveCount();

    // The per-frame update of the room's sequence elements, in room order, ending with the
    // broadcast of the messages and the moments it collected.
    static void UpdateSequences(CRoom* room);
    // Evaluates one sibling list of tracks into the node list (see track_eval.cpp).
    static void EvaluateTracks(SequenceElementData* element, const SequenceElementLayer& layer,
                               CSequence* sequence, CSequenceInstance* instance, TrackEvalNode** nodes,
                               HbObjectBase* owner, float head, float previous_head, float direction,
                               Matrix4x4& world, CSequenceBaseTrack* parent_track, CSequenceBaseTrack* first,
                               bool force);

    // ---- Events ----
    static void BroadcastMessages();
    static void BroadcastSpriteMessages();
    static void ClearSpriteMessages();
    // Empties the broadcast-message and moment lists (each update starts so).
    static void ClearPendingForUpdate();
    static void RunMoments();
    // The sequences' method of that event for every playing sequence element of the room.
    static void PerformEvent(CRoom* room, int32_t event_type, int32_t subtype);
    // The method of that event (not the Other ones) of one instance's sequence.
    static void PerformInstanceEvent(CSequenceInstance* instance, int32_t event_type, int32_t subtype);
    // The method name an event calls; null for events without one.
    static const char* EventMethodName(int32_t event_type, int32_t subtype);

    // The pending lists as the broadcasts and moments will read them.
    struct PendingEntry {
        CKeyframeBase* keyframe;
        int32_t id;                   // element id or source id
        CSequenceInstance* instance;  // moments only
    };
    struct PendingList {
        PendingEntry* entries = nullptr;
        int32_t count = 0;
        int32_t capacity = 0;
    };
    static const PendingList& PendingMessages();
    static const PendingList& PendingMoments();
    static const PendingList& PendingSpriteMessages();
    // What the three lists hold, as the collector's roots while entries wait.
    static void MarkPending(GCGeneration* generation);
};

// A script's sequence value: a name (the first sequence with it), a sequence struct, or else an
// id of the sequence table; null when it names none.
CSequence* Sequence_GetFromValue(const RValue* value);

// The prepare chain's step: each sequence's event-function ids become methods in its event
// properties. Always true.
bool Sequence_Prepare();
// Game end: the sequence and instance tables and the curve list are emptied and unpinned; the
// final collection frees the objects.
void Sequence_FreeAll();
