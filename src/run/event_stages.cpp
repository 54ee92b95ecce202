/*
 * Runs the stages that raise step, alarm, room and view boundary, timeline, async and broadcast
 * events. A stage takes a stamp from the shared counter and visits the instances that are live at
 * that stamp, so one created by a handler can wait for a later stage. Most stages walk the
 * instances of the objects listed for an event and perform it through event_dispatch; timelines
 * walk the room's active list instead. The view tests first turn each visible view into an outline
 * with four signed edges, then compare boxes or points with it.
 */
#include "run/event_stages.h"

#include <cmath>

#include "core/call_dispatch.h"
#include "core/code_object.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "draw/sprite.h"
#include "net/async_load.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"
#include "seq/sequence_manager.h"
#include "seq/timeline.h"

namespace {

constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherIntersectBoundary = 1;
// The view events take eight subtypes each, one per view: 40 + k is outside view k and 50 + k is
// the boundary of view k.
constexpr int32_t kOtherOutsideView = 40;
constexpr int32_t kOtherBoundaryView = 50;
// The current-event type while a timeline moment runs; objectIndex then holds the timeline index
// and subtype the moment's time.
constexpr int32_t kTimelineEventType = 100000;
constexpr int32_t kOtherBroadcastMessage = 76;

// Every live instance not newer than the stamp of the objects listed for (type, subtype).
template <typename Visit>
void ForEachListed(int32_t type, int32_t subtype, int64_t stamp, Visit visit) {
    Object_ForEachListedInstance(type, subtype, [&](CInstance* instance) {
        // Tested right before each visit, so what an earlier handler did to this instance counts.
        if (instance->IsLiveAt(stamp)) visit(instance);
    });
}

bool HasSpriteOrMask(const CInstance* instance) {
    return Sprite_Exists(instance->m_spriteIndex) || Sprite_Exists(instance->m_maskIndex);
}

// Left, top, right, bottom of an up-to-date box.
const float* FreshBox(CInstance* instance) {
    // Must come before m_bbox is read. The pointer aims into the instance itself, so callers
    // finish with the box before they perform an event that may move the instance.
    instance->PrepareBoxForTest();
    return instance->m_bbox;
}

// Which side of the edge a point lies on, signed so that the outline's centre is positive.
struct Edge {
    float ax, ay, dx, dy, centreSign;
    float Side(float px, float py) const { return ((px - ax) * dy - (py - ay) * dx) * centreSign; }
};

struct ViewTest {
    ViewOutline outline;
    Edge edges[4];
};

ViewTest MakeViewTest(const ViewOutline& outline) {
    ViewTest test{outline, {}};
    float cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
        // The mean of the four corners lies inside the outline and serves as the reference point
        // for the edge signs.
        cx += outline.x[i] / 4;
        cy += outline.y[i] / 4;
    }
    for (int i = 0; i < 4; ++i) {
        // Wraps from corner 3 to corner 0, which requires the corners to be listed in order around
        // the outline.
        const int j = (i + 1) % 4;
        Edge& e = test.edges[i];
        // centreSign has to be 1 for the measurement on the next line, which then decides the
        // final sign.
        e = {outline.x[i], outline.y[i], outline.x[j] - outline.x[i], outline.y[j] - outline.y[i], 1.0f};
        const float centre = e.Side(cx, cy);
        // Makes the test independent of the winding. For an edge from (0, 0) to (10, 0) with the
        // centre at (5, 5), Side gives -50, so the sign becomes -1; the point (3, -2) then yields
        // -20 and lies outside.
        e.centreSign = centre < 0 ? -1.0f : 1.0f;
    }
    return test;
}

bool BoxBeyondLimits(const ViewOutline& o, const float* box) {
    // Strict comparisons: a box that only touches a limit is not beyond it.
    return box[2] < static_cast<float>(o.minX) || box[0] > static_cast<float>(o.maxX) ||
           box[3] < static_cast<float>(o.minY) || box[1] > static_cast<float>(o.maxY);
}

// The box's corners all on the outer side of one edge, or on it.
bool BoxOutsideAnEdge(const ViewTest& t, const float* box) {
    // A rotated outline does not fill its limits, so a box can pass the limit test and still miss
    // the view near a corner. One edge with the whole box on its outer side proves that; the inner
    // loop stops at the first corner that is not.
    const float cx[4] = {box[0], box[2], box[2], box[0]};
    const float cy[4] = {box[1], box[1], box[3], box[3]};
    for (const Edge& e : t.edges) {
        bool all_outer = true;
        for (int c = 0; c < 4 && all_outer; ++c) all_outer = e.Side(cx[c], cy[c]) <= 0;
        if (all_outer) return true;
    }
    return false;
}

