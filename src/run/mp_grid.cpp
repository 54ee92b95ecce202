/*
 * Keeps grids in a list addressed by index and fills, searches, draws and copies their cells.
 * Calls resolve their id through MPGrid_Get, and an unknown id makes them do nothing or give a
 * failure value. Rectangles are clamped to the grid, while both ends of a route must lie inside
 * it. The route search uses the cell array itself as its distance map, with positive labels that
 * it sets back to 0 before it returns. Searches share one queue, so two must not run at the same
 * time.
 */
#include "run/mp_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "run/instance.h"
#include "run/instance_iterator.h"
#include "run/path.h"

CGrid::CGrid(int32_t left, int32_t top, int32_t h_cells, int32_t v_cells, int32_t cell_width,
             int32_t cell_height)
    : m_left(left),
      m_top(top),
      m_cellWidth(cell_width),
      m_cellHeight(cell_height),
      m_hCells(h_cells),
      m_vCells(v_cells),
      m_cellCount(h_cells * v_cells) {
    // A grid with no cells keeps m_cells null, so code that touches the array first needs a valid
    // cell or a positive count.
    if (m_cellCount > 0)
        m_cells = static_cast<int32_t*>(MemoryManager::Alloc(
            static_cast<size_t>(m_cellCount) * sizeof(int32_t), __FILE__, __LINE__, true));
}

CGrid::~CGrid() {
    MemoryManager::Free(m_cells);
}

namespace {

// The index is the grid's id. A destroyed grid leaves a null entry, so the other ids do not move.
std::vector<CGrid*> g_Grids;

// The shared search queue: a ring of cell indices that doubles when full and is kept for the run.
struct CellQueue {
    int32_t* items = nullptr;
    int32_t capacity = 0, read = 0, write = 0, count = 0;

    // A search that stops at the goal leaves entries behind; this drops them and keeps the block.
    void Clear() { read = write = count = 0; }
    void Push(int32_t cell) {
        if (!items) {
            capacity = 4096;
            items = static_cast<int32_t*>(
                MemoryManager::Alloc(sizeof(int32_t) * 4096, __FILE__, __LINE__, false));
        }
        // Grows one entry before the ring is full: at capacity 4096, the push that finds 4095
        // entries moves to 8192. Copying starts at read, so the oldest entry lands at 0 and the
        // wrapped part follows in order.
        if (count + 1 >= capacity) {
            auto* grown = static_cast<int32_t*>(MemoryManager::Alloc(
                sizeof(int32_t) * static_cast<size_t>(capacity) * 2, __FILE__, __LINE__, false));
            for (int32_t i = 0; i < count; ++i) grown[i] = items[(read + i) % capacity];
            MemoryManager::Free(items);
            items = grown;
            capacity *= 2;
            read = 0;
            write = count;
        }
        items[write] = cell;
        write = (write + 1) % capacity;
        ++count;
    }
    int32_t Pop() {
        // Does not test for an empty queue; the caller checks count first.
        const int32_t cell = items[read];
        read = (read + 1) % capacity;
        --count;
        return cell;
    }
};
CellQueue g_Queue;

// The cell column or row of a room coordinate, in 64 bits so coordinates near the int32 limits
// neither overflow nor wrap into the grid; truncates toward zero as the grid's cells are counted.
int64_t CellOf(int32_t coordinate, int32_t origin, int32_t size) {
    // With origin 100 and size 32, coordinate 70 gives -30 / 32 = 0 and coordinate 60 gives -40 /
    // 32 = -1.
    return (int64_t{coordinate} - origin) / size;
}

// The corners may come in either order and both end cells are included. A rectangle wholly
// outside, or a grid without cells, ends with a lower bound above the upper one, so nothing is
// written.
void SetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    CGrid* g = MPGrid_Get(id);
    if (!g) return;
    const int64_t ha = std::max<int64_t>(0, CellOf(std::min(x1, x2), g->m_left, g->m_cellWidth));
    const int64_t hb =
        std::min<int64_t>(g->m_hCells - 1, CellOf(std::max(x1, x2), g->m_left, g->m_cellWidth));
    const int64_t va = std::max<int64_t>(0, CellOf(std::min(y1, y2), g->m_top, g->m_cellHeight));
    const int64_t vb =
        std::min<int64_t>(g->m_vCells - 1, CellOf(std::max(y1, y2), g->m_top, g->m_cellHeight));
    for (int64_t h = ha; h <= hb; ++h)
        for (int64_t v = va; v <= vb; ++v) g->m_cells[h * g->m_vCells + v] = value;
}

