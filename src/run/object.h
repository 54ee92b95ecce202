// Object definitions: the object table, each object's parent, children, merged event table,
// physics shape and instance lists; the per-event object lists the frame stages walk and the
// collision pair set.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/array_list.h"
#include "core/hash_map.h"

class CCode;
class CInstance;
class CObject;

enum EventType : int32_t {
    kEventCreate = 0,
    kEventDestroy = 1,
    kEventAlarm = 2,
    kEventStep = 3,
    kEventCollision = 4,
    kEventKeyboard = 5,
    kEventMouse = 6,
    kEventOther = 7,
    kEventDraw = 8,
    kEventKeyPress = 9,
    kEventKeyRelease = 10,
    kEventCleanUp = 12,
    kEventGesture = 13,
    kEventPreCreate = 14,
};
constexpr int32_t kEventTypeCount = 15;

// One handler of an object. An object that inherits a handler holds its ancestor's CEvent, so the
// owner stays the defining object.
class CEvent {
public:
    CEvent(CCode* code, int32_t owner) : m_code(code), m_owner(owner) {}
    // Runs the code with argument_relative off for the duration.
    void Execute(CInstance* self, CInstance* other);

    CCode* m_code;  // owned by the object that defines the handler
    int32_t m_owner;
};

constexpr int64_t Event_Key(int32_t type, int32_t subtype) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
                                static_cast<uint32_t>(subtype));
}

