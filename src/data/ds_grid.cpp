/*
 * Keeps a two-dimensional table of script values in one flat block, row after row, with cell (x,
 * y) at x + y * width. Region and disk operations share two walkers, ForRectangle and ForDisk,
 * which clip the area to the grid and hand each cell to a visitor; writes then go through
 * DsApplyOp, while queries gather a result and put it in the out value. Before a value that may
 * hold an object is stored, the grid gets its collector proxy. Sorting and text loading build
 * their result aside and swap it in only on success. The functions at the end reach a grid by its
 * id.
 */
#include "data/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/error_checking.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/random.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_storage.h"
#include "data/value_codec.h"
#include "data/value_compare.h"

namespace {

// WriteText puts this number first and ReadText passes it to DsText_Open, so both sides must keep
// using the same one.
constexpr int32_t kGridTextId = 603;
constexpr size_t kStringAddBuffer = 1024;

double AsReal(const RValue* value) {
    return value->Kind() == kValueNumber ? value->real : RValue_ToReal(value);
}

// Joins through a fixed buffer, so the result holds at most 1023 bytes and the terminator. Adding
// 100 bytes to a string of 1000 would need 1100; the first 1023 are kept and the console line
// reports "1023 of 1100". Both texts are read before the destination is assigned, so the two
// arguments may be the same value.
void AddStrings(RValue* destination, const RValue* source) {
    const char* a = RValue_StringText(destination);
    const char* b = RValue_StringText(source);
    char text[kStringAddBuffer];
    const int full = std::snprintf(text, sizeof text, "%s%s", a, b);
    if (full >= static_cast<int>(sizeof text))
        DebugConsole().Output("Grid string add kept %d of %d bytes\n", static_cast<int>(sizeof text) - 1,
                              full);
    RValue_AssignString(destination, text);
    destination->flags = 0;
}

// The old value is freed first, so callers must have finished reading the destination by then.
// DsApplyOp does, as its sum or product is worked out before the call.
void SetReal(RValue* destination, double real) {
    RValue_Free(destination);
    const RValue result = RValue_Real(real);
    DsSlot_Move(destination, &result);
}

// A merge sort of positions whose loops are bounded by the positions alone, so an inconsistent
// order (mixed kinds) still gives a permutation. `before(a, b)` is true when a goes first.
template <typename Before>
bool SortPositions(int32_t* order, int32_t n, Before&& before) {
    // Returns false with the order untouched when there is no memory for the second buffer.
    auto* scratch = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(n), __FILE__, __LINE__, false));
    if (!scratch) return false;
    int32_t* from = order;
    int32_t* to = scratch;
    try {
        // Each pass merges neighbouring runs of `width` positions from one buffer into the other.
        // With n = 3, the first pass merges positions 0 and 1 and copies 2 alone; the second
        // merges that pair with the single one. The 64-bit counters keep 2 * width from
        // overflowing. On a tie the left run goes first, so equal items keep their order.
        for (int64_t width = 1; width < n; width *= 2) {
            for (int64_t low = 0; low < n; low += 2 * width) {
                const int64_t middle = std::min<int64_t>(low + width, n);
                const int64_t high = std::min<int64_t>(low + 2 * width, n);
                int64_t i = low, j = middle, k = low;
                while (i < middle && j < high) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
                while (i < middle) to[k++] = from[i++];
                while (j < high) to[k++] = from[j++];
            }
            std::swap(from, to);
        }
    } catch (...) {
        // The comparison may throw. The scratch buffer is freed here, and the order may then be
        // only partly sorted, so the caller has to discard it.
        MemoryManager::Free(scratch);
        throw;
    }
    // After an odd number of passes the result lies in the scratch buffer: n = 5 takes three
    // passes (widths 1, 2 and 4) and needs this copy, n = 3 takes two and does not.
    if (from != order) std::memcpy(order, from, sizeof(int32_t) * static_cast<size_t>(n));
    MemoryManager::Free(scratch);
    return true;
}

}  // namespace

