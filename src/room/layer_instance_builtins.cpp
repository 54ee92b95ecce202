// The layer built-ins for instances: moving an instance onto a layer, asking whether a layer holds
// an instance or an object, destroying every instance on a layer and switching their activation.
#include "core/console.h"
#include "room/layer_builtins.h"
#include "room/layer_builtins_detail.h"
#include "room/layer_detail.h"
#include "room/room.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/object.h"

using namespace layer_builtins;

namespace {

// Smaller values name objects.
constexpr int32_t kFirstInstanceId = 100000;

// Keeps a dynamic layer from being removed while an instance leaves it for the same layer.
class KeepLayer {
public:
    // Clearing m_dynamic is enough to hold the layer, because RemoveInstanceFromLayer and
    // RemoveInstanceElement free a layer only when it is both dynamic and empty.
    explicit KeepLayer(CLayer* layer) : layer_(layer), dynamic_(layer->m_dynamic) {
        layer_->m_dynamic = false;
    }
    // Writes through layer_, so the layer has to outlive the guard; the old value goes back even
    // if the layer was not dynamic.
    ~KeepLayer() { layer_->m_dynamic = dynamic_; }
    KeepLayer(const KeepLayer&) = delete;
    KeepLayer& operator=(const KeepLayer&) = delete;

private:
    CLayer* layer_;
    bool dynamic_;
};

// Sets the result to 0 before any check, so it is 0 on every path of both activation built-ins.
// Null stands for a wrong argument count, no target room or a layer that was not found, and the
// callers then simply return.
CLayer* ActivationLayer(RValue& result, int argc, RValue* args, const char* name) {
    SetReal(result, 0);
    if (!CountIs(argc, 1, name)) return nullptr;
    CRoom* room = CLayerManager::GetTargetRoom();
    return room ? LayerArgument(room, args, 0) : nullptr;
}

// Both callers step on from the same element after this returns, so nothing done here may unlink
// or recycle that element.
void ChangeActivation(CInstance* instance, bool deactivated) {
    instance->SetDeactivated(deactivated);
    Run_ActivationQueue().AddOnce(instance, 32);
}

}  // namespace

void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result stays -1 on success too, so a script can't tell from it whether the instance was
    // added.
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_add_instance")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        Runtime_Error("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    // In the running room the id must name a live instance, and a negative id counts as not found
    // without a lookup.
    if (room == Run_Room) {
        CInstance* instance = id >= 0 ? InstanceIdMap_Find(id) : nullptr;
        if (!instance) {
            Runtime_Error("layer_add_instance() - could not find specified instance");
            return;
        }
        {
            // Re-adding the last instance of a dynamic layer must not free the layer it goes to.
            KeepLayer keep(layer);
            // The removal has to come first: AddInstanceToLayer returns at once while the instance
            // still carries kInstanceOnLayer.
            CLayerManager::RemoveInstance(room, instance);
        }
        CLayerManager::AddInstanceToLayer(room, layer, instance);
        return;
    }
    // A room that is not running only records the id, bound when the room starts.
    if (auto* slot = room->m_instanceElementMap.Find(id)) {
        // The holder is read out before the removal, which takes this slot out of the map.
        CLayer* holder = slot->value->m_layer;
        if (holder && holder->m_id != -1) {
            KeepLayer keep(layer);
            CLayerManager::RemoveInstanceElement(room, holder, id);
        }
    }
    // The new element has no instance bound and is not marked initialised, which is what lets
    // InstantiateElement bind it by id later.
    CLayerInstanceElement* element = CLayerManager::NewInstanceElement();
    element->m_instanceID = id;
    element->m_id = CLayerManager::NextElementID();
    CLayerManager::LinkElement(room, layer, element, false);
}

void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // -1 covers both a failed lookup and a plain "not on this layer"; only a match changes it to
    // 1.
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_has_instance")) return;
    const CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    if (!layer) {
        DebugConsole().Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t value = Arg_GetInt32(args, 1);
    // 100000 and above is looked up as one instance, while 99999 and below is compared with object
    // indexes.
    if (value >= kFirstInstanceId) {
        const CInstance* instance = InstanceIdMap_Find(value);
        if (!instance) {
            DebugConsole().Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // Answered from the instance's own flag and layer id, with no walk over the elements.
        if ((instance->m_instanceFlags & kInstanceOnLayer) && instance->m_layerId == layer->m_id)
            SetReal(result, 1);
        return;
    }
    for (const CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) {
        const CInstance* instance = layer_detail::BoundInstance(e);
        if (!instance) continue;
        const CObject* object = Object_Data(instance->m_objectIndex);
        // With value 7, an instance of object 7 matches directly, and one of object 12 matches if
        // object 12 inherits from 7. Missing object data rules out only the second test.
        if (instance->m_objectIndex == value || (object && object->InheritsFrom(value))) {
            SetReal(result, 1);
            return;
        }
    }
}

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("layer_destroy_instances() - takes one argument");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        DebugConsole().Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Kept in a local so that the check after the removal need not read a layer that may be freed.
    const int32_t layer_id = layer->m_id;
    CLayerElementBase* e = layer->m_elements.first;
    while (e) {
        CLayerElementBase* next = e->m_flink;
        if (e->m_type != eLayerElementType_Instance) {
            e = next;
            continue;
        }
        // The next element is remembered by id, since its pointer may be stale once the scripts
        // have run; -1 marks the end of the list.
        const int32_t next_id = next ? next->m_id : -1;
        if (CLayerElementBase* found = CLayerManager::GetElementFromID(room, e->m_id, nullptr))
            CLayerManager::RemoveElementFromLayer(room, layer, found, true);
        // Destroy events run scripts: the layer or the next element may be gone by now.
        if (CLayerManager::GetLayerFromID(room, layer_id) != layer) return;
        if (next_id < 0) break;
        CLayer* holder = nullptr;
        e = CLayerManager::GetElementFromID(room, next_id, &holder);
        // If the next element vanished or moved to another layer, the walk restarts at the front.
        // With elements 5, 6 and 7, where destroying 5 also destroys 6, id 6 is not found and the
        // walk goes on from 7.
        if (holder != layer) e = layer->m_elements.first;
    }
}

void F_InstanceActivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CLayer* layer = ActivationLayer(result, argc, args, "instance_activate_layer");
    if (!layer) return;
    // Deactivated instances sit at the end: walking back, the first active one ends the run.
    for (const CLayerElementBase* e = layer->m_elements.last; e; e = e->m_blink) {
        CInstance* instance = layer_detail::BoundInstance(e);
        if (!instance) continue;
        // With A and B active and C and D deactivated behind them, the walk changes D, then C, and
        // stops at B. Elements without an instance are passed over and do not end it.
        if (!instance->IsDeactivated()) break;
        ChangeActivation(instance, false);
    }
}

void F_InstanceDeactivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CLayer* layer = ActivationLayer(result, argc, args, "instance_deactivate_layer");
    if (!layer) return;
    for (const CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) {
        CInstance* instance = layer_detail::BoundInstance(e);
        if (!instance) continue;
        // The same order read from the front: everything behind the first deactivated instance is
        // deactivated already.
        if (instance->IsDeactivated()) break;
        ChangeActivation(instance, true);
    }
}