struct HashKeyEvent {
    using Key = int64_t;
    static uint32_t Hash(int64_t key) {
        return static_cast<uint32_t>(((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1) &
               0x7FFFFFFFu;
    }
    static bool Equals(int64_t a, int64_t b) { return a == b; }
};
using EventTable = CHash<CEvent*, HashKeyEvent>;

enum ObjectDefinitionFlags : int32_t {
    kObjectSolid = 0x1,
    kObjectVisible = 0x2,
    kObjectPersistent = 0x4,
    kObjectHasCollisions = 0x8,
    kObjectTracked = 0x10,
    kObjectQueried = 0x20,  // a query asked for its instances to be in the collision index
    kObjectCollisionInherited = 0x40,
};

class CObject {
public:
    CObject();
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Whether the merged table holds a handler for (type, subtype).
    bool FindEvent(int32_t type, int32_t subtype) const;
    // The handler in the merged table; null when missing.
    CEvent* GetEvent(int32_t type, int32_t subtype) const;
    // The handler only when this object defines it itself.
    CEvent* GetOwnEvent(int32_t type, int32_t subtype) const;
    // Whether `index` names an ancestor (not the object itself).
    bool InheritsFrom(int32_t index) const;
    // Enters a handler this object defines (the object owns it).
    void AddOwnEvent(int32_t type, int32_t subtype, CCode* code);
    // Drops the entries whose owner is another object.
    void RemoveInheritedEvents();

    // The instance lists of this object and every ancestor.
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);

    std::string m_name;
    CObject* m_parent = nullptr;
    CHash<CObject*, HashKeyInt> m_children{4};
    EventTable m_events{8};
    std::vector<float> m_physicsPoints;  // x, y pairs
    bool m_usesPhysics = false, m_sensor = false, m_awake = true, m_kinematic = false;
    int32_t m_shapeKind = 0, m_collisionGroup = 0;
    float m_density = 0, m_restitution = 0, m_linearDamping = 0, m_angularDamping = 0, m_friction = 0.2f;
    int32_t m_pointCount = 0;
    SLinkedList<CInstance*> m_instances;
    SLinkedList<CInstance*> m_allInstances;
    int32_t m_flags = kObjectVisible | kObjectTracked;
    int32_t m_spriteIndex = -1, m_depth = 0, m_parentIndex = -1, m_maskIndex = -1;
    int32_t m_index = -1;

private:
    std::vector<CEvent*> m_ownEvents;
};

// The object table: index -> object, 512 buckets; the count is one past the highest index read.
CObject* Object_Data(int32_t index);
int32_t Object_Count();
// Raises the count to at least `count` (a chunk whose last entries are empty still counts them).
void Object_SetCount(int32_t count);
bool Object_Exists(int32_t index);
// The name; "<undefined>" when there is no such object. The core reads it through its
// Object_GetName hook, which Run_InstallHooks points here.
const char* Object_Name(int32_t index);
// A walk over every object comparing names; -1 when none.
int32_t Object_Find(const char* name);
// Enters an object under the next index (the count) or a given index; the table owns it.
void Object_Insert(int32_t index, CObject* object);
// A new empty object at the next index, named "__HbInternalObject__<index>"; its index.
int32_t Object_Add();
// Creates the internal object as Object_Add does and remembers it.
int32_t Object_AddInternal();
// Takes the object out of the table and its parent's children. Without instances (its own or its
// descendants') it is freed and its children lose their parent and what they inherited through
// it; with instances it keeps its links, which they walk as they leave their lists, and stays
// allocated out of every lookup until Object_FreeAll. False when there is no such object.
bool Object_Delete(int32_t index);
// Why Object_SetParent refused, or kParentSet.
enum ObjectParentResult : int32_t {
    kParentSet = 0,
    kParentMissing = 1,
    kParentCycle = 2,
    kParentUnchanged = 3
};
// Gives the object a new parent (negative: none) after checking that the parent exists and does
// not descend from the object; a refused call changes nothing. On success the object drops the
// handlers it inherited, takes those of its new parent chain that it does not define itself,
// and the per-event object lists are rebuilt.
ObjectParentResult Object_SetParent(int32_t index, int32_t parent);
int32_t Object_InternalIndex();
// Frees every object, the event lists and the collision pairs.
void Object_FreeAll();

// Parents, the merge of inherited handlers and the collision extension. False with `error`
// naming the object when the parent links form a cycle.
bool Object_LinkAll(std::string* error);
// Logs "Preparing %d objects:".
void Object_Prepare();

// The per-event object lists and the collision flags and pairs.
void Object_BuildEventLists();
// The highest subtype listed for a type; -1 for types without lists (Collision, Clean Up).
int32_t Object_EventMaxSubtype(int32_t type);
struct ObjectEventList {
    int32_t* objects = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
// The list of (type, subtype); null for a type without lists or a subtype above its maximum.
const ObjectEventList* Object_EventList(int32_t type, int32_t subtype);
// Every instance of the objects listed for (type, subtype), object by object in list order. The
// list's count is re-read at every step and each node's successor taken before the visit, since
// events create and destroy instances.
template <typename Visit>
void Object_ForEachListedInstance(int32_t type, int32_t subtype, Visit visit) {
    const ObjectEventList* list = Object_EventList(type, subtype);
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) {
        CObject* object = Object_Data(list->objects[i]);
        if (!object) continue;
        for (auto* node = object->m_instances.First(); node;) {
            auto* next = node->next;
            visit(node->item);
            node = next;
        }
    }
}
// Whether the pair (lower << 32) | higher is in the collision pair set.
bool Object_HasCollisionPair(int32_t a, int32_t b);
int32_t Object_CollisionPairCount();
// Calls visit(context, partner) once for each collision pair that involves the object (a pair of
// the object with itself gives the object once).
void Object_VisitCollisionPartners(int32_t object, void (*visit)(void* context, int32_t partner),
                                   void* context);
template <typename Visit>
void Object_ForEachCollisionPartner(int32_t object, Visit&& visit) {
    using V = std::remove_reference_t<Visit>;
    Object_VisitCollisionPartners(
        object, [](void* context, int32_t partner) { (*static_cast<V*>(context))(partner); }, &visit);
}

// Header words 28-29 as one 64-bit value; all bits set when the header lacks them. Bit 57 asks
// for collision pairs even without physics objects.
void Object_SetHeaderOptions(uint64_t value);