// Combines a cell with a value in place. Add joins two strings and sums numbers, but where the
// kinds do not fit it replaces the cell: "a" plus 5 gives 5, and 5 plus "a" gives "a". Multiply
// leaves the cell alone if either side is a string, and an unknown op changes nothing. The caller
// must have the proxy ready, since each replacing branch can store an object.
void DsApplyOp(int32_t op, RValue* destination, const RValue* source) {
    switch (op) {
        case kDsOpSet:
            *destination = *source;
            return;
        case kDsOpAdd:
            if (destination->Kind() == kValueString) {
                if (source->Kind() == kValueString)
                    AddStrings(destination, source);
                else
                    *destination = *source;
                return;
            }
            if (destination->Kind() == kValueStruct || source->Kind() == kValueStruct ||
                source->Kind() == kValueString) {
                *destination = *source;
                return;
            }
            SetReal(destination, AsReal(destination) + AsReal(source));
            return;
        case kDsOpMultiply:
            if (destination->Kind() == kValueString || source->Kind() == kValueString) return;
            SetReal(destination, AsReal(destination) * AsReal(source));
            return;
        default:
            return;
    }
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) {
    SetSize(width, height);
}

CDS_Grid::~CDS_Grid() {
    // The cells go while the width and height still describe them, and the proxy is detached last
    // because it holds a plain pointer to this grid.
    ReleaseCells();
    m_width = 0;
    m_height = 0;
    DsProxy_Detach(&m_proxy);
}

void CDS_Grid::ReleaseCells() {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) RValue_Free(&m_cells[i]);
    MemoryManager::Free(m_cells);
    m_cells = nullptr;
}

// Drops the old contents and makes a new zeroed block. A side below 1 gives a grid without cells
// that still remembers the sides it was asked for, while a block that is too large or cannot be
// allocated leaves a 0 by 0 grid. The proxy is not touched, so it carries over to the new cells.
void CDS_Grid::SetSize(int32_t width, int32_t height) {
    ReleaseCells();
    m_width = width;
    m_height = height;
    if (width < 1 || height < 1) return;
    // Multiplied in 64 bits, as two large 32-bit sides would overflow before the limit is tested.
    const int64_t n = int64_t{width} * height;
    // Zeroed cells read as the number 0.
    if (n <= kDsGridMaxCells)
        m_cells = static_cast<RValue*>(
            MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__, true));
    else
        MemoryManager_ReportFailure(sizeof(RValue) * static_cast<size_t>(n));
    if (!m_cells) {
        m_width = 0;
        m_height = 0;
    }
}

// Keeps the cells that lie in both the old and the new size. Going from 4 by 3 to 2 by 5 copies
// columns 0 and 1 of rows 0 to 2, and rows 3 and 4 stay 0. If the new block cannot be allocated,
// the old cells are still freed and the grid ends up empty.
void CDS_Grid::Resize(int32_t width, int32_t height) {
    RValue* old_cells = m_cells;
    const int32_t old_width = m_width, old_height = m_height;
    // Hides the old block from SetSize, which would otherwise free it before its values are copied
    // over.
    m_cells = nullptr;
    SetSize(width, height);
    if (!old_cells) return;
    const int32_t w = std::min(old_width, m_cells ? m_width : 0);
    const int32_t h = std::min(old_height, m_cells ? m_height : 0);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) SetCell(x, y, old_cells[x + int64_t{y} * old_width]);
    for (int64_t i = 0, n = int64_t{old_width} * old_height; i < n; ++i) RValue_Free(&old_cells[i]);
    MemoryManager::Free(old_cells);
}

// Does no bounds check: the caller must pass a cell inside the grid. The scope comes first so that
// the proxy exists when the assignment copies an object in.
void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue& value) {
    DsStoreScope store(&m_proxy, kDsKindGrid, this, value);
    m_cells[Index(x, y)] = value;
}

