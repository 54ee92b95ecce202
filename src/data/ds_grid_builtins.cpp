// The ds_grid_* built-ins and the grid cell accessors of compiled code: read the arguments (sizes
// and cells as integers, disk centres and radii as reals), check the id, call one CDS_Grid
// operation.
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/error_checking.h"
#include "data/ds_builtin_support.h"
#include "data/ds_builtins.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"

using namespace ds_builtin;

namespace {

// Both formats take the same five integers in the same order (id, x, y, width, height), because
// OutOfBounds passes one argument list for either. A changed placeholder must change in both
// strings and in that call.
constexpr const char* kWriting = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n";
constexpr const char* kReading = "Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n";

// Gives null for an id that names no live grid, and leaves the reporting to LiveOrReport. Callers
// just test the pointer and return, so what a script sees for a dead id is whatever the result
// held at that point.
CDS_Grid* LiveGrid(int32_t id) {
    return LiveOrReport(DsGridTable(), id);
}

// The console line of a cell outside the grid; a dead grid has no cells and shows as [0,0].
[[gnu::cold, gnu::noinline]] void OutOfBounds(const char* line, int32_t id, int32_t x, int32_t y,
                                              const CDS_Grid* grid) {
    // The grid may be null here, since the accessors of compiled code also come this way with a
    // dead id. A store to (5,2) in a 4 x 3 grid with id 0 prints "writing [5,2] - size is [4,3]".
    DebugConsole().Output(line, id, x, y, grid ? grid->Width() : 0, grid ? grid->Height() : 0);
}

// The checking store: the cell line outside the grid, else the value stored (proxy and root
// stack as every store into a grid). False when nothing was stored.
bool StoreChecked(CDS_Grid* grid, int32_t id, int32_t x, int32_t y, const RValue& value) {
    // The test has to come before the store, as SetCell computes the index without looking at the
    // bounds: in a 4 x 3 grid, x = 5 and y = 0 would land on index 5, which is cell (1,1).
    if (!grid->Cell(x, y)) {
        OutOfBounds(kWriting, id, x, y, grid);
        return false;
    }
    grid->SetCell(x, y, value);
    return true;
}

// (id, x, y, value) read in order, then the id checked.
CDS_Grid* CellArguments(RValue* args, int32_t* id, int32_t* x, int32_t* y) {
    *id = Arg_GetInt32(args, 0);
    *x = Arg_GetInt32(args, 1);
    *y = Arg_GetInt32(args, 2);
    // The id is checked after all three arguments are converted, so the out parameters are filled
    // even when null comes back.
    return LiveGrid(*id);
}

void ApplyAt(RValue* args, int32_t op) {
    int32_t id, x, y;
    // No bounds test is needed here: the grid makes its own and uses the id for its console line.
    if (CDS_Grid* grid = CellArguments(args, &id, &x, &y)) grid->ApplyAt(id, op, x, y, args[3]);
}

// The corners stay as the script gave them, possibly swapped or outside the grid; sorting and
// clipping are left to the CDS_Grid operation.
struct RectangleArguments {
    CDS_Grid* grid;
    int32_t x1, y1, x2, y2;
};

// (id, x1, y1, x2, y2, ...): the grid is null for a dead id.
RectangleArguments ReadRectangle(RValue* args) {
    RectangleArguments a;
    const int32_t id = Arg_GetInt32(args, 0);
    a.x1 = Arg_GetInt32(args, 1);
    a.y1 = Arg_GetInt32(args, 2);
    a.x2 = Arg_GetInt32(args, 3);
    a.y2 = Arg_GetInt32(args, 4);
    // Looked up last, once every argument has been converted. Callers must test this pointer
    // before they use the corners.
    a.grid = LiveGrid(id);
    return a;
}

struct DiskArguments {
    CDS_Grid* grid;
    double xm, ym, r;
};

// (id, xm, ym, r, ...).
DiskArguments ReadDisk(RValue* args) {
    DiskArguments a;
    const int32_t id = Arg_GetInt32(args, 0);
    // Centre and radius keep their fractions. A disk at (2.5, 4) with radius 1 holds the cells
    // (2,4) and (3,4), each 0.5 away, but not (2,3), which is about 1.12 away.
    a.xm = Arg_GetReal(args, 1);
    a.ym = Arg_GetReal(args, 2);
    a.r = Arg_GetReal(args, 3);
    a.grid = LiveGrid(id);
    return a;
}

void ApplyRegion(RValue* args, int32_t op) {
    const RectangleArguments a = ReadRectangle(args);
    // The value follows the id and four corners, hence index 5; the disk forms have one argument
    // fewer and find it at index 4.
    if (a.grid) a.grid->ApplyRegion(op, a.x1, a.y1, a.x2, a.y2, args[5]);
}

void ApplyDisk(RValue* args, int32_t op) {
    const DiskArguments a = ReadDisk(args);
    if (a.grid) a.grid->ApplyDisk(op, args[4], a.xm, a.ym, a.r);
}

void ApplyGridRegion(RValue* args, int32_t op) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t source_id = Arg_GetInt32(args, 1);
    // Holds x1, y1, x2, y2 of the source rectangle, then xpos and ypos in the destination, taken
    // from arguments 2 to 7.
    int32_t c[6];
    for (int i = 0; i < 6; ++i) c[i] = Arg_GetInt32(args, 2 + i);
    // The destination is checked first, and a dead one ends the call before the source is looked
    // up. Both ids may name the same grid; ApplyGridRegion picks a walk direction that allows for
    // it.
    CDS_Grid* grid = LiveGrid(id);
    if (!grid) return;
    CDS_Grid* source = LiveGrid(source_id);
    if (!source) return;
    grid->ApplyGridRegion(op, *source, c[0], c[1], c[2], c[3], c[4], c[5]);
}

