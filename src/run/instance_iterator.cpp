/*
 * Turns a target number into a walk over instances, built as a small state machine.
 * InstanceIterator_Init picks the starting phase, and Settle then moves on until it has an
 * instance or the phases run out. An object target passes through its own instance list, the two
 * deferred queues and the deactivated list, in that order. All progress is kept in the iterator
 * struct, which Init must fill before Current or Next is used.
 */
#include "run/instance_iterator.h"

#include "core/gc_roots.h"
#include "room/room.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetSelf = -1;
// Splits object indices from instance ids: 99999 is looked up as an object, 100000 as an id.
constexpr int32_t kFirstInstanceId = 100000;

enum Phase : int32_t {
    kPhaseSingle,
    kPhaseRoom,
    kPhaseAllInstances,
    kPhaseObjectChange,
    kPhaseActivation,
    kPhaseDeactivated,
    kPhaseDone,
};

// Accepts the object itself and its descendants. The deactivated list holds instances of mixed
// objects, so that phase needs this filter.
bool IsOfTarget(const CInstance* instance, const InstanceIterator* it) {
    return instance->m_objectIndex == it->target ||
           (instance->m_object && instance->m_object->InheritsFrom(it->target));
}

// Moves to the next instance the phases yield, starting where the iterator stands.
void Settle(InstanceIterator* it) {
    // A return hands over an instance or the end; a break leaves just the switch, so the loop
    // tries the phase that was set up.
    for (;;) {
        switch (it->phase) {
            // Init has already stored the one instance, so this is reached from Next, and the walk
            // is over.
            case kPhaseSingle:
                it->phase = kPhaseDone;
                return;
            case kPhaseRoom:
                // A null cursor makes current null and ends the walk in the same step, which also
                // covers an empty room.
                it->current = it->cursor;
                if (it->cursor)
                    it->cursor = it->cursor->m_roomNext;
                else
                    it->phase = kPhaseDone;
                return;
            case kPhaseAllInstances:
                if (it->node) {
                    // The node moves on before the instance is handed out, so the iterator then
                    // rests on the following node.
                    it->current = it->node->item;
                    it->node = it->node->next;
                    return;
                }
                it->phase = kPhaseObjectChange;
                it->index = 0;
                break;
            case kPhaseObjectChange: {
                const InstanceQueue& queue = Run_ObjectChangeQueue();
                while (it->index < queue.count) {
                    CInstance* instance = queue.items[it->index++];
                    // Queued instances are matched by exact index; descendants of the target do
                    // not count here.
                    if (instance->m_objectIndex == it->target) {
                        it->current = instance;
                        return;
                    }
                }
                it->phase = kPhaseActivation;
                it->index = 0;
                break;
            }
            case kPhaseActivation: {
                const InstanceQueue& queue = Run_ActivationQueue();
                while (it->index < queue.count) {
                    CInstance* instance = queue.items[it->index++];
                    // An entry counts while its instance is still flagged as being in the
                    // deactivated list.
                    if (instance->m_objectIndex == it->target &&
                        (instance->m_instanceFlags & kInstanceInDeactivatedList)) {
                        it->current = instance;
                        return;
                    }
                }
                it->phase = kPhaseDeactivated;
                // A null cursor makes the next phase end at once, which is how unwanted
                // deactivated instances, or a missing room, are handled.
                it->cursor = it->includeDeactivated && Run_Room ? Run_Room->m_deactivated.first : nullptr;
                break;
            }
            case kPhaseDeactivated:
                while (CInstance* instance = it->cursor) {
                    it->cursor = instance->m_roomNext;
                    if (IsOfTarget(instance, it)) {
                        it->current = instance;
                        return;
                    }
                }
                it->phase = kPhaseDone;
                break;
            default:
                // Calling Next past the end lands here again and keeps giving null.
                it->current = nullptr;
                return;
        }
    }
}

}  // namespace

void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool include_deactivated) {
    *it = InstanceIterator{};
    it->target = target;
    it->includeDeactivated = include_deactivated;
    it->phase = kPhaseSingle;
    switch (target) {
        case kTargetGlobal:
            // The cast just carries the pointer. A caller has to check m_kind before using it as
            // an instance, as Instance_DestroyTarget does.
            it->current = reinterpret_cast<CInstance*>(g_pGlobalObject);
            return;
        case kTargetSelf:
            it->current = self;
            return;
        case kTargetOther:
            it->current = other;
            return;
        case kTargetAll:
            it->phase = kPhaseRoom;
            it->cursor = Run_Room ? Run_Room->m_active.first : nullptr;
            Settle(it);
            return;
        default:
            break;
    }
    if (target >= kFirstInstanceId) {
        it->current = InstanceIdMap_Find(target);
        return;
    }
    it->object = Object_Data(target);
    if (!it->object) {
        // An unknown object gives an empty walk without an error.
        it->phase = kPhaseDone;
        return;
    }
    it->phase = kPhaseAllInstances;
    it->node = it->object->m_allInstances.First();
    Settle(it);
}

CInstance* InstanceIterator_Current(const InstanceIterator* it) {
    return it->phase == kPhaseDone && it->current == nullptr ? nullptr : it->current;
}

void InstanceIterator_Next(InstanceIterator* it) {
    // Must be cleared first: the single phase ends without touching current, and would otherwise
    // yield its instance forever.
    it->current = nullptr;
    Settle(it);
}
