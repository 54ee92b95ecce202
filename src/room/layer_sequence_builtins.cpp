// The sequence element built-ins: creating and destroying sequence elements, placing them, and
// driving the sequence instance an element of the running room plays. Setters of the placement
// mark the element's change flags so that a paused or finished instance is placed once more.
#include <cmath>
#include <cstdint>

#include "core/console.h"
#include "core/runtime_error.h"
#include "room/layer_builtins.h"
#include "room/layer_builtins_detail.h"
#include "room/room.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_object.h"

using namespace layer_builtins;

namespace {

// Change flag bits that the sequence evaluation reads.
constexpr uint32_t kChangedAngle = 0x100, kChangedPosition = 0x4000, kChangedScale = 0x8000;

// The cast relies on the element type passed along with the lookup. Callers must check the
// argument count first, since args[0] is read here.
CLayerSequenceElement* SequenceArgument(const RValue* args) {
    return static_cast<CLayerSequenceElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, 0, eLayerElementType_Sequence));
}

// Goes from the id in args[0] to the element and from there to the instance by index. Null means
// either no such element or no instance behind it, and callers treat both alike.
CSequenceInstance* InstanceArgument(const RValue* args) {
    const CLayerSequenceElement* e = SequenceArgument(args);
    return e ? CSequenceManager::GetInstance(e->m_instanceIndex) : nullptr;
}

// A name, a sequence object, or else an index.
CSequence* SequenceOfValue(const RValue* args, int index) {
    const RValue& value = args[index];
    if (value.Kind() == kValueString) return CSequenceManager::FindSequence(Arg_GetString(args, index));
    if (value.Kind() == kValueStruct) {
        // The kind is tested before the cast, since a struct argument may be any object.
        if (!value.obj || value.obj->m_kind != kObjectSequence) return nullptr;
        auto* sequence = static_cast<CSequence*>(value.obj);
        // An object of the right kind still counts only while the manager knows it; otherwise it
        // is treated as not found.
        return CSequenceManager::HasSequence(sequence) ? sequence : nullptr;
    }
    // Whatever is neither a string nor a struct is converted to an integer index.
    return CSequenceManager::GetSequence(Arg_GetInt32(args, index));
}

void SetObject(RValue& result, HbObjectBase* object) {
    // The old value is released before the object overwrites it. Callers have usually stored their
    // default of -1 there already.
    RValue_Free(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = kValueStruct;
}

// One of the five placement setters: the console names the built-in for a missing element.
template <typename Apply>
void Placement(RValue& result, int argc, RValue* args, const char* name, uint32_t changed, Apply apply) {
    // The result is -1 on success too: these setters have nothing to report.
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return;
    CLayerSequenceElement* e = SequenceArgument(args);
    if (!e) {
        DebugConsole().Output("%s() - invalid sequence element specified", name);
        return;
    }
    apply(*e, Arg_GetFloat(args, 1));
    // Bits are added, not replaced, so several changes before the next evaluation add up: moving x
    // and then turning gives 0x4000 | 0x100 = 0x4100.
    e->m_updateRequest |= changed;
}

// A built-in acting on the element's instance: `missing` when there is none.
template <typename Act>
void OnInstance(RValue& result, int argc, RValue* args, int expected, const char* name, double missing,
                Act act) {
    // The default goes in first, so a wrong count or a missing instance needs no further handling;
    // an act that has a result overwrites it.
    SetReal(result, missing);
    if (!CountIs(argc, expected, name)) return;
    // Looked up only after the count check, because it reads args[0]. A missing instance is silent
    // here, unlike the missing element in Placement.
    if (CSequenceInstance* instance = InstanceArgument(args)) act(*instance);
}

}  // namespace

