// The id tables: scripts hold a container as a small integer, the index of its slot in the table of
// its kind. A new container takes the lowest freed id, else the next one; ids are never renumbered.
#pragma once

#include <cstdint>

#include "core/memory_manager.h"

class CDS_List;
class CDS_Map;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

template <typename T>
class DsIdTable {
public:
    constexpr DsIdTable() = default;
    DsIdTable(const DsIdTable&) = delete;
    DsIdTable& operator=(const DsIdTable&) = delete;

    // The lowest freed id, else the next one (the slots growing by 16); -1 when the slots cannot
    // grow. The slot stays null until Store.
    int32_t Reserve() {
        for (int32_t id = 0; id < m_count; ++id)
            if (!m_slots[id]) return id;
        if (m_count >= m_capacity) {
            const int64_t capacity = int64_t{m_count} + 16;
            if (capacity > INT32_MAX) {
                MemoryManager_ReportFailure(static_cast<size_t>(capacity) * sizeof(T*));
                return -1;
            }
            auto* slots = static_cast<T**>(MemoryManager::ReAlloc(
                m_slots, static_cast<size_t>(capacity) * sizeof(T*), __FILE__, __LINE__));
            if (!slots) return -1;
            m_slots = slots;
            m_capacity = static_cast<int32_t>(capacity);
        }
        return m_count++;
    }
    // Reserves an id and stores the container in it.
    int32_t Add(T* container) {
        const int32_t id = Reserve();
        if (id >= 0) m_slots[id] = container;
        return id;
    }
    void Store(int32_t id, T* container) {
        if (Contains(id)) m_slots[id] = container;
    }
    // The container of a live id; null for a freed id or one outside the table.
    T* Get(int64_t id) const { return Contains(id) ? m_slots[id] : nullptr; }
    // Frees the id (the caller deletes the container).
    void Release(int32_t id) { Store(id, nullptr); }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    T** Slots() const { return m_slots; }

    // Forgets every id without deleting the containers; for tests and shutdown.
    void Reset() {
        MemoryManager::Free(m_slots);
        m_slots = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

private:
    // One unsigned compare: a negative id wraps past every count.
    bool Contains(int64_t id) const { return static_cast<uint64_t>(id) < static_cast<uint64_t>(m_count); }

    T** m_slots = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// The six tables. Maps and lists are shared with other threads and guarded by "DsMutex"; stacks,
// queues, grids and priority queues are used by the main thread only. (DsMapTable is the name of
// a map's own hash table, hence DsMapIdTable.) Inline, and constant-initialised without a guard,
// so a built-in's id check is a few loads with no call.
template <typename T>
inline DsIdTable<T>& DsIdTableOf() {
    static constinit DsIdTable<T> table;
    return table;
}
inline DsIdTable<CDS_List>& DsListTable() {
    return DsIdTableOf<CDS_List>();
}
inline DsIdTable<CDS_Map>& DsMapIdTable() {
    return DsIdTableOf<CDS_Map>();
}
inline DsIdTable<CDS_Stack>& DsStackTable() {
    return DsIdTableOf<CDS_Stack>();
}
inline DsIdTable<CDS_Queue>& DsQueueTable() {
    return DsIdTableOf<CDS_Queue>();
}
inline DsIdTable<CDS_Grid>& DsGridTable() {
    return DsIdTableOf<CDS_Grid>();
}
inline DsIdTable<CDS_Priority>& DsPriorityTable() {
    return DsIdTableOf<CDS_Priority>();
}

// A list id whose slot the caller fills (DsListTable().Store); the caller holds "DsMutex" from
// here until the slot is filled.
int32_t DsList_ReserveSlot();

// Takes "DsMutex", reserves a map id and releases the lock; the caller stores its map
// (DsMapIdTable().Store). A caller that must be sure nobody takes the same slot holds "DsMutex"
// itself from the reservation until the store.
int32_t DsMap_ReserveSlot();
