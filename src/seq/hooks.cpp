/*
 * Defines the function pointers through which sequence code calls rooms and the run loop, each
 * initialised with a lambda that captures nothing and so converts to a plain function pointer. A
 * call made before an owner installs its function therefore lands in a stub, not on a null
 * pointer. The stubs keep no state; most just return a fixed answer, while the timeline loader
 * also tells an absent action from an unreadable one.
 */
#include "seq/hooks.h"

#include "core/game_data_reader.h"

SequenceElementData* (*Seq_FindSequenceElement)(CRoom*, int32_t, SequenceElementLayer*) =
    [](CRoom*, int32_t, SequenceElementLayer*) -> SequenceElementData* { return nullptr; };
// The count is written as well as the null returned, so a caller looping up to it makes no pass.
const int32_t* (*Seq_RoomSequenceElements)(CRoom*, int32_t*) = [](CRoom*, int32_t* count) -> const int32_t* {
    *count = 0;
    return nullptr;
};
void (*Seq_AddSequenceElements)(CRoom*, const char*, const int32_t*,
                                int32_t) = [](CRoom*, const char*, const int32_t*, int32_t) {};
CRoom* (*Seq_CurrentRoom)() = []() -> CRoom* { return nullptr; };
HbObjectBase* (*Seq_CreateInstance)(int32_t, int32_t, HbObjectBase*) =
    [](int32_t, int32_t, HbObjectBase*) -> HbObjectBase* { return nullptr; };
void (*Seq_DestroyInstance)(HbObjectBase*) = [](HbObjectBase*) {};
void (*Seq_SetInstanceController)(HbObjectBase*, HbObjectBase*) = [](HbObjectBase*, HbObjectBase*) {};
int32_t (*Seq_InstanceSprite)(HbObjectBase*) = [](HbObjectBase*) { return -1; };
void (*Seq_ApplyInstancePose)(HbObjectBase*, const SequenceInstancePose&) =
    [](HbObjectBase*, const SequenceInstancePose&) {};
void (*Seq_SetEventData)(int32_t) = [](int32_t) {};
void (*Seq_PerformBroadcastEvent)() = [] {};
int32_t (*Seq_AsyncLoadVariable)() = [] { return -1; };
int32_t (*Seq_EventDataVariable)() = [] { return -1; };
int32_t (*Seq_FpsVariable)() = [] { return 0; };
void (*Seq_FreeTimelineEvent)(CEvent*) = [](CEvent*) {};
bool (*Seq_LoadTimelineEvent)(const GameDataImage&, const GameDataChunk&, int32_t, uint32_t, CEvent**,
                              std::string*) = [](const GameDataImage&, const GameDataChunk& chunk, int32_t,
                                                 uint32_t record, CEvent** event, std::string* error) {
    *event = nullptr;
    // Offset 0 means the moment has no action, which is a success with a null event. For other
    // offsets the event is null too, but the result is false and the message names the record's
    // place in the chunk.
    if (record == 0) return true;
    if (error) *error = ChunkErrorAt(chunk, record, "moment action cannot be read");
    return false;
};
