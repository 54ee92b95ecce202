/*
 * Owns the object table and expands each object's own events into a full table with inherited and
 * collision handlers. Object_LinkAll connects parents and copies handlers down, then
 * Object_BuildEventLists indexes the result by event and gathers collision pairs; Object_SetParent
 * and Object_Delete rebuild those lists at their end. Tables of descendants point at the same
 * CEvent, but the object that defined it is the one that frees it. An instance is listed with its
 * own object and in the all-instances list of that object and its ancestors.
 */
#include "run/object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/code_object.h"
#include "core/console.h"
#include "core/timing.h"
#include "run/instance.h"

namespace {

// Returns the pointer by reference so that EnsureTable and Object_FreeAll can set it. It is null
// until the first insert.
CHash<CObject*, HashKeyInt>*& Table() {
    static CHash<CObject*, HashKeyInt>* table = nullptr;
    return table;
}
CHash<CObject*, HashKeyInt>& EnsureTable() {
    if (!Table()) Table() = new CHash<CObject*, HashKeyInt>(512);
    return *Table();
}

// An upper limit for indices, not the number of live objects: deletion does not lower it, and
// indices below it may be empty.
int32_t g_objectCount = 0;
int32_t g_internalIndex = -1;
// All bits are set until Object_SetHeaderOptions runs, so bit 57, tested in
// Object_BuildEventLists, is on by default.
uint64_t g_headerOptions = ~0ull;

// Object_EventMaxSubtype must stay below 256, the size of the second dimension.
ObjectEventList g_eventLists[kEventTypeCount][256];
using PairSet = CHash<uint8_t, HashKeyEvent>;
PairSet* g_collisionPairs = nullptr;

constexpr int32_t kMaxParentIndex = 99999;

// The table's entries under type 4, taken before the table changes.
std::vector<std::pair<int32_t, CEvent*>> CollisionHandlers(const CObject& object) {
    std::vector<std::pair<int32_t, CEvent*>> handlers;
    for (uint32_t i = 0; i < object.m_events.Capacity(); ++i) {
        const EventTable::Slot& slot = object.m_events.SlotAt(i);
        // A zero hash marks an empty slot. The key has the event type in its high half and the
        // subtype, here the other object's index, in its low half: type 4 with object 7 is 4 *
        // 2^32 + 7.
        if (slot.hash != 0 && (slot.key >> 32) == kEventCollision)
            handlers.emplace_back(static_cast<int32_t>(slot.key & 0xFFFFFFFF), slot.value);
    }
    return handlers;
}

// A root has depth 0. The walk has no step limit, so the parent links must be free of cycles.
int32_t TreeDepth(const CObject* object) {
    int32_t depth = 0;
    for (const CObject* p = object->m_parent; p; p = p->m_parent) ++depth;
    return depth;
}

// Existing entries are kept, so the first handler entered for a descendant wins and the caller's
// order decides which one that is.
void EnterForDescendants(CObject& object, const CObject& other, CEvent* handler) {
    for (uint32_t i = 0; i < other.m_children.Capacity(); ++i) {
        const auto& slot = other.m_children.SlotAt(i);
        if (slot.hash == 0 || !slot.value) continue;
        const int64_t key = Event_Key(kEventCollision, slot.value->m_index);
        if (!object.m_events.Find(key)) object.m_events.Insert(key, handler);
        EnterForDescendants(object, *slot.value, handler);
    }
}

void ExtendCollisions(CObject& object) {
    // The flag limits the work to once per object until RemoveInheritedEvents clears it. The
    // parent is finished first because its table is copied below.
    if (object.m_flags & kObjectCollisionInherited) return;
    object.m_flags |= kObjectCollisionInherited;
    if (object.m_parent) ExtendCollisions(*object.m_parent);
    auto handlers = CollisionHandlers(object);
    // The deepest other object first, so a descendant takes the handler of its nearest handled
    // ancestor.
    std::stable_sort(handlers.begin(), handlers.end(), [](const auto& a, const auto& b) {
        // If the object handles both A and its child B, and C is a child of B, then B is deeper
        // and C gets B's handler; the later turn of A finds B and C taken. An index without an
        // object sorts last.
        const CObject* oa = Object_Data(a.first);
        const CObject* ob = Object_Data(b.first);
        return (oa ? TreeDepth(oa) : -1) > (ob ? TreeDepth(ob) : -1);
    });
    for (const auto& [other_index, handler] : handlers) {
        const CObject* other = Object_Data(other_index);
        if (other && other->m_children.Count() > 0) EnterForDescendants(object, *other, handler);
    }
    // The parent's entries only fill gaps, after the object's own handlers have been spread.
    if (object.m_parent) {
        for (const auto& [other_index, handler] : CollisionHandlers(*object.m_parent)) {
            const int64_t key = Event_Key(kEventCollision, other_index);
            if (!object.m_events.Find(key)) object.m_events.Insert(key, handler);
        }
    }
}

void ClearEventLists() {
    for (auto& type : g_eventLists)
        for (ObjectEventList& list : type) {
            MemoryManager::Free(list.objects);
            list = ObjectEventList{};
        }
    delete g_collisionPairs;
    g_collisionPairs = nullptr;
}

// If the block cannot be enlarged, the list stays as it was and the index is not recorded.
void Append(ObjectEventList& list, int32_t index) {
    if (list.count == list.capacity) {
        const int32_t capacity = list.capacity + 5;
        auto* grown = static_cast<int32_t*>(MemoryManager::ReAlloc(
            list.objects, sizeof(int32_t) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        if (!grown) return;
        list.objects = grown;
        list.capacity = capacity;
    }
    list.objects[list.count++] = index;
}

}  // namespace

CObject::CObject() = default;

CObject::~CObject() {
    // Goes through m_ownEvents because m_events also points at ancestors' events and can hold one
    // event under several keys; deleting from there would free some twice.
    for (CEvent* event : m_ownEvents) {
        delete event->m_code;
        delete event;
    }
}

CEvent* CObject::GetEvent(int32_t type, int32_t subtype) const {
    const EventTable::Slot* slot = m_events.Find(Event_Key(type, subtype));
    return slot ? slot->value : nullptr;
}

bool CObject::FindEvent(int32_t type, int32_t subtype) const {
    return GetEvent(type, subtype) != nullptr;
}

CEvent* CObject::GetOwnEvent(int32_t type, int32_t subtype) const {
    CEvent* event = GetEvent(type, subtype);
    return event && event->m_owner == m_index ? event : nullptr;
}

bool CObject::InheritsFrom(int32_t index) const {
    // A walk longer than the table has objects can only be a cycle.
    int32_t steps = 0;
    // Follows the stored indices, not m_parent, so it works before linking too. The object itself
    // is not tested, only what lies above it.
    for (int32_t p = m_parentIndex; p >= 0 && steps <= Object_Count(); ++steps) {
        const CObject* parent = Object_Data(p);
        if (!parent) return false;
        if (p == index) return true;
        p = parent->m_parentIndex;
    }
    return false;
}

// Takes ownership of code. An event the object already owns keeps its CEvent, so descendants that
// share it get the new code. An inherited entry gets a new CEvent instead, because changing the
// shared one would change the ancestor.
void CObject::AddOwnEvent(int32_t type, int32_t subtype, CCode* code) {
    const int64_t key = Event_Key(type, subtype);
    if (const EventTable::Slot* old = m_events.Find(key);
        old && old->value && old->value->m_owner == m_index) {
        delete old->value->m_code;
        old->value->m_code = code;
        return;
    }
    auto* event = new CEvent(code, m_index);
    m_ownEvents.push_back(event);
    m_events.Insert(key, event);
}

void CObject::RemoveInheritedEvents() {
    // The keys are collected first because removing changes the table being walked.
    std::vector<int64_t> inherited;
    for (uint32_t i = 0; i < m_events.Capacity(); ++i) {
        const EventTable::Slot& slot = m_events.SlotAt(i);
        if (slot.hash != 0 && (!slot.value || slot.value->m_owner != m_index)) inherited.push_back(slot.key);
    }
    for (int64_t key : inherited) m_events.Remove(key);
    // With the flag still set, ExtendCollisions would return at once.
    m_flags &= ~kObjectCollisionInherited;
}

namespace {

// The recorded node lets LeaveList unlink without searching.
void JoinList(SLinkedList<CInstance*>& list, CInstance* instance) {
    if (SLinkedList<CInstance*>::Node* node = list.Append(instance))
        instance->m_listPositions.Record(&list, node);
}

// Rooms remove many instances per frame: the recorded node is unlinked in place. Without one the
// instance is in the list only through a membership past the record's capacity, most likely
// near the tail.
void LeaveList(SLinkedList<CInstance*>& list, CInstance* instance) {
    InstanceListPositions& positions = instance->m_listPositions;
    if (SLinkedList<CInstance*>::Node* node = positions.Take(&list))
        list.Unlink(node);
    else if (positions.unrecorded > 0 && list.RemoveLast(instance))
        --positions.unrecorded;
}

}  // namespace

// If C is below B and B below A, an instance of C joins C's m_instances and the m_allInstances of
// C, B and A.
void CObject::AddInstance(CInstance* instance) {
    JoinList(m_instances, instance);
    int32_t steps = 0;
    for (CObject* o = this; o && steps <= Object_Count(); o = o->m_parent, ++steps)
        JoinList(o->m_allInstances, instance);
}

// Follows the same links as AddInstance, so a change of parent must move listed instances too, as
// Object_SetParent does.
void CObject::RemoveInstance(CInstance* instance) {
    LeaveList(m_instances, instance);
    int32_t steps = 0;
    for (CObject* o = this; o && steps <= Object_Count(); o = o->m_parent, ++steps)
        LeaveList(o->m_allInstances, instance);
}

CObject* Object_Data(int32_t index) {
    if (!Table()) return nullptr;
    const auto* slot = Table()->Find(index);
    return slot ? slot->value : nullptr;
}

int32_t Object_Count() {
    return g_objectCount;
}

void Object_SetCount(int32_t count) {
    if (count > g_objectCount) g_objectCount = count;
}

bool Object_Exists(int32_t index) {
    return Object_Data(index) != nullptr;
}

const char* Object_Name(int32_t index) {
    const CObject* object = Object_Data(index);
    // The text belongs to the object and is valid only while the object lives and its name is
    // unchanged.
    return object ? object->m_name.c_str() : "<undefined>";
}

// Compares exactly and scans upward, so among equal names the lowest index wins.
int32_t Object_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_objectCount; ++i) {
        const CObject* object = Object_Data(i);
        if (object && object->m_name == name) return i;
    }
    return -1;
}

