/*
 * Writes the contents of the ds containers into a debugger reply and overwrites single elements on
 * request. DebugDS_View echoes the request and passes it to the view of its kind, which looks the
 * id up in that kind's table and writes either a missing mark or the sizes followed by the values.
 * The setters make the same lookup and store through one shared helper. Views and setters count
 * positions alike, so a position seen in a view names the same element in a setter while the
 * container is unchanged.
 */
#include "vm/debug_ds_views.h"

#include <algorithm>

#include "core/buffer.h"
#include "core/console.h"
#include "core/conversions.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data/ds_storage.h"
#include "vm/debug_values.h"

namespace {

// Stands where the size would be, so an unknown id differs from an empty list, which sends 0 and
// 0.
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// Releases the slot's old value and stores a copy of the new one.
void Store(RValue* slot, const RValue& value) {
    // Copied before the free: the value may share its contents with the slot, and freeing first
    // could destroy what is to be copied.
    RValue copy = DsSlots_Copy(value);
    RValue_Free(slot);
    DsSlot_Move(slot, &copy);
}

// A negative start asks for the whole container, so the walk begins at entry 0.
int32_t StartOf(int32_t start) {
    return std::max(start, 0);
}

}  // namespace

// For a size of 120, start 100 gives 20, start 0 gives 50, and start 120 or -1 gives 0. For a size
// of 30, start -1 gives all 30.
int32_t DebugDS_ShownCount(int32_t size, int32_t start) {
    if (start < 0) return size <= kDebugViewMaxEntries ? size : 0;
    const int64_t left = int64_t{size} - start;
    return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, kDebugViewMaxEntries));
}

// The result never reaches past the end of the container, so the loops of the views index from the
// start without a bounds test of their own.
int32_t DebugDS_WriteCounts(IBuffer* buffer, int32_t size, int32_t start) {
    const int32_t n = DebugDS_ShownCount(size, start);
    Debug_WriteU32(buffer, static_cast<uint32_t>(size));
    Debug_WriteU32(buffer, static_cast<uint32_t>(n));
    return n;
}

void DebugDS_View(IBuffer* buffer, int32_t kind, int32_t id, int32_t start) {
    Debug_WriteU32(buffer, static_cast<uint32_t>(kind));
    Debug_WriteU32(buffer, static_cast<uint32_t>(id));
    Debug_WriteU32(buffer, static_cast<uint32_t>(StartOf(start)));
    switch (kind) {
        case kDebugViewList:
            return DebugDS_ViewList(buffer, id, start);
        case kDebugViewMap:
            return DebugDS_ViewMap(buffer, id, start);
        case kDebugViewStack:
            return DebugDS_ViewStack(buffer, id, start);
        case kDebugViewQueue:
            return DebugDS_ViewQueue(buffer, id, start);
        case kDebugViewPriority:
            return DebugDS_ViewPriority(buffer, id, start);
        case kDebugViewGrid:
            return DebugDS_ViewGrid(buffer, id, start);
        default:
            Debug_WriteU32(buffer, kMissing);
    }
}

void DebugDS_ViewList(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_List* list = DsListTable().Get(id);
    if (!list) return Debug_WriteU32(buffer, kMissing);
    const int32_t n = DebugDS_WriteCounts(buffer, list->Size(), start);
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(*list->Get(StartOf(start) + i), buffer);
}

void DebugDS_ViewMap(IBuffer* buffer, int32_t id, int32_t start) {
    // Held from the lookup to the last write, so the map and its entries are used under one hold
    // of the lock.
    DsLockScope lock;
    CDS_Map* map = DsMapIdTable().Get(id);
    if (!map) return Debug_WriteU32(buffer, kMissing);
    const int32_t first = StartOf(start);
    const int32_t n = DebugDS_WriteCounts(buffer, map->Size(), start);
    int32_t seen = 0;
    int32_t sent = 0;
    map->ForEach([&](const DsMapEntry& entry) {
        // The walk is not cut short; entries outside the window are passed over. With first 50 and
        // n 50, the entries visited as numbers 50 to 99 are written.
        if (seen++ < first || sent >= n) return;
        Debug_WriteValue(entry.key, buffer);
        Debug_WriteValue(entry.value, buffer);
        ++sent;
    });
    for (; sent < n; ++sent)
        DebugConsole().Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), first, n);
}

void DebugDS_ViewStack(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Stack* stack = DsStackTable().Get(id);
    if (!stack) return Debug_WriteU32(buffer, kMissing);
    const int32_t n = DebugDS_WriteCounts(buffer, stack->Size(), start);
    const RValue* top = stack->Top();
    // Entry 0 is the top and later entries lie below it in memory. On an empty stack n is 0, so
    // top is not read.
    for (int32_t i = 0; i < n; ++i) Debug_WriteValue(*(top - StartOf(start) - i), buffer);
}

void DebugDS_ViewQueue(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Queue* queue = DsQueueTable().Get(id);
    if (!queue) return Debug_WriteU32(buffer, kMissing);
    const int32_t n = DebugDS_WriteCounts(buffer, queue->Size(), start);
    // Positions count from the head, so entry 0 is the one at the head, wherever that lies in
    // storage.
    for (int32_t i = 0; i < n; ++i)
        Debug_WriteValue(*queue->Slot(queue->HeadIndex() + StartOf(start) + i), buffer);
}

void DebugDS_ViewPriority(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Priority* priority = DsPriorityTable().Get(id);
    if (!priority) return Debug_WriteU32(buffer, kMissing);
    const int32_t n = DebugDS_WriteCounts(buffer, priority->Size(), start);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = StartOf(start) + i;
        Debug_WriteValue(*priority->ValueAt(at), buffer);
        // The priority follows its value as a double, whatever type it is stored as.
        Debug_WriteF64(buffer, RValue_ToReal(priority->PriorityAt(at)));
    }
}