// Takes layer, x, y and sequence. Layer and sequence are both resolved before an element is made,
// so the error exits have nothing to clean up.
void F_LayerSequenceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 4, "layer_sequence_create")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    // Without a target room there is no layer either, so both cases end in the same error.
    CLayer* layer = room ? LayerArgument(room, args, 0) : nullptr;
    if (!layer) {
        Runtime_Error("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    const CSequence* sequence = SequenceOfValue(args, 3);
    if (!sequence) {
        Runtime_Error("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
    element->m_x = static_cast<float>(Arg_GetReal(args, 1));
    element->m_y = static_cast<float>(Arg_GetReal(args, 2));
    // The element keeps the sequence's id, not a pointer, whether the script passed a name, an
    // object or an index.
    element->m_sequenceIndex = sequence->m_id;
    // The script gets what AddElement returns. The last argument tells it whether the target is
    // the running room.
    SetReal(result, CLayerManager::AddElement(room, layer, element, room == Run_Room));
}

void F_LayerSequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_sequence_destroy")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    // The destroy event runs first, while the element and its instance still exist. An element
    // without an instance gets no event but is removed all the same.
    if (CSequenceInstance* instance = InstanceArgument(args))
        CSequenceManager::PerformInstanceEvent(instance, 1, 0);
    // Whatever kind the element is; the destroy event may have taken it already.
    CLayerManager::RemoveElement(room, Arg_GetInt32(args, 0), true, false);
}

void F_LayerSequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementOnLayer(result, argc, args, "layer_sequence_exists", eLayerElementType_Sequence);
}

// Shares its change bit with the y setter: moving along either axis marks the whole position.
void F_LayerSequenceX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Placement(result, argc, args, "layer_sequence_x", kChangedPosition,
              [](CLayerSequenceElement& e, float v) { e.m_x = v; });
}

void F_LayerSequenceY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Placement(result, argc, args, "layer_sequence_y", kChangedPosition,
              [](CLayerSequenceElement& e, float v) { e.m_y = v; });
}

// Stores the angle as given, without wrapping it into one turn, so the getter returns the same
// number.
void F_LayerSequenceAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Placement(result, argc, args, "layer_sequence_angle", kChangedAngle,
              [](CLayerSequenceElement& e, float v) { e.m_angle = v; });
}

// Shares its change bit with the y scale setter.
void F_LayerSequenceXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Placement(result, argc, args, "layer_sequence_xscale", kChangedScale,
              [](CLayerSequenceElement& e, float v) { e.m_scaleX = v; });
}

void F_LayerSequenceYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Placement(result, argc, args, "layer_sequence_yscale", kChangedScale,
              [](CLayerSequenceElement& e, float v) { e.m_scaleY = v; });
}

void F_LayerSequenceHeadPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 2, "layer_sequence_headpos", -1, [&](CSequenceInstance& instance) {
        float p = Arg_GetFloat(args, 1);
        // Written as a negated test because each comparison with NaN is false: p <= 0 would let
        // NaN through.
        if (!(p > 0)) p = 0;  // NaN too
        // The length itself is allowed as a position: with length 60, 75 becomes 60 and -5 has
        // already become 0. If the sequence is not found, only the lower bound holds.
        if (const CSequence* s = CSequenceManager::GetSequence(instance.m_sequenceIndex))
            if (p > s->m_length) p = s->m_length;
        // Both positions are set together, so that the jump leaves no stretch between previous and
        // current head.
        instance.m_headPosition = instance.m_headPositionPrevious = p;
    });
}

void F_LayerSequenceHeadDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 2, "layer_sequence_headdir", -1, [&](CSequenceInstance& instance) {
        // Only the sign counts: -2.5 gives -1 and 0.1 gives 1. Zero and NaN match neither test and
        // keep the direction.
        const float d = Arg_GetFloat(args, 1);
        if (d > 0) instance.m_headDirection = 1;
        if (d < 0) instance.m_headDirection = -1;
    });
}

void F_LayerSequencePause(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_pause", -1,
               [](CSequenceInstance& instance) { instance.Pause(); });
}

void F_LayerSequencePlay(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_play", -1, [](CSequenceInstance& instance) {
        instance.Play();
        // An instance that was only paused goes on from where its head stands; the rewind below is
        // for a finished one.
        if (!instance.m_finished) return;
        if (instance.m_headDirection < 0) {
            // Playing backwards restarts near the end: length 60 puts the head at 59. Playing
            // forwards restarts at 0. Previous and current position move together, as in the head
            // position setter.
            if (const CSequence* s = CSequenceManager::GetSequence(instance.m_sequenceIndex))
                instance.m_headPosition = instance.m_headPositionPrevious = s->m_length - 1;
        } else {
            instance.m_headPosition = instance.m_headPositionPrevious = 0;
        }
        // Cleared in both directions, even if the sequence was not found and the head stayed where
        // it was.
        instance.m_finished = false;
    });
}