// The cell of a point inside the grid, or -1.
int32_t PointCell(const CGrid* g, int32_t x, int32_t y) {
    // Tests the offset before dividing, so unlike with CellOf a point just left of the grid is
    // outside. With left and top 0, cells of 32 x 32 and 10 vertical cells, (70, 40) gives 2 * 10
    // + 1 = 21.
    const int64_t dx = int64_t{x} - g->m_left, dy = int64_t{y} - g->m_top;
    if (dx < 0 || dy < 0 || dx >= int64_t{g->m_cellWidth} * g->m_hCells ||
        dy >= int64_t{g->m_cellHeight} * g->m_vCells)
        return -1;
    return static_cast<int32_t>(dx / g->m_cellWidth * g->m_vCells + dy / g->m_cellHeight);
}

}  // namespace

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t h_cells, int32_t v_cells, int32_t cell_width,
                      int32_t cell_height) {
    // Zero counts are allowed. The product is taken in 64 bits because 65536 x 65536 would not fit
    // 32.
    if (h_cells < 0 || v_cells < 0 || int64_t{h_cells} * v_cells > INT32_MAX) {
        Runtime_Error("mp_grid_create: cell counts %d x %d are out of range", h_cells, v_cells);
        return -1;
    }
    if (cell_width < 1 || cell_height < 1) {
        Runtime_Error("mp_grid_create: cell size %d x %d must be at least 1 x 1", cell_width, cell_height);
        return -1;
    }
    auto* grid = new CGrid(left, top, h_cells, v_cells, cell_width, cell_height);
    for (size_t i = 0; i < g_Grids.size(); ++i)
        if (!g_Grids[i]) {
            g_Grids[i] = grid;
            return static_cast<int32_t>(i);
        }
    g_Grids.push_back(grid);
    return static_cast<int32_t>(g_Grids.size() - 1);
}

// The list owns the grid: the pointer is valid until MPGrid_Destroy or MPGrid_FreeAll.
CGrid* MPGrid_Get(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_Grids.size() ? g_Grids[static_cast<size_t>(id)] : nullptr;
}

void MPGrid_Destroy(int32_t id) {
    if (CGrid* g = MPGrid_Get(id)) {
        delete g;
        g_Grids[static_cast<size_t>(id)] = nullptr;
    }
}

void MPGrid_FreeAll() {
    for (CGrid* g : g_Grids) delete g;
    g_Grids.clear();
}

int32_t MPGrid_Count(int32_t* list_length) {
    int32_t n = 0;
    for (CGrid* g : g_Grids) n += g ? 1 : 0;
    // The length includes the null entries, so it is the limit for walking ids and can exceed n.
    if (list_length) *list_length = static_cast<int32_t>(g_Grids.size());
    return n;
}

void MPGrid_ClearAll(int32_t id) {
    if (CGrid* g = MPGrid_Get(id); g && g->m_cellCount > 0)
        std::memset(g->m_cells, 0, static_cast<size_t>(g->m_cellCount) * sizeof(int32_t));
}

void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MPGrid_Get(id);
    if (g && h >= 0 && h < g->m_hCells && v >= 0 && v < g->m_vCells) g->m_cells[h * g->m_vCells + v] = 0;
}

void MPGrid_AddCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MPGrid_Get(id);
    if (g && h >= 0 && h < g->m_hCells && v >= 0 && v < g->m_vCells) g->m_cells[h * g->m_vCells + v] = -1;
}

int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MPGrid_Get(id);
    // Outside the grid the answer is -1, the same as for a forbidden cell.
    if (!g || h < 0 || h >= g->m_hCells || v < 0 || v >= g->m_vCells) return -1;
    return g->m_cells[h * g->m_vCells + v];
}

void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SetRectangle(id, x1, y1, x2, y2, 0);
}

void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SetRectangle(id, x1, y1, x2, y2, -1);
}