void CDS_Grid::Fill(const RValue& value) {
    for (int32_t x = 0; x < m_width && m_cells; ++x)
        for (int32_t y = 0; y < m_height; ++y) SetCell(x, y, value);
}

void CDS_Grid::CopyFrom(const CDS_Grid& source) {
    // Copying a grid onto itself would otherwise free the source cells in SetSize before they are
    // read.
    if (&source == this) return;
    SetSize(source.m_width, source.m_height);
    if (source.m_proxy && !m_proxy) m_proxy = new DS_GCProxy(kDsKindGrid, this);
    if (!m_cells || !source.m_cells) return;
    GCRoot_Push(m_proxy);
    // Copy construction is enough because SetSize has just zeroed the cells, so there is no old
    // value to free.
    for (int64_t i = 0, n = CellCount(); i < n; ++i) RValue_CopyConstruct(&m_cells[i], &source.m_cells[i]);
    GCRoot_Pop(1);
}

void CDS_Grid::EnsureProxy() {
    if (!m_proxy) m_proxy = new DS_GCProxy(kDsKindGrid, this);
}

// Takes the corners in either order and gives inclusive bounds clipped to the grid. On a grid 10
// wide, 12 and 7 become 7 to 9. An area wholly outside, such as 12 to 15, becomes 12 to 9, which
// the loops of the walkers treat as empty.
CDS_Grid::Range CDS_Grid::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    return {std::max(0, std::min(x1, x2)), std::min(std::max(x1, x2), m_width - 1),
            std::max(0, std::min(y1, y2)), std::min(std::max(y1, y2), m_height - 1)};
}

CDS_Grid::Range CDS_Grid::DiskBounds(double xm, double ym, double r) const {
    // Clamped as doubles first, so a far or not-a-number centre gives an empty range.
    auto clamp = [](double v, int32_t low, int32_t high) {
        // The negated tests also catch not-a-number, and they keep the cast below within the
        // 32-bit range, outside which converting a double is undefined.
        if (!(v >= low)) return low;
        if (!(v <= high)) return high;
        return static_cast<int32_t>(v);
    };
    // Rounded outwards to a bounding box only: a centre of 2.5 with radius 1 gives 1 to 4, and
    // ForDisk then tests the distance of each cell.
    const double lx = std::floor(xm - r), hx = std::ceil(xm + r);
    const double ly = std::floor(ym - r), hy = std::ceil(ym + r);
    if (!(lx <= hx) || !(ly <= hy) || hx < 0 || hy < 0 || lx > m_width - 1 || ly > m_height - 1)
        return {0, -1, 0, -1};
    return {clamp(lx, 0, m_width - 1), clamp(hx, 0, m_width - 1), clamp(ly, 0, m_height - 1),
            clamp(hy, 0, m_height - 1)};
}

// Visits column by column, from low to high x and then y, until the visitor returns false. The
// value searches depend on this order for which match counts as the first.
template <typename F>
void CDS_Grid::ForRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& visit) {
    if (!m_cells) return;
    const Range range = Rectangle(x1, y1, x2, y2);
    for (int32_t x = range.x0; x <= range.x1; ++x)
        for (int32_t y = range.y0; y <= range.y1; ++y)
            if (!visit(x, y, m_cells[Index(x, y)])) return;
}

template <typename F>
void CDS_Grid::ForDisk(double xm, double ym, double r, F&& visit) {
    if (!m_cells) return;
    const Range range = DiskBounds(xm, ym, r);
    for (int32_t x = range.x0; x <= range.x1; ++x)
        for (int32_t y = range.y0; y <= range.y1; ++y) {
            const double dx = x - xm, dy = y - ym;
            // A cell belongs to the disk when its coordinates are within r of the centre, edge
            // included. Around (2, 2) with radius 1 that is the centre and its four direct
            // neighbours; (1, 1) has squared distance 2 and is skipped.
            if (r * r >= dx * dx + dy * dy && !visit(x, y, m_cells[Index(x, y)])) return;
        }
}

