// The layer manager: the only code that links or unlinks a room's layers and elements, keeping
// the room's layer list, each layer's element list and the room's three id maps in step.
// Every operation takes the room it works on; null rooms, layers and elements are refused
// silently (null or -1).
#pragma once

#include <cstdint>
#include <string>

#include "room/layer.h"

class CRoom;
class GameDataImage;
class IBuffer;

class CLayerManager {
public:
    // Rooms' layers from the game data. The record's layer list at `layer_list` (a file offset, 0
    // none): every layer and element record checked against the image first. False with `error`
    // ("ROOM: room <i>: layer <id>: <what> at offset 0x…") when the list is damaged; the room then
    // holds none of its layers.
    static bool BuildRoomLayers(CRoom* room, const GameDataImage& image, uint32_t layer_list,
                                int32_t room_index, std::string* error);
    // Every layer and element back to its pool without destroying instances; the three maps are
    // left without storage (they get it again on their next insert).
    static void CleanRoomLayers(CRoom* room);

    // Saved layers (layer_read.cpp). One layer record at the buffer's position, with its
    // elements, into the room, the position left after
    // the record. Every count is checked against the bytes left before anything is allocated;
    // false with `error` naming the field when the record is cut short or damaged (what was read
    // of this layer is then undone).
    static bool ReadLayer(CRoom* room, IBuffer* buffer, std::string* error);
    // The thirteen saved values of a background element.
    static bool ReadBackgroundData(CLayerBackgroundData* data, IBuffer* buffer, std::string* error);

    // Layers.
    static CLayer* AddLayer(CRoom* room, int32_t depth, const char* name);
    static CLayer* AddDynamicLayer(CRoom* room, int32_t depth);
    static void SetLayerName(CLayer* layer, const char* name);
    static CLayer* GetLayerFromID(CRoom* room, int32_t id);
    static CLayer* GetLayerFromName(CRoom* room, const char* name);
    static int32_t GetLayerCount(CRoom* room);
    static CLayer* GetNthLayer(CRoom* room, int32_t n);
    static int32_t GetLayerDepthFromID(CRoom* room, int32_t id);
    static CLayer* FindLayerWithDepth(CRoom* room, int32_t depth, bool dynamic_only);
    static void SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
    static void SetLayerDepth(CRoom* room, int32_t layer_id, int32_t depth, bool merge);
    static void RemoveLayer(CRoom* room, int32_t layer_id);
    // Links a layer that has its id before the first layer of larger depth and enters it in the
    // layer map.
    static void InsertLayerByDepth(CRoom* room, CLayer* layer);

    // Elements.
    static void LinkElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool append);
    static int32_t AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool instantiate);
    static int32_t AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool instantiate,
                                     bool dynamic_only);
    static CLayerElementBase* GetElementFromID(CRoom* room, int32_t id, CLayer** layer_out);
    static CLayerElementBase* GetElementFromName(CRoom* room, const char* name, CLayer** layer_out);
    static CLayerElementBase* GetElementFromName(CLayer* layer, const char* name);
    static CLayerElementBase* GetElementFromID(CLayer* layer, int32_t id);
    static void MoveElement(CRoom* room, CLayerElementBase* element, CLayer* target);
    static void RemoveElement(CRoom* room, int32_t element_id, bool remove_empty_dynamic_layer,
                              bool destroy_instance);
    static void RemoveElementFromLayer(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                       bool destroy_instance);

    // Element records from their pools, for a caller that fills and then adds them.
    static CLayerBackgroundElement* NewBackgroundElement();
    static CLayerInstanceElement* NewInstanceElement();
    static CLayerOldTilemapElement* NewOldTilemapElement();
    static CLayerSpriteElement* NewSpriteElement();
    static CLayerTilemapElement* NewTilemapElement();
    static CLayerParticleElement* NewParticleSystemElement();
    static CLayerTileElement* NewTileElement();
    static CLayerSequenceElement* NewSequenceElement();

    // Instances on layers (layer_instances.cpp). Outside layer mode AddInstance and
    // InstanceActivationChanged do nothing.
    // An instance with a layer id naming a layer goes there, any other to the first dynamic layer
    // of its depth (truncated), made when missing.
    static void AddInstance(CRoom* room, CInstance* instance);
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void RemoveInstance(CRoom* room, CInstance* instance);
    // The last element leaving a dynamic layer takes the layer with it.
    static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void RemoveInstanceElement(CRoom* room, CLayer* layer, int32_t instance_id);
    // A deactivated instance's element goes to the end of its layer, an active one's to the front.
    static void InstanceActivationChanged(CRoom* room, CInstance* instance);
    // Moves an instance whose depth was set to a layer of its new depth.
    static void InstanceDepthChanged(CRoom* room, CInstance* instance);
    static int32_t GetInstanceLayerID(CRoom* room, int32_t instance_id);

    // Bringing elements to life for the running room (layer_instantiate.cpp).
    static void InstantiateElement(CRoom* room, CLayer* layer, CLayerElementBase* element);
    static void UninstantiateElement(CRoom* room, CLayerElementBase* element);
    static void BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
    static void BuildOldTilemap(CLayerOldTilemapElement* element);
    static void CreateSequenceInstance(CRoom* room, CLayerSequenceElement* element);
    // Room start: every element instantiated, every instance of the id map offered to AddInstance,
    // deactivated instance elements moved to their layers' ends. Nothing outside layer mode.
    static void InstantiateRoom(CRoom* room);
    // Room end: every element uninstantiated; the layer-script instance is dropped.
    static void UninstantiateRoom(CRoom* room);
    // The destination's layers become copies of the source's (same layer and element ids, not
    // instantiated, no instance bound); elements other than instances come out in reverse order.
    static void CopyRoomLayers(CRoom* destination, const CRoom* source);

    // The room the layer built-ins act on: the target room when it exists, else the current room.
    static CRoom* GetTargetRoom();

    // The next element id (ids start at 0 and are never reused).
    static int32_t NextElementID();
    // A layer created at run time gets max(counter, base) + 1.
    static int32_t NextLayerID();
    // A layer id that came from elsewhere (a saved game): later run-time ids go past it.
    static void NoteLayerID(int32_t id);
    // The sequence loader sets the base to the id of the layer it creates (no maximum taken).
    static void SetLayerIDBase(int32_t base);
    static int32_t LayerIDBase();
    // Module finalisation: the pools' free records are freed and the id counters start again.
    static void Finalise();

    // The index of the target room; -1 until the layer built-ins set it.
    static int32_t m_targetRoom;
};