// Blocks the cells under the bounding box or, with the test on, those of them that
// CollisionRectangle reports as hit. It writes nothing but -1, so cells blocked earlier stay
// blocked.
void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise) {
    CGrid* g = MPGrid_Get(id);
    if (!g || !instance) return;
    if (instance->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(instance, true);
    const float* box = instance->m_bbox;
    // A NaN or infinite box covers no cells it could name.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(box[i])) return;
    // Works in double, and the result becomes int32 only after clamping: a finite float can lie
    // far outside the int32 range, where that conversion is undefined.
    auto cell = [](float edge, int32_t origin, int32_t size) {
        return std::trunc((static_cast<double>(edge) - origin) / size);
    };
    const double ha = std::max(0.0, cell(box[0], g->m_left, g->m_cellWidth));
    const double hb = std::min<double>(g->m_hCells - 1, cell(box[2], g->m_left, g->m_cellWidth));
    const double va = std::max(0.0, cell(box[1], g->m_top, g->m_cellHeight));
    const double vb = std::min<double>(g->m_vCells - 1, cell(box[3], g->m_top, g->m_cellHeight));
    if (hb < ha || vb < va) return;

    bool test = precise;
    // An instance without its own mask gets the per-cell test if its sprite has m_rotatedRectangle
    // set, even when precise is false.
    if (!test && instance->m_maskIndex < 0) {
        const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
        test = sprite && sprite->m_rotatedRectangle;
    }
    for (auto h = static_cast<int32_t>(ha); h <= static_cast<int32_t>(hb); ++h) {
        for (auto v = static_cast<int32_t>(va); v <= static_cast<int32_t>(vb); ++v) {
            int32_t& value = g->m_cells[h * g->m_vCells + v];
            if (!test) {
                value = -1;
                continue;
            }
            if (value < 0) continue;
            const float x1 = static_cast<float>(int64_t{g->m_left} + int64_t{h} * g->m_cellWidth);
            const float y1 = static_cast<float>(int64_t{g->m_top} + int64_t{v} * g->m_cellHeight);
            // The far edge is size - 1: a cell 32 wide at 64 tests 64 to 95 and leaves 96 to its
            // neighbour.
            if (instance->CollisionRectangle(true, x1, y1, x1 + static_cast<float>(g->m_cellWidth - 1),
                                             y1 + static_cast<float>(g->m_cellHeight - 1)))
                value = -1;
        }
    }
}

void MPGrid_AddInstances(int32_t id, int32_t target, bool precise) {
    if (!MPGrid_Get(id)) return;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, nullptr, nullptr, false);
    for (CInstance* i = InstanceIterator_Current(&it); i;
         InstanceIterator_Next(&it), i = InstanceIterator_Current(&it)) {
        if (i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) continue;
        MPGrid_AddInstance(id, i, precise);
    }
}