// The id serves only the console line; the grid itself is already found. An outside cell returns
// before the scope, so no proxy is created for a write that does not happen.
void CDS_Grid::ApplyAt(int32_t grid_id, int32_t op, int32_t x, int32_t y, const RValue& value) {
    RValue* cell = Cell(x, y);
    if (!cell) {
        DebugConsole().Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", grid_id, x,
                              y, m_width, m_height);
        return;
    }
    DsStoreScope store(&m_proxy, kDsKindGrid, this, value);
    DsApplyOp(op, cell, &value);
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    // One scope covers the whole walk, so the proxy is looked up and put on the root stack once
    // and not for each cell.
    DsStoreScope store(&m_proxy, kDsKindGrid, this, value);
    ForRectangle(x1, y1, x2, y2, [&](int32_t, int32_t, RValue& cell) {
        DsApplyOp(op, &cell, &value);
        return true;
    });
}

void CDS_Grid::ApplyDisk(int32_t op, const RValue& value, double xm, double ym, double r) {
    DsStoreScope store(&m_proxy, kDsKindGrid, this, value);
    ForDisk(xm, ym, r, [&](int32_t, int32_t, RValue& cell) {
        DsApplyOp(op, &cell, &value);
        return true;
    });
}

// Clips the rectangle to the source first, then places its first remaining column and row at
// (xpos, ypos). Cells that fall outside this grid are left out.
void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t xpos, int32_t ypos) {
    if (!m_cells || !source.m_cells) return;
    const Range range = source.Rectangle(x1, y1, x2, y2);
    int64_t sx0 = range.x0, sy0 = range.y0;
    int64_t dx = xpos, dy = ypos;
    if (dx < 0) {
        // A negative target cuts off the leading source cells. With source columns 1 to 4 and xpos
        // -2, reading starts at column 3, and columns 3 and 4 land in 0 and 1.
        sx0 -= dx;
        dx = 0;
    }
    if (dy < 0) {
        sy0 -= dy;
        dy = 0;
    }
    if (sx0 > range.x1 || sy0 > range.y1) return;
    if (source.m_proxy && !m_proxy) EnsureProxy();
    GCRoot_Push(m_proxy);
    // Reading away from the destination lets a grid copy onto itself.
    const bool x_up = dx <= sx0, y_up = dy <= sy0;
    for (int64_t i = 0, columns = range.x1 - sx0 + 1; i < columns; ++i) {
        const int64_t sx = x_up ? sx0 + i : range.x1 - i;
        const int64_t tx = dx + sx - sx0;
        // Skips instead of stopping, because a walk from the right meets the outside columns
        // first.
        if (tx >= m_width) continue;
        for (int64_t j = 0, rows = range.y1 - sy0 + 1; j < rows; ++j) {
            const int64_t sy = y_up ? sy0 + j : range.y1 - j;
            const int64_t ty = dy + sy - sy0;
            if (ty >= m_height) continue;
            DsApplyOp(op, &m_cells[tx + ty * m_width], &source.m_cells[sx + sy * source.m_width]);
        }
    }
    GCRoot_Pop(1);
}

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    ForRectangle(x1, y1, x2, y2, [&](int32_t, int32_t, RValue& cell) {
        // Each cell goes through Arg_GetReal, unlike in the means and the disk sum, which pass
        // over cells that are not of the number kind.
        sum += Arg_GetReal(&cell, 0);
        return true;
    });
    SetReal(out, sum);
}

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    int64_t n = 0;
    ForRectangle(x1, y1, x2, y2, [&](int32_t, int32_t, RValue& cell) {
        if (cell.Kind() == kValueNumber) sum += cell.real, ++n;
        return true;
    });
    // Only number cells are counted, so 1, "a" and 3 average to 2. With no number in the area the
    // answer is 0, not a division by zero.
    SetReal(out, n ? sum / static_cast<double>(n) : 0);
}