// A rectangle query that stores its answer in the result.
template <typename Query>
void RectangleQuery(RValue& result, RValue* args, Query query) {
    const RectangleArguments a = ReadRectangle(args);
    // The query is a pointer to a CDS_Grid member, so one reader serves sum, mean, maximum and
    // minimum. The result stays untouched for a dead id, and also for a maximum or minimum whose
    // clipped rectangle is empty.
    if (a.grid) (a.grid->*query)(&result, a.x1, a.y1, a.x2, a.y2);
}

template <typename Query>
void DiskQuery(RValue& result, RValue* args, Query query) {
    const DiskArguments a = ReadDisk(args);
    if (a.grid) (a.grid->*query)(&result, a.xm, a.ym, a.r);
}

template <typename Search>
void RectangleSearch(RValue& result, RValue* args, Search search) {
    const RectangleArguments a = ReadRectangle(args);
    if (a.grid) (a.grid->*search)(&result, a.x1, a.y1, a.x2, a.y2, args[5]);
}

template <typename Search>
void DiskSearch(RValue& result, RValue* args, Search search) {
    const DiskArguments a = ReadDisk(args);
    // The argument order differs from RectangleSearch: the disk searches take the value before the
    // centre, the rectangle searches after the corners.
    if (a.grid) (a.grid->*search)(&result, args[4], a.xm, a.ym, a.r);
}

// Scripts walk grids cell by cell every frame, so ds_grid_get and ds_grid_set first try a leaf
// path: id and coordinates that are numbers naming a live grid and a cell inside it (taken as 64
// bits and compared unsigned), and values that own nothing, moved as 16 plain bytes. Everything
// else, including every failure, takes the full path of the bound form.
inline RValue* QuickCell(const RValue* args) {
    // One comparison checks three kinds. It relies on kValueNumber being zero under the mask, so
    // that any other kind among the three leaves a bit set in the combined word.
    if (((args[0].kind | args[1].kind | args[2].kind) & kValueKindMask) != kValueNumber) return nullptr;
    CDS_Grid* grid = DsGridTable().Get(Real_ToInt64(args[0].real));
    if (!grid) return nullptr;
    // The casts let CellAt reject negatives with the same compare as large values: -1 becomes 2^64
    // - 1, which is beyond any width. Keeping 64 bits also stops 4294967297 from being cut down to
    // column 1.
    return grid->CellAt(static_cast<uint64_t>(Real_ToInt64(args[1].real)),
                        static_cast<uint64_t>(Real_ToInt64(args[2].real)));
}