// The table takes ownership. A different object at this index is deleted, but inserting the same
// pointer again does not free it. Inserting at 7 with a count of 5 raises the count to 8.
void Object_Insert(int32_t index, CObject* object) {
    if (CObject* old = Object_Data(index); old && old != object) delete old;
    object->m_index = index;
    EnsureTable().Insert(index, object);
    if (index >= g_objectCount) g_objectCount = index + 1;
}

int32_t Object_Add() {
    auto* object = new CObject;
    // One past the highest index, so the index of a deleted object is not handed out again here.
    const int32_t index = g_objectCount;
    object->m_name = "__HbInternalObject__" + std::to_string(index);
    Object_Insert(index, object);
    return index;
}

int32_t Object_AddInternal() {
    g_internalIndex = Object_Add();
    return g_internalIndex;
}

namespace {

// Objects taken out of the table while something still pointed at them.
std::vector<CObject*>& Retired() {
    static std::vector<CObject*> retired;
    return retired;
}

// The handlers of the parent chain that the object does not define itself.
void InheritChain(CObject& object) {
    int32_t steps = 0;
    // Goes from the nearest ancestor upward and fills only missing keys, so the nearest definition
    // wins.
    for (const CObject* ancestor = object.m_parent; ancestor && steps <= g_objectCount;
         ancestor = ancestor->m_parent, ++steps) {
        for (uint32_t s = 0; s < ancestor->m_events.Capacity(); ++s) {
            const EventTable::Slot& slot = ancestor->m_events.SlotAt(s);
            if (slot.hash != 0 && !object.m_events.Find(slot.key))
                object.m_events.Insert(slot.key, slot.value);
        }
    }
    // Does nothing while the collision flag is set, which is why callers run RemoveInheritedEvents
    // first.
    ExtendCollisions(object);
}

}  // namespace