void CDS_Grid::GetDiskSum(RValue* out, double xm, double ym, double r) {
    double sum = 0;
    ForDisk(xm, ym, r, [&](int32_t, int32_t, RValue& cell) {
        if (cell.Kind() == kValueNumber) sum += cell.real;
        return true;
    });
    SetReal(out, sum);
}

void CDS_Grid::GetDiskMean(RValue* out, double xm, double ym, double r) {
    double sum = 0;
    int64_t n = 0;
    ForDisk(xm, ym, r, [&](int32_t, int32_t, RValue& cell) {
        if (cell.Kind() == kValueNumber) sum += cell.real, ++n;
        return true;
    });
    SetReal(out, n ? sum / static_cast<double>(n) : 0);
}

// Shared by the four minimum and maximum queries. It remembers a pointer to the best cell so far
// and copies the value once at the end, so the walk must not change the grid. Equal cells keep the
// earlier one. An area without cells leaves the out value as the caller set it.
template <typename Walk>
void CDS_Grid::Extreme(RValue* out, int sign, const char* warning, Walk&& walk) {
    const RValue* candidate = nullptr;
    bool mixed = false;
    const double precision = DsPrecision;
    walk([&](int32_t, int32_t, RValue& cell) {
        if (!candidate) {
            candidate = &cell;
            return true;
        }
        mixed |= (candidate->Kind() == kValueString) != (cell.Kind() == kValueString);
        // The maximum takes a cell the candidate orders before; the minimum one it orders after.
        if (Value_Compare(candidate, &cell, false, precision) * sign < 0) candidate = &cell;
        return true;
    });
    if (mixed && ErrorChecking) DebugConsole().Output("%s", warning);
    if (candidate) *out = *candidate;
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(out, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
            [&](auto&& visit) { ForRectangle(x1, y1, x2, y2, visit); });
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Extreme(out, -1, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n",
            [&](auto&& visit) { ForRectangle(x1, y1, x2, y2, visit); });
}

void CDS_Grid::GetDiskMax(RValue* out, double xm, double ym, double r) {
    Extreme(out, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
            [&](auto&& visit) { ForDisk(xm, ym, r, visit); });
}

void CDS_Grid::GetDiskMin(RValue* out, double xm, double ym, double r) {
    Extreme(out, -1,
            "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n",
            [&](auto&& visit) { ForDisk(xm, ym, r, visit); });
}

namespace {

// What the value searches give for the first equal cell, and before one is found.
enum class Found { kExists, kX, kY };

double FoundAnswer(Found what, int32_t x, int32_t y) {
    switch (what) {
        case Found::kExists:
            return 1;
        case Found::kX:
            return x;
        default:
            return y;
    }
}

// Stops at the first cell that compares equal. Without a match the answer is 0 for kExists and -1
// for a coordinate. As the walk order is fixed, separate x and y searches over the same area and
// unchanged cells describe the same cell: with matches at (0, 5) and (1, 0) they give 0 and 5.
template <typename Walk>
void FindValue(RValue* out, Found what, const RValue& value, Walk&& walk) {
    double answer = what == Found::kExists ? 0 : -1;
    const double precision = DsPrecision;
    walk([&](int32_t x, int32_t y, RValue& cell) {
        if (Value_Compare(&cell, &value, false, precision) != 0) return true;
        answer = FoundAnswer(what, x, y);
        return false;
    });
    SetReal(out, answer);
}

}  // namespace

void CDS_Grid::ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    FindValue(out, Found::kExists, value, [&](auto&& visit) { ForRectangle(x1, y1, x2, y2, visit); });
}

void CDS_Grid::ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    FindValue(out, Found::kX, value, [&](auto&& visit) { ForRectangle(x1, y1, x2, y2, visit); });
}

void CDS_Grid::ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    FindValue(out, Found::kY, value, [&](auto&& visit) { ForRectangle(x1, y1, x2, y2, visit); });
}

void CDS_Grid::ValueDiskExists(RValue* out, const RValue& value, double xm, double ym, double r) {
    FindValue(out, Found::kExists, value, [&](auto&& visit) { ForDisk(xm, ym, r, visit); });
}

