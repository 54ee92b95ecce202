// What the sequences ask of the floors above them: the rooms that hold sequence elements and the
// run loop whose instances instance tracks drive and whose events broadcasts reach. Each pointer
// has a default that answers as the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>
#include <string>

class CEvent;
class GameDataImage;
struct GameDataChunk;
class CRoom;
class HbObjectBase;
struct SequenceElementData;

// The layer a sequence element sits on, as playback reads it.
struct SequenceElementLayer {
    int32_t id = -1;
    float xOffset = 0, yOffset = 0;
};

// What an instance track sets on its game instance this frame; only the parts marked are set.
struct SequenceInstancePose {
    bool visible = false;
    bool setPosition = false, setAngle = false, setScale = false, setBlend = false;
    bool setImageSpeed = false, setImageIndex = false;
    float x = 0, y = 0, angle = 0, xScale = 1, yScale = 1;
    uint32_t blend = 0xFFFFFF;  // red in the low byte
    float alpha = 1, imageSpeed = 1, imageIndex = 0;
};

// Owner: rooms (Room_InstallHooks).
// The sequence element with this id in the room, its layer written; null (layer untouched) when
// there is none (always, by default).
extern SequenceElementData* (*Seq_FindSequenceElement)(CRoom* room, int32_t element_id,
                                                       SequenceElementLayer* layer);
// The room's sequence element ids in room order; null with count 0 by default.
extern const int32_t* (*Seq_RoomSequenceElements)(CRoom* room, int32_t* count);
// Adds a layer of that name to the room with one sequence element at (0, 0) per sequence index,
// none instantiated; nothing by default.
extern void (*Seq_AddSequenceElements)(CRoom* room, const char* layer_name, const int32_t* sequences,
                                       int32_t count);

// Owner: the run loop (Run_InstallHooks).
// The room the run loop is running; null by default.
extern CRoom* (*Seq_CurrentRoom)();
// A new instance of the object at (0, 0): on the layer with that id, or at depth 0 for -1, with
// the creator as its controlling sequence instance and its Pre-Create and Create events run. Null
// (nothing made) by default and for a missing object or layer.
extern HbObjectBase* (*Seq_CreateInstance)(int32_t object_index, int32_t layer_id, HbObjectBase* creator);
// Destroys the instance (its Destroy and Clean Up events, once); nothing by default.
extern void (*Seq_DestroyInstance)(HbObjectBase* instance);
// With a controller: the in-sequence flag set and the controller recorded; with null both
// cleared. Nothing by default.
extern void (*Seq_SetInstanceController)(HbObjectBase* instance, HbObjectBase* controller);
// The instance's sprite index; -1 by default.
extern int32_t (*Seq_InstanceSprite)(HbObjectBase* instance);
// Sets what the pose marks, and the visible flag; nothing by default.
extern void (*Seq_ApplyInstancePose)(HbObjectBase* instance, const SequenceInstancePose& pose);
// The current `event_data` map id; nothing by default.
extern void (*Seq_SetEventData)(int32_t map_id);
// Other event 76 for every instance of every object that has it, skipping deleted, deactivated
// and newer instances; nothing by default.
extern void (*Seq_PerformBroadcastEvent)();
// The `async_load` and `event_data` variables; -1 by default.
extern int32_t (*Seq_AsyncLoadVariable)();
extern int32_t (*Seq_EventDataVariable)();
// The `fps` variable; 0 by default.
extern int32_t (*Seq_FpsVariable)();
// Frees a timeline moment's loaded action; nothing (the event is kept) by default.
extern void (*Seq_FreeTimelineEvent)(CEvent* event);
// A moment's action read from its event record (null for offset 0). False with `error` set by
// default: without the run loop no action can be read.
extern bool (*Seq_LoadTimelineEvent)(const GameDataImage& image, const GameDataChunk& chunk, int32_t timeline,
                                     uint32_t record, CEvent** event, std::string* error);