bool BoxInsideEveryEdge(const ViewTest& t, const float* box) {
    // The counterpart of the test above: a single corner strictly outside one edge is enough to
    // fail, while a corner on the edge still counts as inside.
    const float cx[4] = {box[0], box[2], box[2], box[0]};
    const float cy[4] = {box[1], box[1], box[3], box[3]};
    for (const Edge& e : t.edges)
        for (int c = 0; c < 4; ++c)
            if (e.Side(cx[c], cy[c]) < 0) return false;
    return true;
}

bool OutsideView(const ViewTest& t, CInstance* instance) {
    const ViewOutline& o = t.outline;
    if (HasSpriteOrMask(instance)) {
        const float* box = FreshBox(instance);
        // Without rotation the limits are the outline itself, so the edges need checking only for
        // a rotated one.
        return BoxBeyondLimits(o, box) || (o.rotated && BoxOutsideAnEdge(t, box));
    }
    // With neither sprite nor mask there is no box to use, and the position is tested as a point.
    // A point on the border counts as inside.
    const float x = instance->m_x, y = instance->m_y;
    if (x < static_cast<float>(o.minX) || x > static_cast<float>(o.maxX) || y < static_cast<float>(o.minY) ||
        y > static_cast<float>(o.maxY))
        return true;
    if (!o.rotated) return false;
    for (const Edge& e : t.edges)
        if (e.Side(x, y) < 0) return true;
    return false;
}

bool CrossesView(const ViewTest& t, CInstance* instance) {
    // A bare point cannot straddle a border, so such instances never cross.
    if (!HasSpriteOrMask(instance)) return false;
    const ViewOutline& o = t.outline;
    const float* box = FreshBox(instance);
    if (BoxBeyondLimits(o, box)) return false;
    // Touching counts as crossing here. In a view from 0 to 640 and 0 to 480, a box from 600 to
    // 640 across crosses, because 640 is not below 640; one from 600 to 639, well inside
    // vertically, does not.
    if (!o.rotated)
        return !(box[2] < static_cast<float>(o.maxX) && box[0] > static_cast<float>(o.minX) &&
                 box[3] < static_cast<float>(o.maxY) && box[1] > static_cast<float>(o.minY));
    // Rotated: part of the box must be in and part out, so neither wholly outside an edge nor
    // wholly inside all of them.
    return !BoxOutsideAnEdge(t, box) && !BoxInsideEveryEdge(t, box);
}

int32_t TruncLimit(float v) {
    return TruncateToInt32(v);
}

void SetLimits(ViewOutline& o) {
    // Reads the corners only, so x and y must be filled in before the call. The result is the
    // smallest upright rectangle around them, cut to whole numbers.
    float minx = o.x[0], maxx = o.x[0], miny = o.y[0], maxy = o.y[0];
    for (int i = 1; i < 4; ++i) {
        minx = std::fmin(minx, o.x[i]);
        maxx = std::fmax(maxx, o.x[i]);
        miny = std::fmin(miny, o.y[i]);
        maxy = std::fmax(maxy, o.y[i]);
    }
    o.minX = TruncLimit(minx);
    o.maxX = TruncLimit(maxx);
    o.minY = TruncLimit(miny);
    o.maxY = TruncLimit(maxy);
}

