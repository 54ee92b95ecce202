// Motion-planning grids: a rectangle of the room cut into equal cells, each free (0) or forbidden
// (-1), and a breadth-first route search between two points written into a path. Cells are
// stored column-major: cell (h, v) at h x vertical cells + v.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t h_cells, int32_t v_cells, int32_t cell_width,
          int32_t cell_height);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hCells, m_vCells;
    int32_t* m_cells = nullptr;
    int32_t m_cellCount = 0;
};

// The new grid's id, or -1 (with a runtime error naming mp_grid_create) for negative counts,
// counts whose product does not fit 32 bits or cell sizes below 1.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t h_cells, int32_t v_cells, int32_t cell_width,
                      int32_t cell_height);
void MPGrid_Destroy(int32_t id);
CGrid* MPGrid_Get(int32_t id);
void MPGrid_ClearAll(int32_t id);
void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v);
void MPGrid_AddCell(int32_t id, int32_t h, int32_t v);
int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v);
void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise);
// Every instance the target designates, skipping deleted and deactivated ones.
void MPGrid_AddInstances(int32_t id, int32_t target, bool precise);
bool MPGrid_FindPath(int32_t id, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool allow_diagonal);
void MPGrid_Draw(int32_t id);
void MPGrid_ToDsGrid(int32_t id, int32_t ds_grid_id);
void MPGrid_FreeAll();
// The number of grids that exist; the list length goes to `list_length`.
int32_t MPGrid_Count(int32_t* list_length);