bool Object_Delete(int32_t index) {
    CObject* object = Object_Data(index);
    if (!object) return false;
    // Taken out first so that the rebuild at the end no longer finds it.
    Table()->Remove(index);
    if (object->m_parent) object->m_parent->m_children.Remove(index);
    if (object->m_allInstances.First()) {
        // Instances of it or of its children still walk its parent links when they leave their
        // lists: the links stay and so does the object, out of every lookup.
        Retired().push_back(object);
    } else {
        std::vector<CObject*> children;
        for (uint32_t i = 0; i < object->m_children.Capacity(); ++i) {
            const auto& slot = object->m_children.SlotAt(i);
            if (slot.hash != 0 && slot.value) children.push_back(slot.value);
        }
        for (CObject* child : children) {
            child->m_parent = nullptr;
            child->m_parentIndex = -1;
            child->RemoveInheritedEvents();
            InheritChain(*child);
        }
        delete object;
    }
    Object_BuildEventLists();
    return true;
}

// A negative parent means none. Refusals come before the first change, so they leave links, lists
// and events alone. If B is a child of A, making B the parent of A finds A above B and returns
// kParentCycle.
ObjectParentResult Object_SetParent(int32_t index, int32_t parent) {
    CObject* object = Object_Data(index);
    if (!object || index == parent) return kParentUnchanged;
    CObject* new_parent = nullptr;
    if (parent >= 0) {
        new_parent = Object_Data(parent);
        if (!new_parent) return kParentMissing;
        if (parent == index || new_parent->InheritsFrom(index)) return kParentCycle;
    }
    // The instances below the object move from the old ancestors' lists to the new ones', so
    // none is left behind on a list it will never leave.
    std::vector<CInstance*> below;
    for (auto* node = object->m_allInstances.First(); node; node = node->next) below.push_back(node->item);
    const auto each_ancestor = [](CObject* from, auto visit) {
        int32_t steps = 0;
        for (CObject* o = from; o && steps <= g_objectCount; o = o->m_parent, ++steps) visit(o);
    };
    // Has to run while m_parent still leads to the old ancestors; the matching join follows once
    // the new link is set.
    each_ancestor(object->m_parent, [&](CObject* o) {
        for (CInstance* instance : below) LeaveList(o->m_allInstances, instance);
    });
    object->RemoveInheritedEvents();
    if (object->m_parent) object->m_parent->m_children.Remove(index);
    object->m_parent = nullptr;
    object->m_parentIndex = parent >= 0 ? parent : -1;
    if (new_parent) {
        object->m_parent = new_parent;
        new_parent->m_children.Insert(index, object);
    }
    each_ancestor(object->m_parent, [&](CObject* o) {
        for (CInstance* instance : below) JoinList(o->m_allInstances, instance);
    });
    InheritChain(*object);
    Object_BuildEventLists();
    return kParentSet;
}

