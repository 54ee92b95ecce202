// The motion-planning grid built-ins of the game family: creating, filling and clearing grids,
// paths through them, drawing them and copying them into ds_grids.

#include <iterator>

#include "core/arg_access.h"
#include "run/game_builtins_detail.h"
#include "run/mp_grid.h"

using namespace game_builtins;

namespace {

// The -1 of a refused grid is returned like an id, so the script can test for it.
void F_GridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ReturnReal(result, MPGrid_Create(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                     Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

// Destroying an id twice does nothing, unless a new grid has taken over the id in between.
void F_GridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    MPGrid_Destroy(Arg_GetInt32(args, 0));
}

void F_GridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
    MPGrid_ClearAll(Arg_GetInt32(args, 0));
}

// The operation is a template argument, so adding and clearing share this body yet each gets its
// own function for the table. The arguments are the grid id, the column and the row.
template <void (*kCellOperation)(int32_t, int32_t, int32_t)>
void F_GridCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
    kCellOperation(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_GridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ReturnReal(result, MPGrid_GetCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

// Takes the grid id and two opposite corners in room coordinates, in either order.
template <void (*kRectangleOperation)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void F_GridRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    kRectangleOperation(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                        Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_GridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // Resolved here because MPGrid_AddInstances is not given the calling instances.
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 1));
    MPGrid_AddInstances(id, target, Arg_GetBool(args, 2));
}

void F_GridPath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t path_index = Arg_GetInt32(args, 1);
    const int32_t xstart = Arg_GetInt32(args, 2), ystart = Arg_GetInt32(args, 3);
    const int32_t xgoal = Arg_GetInt32(args, 4), ygoal = Arg_GetInt32(args, 5);
    const bool diagonal = Arg_GetBool(args, 6);
    CPath* path = TargetPath(path_index);
    // Leaves before result is written, so result keeps what the caller put there. With a path it
    // becomes 1 or 0.
    if (!path) return;
    ReturnReal(result, MPGrid_FindPath(id, path, xstart, ystart, xgoal, ygoal, diagonal));
}

void F_GridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    MPGrid_Draw(Arg_GetInt32(args, 0));
}

void F_GridToDsGrid(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // Registered with one argument: a call without the ds_grid names none.
    MPGrid_ToDsGrid(id, argc > 1 ? Arg_GetInt32(args, 1) : -1);
}

}  // namespace

namespace game_builtins {

std::span<const GameBuiltin> MpGridBuiltins() {
    // Static because the returned span only points at the rows, which must outlive the call. The
    // number in each row is the argument count: 7 for mp_grid_path matches the indices 0 to 6 that
    // F_GridPath reads.
    static const GameBuiltin rows[] = {
        GAME_BUILTIN("mp_grid_create", F_GridCreate, 6),
        GAME_BUILTIN("mp_grid_destroy", F_GridDestroy, 1),
        GAME_BUILTIN("mp_grid_clear_all", F_GridClearAll, 1),
        GAME_BUILTIN("mp_grid_clear_cell", F_GridCell<MPGrid_ClearCell>, 3),
        GAME_BUILTIN("mp_grid_clear_rectangle", F_GridRectangle<MPGrid_ClearRectangle>, 5),
        GAME_BUILTIN("mp_grid_add_cell", F_GridCell<MPGrid_AddCell>, 3),
        GAME_BUILTIN("mp_grid_get_cell", F_GridGetCell, 3),
        GAME_BUILTIN("mp_grid_add_rectangle", F_GridRectangle<MPGrid_AddRectangle>, 5),
        GAME_BUILTIN("mp_grid_add_instances", F_GridAddInstances, 3),
        GAME_BUILTIN("mp_grid_path", F_GridPath, 7),
        GAME_BUILTIN("mp_grid_draw", F_GridDraw, 1),
        GAME_BUILTIN("mp_grid_to_ds_grid", F_GridToDsGrid, 1),
    };
    // Adding or removing a row without changing this number stops the build.
    static_assert(std::size(rows) == 12);
    return rows;
}

}  // namespace game_builtins
