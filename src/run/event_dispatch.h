// Performing events on instances: the lookup through the object's merged event table, the
// recursion guard, the current-event globals and the rule that restricts events while a room
// change is pending.
#pragma once

#include <cstdint>

#include "core/game_state.h"
#include "core/runtime_error.h"

class CEvent;
class CInstance;

// At most this many performs nest; the next one reports an error and does not run.
constexpr int32_t kMaxEventRecursion = 32;
// Nested performs now running.
extern int32_t g_EventRecursionDepth;
// The script flag that compiled argument access reads; off while an event runs.
extern bool g_ArgumentRelative;

// Self's own object's event. A script exception goes to the unhandled-exception handler.
void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The event as the given object defines it; script exceptions pass to the caller.
void Perform_Event_Object(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                          int32_t subtype);
// The lookup and the recursion guard alone: no room-change rule; script exceptions pass up.
void Perform_Event_Core(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                        int32_t subtype);
// Perform_Event with self as other for a handler the caller looked up in self's own object.
void Perform_KnownEvent(CInstance* self, CEvent* event, int32_t type, int32_t subtype);
// The event on every instance of the current room's active list.
void Perform_Event_All(int32_t type, int32_t subtype);

// One handler performed on a run of instances of the object that defines it, for the stages that
// look the handler up once (Step above all). The current event and argument_relative are set once
// for the run instead of once per instance; every instance still gets the room-change rule, the
// recursion limit and the unhandled-exception handler, as Perform_KnownEvent gives them.
class KnownEventRun {
public:
    KnownEventRun(CEvent* event, int32_t type, int32_t subtype);
    ~KnownEventRun();
    KnownEventRun(const KnownEventRun&) = delete;
    KnownEventRun& operator=(const KnownEventRun&) = delete;

    // Perform_KnownEvent(self, event, type, subtype) within the run. The common case, a compiled
    // body outside a room change, is inline: this is the loop every Step of every instance takes.
    void Perform(CInstance* self) {
        if (function_ && self && RequestedRoom == kRoomNone && g_EventRecursionDepth < kMaxEventRecursion) {
            ++g_EventRecursionDepth;
            g_RuntimeErrorFlag = false;
            try {
                function_(self, self);
            } catch (const HbTSKException& exception) {
                --g_EventRecursionDepth;
                Unhandled(exception);
            }
            --g_EventRecursionDepth;
            return;
        }
        PerformChecked(self);
    }
    // Sets the run's current event again after a perform outside the run.
    void Resume();

private:
    void PerformChecked(CInstance* self);
    [[noreturn]] static void Unhandled(const HbTSKException& exception);

    CEvent* event_;
    int32_t type_;
    int32_t subtype_;
    // The compiled event body, called directly; null: through the whole path.
    void (*function_)(CInstance*, CInstance*) = nullptr;
    int savedObject_, savedType_, savedSubtype_;
    bool savedRelative_;
};

// The map of the event data being handled (sequence broadcasts, skeletal-animation and gesture
// events); -1 outside such an event. The gesture dispatch sets it.
extern int32_t EventDataMapId;