void CDS_Grid::ValueDiskX(RValue* out, const RValue& value, double xm, double ym, double r) {
    FindValue(out, Found::kX, value, [&](auto&& visit) { ForDisk(xm, ym, r, visit); });
}

void CDS_Grid::ValueDiskY(RValue* out, const RValue& value, double xm, double ym, double r) {
    FindValue(out, Found::kY, value, [&](auto&& visit) { ForDisk(xm, ym, r, visit); });
}

void CDS_Grid::Shuffle() {
    // A grid without cells (a side below 1) has nothing to swap.
    if (!m_cells) return;
    // Eight random swaps per cell, so a 3 by 2 grid takes 48 steps. Four numbers are drawn in each
    // step even if the swap is then skipped, and Index is used unchecked, so each draw has to stay
    // below its side.
    for (int64_t step = 0; step < 8 * int64_t{m_width} * m_height; ++step) {
        const int32_t x1 = static_cast<int32_t>(Random_Int(m_width));
        const int32_t x2 = static_cast<int32_t>(Random_Int(m_width));
        const int32_t y1 = static_cast<int32_t>(Random_Int(m_height));
        const int32_t y2 = static_cast<int32_t>(Random_Int(m_height));
        if (x1 == x2 && y1 == y2) continue;
        RValue held;
        DsSlot_Move(&held, &m_cells[Index(x1, y1)]);
        DsSlot_Move(&m_cells[Index(x1, y1)], &m_cells[Index(x2, y2)]);
        DsSlot_Move(&m_cells[Index(x2, y2)], &held);
    }
}

// Orders whole rows by their value in one column: a positive direction sorts upwards, a negative
// one downwards, and 0 leaves the order as it is. Rows with equal values keep their order. If
// either buffer cannot be allocated, the grid stays unchanged.
void CDS_Grid::SortRows(int32_t column, int32_t direction) {
    if (column < 0 || column >= m_width || !m_cells || m_height < 2) return;
    auto* order = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(m_height), __FILE__, __LINE__, false));
    if (!order) return;
    for (int32_t y = 0; y < m_height; ++y) order[y] = y;
    const double precision = DsPrecision;
    auto before = [&](int32_t a, int32_t b) {
        return Value_Compare(&m_cells[Index(column, a)], &m_cells[Index(column, b)], false, precision) *
                   direction <
               0;
    };
    auto* cells = static_cast<RValue*>(
        MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(CellCount()), __FILE__, __LINE__, false));
    bool sorted = false;
    try {
        sorted = cells && SortPositions(order, m_height, before);
    } catch (...) {
        // Only the position list has been worked on so far, so a throwing comparison leaves the
        // cells as they were.
        MemoryManager::Free(order);
        MemoryManager::Free(cells);
        throw;
    }
    if (sorted) {
        // Whole rows move; the values are not copied.
        for (int32_t y = 0; y < m_height; ++y)
            std::memcpy(static_cast<void*>(&cells[int64_t{y} * m_width]),
                        &m_cells[int64_t{order[y]} * m_width], sizeof(RValue) * static_cast<size_t>(m_width));
        MemoryManager::Free(m_cells);
        m_cells = cells;
        // Keeps the final Free from releasing the block the grid has just taken over.
        cells = nullptr;
    }
    MemoryManager::Free(order);
    MemoryManager::Free(cells);
}

// Cells follow the two sides column by column, although memory holds them by rows. ReadText loops
// in the same order, so the two must change together.
char* CDS_Grid::WriteText() const {
    CStream stream(0);
    stream.WriteInteger(kGridTextId);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    if (m_cells)
        for (int32_t x = 0; x < m_width; ++x)
            for (int32_t y = 0; y < m_height; ++y) WriteValue(&stream, &m_cells[Index(x, y)]);
    return stream.ConvertToString();
}

