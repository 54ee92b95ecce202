/*
 * Forwards grid calls through a table of function pointers: the installed one, or a constant one
 * whose functions report failure. Hooks() picks between them on each call, so the forwarders need
 * no null check.
 */
#include "core/ds_grid_hooks.h"

namespace {

// Answers "no grid" until the data module installs its grids.
int NoGrid(int, int) {
    return -1;
}
bool NoCell(int, int, int, const char*) {
    return false;
}
void NoDestroy(int) {}
bool NoSize(int, int*, int*) {
    return false;
}
const char* NoText(int, int, int) {
    return nullptr;
}
constexpr DsGridHooks kNone = {NoGrid, NoCell, NoDestroy, NoSize, NoText};

const DsGridHooks* g_installed = nullptr;
DsGridHooks g_hooks;

const DsGridHooks& Hooks() {
    return g_installed ? *g_installed : kNone;
}

}  // namespace

const DsGridHooks* DsGrid_InstalledHooks() {
    return g_installed;
}

void DsGrid_InstallHooks(const DsGridHooks* hooks) {
    // The table is copied, so the caller's struct need not outlive the call. DsGrid_InstalledHooks
    // gives the address of this same storage: to restore services later, keep a copy of the
    // struct, not the pointer.
    if (hooks) g_hooks = *hooks;
    g_installed = hooks ? &g_hooks : nullptr;
}

int DsGrid_Create(int width, int height) {
    return Hooks().create(width, height);
}
bool DsGrid_SetCellText(int id, int x, int y, const char* text) {
    return Hooks().set_cell_text(id, x, y, text);
}
void DsGrid_Destroy(int id) {
    Hooks().destroy(id);
}
bool DsGrid_GetSize(int id, int* width, int* height) {
    return Hooks().get_size(id, width, height);
}
const char* DsGrid_GetCellText(int id, int x, int y) {
    return Hooks().get_cell_text(id, x, y);
}