int32_t Object_InternalIndex() {
    return g_internalIndex;
}

void Object_FreeAll() {
    if (CHash<CObject*, HashKeyInt>* table = Table()) {
        // Objects free only events they own, so the order of deletion does not matter.
        for (uint32_t i = 0; i < table->Capacity(); ++i) {
            const auto& slot = table->SlotAt(i);
            if (slot.hash != 0) delete slot.value;
        }
        delete table;
        Table() = nullptr;
    }
    for (CObject* object : Retired()) delete object;
    Retired().clear();
    g_objectCount = 0;
    g_internalIndex = -1;
    g_headerOptions = ~0ull;
    ClearEventLists();
}

// Expects parent indices and own events to be loaded. On a cycle it returns false with the links
// set but nothing inherited; error may be null.
bool Object_LinkAll(std::string* error) {
    for (int32_t i = 0; i < g_objectCount; ++i) {
        CObject* object = Object_Data(i);
        if (!object || object->m_parentIndex < 0 || object->m_parentIndex > kMaxParentIndex) continue;
        CObject* parent = Object_Data(object->m_parentIndex);
        if (!parent) continue;
        object->m_parent = parent;
        parent->m_children.Insert(i, object);
    }
    // A damaged file can link parents in a circle; every walk below would then never end.
    for (int32_t i = 0; i < g_objectCount; ++i) {
        const CObject* object = Object_Data(i);
        if (!object) continue;
        int32_t steps = 0;
        for (const CObject* p = object->m_parent; p; p = p->m_parent) {
            // With 3 objects a proper chain has at most 2 links, so a fourth step proves a circle.
            if (++steps > g_objectCount) {
                if (error) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "OBJT: object %d (%s) is its own ancestor (parent cycle)", i,
                                  object->m_name.c_str());
                    *error = text;
                }
                return false;
            }
        }
    }
    for (int32_t i = 0; i < g_objectCount; ++i) {
        CObject* object = Object_Data(i);
        if (!object) continue;
        for (const CObject* ancestor = object->m_parent; ancestor; ancestor = ancestor->m_parent) {
            for (uint32_t s = 0; s < ancestor->m_events.Capacity(); ++s) {
                const EventTable::Slot& slot = ancestor->m_events.SlotAt(s);
                if (slot.hash != 0 && !object->m_events.Find(slot.key))
                    object->m_events.Insert(slot.key, slot.value);
            }
        }
    }
    const int64_t start = Timing_Time();
    // A separate pass, because spreading works on the handlers inherited above as well as the
    // object's own.
    for (int32_t i = 0; i < g_objectCount; ++i)
        if (CObject* object = Object_Data(i)) ExtendCollisions(*object);
    DebugConsole().Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Timing_Time() - start));
    return true;
}