void F_LayerSequenceSpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The factor is stored as given, zero and negative values included.
    OnInstance(result, argc, args, 2, "layer_sequence_speedscale", -1,
               [&](CSequenceInstance& instance) { instance.m_speedScale = Arg_GetFloat(args, 1); });
}

// This getter and the four after it read the element, not the sequence instance, so they do not
// depend on one existing.
void F_LayerSequenceGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sequence_get_x", -1, SequenceArgument,
           [](const CLayerSequenceElement& e) { return e.m_x; });
}

void F_LayerSequenceGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sequence_get_y", -1, SequenceArgument,
           [](const CLayerSequenceElement& e) { return e.m_y; });
}

void F_LayerSequenceGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sequence_get_angle", -1, SequenceArgument,
           [](const CLayerSequenceElement& e) { return e.m_angle; });
}

void F_LayerSequenceGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sequence_get_xscale", -1, SequenceArgument,
           [](const CLayerSequenceElement& e) { return e.m_scaleX; });
}

void F_LayerSequenceGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sequence_get_yscale", -1, SequenceArgument,
           [](const CLayerSequenceElement& e) { return e.m_scaleY; });
}

// The default of -1 stands apart from positions set by layer_sequence_headpos, which are never
// below 0.
void F_LayerSequenceGetHeadPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_get_headpos", -1,
               [&](CSequenceInstance& instance) { SetReal(result, instance.m_headPosition); });
}

void F_LayerSequenceGetHeadDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The default is 1 here, because -1 is a real answer: playing backwards. A missing instance
    // therefore reads as playing forwards.
    OnInstance(result, argc, args, 1, "layer_sequence_get_headdir", 1,
               [&](CSequenceInstance& instance) { SetReal(result, instance.m_headDirection); });
}

void F_LayerSequenceGetSequence(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_get_sequence", -1, [&](CSequenceInstance& instance) {
        // Returns the sequence object itself, not its index. The -1 stays if the instance's index
        // no longer leads to a sequence.
        if (CSequence* s = CSequenceManager::GetSequence(instance.m_sequenceIndex)) SetObject(result, s);
    });
}

// A wrong count raises its own runtime error here instead of going through CountIs. On success the
// script receives the instance object, not an index.
void F_LayerSequenceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("layer_sequence_get_instance() - wrong number of arguments");
        return;
    }
    if (CSequenceInstance* instance = InstanceArgument(args)) SetObject(result, instance);
}

void F_LayerSequenceIsPaused(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Three answers are possible: 1, 0, and -1 when there is no instance.
    OnInstance(result, argc, args, 1, "layer_sequence_is_paused", -1,
               [&](CSequenceInstance& instance) { SetReal(result, instance.m_paused ? 1 : 0); });
}

void F_LayerSequenceIsFinished(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_is_finished", -1,
               [&](CSequenceInstance& instance) { SetReal(result, instance.m_finished ? 1 : 0); });
}

void F_LayerSequenceGetSpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_get_speedscale", -1,
               [&](CSequenceInstance& instance) { SetReal(result, instance.m_speedScale); });
}

void F_LayerSequenceGetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    OnInstance(result, argc, args, 1, "layer_sequence_get_length", -1, [&](CSequenceInstance& instance) {
        // The length belongs to the sequence, so it is looked up through the instance's index;
        // without the sequence the result stays -1.
        if (const CSequence* s = CSequenceManager::GetSequence(instance.m_sequenceIndex))
            SetReal(result, s->m_length);
    });
}

// The argument is a sequence index, not an element id: the answer is true if some sequence element
// in the target room uses that sequence. With elements on sequences 2 and 4, asking for 4 gives
// true and 3 gives false.
void F_SequenceInstanceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (!CountIs(argc, 1, "sequence_instance_exists")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    const int32_t index = Arg_GetInt32(args, 0);
    const RoomIdList& ids = room->m_sequenceElementIds;
    for (int32_t i = 0; i < ids.count; ++i) {
        // The list holds ids only, so each is resolved again, and one that finds no element is
        // skipped.
        const CLayerElementBase* e = CLayerManager::GetElementFromID(room, ids.ids[i], nullptr);
        // The type test has to come before the cast on the next line.
        if (e && e->m_type == eLayerElementType_Sequence &&
            static_cast<const CLayerSequenceElement*>(e)->m_sequenceIndex == index) {
            SetBool(result, true);
            // One match is enough, so the walk ends here.
            return;
        }
    }
}