// Here start names a column, not an entry. A start within the width sends that one column with all
// its rows, however many there are.
void DebugDS_ViewGrid(IBuffer* buffer, int32_t id, int32_t start) {
    CDS_Grid* grid = DsGridTable().Get(id);
    if (!grid) return Debug_WriteU32(buffer, kMissing);
    const int32_t w = grid->Width();
    const int32_t h = grid->Height();
    int32_t first = 0;
    int32_t columns = 0;
    if (start < 0) {
        // A 20 by 20 grid has 400 cells and goes whole; 21 by 20 has 420 and sends its dimensions
        // with 0 columns. The product is taken in 64 bits so that large dimensions cannot
        // overflow.
        columns = int64_t{w} * h <= kDebugViewMaxGridCells ? w : 0;
    } else if (start < w) {
        // A start at or past the width names no column: none is sent.
        first = start;
        columns = 1;
    }
    Debug_WriteU32(buffer, static_cast<uint32_t>(w));
    Debug_WriteU32(buffer, static_cast<uint32_t>(h));
    Debug_WriteU32(buffer, static_cast<uint32_t>(columns));
    // Column by column: all rows of the first column, then the next.
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < h; ++y) Debug_WriteValue(*grid->Cell(x, y), buffer);
}

// Only a grid uses row, with index as its column; the other kinds ignore it.
int32_t DebugDS_Set(int32_t kind, int32_t id, int32_t index, int32_t row, const RValue& value) {
    switch (kind) {
        case kDebugViewList:
            return DebugDS_SetList(id, index, value);
        case kDebugViewMap:
            return DebugDS_SetMap(id, index, value);
        case kDebugViewStack:
            return DebugDS_SetStack(id, index, value);
        case kDebugViewQueue:
            return DebugDS_SetQueue(id, index, value);
        case kDebugViewPriority:
            return DebugDS_SetPriority(id, index, value);
        case kDebugViewGrid:
            return DebugDS_SetGrid(id, index, row, value);
        default:
            return 0;
    }
}

int32_t DebugDS_SetList(int32_t id, int32_t index, const RValue& value) {
    CDS_List* list = DsListTable().Get(id);
    if (!list || index < 0 || index >= list->Size()) return 0;
    Store(list->Get(index), value);
    return 1;
}

int32_t DebugDS_SetMap(int32_t id, int32_t index, const RValue& value) {
    DsLockScope lock;
    CDS_Map* map = DsMapIdTable().Get(id);
    if (!map || index < 0 || index >= map->Size()) return 0;
    int32_t at = 0;
    const RValue* key = nullptr;
    // The index is a place in the walk's order, the same one the map view numbers by. The walk
    // gives out const entries, so the key found is looked up again for an entry that can be
    // written. Only the value changes; the key stays as it is.
    map->ForEach([&](const DsMapEntry& entry) {
        if (at++ == index) key = &entry.key;
    });
    DsMapEntry* entry = key ? map->Find(*key) : nullptr;
    if (!entry) return 0;
    Store(&entry->value, value);
    return 1;
}

int32_t DebugDS_SetStack(int32_t id, int32_t index, const RValue& value) {
    CDS_Stack* stack = DsStackTable().Get(id);
    if (!stack || index < 0 || index >= stack->Size()) return 0;
    // Counts down from the top as the view does: index 0 replaces the top.
    Store(stack->Top() - index, value);
    return 1;
}

int32_t DebugDS_SetQueue(int32_t id, int32_t index, const RValue& value) {
    CDS_Queue* queue = DsQueueTable().Get(id);
    if (!queue || index < 0 || index >= queue->Size()) return 0;
    // Slot gives a const pointer, and the cast lets the element be replaced in place. The range
    // check above keeps the index within the queued entries.
    Store(const_cast<RValue*>(queue->Slot(queue->HeadIndex() + index)), value);
    return 1;
}

int32_t DebugDS_SetPriority(int32_t id, int32_t index, const RValue& value) {
    CDS_Priority* priority = DsPriorityTable().Get(id);
    // A null slot stands for a bad index as well as a bad id. The element's priority is left
    // alone, so only the value changes.
    RValue* slot = priority ? priority->ValueAt(index) : nullptr;
    if (!slot) return 0;
    Store(slot, value);
    return 1;
}

int32_t DebugDS_SetGrid(int32_t id, int32_t column, int32_t row, const RValue& value) {
    CDS_Grid* grid = DsGridTable().Get(id);
    RValue* cell = grid ? grid->Cell(column, row) : nullptr;
    if (!cell) return 0;
    Store(cell, value);
    return 1;
}

// Stacks come before maps here, unlike in DebugViewKind, where a map is 1 and a stack 2. A loop
// over the kinds would swap the two.
void Debug_WriteDsCounts(IBuffer* buffer) {
    Debug_WriteU32(buffer, static_cast<uint32_t>(DsListTable().Count()));
    Debug_WriteU32(buffer, static_cast<uint32_t>(DsStackTable().Count()));
    Debug_WriteU32(buffer, static_cast<uint32_t>(DsMapIdTable().Count()));
    Debug_WriteU32(buffer, static_cast<uint32_t>(DsQueueTable().Count()));
    Debug_WriteU32(buffer, static_cast<uint32_t>(DsPriorityTable().Count()));
    Debug_WriteU32(buffer, static_cast<uint32_t>(DsGridTable().Count()));
}
