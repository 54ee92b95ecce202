#include "room/room.h"

#include "run/instance.h"

CRoom* Run_Room = nullptr;

namespace {

bool Holds(const CRoomInstanceList& list, const CInstance* instance) {
    return instance->m_roomPrevious || instance->m_roomNext || list.first == instance;
}

void Unlink(CRoomInstanceList& list, CInstance* instance) {
    (instance->m_roomPrevious ? instance->m_roomPrevious->m_roomNext : list.first) = instance->m_roomNext;
    (instance->m_roomNext ? instance->m_roomNext->m_roomPrevious : list.last) = instance->m_roomPrevious;
    instance->m_roomNext = instance->m_roomPrevious = nullptr;
    --list.count;
}

void Append(CRoomInstanceList& list, CInstance* instance) {
    instance->m_roomNext = nullptr;
    instance->m_roomPrevious = list.last;
    (list.last ? list.last->m_roomNext : list.first) = instance;
    list.last = instance;
    ++list.count;
}

}  // namespace

void CRoom::AppendActive(CInstance* instance) {
    Append(m_active, instance);
}

void CRoom::InsertActiveByDepth(CInstance* instance) {
    CInstance* after = m_active.last;
    while (after && after->m_sortedDepth > instance->m_depth) after = after->m_roomPrevious;
    instance->m_roomPrevious = after;
    instance->m_roomNext = after ? after->m_roomNext : m_active.first;
    (instance->m_roomNext ? instance->m_roomNext->m_roomPrevious : m_active.last) = instance;
    (after ? after->m_roomNext : m_active.first) = instance;
    ++m_active.count;
    instance->m_sortedDepth = instance->m_depth;
}

void CRoom::MoveToDeactivated(CInstance* instance) {
    UnlinkInstance(instance);
    Append(m_deactivated, instance);
    instance->m_instanceFlags |= kInstanceInDeactivatedList;
}

void CRoom::UnlinkInstance(CInstance* instance) {
    if (instance->m_instanceFlags & kInstanceInDeactivatedList) {
        if (Holds(m_deactivated, instance)) Unlink(m_deactivated, instance);
        instance->m_instanceFlags &= ~kInstanceInDeactivatedList;
    } else if (Holds(m_active, instance)) {
        Unlink(m_active, instance);
    }
}
