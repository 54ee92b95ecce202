/*
 * Looks up an object's handler for an event and runs it on an instance. The public performers
 * differ in what they put around CorePerform and RunEvent: the room-change rule of MayPerform, the
 * unhandled-exception handler, both or neither. RunEvent counts the nesting and sets the current
 * event, then CEvent::Execute runs the code. KnownEventRun sets the same globals once for a whole
 * run and gives them back in its destructor, so nested runs must end in the reverse order of their
 * start.
 */
#include "run/event_dispatch.h"

#include "core/code_object.h"
#include "core/game_state.h"
#include "core/runtime_error.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/object.h"

int32_t EventDataMapId = -1;

int32_t g_EventRecursionDepth = 0;
bool g_ArgumentRelative = false;

namespace {

// Create, Destroy, Alarm, Other and Pre-Create.
constexpr uint32_t kRoomChangeEventMask = 0x4087;

bool MayPerform(const CInstance* self, int32_t type) {
    if (!Run_Room) return false;
    // Decided before the room-change rule, so Clean Up still runs while a change is pending.
    if (type == kEventCleanUp) return !g_RuntimeErrorFlag;
    if (RequestedRoom == kRoomNone) return true;
    // During a pending change an instance must be persistent, or the room must be, before the mask
    // is even consulted.
    if (!(self->m_instanceFlags & kInstancePersistent) && !Run_Room->m_persistent) return false;
    // The range check keeps the shift valid for 32 bits. Type 7 passes, since 0x4087 >> 7 is 0x81
    // and its low bit is set; type 3 gives 0x810 and fails.
    return type >= 0 && type < 32 && (kRoomChangeEventMask >> type & 1) != 0;
}

// The counter unwinds also when an exception leaves the event.
struct DepthScope {
    DepthScope() { ++g_EventRecursionDepth; }
    ~DepthScope() { --g_EventRecursionDepth; }
};

void RunEvent(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t subtype) {
    // Read before the scope adds one: depths 0 to 31 run, and the perform that finds 32 reports
    // the error.
    const int32_t depth = g_EventRecursionDepth;
    DepthScope scope;
    if (depth >= kMaxEventRecursion) {
        Runtime_Error(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    CurrentEventState& current = CurrentEvent();
    const int saved_object = current.objectIndex, saved_type = current.type, saved_subtype = current.subtype;
    // The object that owns the handler, which need not be self's own object.
    current.objectIndex = event->m_owner;
    current.type = type;
    current.subtype = subtype;
    event->Execute(self, other);
    current.objectIndex = saved_object;
    current.type = saved_type;
    current.subtype = saved_subtype;
}

void CorePerform(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype) {
    const CObject* object = Object_Data(object_index);
    CEvent* event = object ? object->GetEvent(type, subtype) : nullptr;
    if (event) RunEvent(self, other, event, type, subtype);
}

}  // namespace

void CEvent::Execute(CInstance* self, CInstance* other) {
    const bool saved = g_ArgumentRelative;
    // Each body starts with the flag off; the caller's value comes back afterwards, so a nested
    // event leaves the caller's setting alone.
    g_ArgumentRelative = false;
    RValue result = RValue_Unset();
    Code_ExecuteWrapper(self, other, m_code, &result, 0);
    RValue_Free(&result);
    g_ArgumentRelative = saved;
}

void Perform_Event_Core(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                        int32_t subtype) {
    if (self) CorePerform(self, other, object_index, type, subtype);
}

void Perform_Event_Object(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                          int32_t subtype) {
    if (!self || !MayPerform(self, type)) return;
    CorePerform(self, other, object_index, type, subtype);
}

void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    if (!self || !MayPerform(self, type)) return;
    try {
        CorePerform(self, other, self->m_objectIndex, type, subtype);
    } catch (const HbTSKException& exception) {
        Exception_HandleUnhandled(exception.value);
    }
}

void Perform_KnownEvent(CInstance* self, CEvent* event, int32_t type, int32_t subtype) {
    if (!self || !event || !MayPerform(self, type)) return;
    try {
        RunEvent(self, self, event, type, subtype);
    } catch (const HbTSKException& exception) {
        Exception_HandleUnhandled(exception.value);
    }
}

KnownEventRun::KnownEventRun(CEvent* event, int32_t type, int32_t subtype)
    : event_(event), type_(type), subtype_(subtype) {
    // These copies must be taken before Resume, at the end of the constructor, overwrites the
    // globals.
    const CurrentEventState& current = CurrentEvent();
    savedObject_ = current.objectIndex;
    savedType_ = current.type;
    savedSubtype_ = current.subtype;
    savedRelative_ = g_ArgumentRelative;
    // A null event leaves function_ null and makes Resume do nothing, so Perform falls through to
    // PerformChecked, which returns at once.
    const CCode* code = event ? event->m_code : nullptr;
    // Clean Up depends on the error flag, and without a room nothing runs: both take the whole path.
    if (code && g_CodeExecutionEnabled && type != kEventCleanUp && Run_Room &&
        (code->m_kind == 1 || code->m_kind == 2) && !code->m_isScript && code->m_entry &&
        code->m_entry->function)
        function_ = reinterpret_cast<CompiledEventFunction>(code->m_entry->function);
    Resume();
}

KnownEventRun::~KnownEventRun() {
    CurrentEventState& current = CurrentEvent();
    current.objectIndex = savedObject_;
    current.type = savedType_;
    current.subtype = savedSubtype_;
    g_ArgumentRelative = savedRelative_;
}

void KnownEventRun::Resume() {
    if (!event_) return;
    CurrentEventState& current = CurrentEvent();
    current.objectIndex = event_->m_owner;
    current.type = type_;
    current.subtype = subtype_;
    g_ArgumentRelative = false;
}

void KnownEventRun::PerformChecked(CInstance* self) {
    if (!self || !event_) return;
    // The whole path: scripts and constants, the recursion limit, a room change under way.
    Perform_KnownEvent(self, event_, type_, subtype_);
    Resume();
}

void KnownEventRun::Unhandled(const HbTSKException& exception) {
    // Must not return: Perform has already lowered the depth in its catch block, and would lower
    // it a second time.
    Exception_HandleUnhandled(exception.value);
}

void Perform_Event_All(int32_t type, int32_t subtype) {
    if (RequestedRoom != kRoomNone || !Run_Room) return;
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        // Read before the event, because a handler may take this instance off the list.
        CInstance* next = instance->m_roomNext;
        if (!(instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)))
            Perform_Event(instance, instance, type, subtype);
        instance = next;
    }
}
