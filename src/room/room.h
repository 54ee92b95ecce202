// The room record as far as the run loop needs it: the current room, its name and persistence,
// its physics world and its two instance lists (active, ordered by depth, and deactivated), linked
// through the instances' next and previous pointers.
// Interim: the rooms issues replace this with the full record and the ROOM chunk.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;

struct CRoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

class CRoom {
public:
    CRoom() = default;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Appends at the tail of the active list (no depth order), for room builds and tests.
    void AppendActive(CInstance* instance);
    // Inserts in the active list behind the last instance whose sorted depth is not greater than
    // the instance's depth (so it goes after equal depths); sorted depth := depth.
    void InsertActiveByDepth(CInstance* instance);
    // Moves an instance from the active list to the deactivated list (in-deactivated-list mark set).
    void MoveToDeactivated(CInstance* instance);
    // Takes the instance out of whichever list holds it; nothing when it is in neither.
    void UnlinkInstance(CInstance* instance);

    const char* m_name = "";
    bool m_persistent = false;
    CPhysicsWorld* m_physicsWorld = nullptr;
    CRoomInstanceList m_active;
    CRoomInstanceList m_deactivated;
};

// The room whose instances run; null between rooms.
extern CRoom* Run_Room;
