// CDS_Grid: the two-dimensional table behind the ds_grid built-ins, load_csv and the planning
// grid's copy into a ds grid. Cell (x, y) is at index x + y * width. Rectangles take their corners
// in either order and are clipped to the grid; a disk (xm, ym, r) holds the cells whose integer
// position lies within r of the centre. Walks run x outer and y inner, both ascending, so "first"
// means first in that order. Used by the main thread only, without a lock.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class DS_GCProxy;

// The cell operations of DsApplyOp.
enum DsOp : int32_t {
    kDsOpSet = 1,
    kDsOpAdd = 2,
    kDsOpMultiply = 3,
};

// 1 set: destination := copy of the source. 2 add: a string destination gets the source's text
// appended when the source is a string (at most 1023 bytes; a cut is reported on the debug
// console), otherwise becomes the source; a struct on either side or a string source sets;
// otherwise the real sum. 3 multiply: the real product unless either side is a string. Any other
// op does nothing.
void DsApplyOp(int32_t op, RValue* destination, const RValue* source);

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Releases every cell; a side below 1 leaves no cells (the sizes are kept as given), otherwise
    // every cell becomes the number 0. Cells that cannot be had go to the memory manager's failure
    // report and leave a 0 x 0 grid.
    void SetSize(int32_t width, int32_t height);
    // As SetSize, keeping the cells that lie inside both the old and the new size.
    void Resize(int32_t width, int32_t height);
    void Fill(const RValue& value);
    void CopyFrom(const CDS_Grid& source);
    // Stores a copy without a bounds check.
    void SetCell(int32_t x, int32_t y, const RValue& value);
    // The cell, or null outside the grid.
    RValue* Cell(int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < m_width && y < m_height ? &m_cells[Index(x, y)] : nullptr;
    }
    // The same for coordinates taken as 64 bits, compared unsigned (negative is outside).
    RValue* CellAt(uint64_t x, uint64_t y) {
        return m_cells && x < static_cast<uint64_t>(m_width) && y < static_cast<uint64_t>(m_height)
                   ? &m_cells[x + y * static_cast<uint64_t>(m_width)]
                   : nullptr;
    }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    // DsApplyOp on one cell; outside the grid, "Grid %d, index out of bounds writing [%d,%d] -
    // size is [%d,%d]\n" on the debug console (the id is used only there) and no change.
    void ApplyAt(int32_t grid_id, int32_t op, int32_t x, int32_t y, const RValue& value);
    void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ApplyDisk(int32_t op, const RValue& value, double xm, double ym, double r);
    // DsApplyOp of the source's clipped rectangle onto this grid with its first column and row at
    // (xpos, ypos); the walk direction lets a grid copy onto itself.
    void ApplyGridRegion(int32_t op, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t xpos, int32_t ypos);

    // The real sum of the cells read as numbers (Arg_GetReal).
    void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Over the cells that are reals only; 0 when none.
    void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(RValue* out, double xm, double ym, double r);
    void GetDiskMean(RValue* out, double xm, double ym, double r);
    // The first of equal extremes; `out` is left alone when no cell is visited. While
    // ErrorChecking, a comparison of a string with another kind prints one warning per call.
    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskMax(RValue* out, double xm, double ym, double r);
    void GetDiskMin(RValue* out, double xm, double ym, double r);
    // The real 1 (0), the x or y (-1) of the first cell equal to the value.
    void ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void ValueDiskExists(RValue* out, const RValue& value, double xm, double ym, double r);
    void ValueDiskX(RValue* out, const RValue& value, double xm, double ym, double r);
    void ValueDiskY(RValue* out, const RValue& value, double xm, double ym, double r);

    // 8 x width x height swaps of two cells drawn with Random_Int (x1, x2, y1, y2 in that order).
    void Shuffle();
    // Reorders whole rows by the cells of the column (direction 1 ascending, -1 descending); a
    // column outside the grid does nothing.
    void SortRows(int32_t column, int32_t direction);

    // Id 603, width, height, then the cells column by column.
    char* WriteText() const;
    // False, with the grid unchanged, when the text is refused.
    bool ReadText(const char* text, bool legacy);

    void MarkValues(uint32_t* mark_bits, int32_t bit_count) const;
    void MarkHeld() const;
    DS_GCProxy* Proxy() const { return m_proxy; }

private:
    struct Range {
        int32_t x0, x1, y0, y1;
    };
    Range Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    Range DiskBounds(double xm, double ym, double r) const;
    int64_t Index(int32_t x, int32_t y) const { return x + int64_t{y} * m_width; }
    int64_t CellCount() const { return m_cells ? int64_t{m_width} * m_height : 0; }
    // visit(x, y, cell) over the rectangle or the disk in scan order.
    template <typename F>
    void ForRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F&& visit);
    template <typename F>
    void ForDisk(double xm, double ym, double r, F&& visit);
    void EnsureProxy();
    void ReleaseCells();
    template <typename Walk>
    void Extreme(RValue* out, int sign, const char* warning, Walk&& walk);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_proxy = nullptr;
};

// The grid services behind the core's DsGrid_* hooks, which the CSV reader calls
// (Data_InstallHooks points them here).
int DsGridService_Create(int width, int height);
bool DsGridService_SetCellText(int id, int x, int y, const char* text);
void DsGridService_Destroy(int id);
bool DsGridService_GetSize(int id, int* width, int* height);
const char* DsGridService_GetCellText(int id, int x, int y);

// The cell accessors of compiled code. One id lookup and one bounds compare (negative coordinates
// are outside): a cell outside the grid is left alone (the get gives undefined) and writes the
// "writing" or "reading" console line of ds_grid_set / ds_grid_get. A dead id reports "Data
// structure with index does not exist." while ErrorChecking is on, else writes the console line
// with size [0,0]; nothing is ever stored outside the cells.
void DsGrid_SetValue(int id, int x, int y, const RValue* value);
RValue* DsGrid_GetValue(RValue* result, int id, int x, int y);

// Binds "ds_grid_set" and "ds_grid_get" to their checking handlers (check) or to the fast ones;
// behind the core's DsGrid_SelectAccessors, which Runner_SetReleaseMode calls.
void DsGridService_SelectAccessors(bool check);