// Two 8-byte halves, as values are built: a 16-byte load of a value just stored in halves would
// wait for the stores to retire instead of taking them from the store buffer.
inline void CopyPlain(RValue* destination, const RValue* source) {
    // Neither releases what the destination held nor counts a reference for the source, so callers
    // must first make sure that both sides are unmanaged.
    destination->v64 = source->v64;
    destination->flags = source->flags;
    destination->kind = source->kind;
}

// A value that a plain copy stores: nothing to count and nothing the collector must see.
inline bool Plain(uint32_t kind) {
    // The accessor kind gets a test of its own, on the masked kind, because a store of one has to
    // go through SetCell.
    return !RValue_IsManaged(kind) && (kind & kValueKindMask) != kValueAccessor;
}

inline bool QuickGet(RValue& result, const RValue* args) {
    // The result may still own something, and plain bytes written over it would lose that
    // reference. Each test comes before the copy, so a false return means nothing was written and
    // the full path can start afresh.
    if (RValue_IsManaged(result.kind)) return false;
    const RValue* cell = QuickCell(args);
    if (!cell || RValue_IsManaged(cell->kind)) return false;
    CopyPlain(&result, cell);
    return true;
}

inline bool QuickSet(const RValue* args) {
    if (!Plain(args[3].kind)) return false;
    RValue* cell = QuickCell(args);
    // The old content matters as much as the new value: a managed cell must be released, which the
    // full path does through SetCell.
    if (!cell || RValue_IsManaged(cell->kind)) return false;
    CopyPlain(cell, &args[3]);
    return true;
}

// Kept out of line and out of interprocedural analysis, so the built-in around the quick path
// stays small. It reads the arguments again from the start, since a failed quick attempt does not
// say why it failed.
[[gnu::noipa]] void GridSetChecked(RValue*, RValue* args) {
    int32_t id, x, y;
    if (CDS_Grid* grid = CellArguments(args, &id, &x, &y)) StoreChecked(grid, id, x, y, args[3]);
}

[[gnu::noipa]] void GridGetChecked(RValue& result, RValue* args) {
    int32_t id, x, y;
    CDS_Grid* grid = CellArguments(args, &id, &x, &y);
    if (!grid) return;
    const RValue* cell = grid->Cell(x, y);
    if (!cell) OutOfBounds(kReading, id, x, y, grid);
    // A null cell turns the result into undefined after the console line. A dead id returned
    // earlier and left the result as it was, unlike DsGrid_GetValue, which sets undefined in that
    // case too.
    SetCopyOrUndefined(result, cell);
}

}  // namespace

void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t width = Arg_GetInt32(args, 0);
    const int32_t height = Arg_GetInt32(args, 1);
    // The id goes back as a real, the kind QuickCell looks for, so later gets and sets with it can
    // take the quick path.
    SetReal(result, DsGridService_Create(width, height));
}

void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Destroy(DsGridTable(), Arg_GetInt32(args, 0));
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t source_id = Arg_GetInt32(args, 1);
    CDS_Grid* grid = LiveGrid(id);
    if (!grid) return;
    if (CDS_Grid* source = LiveGrid(source_id)) grid->CopyFrom(*source);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t width = Arg_GetInt32(args, 1);
    const int32_t height = Arg_GetInt32(args, 2);
    // Cells keep their coordinates but not their index. Going from 3 x 3 to 5 x 2 keeps x 0 to 2
    // and y 0 to 1, and cell (1,1) moves from index 4 to index 6.
    if (CDS_Grid* grid = LiveGrid(id)) grid->Resize(width, height);
}

