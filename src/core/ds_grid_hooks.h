// The grid services of the data-structure module that the CSV reader needs. The data module
// installs its grids at start-up (Data_InstallCoreHooks); until then no grid can be made, so
// CSV_Load gives -1. A test may install other services.
#pragma once

#include <cstdint>

// The most cells one grid can hold (its cells are indexed by a 32-bit int).
constexpr int64_t kDsGridMaxCells = INT32_MAX;

struct DsGridHooks {
    // DsGrid_Create: a new grid (cells at the initial value); its id, or -1 when it cannot be had.
    int (*create)(int width, int height);
    // The grid's cell store of a text value at (x, y) inside the grid; false when it fails.
    bool (*set_cell_text)(int id, int x, int y, const char* text);
    // The grid's destructor, then its id slot nulled.
    void (*destroy)(int id);
    // Reads for callers and tests: the sizes (false for no such grid), and the text in a cell
    // (null when the cell holds no text).
    bool (*get_size)(int id, int* width, int* height);
    const char* (*get_cell_text)(int id, int x, int y);
};

// Null removes the installed services.
void DsGrid_InstallHooks(const DsGridHooks* hooks);
// The installed services; null when none.
const DsGridHooks* DsGrid_InstalledHooks();

int DsGrid_Create(int width, int height);
bool DsGrid_SetCellText(int id, int x, int y, const char* text);
void DsGrid_Destroy(int id);
bool DsGrid_GetSize(int id, int* width, int* height);
const char* DsGrid_GetCellText(int id, int x, int y);