// The outline a visible view of the current room tests against; false for a view that has none.
bool RoomViewOutline(const RoomView& view, ViewOutline* out) {
    if (GameDataV2) {
        const CCamera* camera = CCameraManager::GetCamera(view.cameraId);
        // Without a camera the view shrinks to the single point (0, 0) and is still tested, so an
        // instance away from that point counts as outside it.
        if (!camera) {
            *out = ViewOutline{{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0, false};
            return true;
        }
        // The clip-space corners (-1, 1), (1, 1), (1, -1), (-1, -1) carried into room space by
        // the inverse view-projection: rows 0 and 1 and the translation row 3, x and y parts.
        const Matrix4x4 m = camera->GetInvViewProjMat();
        // Each corner (cx, cy) becomes cx * row 0 + cy * row 1 + row 3. With row 0 = (320, 0), row
        // 1 = (0, -240) and row 3 = (320, 240), corner (-1, 1) lands on (0, 0) and corner (1, -1)
        // on (640, 480).
        const float r0x = m.m[0][0], r0y = m.m[0][1], r1x = m.m[1][0], r1y = m.m[1][1];
        const float r3x = m.m[3][0], r3y = m.m[3][1];
        ViewOutline o{};
        o.x[0] = r3x + r1x - r0x, o.y[0] = r3y + r1y - r0y;
        o.x[1] = r3x + r0x + r1x, o.y[1] = r3y + r0y + r1y;
        o.x[2] = r3x + r0x - r1x, o.y[2] = r3y + r0y - r1y;
        o.x[3] = r3x - r1x - r0x, o.y[3] = r3y - r1y - r0y;
        SetLimits(o);
        *out = o;
        // Set whatever the camera's angle, since the matrix is not inspected for rotation; the
        // edge tests hold for an upright outline too.
        out->rotated = true;
        return true;
    }
    *out = View_Outline(view.viewX, view.viewY, view.viewWidth, view.viewHeight, view.angle);
    return true;
}

void AdvanceTimeline(CInstance* instance, InstancePathState* state, int32_t index) {
    const CTimeLine* timeline = TimeLine_Get(index);
    if (!timeline || timeline->GetCount() == 0) return;
    // Copied because the moments run below may change position and speed; the whole step works
    // with the values it began with.
    const float p = state->timelinePosition, s = state->timelineSpeed;
    if (s == 0) {
        // At speed 0 moments run only if the position was moved since the last step: from 10 to 15
        // runs those at 10 up to, but not including, 15.
        const int32_t end = timeline->FindMomentAtOrAfter(p);
        for (int32_t i = timeline->FindMomentAtOrAfter(state->timelinePositionPrevious); i < end; ++i)
            TimeLine_PerformMoment(instance, instance, index, i);
    } else if (s > 0) {
        // The end is excluded, so no moment runs twice: at position 4 and speed 2 the moments at 4
        // and 5 run, and 6 waits for the next step.
        const int32_t end = timeline->FindMomentAtOrAfter(p + s);
        for (int32_t i = timeline->FindMomentAtOrAfter(p); i < end; ++i)
            TimeLine_PerformMoment(instance, instance, index, i);
    } else {
        // Backwards the walk goes down by index and stops short of the end: with moments at 4, 5
        // and 6, position 6 and speed -2, it runs 6 and then 5.
        const int32_t end = timeline->FindMomentAtOrAfter(p + s);
        for (int32_t i = timeline->FindMomentAtOrBefore(p); i > end; --i)
            TimeLine_PerformMoment(instance, instance, index, i);
    }
    // A moment may have replaced the timeline or the instance's state; read them again.
    state = instance->m_pathState;
    if (!state) return;
    // Advances only if no moment set the position; a jump made by a moment is kept.
    if (state->timelinePosition == p) state->timelinePosition = p + s;
    state->timelinePositionPrevious = p;
    if (!(instance->m_instanceFlags & kInstanceTimelineLoop)) return;
    const CTimeLine* now = TimeLine_Get(state->timelineIndex);
    if (!now || now->GetCount() == 0) return;
    // Uses the timeline the instance has now, which a moment may have switched.
    const float last = static_cast<float>(now->GetTime(now->GetCount() - 1));
    // Wraps only past the last moment, so that one still gets its turn: with the last at 60 and
    // speed 1, position 60 runs it, moves to 61 and returns to 0.
    if (s >= 0 && state->timelinePosition > last) state->timelinePosition = 0;
    if (s < 0 && state->timelinePosition < 0) state->timelinePosition = last;
}

}  // namespace

int64_t Run_TakeStamp() {
    // Returns the old value and leaves the counter one higher, so a later call gets a larger
    // stamp.
    return g_StageCounter++;
}

ViewOutline View_Outline(float x, float y, float width, float height, float angle) {
    ViewOutline o{};
    if (angle <= 0.0001f) {
        // Right and bottom come from rounding the sum, not from adding the size to the rounded
        // corner: x 10.4 and width 100.2 give 10 and 111.
        const float l = std::nearbyint(x), t = std::nearbyint(y);
        const float r = std::nearbyint(x + width), b = std::nearbyint(y + height);
        o = ViewOutline{{l, r, r, l}, {t, t, b, b}, 0, 0, 0, 0, false};
    } else {
        const float cx = x + width / 2, cy = y + height / 2;
        // Degrees to radians, negated: the factor is -pi / 180.
        const float a = angle * -0.017453292f;
        const float ca = std::cos(a), sa = std::sin(a);
        // Offsets from the centre, in order around the rectangle. A view at (0, 0) of 100 by 50
        // turned by 90 degrees has its centre at (50, 25); corner 0 goes to about (25, -25) and
        // corner 2 to about (75, 75).
        const float dx[4] = {-width / 2, width / 2, width / 2, -width / 2};
        const float dy[4] = {height / 2, height / 2, -height / 2, -height / 2};
        for (int i = 0; i < 4; ++i) {
            o.x[i] = cx + dx[i] * ca + dy[i] * sa;
            o.y[i] = cy - dx[i] * sa + dy[i] * ca;
        }
        o.rotated = true;
    }
    SetLimits(o);
    return o;
}

