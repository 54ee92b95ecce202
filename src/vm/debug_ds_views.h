// The debugger's views into the ds_* containers and its setters of one element.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class IBuffer;

enum DebugViewKind : int32_t {
    kDebugViewList = 0,
    kDebugViewMap = 1,
    kDebugViewStack = 2,
    kDebugViewQueue = 3,
    kDebugViewPriority = 4,
    kDebugViewGrid = 5,
};

// Entries a view sends at most.
constexpr int32_t kDebugViewMaxEntries = 50;
// Cells of a grid sent whole from a negative start at most.
constexpr int32_t kDebugViewMaxGridCells = 400;

// The entries shown from `start` of a container of `size` (a negative start: all of at most 50,
// else none).
int32_t DebugDS_ShownCount(int32_t size, int32_t start);
// u32 size and u32 the number shown; returns that number.
int32_t DebugDS_WriteCounts(IBuffer* buffer, int32_t size, int32_t start);

// Command 13: kind, id and start echoed (a negative start as 0), then the view; 0xFFFFFFFF for
// an id of no container of the kind, or a kind outside 0 to 5.
void DebugDS_View(IBuffer* buffer, int32_t kind, int32_t id, int32_t start);
// The views after the echo.
void DebugDS_ViewList(IBuffer* buffer, int32_t id, int32_t start);
void DebugDS_ViewMap(IBuffer* buffer, int32_t id, int32_t start);
void DebugDS_ViewStack(IBuffer* buffer, int32_t id, int32_t start);
void DebugDS_ViewQueue(IBuffer* buffer, int32_t id, int32_t start);
void DebugDS_ViewPriority(IBuffer* buffer, int32_t id, int32_t start);
void DebugDS_ViewGrid(IBuffer* buffer, int32_t id, int32_t start);

// Command 17: the value replaces the element; 1 stored, 0 for a bad kind, id or index.
int32_t DebugDS_Set(int32_t kind, int32_t id, int32_t index, int32_t row, const RValue& value);
int32_t DebugDS_SetList(int32_t id, int32_t index, const RValue& value);
int32_t DebugDS_SetMap(int32_t id, int32_t index, const RValue& value);
int32_t DebugDS_SetStack(int32_t id, int32_t index, const RValue& value);
int32_t DebugDS_SetQueue(int32_t id, int32_t index, const RValue& value);
int32_t DebugDS_SetPriority(int32_t id, int32_t index, const RValue& value);
int32_t DebugDS_SetGrid(int32_t id, int32_t column, int32_t row, const RValue& value);

// The sizes of the list, stack, map, queue, priority-queue and grid id tables, freed ids included.
void Debug_WriteDsCounts(IBuffer* buffer);