void Object_Prepare() {
    DebugConsole().Output("Preparing %d objects:\n", g_objectCount);
}

// The limit is inclusive: 12 for alarms means 13 lists. Collisions fall under the default -1, so
// they get no lists and Object_EventList returns null for them.
int32_t Object_EventMaxSubtype(int32_t type) {
    switch (type) {
        case kEventCreate:
        case kEventDestroy:
        case kEventPreCreate:
            return 0;
        case kEventAlarm:
            return 12;
        case kEventStep:
            return 16;
        case kEventDraw:
            return 77;
        case kEventKeyboard:
        case kEventMouse:
        case kEventOther:
        case kEventKeyPress:
        case kEventKeyRelease:
        case kEventGesture:
            return 128;
        default:
            return -1;
    }
}

const ObjectEventList* Object_EventList(int32_t type, int32_t subtype) {
    if (type < 0 || type >= kEventTypeCount || subtype < 0 || subtype > Object_EventMaxSubtype(type))
        return nullptr;
    // Each Object_BuildEventLists frees the list's objects block, so that block must not be kept
    // across a rebuild.
    return &g_eventLists[type][subtype];
}

// FindEvent sees inherited handlers, so inheritance must be settled before this runs. Objects are
// scanned by index, which leaves each list in ascending order.
void Object_BuildEventLists() {
    ClearEventLists();
    for (int32_t type = 0; type < kEventTypeCount; ++type) {
        const int32_t max = Object_EventMaxSubtype(type);
        for (int32_t subtype = 0; subtype <= max; ++subtype)
            for (int32_t i = 0; i < g_objectCount; ++i)
                if (const CObject* object = Object_Data(i); object && object->FindEvent(type, subtype))
                    Append(g_eventLists[type][subtype], i);
    }

    const int64_t start = Timing_Time();
    int32_t physics_objects = 0;
    for (int32_t i = 0; i < g_objectCount; ++i)
        if (const CObject* object = Object_Data(i); object && object->m_usesPhysics) ++physics_objects;
    // Pairs are gathered if an object uses physics or bit 57 of the header options is set;
    // otherwise the set stays null.
    const bool pairs = physics_objects > 0 || (g_headerOptions >> 57 & 1) != 0;
    if (pairs) g_collisionPairs = new PairSet(8);
    int32_t collision_handlers = 0;
    int32_t resizes = 0;
    for (int32_t i = 0; i < g_objectCount; ++i) {
        CObject* object = Object_Data(i);
        if (!object) continue;
        for (const auto& [other_index, handler] : CollisionHandlers(*object)) {
            ++collision_handlers;
            object->m_flags |= kObjectHasCollisions;
            if (CObject* other = Object_Data(other_index)) other->m_flags |= kObjectHasCollisions;
            if (!pairs) continue;
            // Ordering the two indices makes 5 against 3 and 3 against 5 share the key (3, 5).
            const int32_t lower = std::min(i, other_index);
            const int32_t higher = std::max(i, other_index);
            const uint32_t capacity = g_collisionPairs->Capacity();
            g_collisionPairs->Insert(Event_Key(lower, higher), 1);
            if (g_collisionPairs->Capacity() != capacity) ++resizes;
        }
    }
    const int64_t micros = Timing_Time() - start;
    DebugConsole().Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d "
        "final "
        "size %d\n",
        static_cast<double>(micros) / 1e6, static_cast<long long>(micros), g_objectCount, collision_handlers,
        physics_objects, resizes, g_collisionPairs ? static_cast<int>(g_collisionPairs->Count()) : 0);
}