void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set before the lookup, so a dead id answers 0 instead of leaving the result alone.
    SetReal(result, 0.0);
    if (CDS_Grid* grid = LiveGrid(Arg_GetInt32(args, 0))) SetReal(result, grid->Width());
}

void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0.0);
    if (CDS_Grid* grid = LiveGrid(Arg_GetInt32(args, 0))) SetReal(result, grid->Height());
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Grid* grid = LiveGrid(Arg_GetInt32(args, 0))) grid->Fill(args[1]);
}

void F_DsGridSet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (QuickSet(args)) [[likely]]
        return;
    GridSetChecked(&result, args);
}

void F_DsGridSetUnchecked(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (QuickSet(args)) [[likely]]
        return;
    // Differs from the checking form in the fallback alone: the id goes straight to the table
    // instead of through LiveGrid, and DsGrid_SetValue decides what to report.
    DsGrid_SetValue(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t id, x, y;
    CDS_Grid* grid = CellArguments(args, &id, &x, &y);
    if (!grid) return;
    StoreChecked(grid, id, x, y, args[3]);
    // The result is the new value even when the cell lies outside the grid and nothing was stored;
    // a dead id leaves the result alone.
    result = args[3];
}

void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t id, x, y;
    CDS_Grid* grid = CellArguments(args, &id, &x, &y);
    if (!grid) return;
    // The old value must be copied out before the store replaces it. With 3 in the cell and 4 to
    // store, this form answers 3 and F_DsGridSetPre answers 4. Outside the grid the result is left
    // alone.
    if (const RValue* cell = grid->Cell(x, y)) result = *cell;
    StoreChecked(grid, id, x, y, args[3]);
}

void F_DsGridAdd(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyAt(args, kDsOpAdd);
}

void F_DsGridMultiply(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyAt(args, kDsOpMultiply);
}

// Corners (3,1) and (1,2) cover x 1 to 3 and y 1 to 2, six cells in all, when the grid is large
// enough.
void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyRegion(args, kDsOpSet);
}

void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyRegion(args, kDsOpAdd);
}

void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyRegion(args, kDsOpMultiply);
}

void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyDisk(args, kDsOpSet);
}

void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyDisk(args, kDsOpAdd);
}

void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyDisk(args, kDsOpMultiply);
}

// Copying the source rectangle (1,1) to (2,3) to position (5,0) puts source cell (2,3) at (6,2),
// given that both grids hold those cells.
void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyGridRegion(args, kDsOpSet);
}

void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyGridRegion(args, kDsOpAdd);
}

void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ApplyGridRegion(args, kDsOpMultiply);
}

void F_DsGridGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (QuickGet(result, args)) [[likely]]
        return;
    GridGetChecked(result, args);
}

void F_DsGridGetUnchecked(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (QuickGet(result, args)) [[likely]]
        return;
    DsGrid_GetValue(&result, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_DsGridGetSum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleQuery(result, args, &CDS_Grid::GetSum);
}

void F_DsGridGetMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleQuery(result, args, &CDS_Grid::GetMax);
}

void F_DsGridGetMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleQuery(result, args, &CDS_Grid::GetMin);
}

// The divisor is the number of real cells, not the area: cells 2, 4 and a string give 3.
void F_DsGridGetMean(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleQuery(result, args, &CDS_Grid::GetMean);
}

void F_DsGridGetDiskSum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskQuery(result, args, &CDS_Grid::GetDiskSum);
}

void F_DsGridGetDiskMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskQuery(result, args, &CDS_Grid::GetDiskMax);
}

void F_DsGridGetDiskMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskQuery(result, args, &CDS_Grid::GetDiskMin);
}