// Floods outward from the start, labelling it 1 and each further step one higher, until the goal
// leaves the queue, then follows the labels back. On false the path is untouched; on true its
// points are replaced. If both points share a cell, the path is just those two points.
bool MPGrid_FindPath(int32_t id, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool allow_diagonal) {
    CGrid* g = MPGrid_Get(id);
    if (!g || !path) return false;
    g_Queue.Clear();
    const int32_t start = PointCell(g, xstart, ystart);
    const int32_t goal = PointCell(g, xgoal, ygoal);
    if (start < 0 || goal < 0 || g->m_cells[start] < 0 || g->m_cells[goal] < 0) return false;

    const int32_t H = g->m_hCells, V = g->m_vCells;
    int32_t* cells = g->m_cells;
    // Open means exactly 0, so a labelled cell is closed like a forbidden one and no cell is
    // queued twice.
    auto open = [&](int32_t h, int32_t v) {
        return h >= 0 && h < H && v >= 0 && v < V && cells[h * V + v] == 0;
    };
    auto mark = [&](int32_t h, int32_t v, int32_t m) {
        cells[h * V + v] = m;
        g_Queue.Push(h * V + v);
    };

    bool found = false;
    cells[start] = 1;
    g_Queue.Push(start);
    while (g_Queue.count > 0) {
        const int32_t index = g_Queue.Pop();
        if (index == goal) {
            found = true;
            break;
        }
        const int32_t h = index / V, v = index % V, m = cells[index];
        // All eight flags are taken before the first mark, since marking a straight neighbour
        // makes it non-zero and the diagonal tests need its earlier state.
        const bool l = open(h - 1, v), r = open(h + 1, v), u = open(h, v - 1), d = open(h, v + 1);
        const bool ld = open(h - 1, v + 1), lu = open(h - 1, v - 1), rd = open(h + 1, v + 1),
                   ru = open(h + 1, v - 1);
        if (l) mark(h - 1, v, m + 1);
        if (r) mark(h + 1, v, m + 1);
        if (u) mark(h, v - 1, m + 1);
        if (d) mark(h, v + 1, m + 1);
        if (allow_diagonal) {
            if (ld && d && l) mark(h - 1, v + 1, m + 1);
            if (lu && u && l) mark(h - 1, v - 1, m + 1);
            if (rd && d && r) mark(h + 1, v + 1, m + 1);
            if (ru && u && r) mark(h + 1, v - 1, m + 1);
        }
    }

    if (found) {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->AddPoint(static_cast<float>(xgoal), static_cast<float>(ygoal), 100);
        int32_t h = goal / V, v = goal % V;
        static constexpr int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                                 {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const int32_t tried = allow_diagonal ? 8 : 4;
        // Goes from a cell labelled 5 to a neighbour labelled 4, and so on down to the start.
        // Straight steps stand first in kSteps, so a diagonal is taken only when no straight
        // neighbour fits.
        while (h * V + v != start) {
            const int32_t m = cells[h * V + v];
            bool moved = false;
            for (int32_t k = 0; k < tried && !moved; ++k) {
                const int32_t nh = h + kSteps[k][0], nv = v + kSteps[k][1];
                if (nh < 0 || nh >= H || nv < 0 || nv >= V || cells[nh * V + nv] != m - 1) continue;
                h = nh;
                v = nv;
                moved = true;
            }
            // The start cell's centre is left out, because the exact start point is added after
            // the loop.
            if (!moved || h * V + v == start) break;
            const int64_t cx = int64_t{g->m_left} + int64_t{h} * g->m_cellWidth + g->m_cellWidth / 2;
            const int64_t cy = int64_t{g->m_top} + int64_t{v} * g->m_cellHeight + g->m_cellHeight / 2;
            path->AddPoint(static_cast<float>(cx), static_cast<float>(cy), 100);
        }
        path->AddPoint(static_cast<float>(xstart), static_cast<float>(ystart), 100);
        path->Reverse();
    }
    // Runs after a failed search too: a label left behind would look closed to the next search.
    for (int32_t i = 0; i < g->m_cellCount; ++i)
        if (cells[i] > 0) cells[i] = 0;
    return found;
}

void MPGrid_Draw(int32_t id) {
    CGrid* g = MPGrid_Get(id);
    if (!g) return;
    for (int32_t h = 0; h < g->m_hCells; ++h) {
        for (int32_t v = 0; v < g->m_vCells; ++v) {
            const uint32_t colour = g->m_cells[h * g->m_vCells + v] < 0 ? 255u : 32768u;
            const auto x1 = static_cast<float>(int64_t{g->m_left} + int64_t{h} * g->m_cellWidth);
            const auto y1 = static_cast<float>(int64_t{g->m_top} + int64_t{v} * g->m_cellHeight);
            Draw_RectangleColour(colour, colour, colour, colour, false, x1, y1,
                                 x1 + static_cast<float>(g->m_cellWidth),
                                 y1 + static_cast<float>(g->m_cellHeight));
        }
    }
}

void MPGrid_ToDsGrid(int32_t id, int32_t ds_grid_id) {
    CGrid* g = MPGrid_Get(id);
    CDS_Grid* ds = DsGridTable().Get(ds_grid_id);
    if (!g || !ds) {
        Runtime_ErrorText("Invalid source or destination grid");
        return;
    }
    // The loops below visit each (h, v) of this grid in the ds_grid as well, so both sizes must
    // agree.
    if (ds->Width() != g->m_hCells || ds->Height() != g->m_vCells) {
        Runtime_ErrorText("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t h = 0; h < g->m_hCells; ++h)
        for (int32_t v = 0; v < g->m_vCells; ++v)
            ds->SetCell(h, v, RValue_Real(g->m_cells[h * g->m_vCells + v]));
}
