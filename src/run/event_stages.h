// The step's event stages: Begin Step, Step and End Step, the twelve alarms, timelines, the
// outside-room, boundary and view checks, and the delivery of asynchronous events. Each stage
// takes a stamp from the stage counter and skips instances constructed after it, walking the
// per-event object lists in ascending object index and each object's instances in list order.
#pragma once

#include <cstdint>

class CInstance;

// Reads the stage counter and advances it: instances made from now on are newer than the stamp.
int64_t Run_TakeStamp();

// kind 0 Step, 1 Begin Step, 2 End Step.
void HandleStep(int32_t kind);
void HandleAlarm();
void HandleOther();
void HandleTimelines();
// The asynchronous stage: the request list's pass, which delivers through Async_DeliverEvent.
void HandleAsyncRequests();
// Other event `subtype` (60..75 except 65) on every live instance that has it, also while a room
// change is pending.
void Async_DeliverEvent(int32_t subtype);
// Other event 76 on every live instance that has it: a sequence's broadcast message.
void Sequence_DeliverBroadcast();
// Runs one moment of a timeline with the instance as self and other; nothing while a room change
// is pending.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline_index, int32_t moment);

// The outline of a view in room space and its integer limits, as the view checks use it.
struct ViewOutline {
    float x[4], y[4];
    int32_t minX, maxX, minY, maxY;
    bool rotated;
};
// Unrotated views round their edges half to even; rotated ones turn about the centre.
ViewOutline View_Outline(float x, float y, float width, float height, float angle);
