// The per-frame update of a room's sequence instances: bindings on the first update, the play
// head advanced and put through the loop mode, the tracks evaluated under the element's root
// matrix, and the messages and moments the head passed collected and delivered.
#include <vector>

#include "core/timing.h"
#include "seq/hooks.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/track_eval.h"
#include "seq/track_eval_node.h"

namespace {

void RootMatrix(const CSequence* s, const SequenceElementData* e, const SequenceElementLayer& layer,
                Matrix4x4& out) {
    // Exact compares are enough here: they only choose a shortcut, and a scale of 1.001 simply
    // goes through the full build.
    if (s->m_xOrigin == 0 && s->m_yOrigin == 0 && e->m_x == 0 && e->m_y == 0 && e->m_angle == 0 &&
        e->m_scaleX == 1 && e->m_scaleY == 1 && layer.xOffset == 0 && layer.yOffset == 0) {
        SeqMatrix_Identity(out);
        return;
    }
    SeqMatrix_Build(out, s->m_xOrigin, s->m_yOrigin, e->m_scaleX, e->m_scaleY, e->m_angle,
                    e->m_x + layer.xOffset, e->m_y + layer.yOffset);
}

// Bindings run Create events, which may take the element or the instance away.
bool StillThere(CRoom* room, int32_t element_id, CSequenceInstance* instance, SequenceElementData** element,
                SequenceElementLayer* layer) {
    *element = Seq_FindSequenceElement(room, element_id, layer);
    // Both out parameters are refreshed, and the element must still name the same instance, not
    // just exist.
    return *element && CSequenceManager::GetInstance((*element)->m_instanceIndex) == instance;
}

void UpdateElement(CRoom* room, int32_t element_id, float rate) {
    SequenceElementLayer layer;
    SequenceElementData* e = Seq_FindSequenceElement(room, element_id, &layer);
    if (!e) return;
    CSequenceInstance* instance = CSequenceManager::GetInstance(e->m_instanceIndex);
    if (!instance) return;
    instance->m_elementId = element_id;
    // A paused instance gets through until it has started, so its tracks are bound and evaluated
    // once; an update request lets even a finished one through.
    if (!e->m_updateRequest && ((instance->m_paused && instance->m_started) || instance->m_finished)) return;
    instance->m_wrapped = false;
    if (!instance->m_started) {
        instance->m_started = true;
        if (CSequence* s = CSequenceManager::GetSequence(instance->m_sequenceIndex)) {
            {
                const TrackPathScope at_sequence(s);
                instance->BindInstanceTracks(s->m_tracksFirst, -1, -1, layer.id);
                instance->BindAudioTracks(s->m_tracksFirst);
            }
            // The old `e` and `layer` may be stale after the binds, so they are fetched again by
            // id before further use.
            if (!StillThere(room, element_id, instance, &e, &layer)) return;
        }
    }
    CSequence* s = CSequenceManager::GetSequence(instance->m_sequenceIndex);
    if (!s) return;
    const bool moving = !instance->m_paused && !instance->m_finished;
    instance->m_headPositionPrevious = instance->m_headPosition;
    if (moving) {
        float speed = s->m_playbackSpeed;
        // Type 0 divides by the frame rate: with direction and scale at 1, speed 30 at rate 60
        // moves the head 0.5 per update, and a rate of 0 holds it still. Other types add the full
        // speed each update.
        if (s->m_playbackSpeedType == 0) speed = rate > 0 ? speed / rate : 0;
        instance->m_headPosition += instance->m_headDirection * instance->m_speedScale * speed;
    }
    bool finished = false, wrapped = false;
    s->ApplyPlaybackMode(instance->m_headPosition, instance->m_headDirection, finished, wrapped);
    instance->m_wrapped = wrapped;
    Matrix4x4 world;
    RootMatrix(s, e, layer, world);
    {
        const TrackPathScope at_sequence(s);
        CSequenceManager::EvaluateTracks(e, layer, s, instance, &instance->m_rootNodes, instance,
                                         instance->m_headPosition, instance->m_headPositionPrevious,
                                         instance->m_headDirection, world, nullptr, s->m_tracksFirst, false);
    }
    // `moving` dates from before the playback mode ran, so the update that finishes a sequence
    // still collects what the head passed; a requested update of a paused one collects nothing.
    if (moving) {
        CSequence::CollectMessages(instance, s, element_id, rate);
        CSequence::CollectMoments(instance, s, rate);
    }
    if (finished) {
        instance->SetInstancesInSequence(false);
        instance->StopSounds();
    }
    instance->m_finished = finished;
    e->m_updateRequest = 0;
}

}  // namespace

// Collecting and delivering are two phases: pending entries are cleared, the elements are updated,
// and only then do messages and moments run. An element is looked up by id in its turn, so one
// removed meanwhile is skipped.
void CSequenceManager::UpdateSequences(CRoom* room) {
    ClearPendingForUpdate();
    const float rate = static_cast<float>(GameTimer.GetFPS());
    int32_t count = 0;
    const int32_t* ids = Seq_RoomSequenceElements(room, &count);
    // Events run below may change the room's list.
    const std::vector<int32_t> elements(ids, ids + (ids ? count : 0));
    for (int32_t id : elements) UpdateElement(room, id, rate);
    BroadcastMessages();
    RunMoments();
}
