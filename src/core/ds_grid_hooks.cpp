#include "core/ds_grid_hooks.h"

namespace {

// Null: the data module's services.
const DsGridHooks* g_installed = nullptr;
DsGridHooks g_hooks;

const DsGridHooks& Hooks() {
    return g_installed ? *g_installed : DsGrid_ModuleHooks();
}

}  // namespace

void DsGrid_InstallHooks(const DsGridHooks* hooks) {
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