// Loads into a separate grid and takes its cells over only when all of them were read, so a failed
// load leaves this grid as it was.
bool CDS_Grid::ReadText(const char* text, bool legacy) {
    CStream stream(0);
    const int version = DsText_Open(&stream, text, kGridTextId, legacy);
    if (version < 0) return false;
    const int32_t width = stream.ReadInteger();
    const int32_t height = stream.ReadInteger();
    // Tested before the product, as two negative sides would multiply to a positive cell count.
    if (width < 0 || height < 0) return false;
    const int64_t cells = int64_t{width} * height;
    // Rejects a header that promises more cells than the remaining bytes could hold, before any
    // memory is allocated for them.
    if (cells > DsStream_BytesLeft(&stream) / DsFormat_MinValueBytes(version)) return false;
    CDS_Grid read(width, height);
    if (cells > 0 && !read.m_cells) return false;
    bool holds_object = false;
    for (int32_t x = 0; x < width && cells > 0; ++x)
        for (int32_t y = 0; y < height; ++y) {
            RValue* cell = &read.m_cells[read.Index(x, y)];
            if (!ReadValue(cell, &stream, version)) return false;
            holds_object |= DsValue_HoldsObject(*cell);
        }
    // The old cells must go before the new sides are stored, since their count comes from the
    // current ones.
    ReleaseCells();
    m_cells = read.m_cells;
    m_width = read.m_width;
    m_height = read.m_height;
    // The destructor of the temporary grid would otherwise free the cells this grid now owns.
    read.m_cells = nullptr;
    if (holds_object) {
        EnsureProxy();
        // The values were read straight into the cells without a store scope, so the write barrier
        // has to be told of each object here.
        for (int64_t i = 0, n = CellCount(); i < n; ++i)
            if (DsValue_HoldsObject(m_cells[i])) GC_WriteBarrier(m_proxy, m_cells[i].obj);
    }
    return true;
}

void CDS_Grid::MarkValues(uint32_t* mark_bits, int32_t bit_count) const {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) DsValues_MarkObjects(&m_cells[i], 1, mark_bits, bit_count);
}

// Called by the proxy's mark; MarkValues is the counterpart that is handed the mark bits.
void CDS_Grid::MarkHeld() const {
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i) DsValue_Mark(m_cells[i]);
}

int DsGridService_Create(int width, int height) {
    auto* grid = new CDS_Grid(width, height);
    const int32_t id = DsGridTable().Add(grid);
    // A negative id means the table did not take the grid, so it is deleted here and the caller
    // gets the negative id back.
    if (id < 0) delete grid;
    return id;
}

bool DsGridService_SetCellText(int id, int x, int y, const char* text) {
    CDS_Grid* grid = DsGridTable().Get(id);
    // SetCell does not test its coordinates, so an outside cell has to be turned away here.
    if (!grid || !text || !grid->Cell(x, y)) return false;
    RValue value;
    RValue_InitString(&value, text);
    value.flags = 0;
    grid->SetCell(x, y, value);
    // Releases the local string; the cell keeps what SetCell assigned to it.
    RValue_Free(&value);
    return true;
}

void DsGridService_Destroy(int id) {
    CDS_Grid* grid = DsGridTable().Get(id);
    if (!grid) return;
    DsGridTable().Release(id);
    delete grid;
}

bool DsGridService_GetSize(int id, int* width, int* height) {
    CDS_Grid* grid = DsGridTable().Get(id);
    // On an unknown id both outputs are left unwritten.
    if (!grid) return false;
    *width = grid->Width();
    *height = grid->Height();
    return true;
}

// Gives the cell's own text, not a copy, so the pointer must not be kept past a write to that cell
// or the end of the grid. An unknown id, an outside cell and a value that is not a string all give
// null.
const char* DsGridService_GetCellText(int id, int x, int y) {
    CDS_Grid* grid = DsGridTable().Get(id);
    RValue* cell = grid ? grid->Cell(x, y) : nullptr;
    return cell && cell->Kind() == kValueString && cell->str ? cell->str->m_text : nullptr;
}
