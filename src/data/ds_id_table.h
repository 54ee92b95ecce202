// The id tables: scripts hold a container as a small integer, the index of its slot in the table of
// its kind. A new container takes the lowest freed id, else the next one; ids are never renumbered.
#pragma once

#include <bit>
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
    // grow. The slot stays null until Store, so the id counts as free until then.
    int32_t Reserve() {
        const int64_t lowest = LowestFree();
        if (lowest >= 0) return static_cast<int32_t>(lowest);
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
        if (!GrowFreeBits(int64_t{m_count} + 1)) return -1;
        m_slots[m_count] = nullptr;
        MarkFree(m_count);
        return m_count++;
    }
    // Reserves an id and stores the container in it.
    int32_t Add(T* container) {
        const int32_t id = Reserve();
        if (id >= 0) Store(id, container);
        return id;
    }
    void Store(int32_t id, T* container) {
        if (!Contains(id)) return;
        m_slots[id] = container;
        if (container) {
            MarkUsed(id);
        } else {
            MarkFree(id);
        }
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
        MemoryManager::Free(m_free);
        m_slots = nullptr;
        m_count = 0;
        m_capacity = 0;
        m_free = nullptr;
        m_freeBits = 0;
        m_levels = 0;
    }

private:
    // One unsigned compare: a negative id wraps past every count.
    bool Contains(int64_t id) const { return static_cast<uint64_t>(id) < static_cast<uint64_t>(m_count); }

    // The free ids (null slots below m_count) as a tree of 64-bit words: bit i of level 0 is set
    // while id i is free, bit j of level k + 1 while word j of level k is not zero. The lowest free
    // id is then one descent from the single top word, and freeing or filling a slot touches one
    // word per level at most, so a frame that makes thousands of maps stays linear.
    static constexpr int kMaxLevels = 6;  // 64^6 bits cover every int32_t id

    int64_t LowestFree() const {
        if (m_levels == 0) return -1;
        int64_t index = 0;
        for (int level = m_levels - 1; level >= 0; --level) {
            const uint64_t word = m_free[m_levelStart[level] + index];
            if (!word) return -1;
            index = index * 64 + std::countr_zero(word);
        }
        return index;
    }
    void MarkFree(int64_t id) {
        for (int level = 0; level < m_levels; ++level, id >>= 6) {
            uint64_t& word = m_free[m_levelStart[level] + (id >> 6)];
            const bool was_empty = word == 0;
            word |= uint64_t{1} << (id & 63);
            if (!was_empty) return;
        }
    }
    void MarkUsed(int64_t id) {
        for (int level = 0; level < m_levels; ++level, id >>= 6) {
            uint64_t& word = m_free[m_levelStart[level] + (id >> 6)];
            word &= ~(uint64_t{1} << (id & 63));
            if (word) return;
        }
    }
    // Makes room for `bits` ids, doubling, and rebuilds the tree from the slots.
    bool GrowFreeBits(int64_t bits) {
        if (bits <= m_freeBits) return true;
        int64_t capacity = m_freeBits ? m_freeBits : 64;
        while (capacity < bits) capacity *= 2;
        int32_t starts[kMaxLevels] = {};
        int levels = 0;
        int64_t total = 0;
        for (int64_t words = (capacity + 63) / 64;; words = (words + 63) / 64) {
            starts[levels++] = static_cast<int32_t>(total);
            total += words;
            if (words == 1) break;
        }
        auto* free_bits = static_cast<uint64_t*>(
            MemoryManager::Alloc(static_cast<size_t>(total) * sizeof(uint64_t), __FILE__, __LINE__, true));
        if (!free_bits) return false;
        MemoryManager::Free(m_free);
        m_free = free_bits;
        m_freeBits = capacity;
        m_levels = levels;
        for (int level = 0; level < kMaxLevels; ++level) m_levelStart[level] = starts[level];
        for (int32_t id = 0; id < m_count; ++id)
            if (!m_slots[id]) MarkFree(id);
        return true;
    }

    T** m_slots = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    uint64_t* m_free = nullptr;  // MemoryManager memory, the levels one after another
    int64_t m_freeBits = 0;
    int32_t m_levelStart[kMaxLevels] = {};
    int m_levels = 0;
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