void F_DsGridGetDiskMean(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskQuery(result, args, &CDS_Grid::GetDiskMean);
}

void F_DsGridValueExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleSearch(result, args, &CDS_Grid::ValueExists);
}

// Shares its scan order with F_DsGridValueY, so the two answers belong to the same cell. With
// matches at (2,5) and (3,0) they give 2 and 5, because x is the outer loop.
void F_DsGridValueX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleSearch(result, args, &CDS_Grid::ValueX);
}

void F_DsGridValueY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RectangleSearch(result, args, &CDS_Grid::ValueY);
}

void F_DsGridValueDiskExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskSearch(result, args, &CDS_Grid::ValueDiskExists);
}

void F_DsGridValueDiskX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskSearch(result, args, &CDS_Grid::ValueDiskX);
}

void F_DsGridValueDiskY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DiskSearch(result, args, &CDS_Grid::ValueDiskY);
}

// Uses up four random draws per swap: a 4 x 4 grid makes 128 swaps and 512 draws, which moves on
// the sequence that later random calls see.
void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Grid* grid = LiveGrid(Arg_GetInt32(args, 0))) grid->Shuffle();
}

void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The text runs down the columns although memory runs along the rows: a 2 x 3 grid is written
    // as (0,0), (0,1), (0,2), (1,0) and so on.
    if (CDS_Grid* grid = LiveGrid(Arg_GetInt32(args, 0))) SetText(result, grid->WriteText());
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ReadText(DsGridTable(), argc, args, LegacyFlag);
}

void F_DsGridSort(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t column = Arg_GetInt32(args, 1);
    const bool ascending = Arg_GetBool(args, 2);
    // Whole rows move together. If column 0 holds 3, 1, 2 from the top, an ascending sort leaves
    // the old rows in the order 1, 2, 0.
    if (CDS_Grid* grid = LiveGrid(id)) grid->SortRows(column, ascending ? 1 : -1);
}

void DsGrid_SetValue(int id, int x, int y, const RValue* value) {
    CDS_Grid* grid = DsGridTable().Get(id);
    if (RValue* cell = grid ? grid->Cell(x, y) : nullptr) [[likely]] {
        // Both sides must own nothing for the byte copy; otherwise SetCell does the releasing,
        // counting and collector work.
        if (Plain(value->kind) && !RValue_IsManaged(cell->kind))
            CopyPlain(cell, value);
        else
            grid->SetCell(x, y, *value);
        return;
    }
    // A cell outside a live grid writes the console line in either mode. Error checking changes
    // the outcome for a dead id, which otherwise prints the same line with size [0,0].
    if (!grid && ErrorChecking)
        Runtime_ErrorText(kDsDeadId);
    else
        OutOfBounds(kWriting, id, x, y, grid);
}

RValue* DsGrid_GetValue(RValue* result, int id, int x, int y) {
    CDS_Grid* grid = DsGridTable().Get(id);
    const RValue* cell = grid ? grid->Cell(x, y) : nullptr;
    if (cell) [[likely]] {
        *result = *cell;
        // Hands back the caller's own result, not the cell, so the pointer does not depend on the
        // grid staying alive or keeping its size.
        return result;
    }
    // Done before any reporting, so the result already holds undefined when the error text or
    // console line goes out.
    SetUndefined(*result);
    if (!grid && ErrorChecking)
        Runtime_ErrorText(kDsDeadId);
    else
        OutOfBounds(kReading, id, x, y, grid);
    return result;
}

// Both names switch together, so gets and sets report in the same way. The quick path is the same
// in either form; the choice affects what happens once it declines.
void DsGridService_SelectAccessors(bool check) {
    Builtin_ReplaceHandler("ds_grid_set", check ? F_DsGridSet : F_DsGridSetUnchecked);
    Builtin_ReplaceHandler("ds_grid_get", check ? F_DsGridGet : F_DsGridGetUnchecked);
}