// Also false when no pairs were gathered, so false alone does not prove that no handler exists.
bool Object_HasCollisionPair(int32_t a, int32_t b) {
    return g_collisionPairs && g_collisionPairs->Find(Event_Key(std::min(a, b), std::max(a, b)));
}

int32_t Object_CollisionPairCount() {
    return g_collisionPairs ? static_cast<int32_t>(g_collisionPairs->Count()) : 0;
}

void Object_VisitCollisionPartners(int32_t object, void (*visit)(void* context, int32_t partner),
                                   void* context) {
    if (!g_collisionPairs) return;
    for (uint32_t i = 0; i < g_collisionPairs->Capacity(); ++i) {
        const PairSet::Slot& slot = g_collisionPairs->SlotAt(i);
        if (slot.hash == 0) continue;
        const auto lower = static_cast<int32_t>(static_cast<uint64_t>(slot.key) >> 32);
        const auto higher = static_cast<int32_t>(static_cast<uint64_t>(slot.key) & 0xFFFFFFFFu);
        // An object paired with itself matches here and is visited once. The callback must not
        // rebuild the event lists, which deletes the set being walked.
        if (lower == object)
            visit(context, higher);
        else if (higher == object)
            visit(context, lower);
    }
}

// Takes effect at the next Object_BuildEventLists; pairs already gathered do not change.
void Object_SetHeaderOptions(uint64_t value) {
    g_headerOptions = value;
}