void HandleStep(int32_t kind) {
    const ProfilerSection section(kProfilerHandleStep);
    const int64_t stamp = Run_TakeStamp();
    const ObjectEventList* list = Object_EventList(kEventStep, kind);
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) {
        CObject* object = Object_Data(list->objects[i]);
        if (!object) continue;
        // The busiest stage: the object's handler is looked up once for its own instances.
        KnownEventRun run(object->GetEvent(kEventStep, kind), kEventStep, kind);
        for (auto* node = object->m_instances.First(); node;) {
            // Taken before the event, because the handler may unlink this node.
            auto* next = node->next;
            CInstance* instance = node->item;
            if (instance->IsLiveAt(stamp)) {
                // The prepared handler is right only for instances whose own object is this one.
                // Others get the full lookup, as their object may define the event differently.
                if (instance->m_object == object) {
                    run.Perform(instance);
                } else {
                    Perform_Event(instance, instance, kEventStep, kind);
                    // Makes the run's current event and argument flag valid again for the next
                    // direct call.
                    run.Resume();
                }
            }
            node = next;
        }
    }
}

void HandleAlarm() {
    const ProfilerSection section(kProfilerHandleAlarm);
    const int64_t stamp = Run_TakeStamp();
    for (int32_t alarm = 0; alarm < 12; ++alarm)
        ForEachListed(kEventAlarm, alarm, stamp, [alarm](CInstance* instance) {
            int32_t value = instance->GetAlarm(alarm);
            if (value < 0) return;
            // Stored before the event so that a handler can set the alarm again without being
            // overwritten. An alarm set to 2 goes to 1, then to 0 and fires, then to -1, where it
            // rests.
            instance->SetAlarm(alarm, --value);
            if (value == 0) Perform_Event(instance, instance, kEventAlarm, alarm);
        });
}

void HandleOther() {
    const ProfilerSection section(kProfilerHandleOther);
    if (!Run_Room) return;
    ForEachListed(kEventOther, kOtherOutsideRoom, Run_TakeStamp(), [](CInstance* instance) {
        const float w = static_cast<float>(Run_Room->m_width), h = static_cast<float>(Run_Room->m_height);
        bool inside;
        if (HasSpriteOrMask(instance)) {
            const float* box = FreshBox(instance);
            // Touching the room's edge still counts as inside; all of the box must lie beyond one
            // side to be outside.
            inside = box[2] >= 0 && box[0] <= w && box[3] >= 0 && box[1] <= h;
        } else {
            inside = instance->m_x >= 0 && instance->m_x <= w && instance->m_y >= 0 && instance->m_y <= h;
        }
        if (inside) {
            instance->m_instanceFlags &= ~kInstanceOutsideRoom;
            return;
        }
        // The flag limits the event to once per departure; it is cleared when a later stage finds
        // the instance inside again.
        if (!(instance->m_instanceFlags & kInstanceOutsideRoom))
            Perform_Event(instance, instance, kEventOther, kOtherOutsideRoom);
        instance->m_instanceFlags |= kInstanceOutsideRoom;
    });
    ForEachListed(kEventOther, kOtherIntersectBoundary, Run_TakeStamp(), [](CInstance* instance) {
        if (!Run_Room) return;
        const float w = static_cast<float>(Run_Room->m_width), h = static_cast<float>(Run_Room->m_height);
        bool crosses;
        if (HasSpriteOrMask(instance)) {
            const float* box = FreshBox(instance);
            // Any part beyond an edge is enough, and a box wholly outside qualifies too. No flag
            // is kept, so the event repeats at each stage while this holds.
            crosses = !(box[0] >= 0 && box[2] <= w && box[1] >= 0 && box[3] <= h);
        } else {
            crosses = instance->m_x < 0 || instance->m_x > w || instance->m_y < 0 || instance->m_y > h;
        }
        if (crosses) Perform_Event(instance, instance, kEventOther, kOtherIntersectBoundary);
    });
    if (!Run_Room || !Run_Room->m_viewsEnabled) return;

    // Outlines are taken once, before any view event runs, so a handler that moves a view does not
    // affect the tests of this stage. An entry may be read only where visible is set.
    ViewTest views[8];
    bool visible[8] = {};
    for (int k = 0; k < 8; ++k) {
        const RoomView* view = Run_Room->m_views[k];
        ViewOutline outline;
        if (!view || !view->visible || !RoomViewOutline(*view, &outline)) continue;
        views[k] = MakeViewTest(outline);
        visible[k] = true;
    }
    int64_t stamp = Run_TakeStamp();
    for (int k = 0; k < 8; ++k) {
        if (!visible[k]) continue;
        ForEachListed(kEventOther, kOtherOutsideView + k, stamp, [&](CInstance* instance) {
            if (OutsideView(views[k], instance))
                Perform_Event(instance, instance, kEventOther, kOtherOutsideView + k);
        });
    }
    // A second stamp, so the boundary events form a stage of their own after all the outside ones.
    stamp = Run_TakeStamp();
    for (int k = 0; k < 8; ++k) {
        if (!visible[k]) continue;
        ForEachListed(kEventOther, kOtherBoundaryView + k, stamp, [&](CInstance* instance) {
            if (CrossesView(views[k], instance))
                Perform_Event(instance, instance, kEventOther, kOtherBoundaryView + k);
        });
    }
}

void HandleTimelines() {
    if (!Run_Room) return;
    const int64_t stamp = Run_TakeStamp();
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        // Read first, since a moment may take the instance off the active list.
        CInstance* next = instance->m_roomNext;
        InstancePathState* state = instance->m_pathState;
        if (instance->IsLiveAt(stamp) && (instance->m_instanceFlags & kInstanceTimelineRunning) && state &&
            state->timelineIndex >= 0)
            AdvanceTimeline(instance, state, state->timelineIndex);
        instance = next;
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline_index, int32_t moment) {
    // If one moment requests a room change, the rest of the same step stop here, while
    // AdvanceTimeline still moves the position.
    if (RequestedRoom != kRoomNone) return;
    const CTimeLine* timeline = TimeLine_Get(timeline_index);
    if (!timeline) return;
    // The word is 0 for an empty moment, a tagged script number, or a CEvent pointer; IsScriptWord
    // must be asked before it is cast.
    const uintptr_t word = timeline->GetEvent(moment);
    if (word == 0) return;
    const int32_t step = timeline->GetTime(moment);
    CurrentEventState& current = CurrentEvent();
    const int saved_object = current.objectIndex, saved_type = current.type, saved_subtype = current.subtype;
    current.objectIndex = timeline_index;
    current.type = kTimelineEventType;
    current.subtype = step;
    // The globals come back also when a script exception leaves the moment.
    struct Restore {
        CurrentEventState& current;
        int object, type, subtype;
        ~Restore() {
            current.objectIndex = object;
            current.type = type;
            current.subtype = subtype;
        }
    } restore{current, saved_object, saved_type, saved_subtype};
    if (!CTimeLine::IsScriptWord(word)) {
        // Calls Execute directly and catches nothing, so a script exception passes to the caller
        // after Restore has run.
        reinterpret_cast<CEvent*>(word)->Execute(self, other);
        return;
    }
    const int32_t script = CTimeLine::ScriptOf(word);
    if (script < 0) return;
    // A moment a script set runs that script (or built-in) without arguments.
    RValue result = RValue_Undefined();
    // Frees the result on both normal and exceptional exit. It is declared after result, so it is
    // destroyed while result still exists.
    struct Release {
        RValue& value;
        ~Release() { RValue_Free(&value); }
    } release{result};
    // Numbers from kFirstScriptId up are scripts; lower ones select a built-in.
    if (script >= kFirstScriptId)
        Script_Perform(script, self, other, 0, &result, nullptr);
    else
        Builtin_Call(self, other, result, 0, script, nullptr);
}

void HandleAsyncRequests() {
    HandleAsyncEvents();
}

void Async_DeliverEvent(int32_t subtype) {
    // Rejected subtypes reach neither the sequences nor the instances.
    if (subtype < 60 || subtype > 75 || subtype == 65) return;
    // The room's sequences hear it first.
    CSequenceManager::PerformEvent(Run_Room, kEventOther, subtype);
    ForEachListed(kEventOther, subtype, Run_TakeStamp(), [subtype](CInstance* instance) {
        // The core performer has no room-change rule, so these events arrive even while a change
        // is pending, and script exceptions pass to this function's caller.
        Perform_Event_Core(instance, instance, instance->m_objectIndex, kEventOther, subtype);
    });
}

void Sequence_DeliverBroadcast() {
    ForEachListed(kEventOther, kOtherBroadcastMessage, Run_TakeStamp(), [](CInstance* instance) {
        // Unlike async delivery, this keeps the room-change rule and sends script exceptions to
        // the unhandled-exception handler.
        Perform_Event(instance, instance, kEventOther, kOtherBroadcastMessage);
    });
}
