#include "core/ds_grid_hooks.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

struct InterimGrid {
    int width;
    int height;
    std::vector<std::optional<std::string>> cells;
};

std::vector<std::unique_ptr<InterimGrid>>& InterimTable() {
    static std::vector<std::unique_ptr<InterimGrid>> table;
    return table;
}

InterimGrid* InterimGet(int id) {
    auto& table = InterimTable();
    if (id < 0 || static_cast<size_t>(id) >= table.size()) return nullptr;
    return table[id].get();
}

int InterimCreate(int width, int height) {
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kDsGridMaxCells) return -1;
    try {
        auto grid = std::make_unique<InterimGrid>();
        grid->width = width;
        grid->height = height;
        grid->cells.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        auto& table = InterimTable();
        for (size_t id = 0; id < table.size(); ++id) {
            if (!table[id]) {
                table[id] = std::move(grid);
                return static_cast<int>(id);
            }
        }
        table.push_back(std::move(grid));
        return static_cast<int>(table.size() - 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

bool InterimSetCellText(int id, int x, int y, const char* text) {
    InterimGrid* grid = InterimGet(id);
    if (!grid || x < 0 || y < 0 || x >= grid->width || y >= grid->height || !text) return false;
    try {
        grid->cells[static_cast<size_t>(y) * grid->width + x] = std::string(text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void InterimDestroy(int id) {
    if (InterimGet(id)) InterimTable()[id].reset();
}

bool InterimGetSize(int id, int* width, int* height) {
    InterimGrid* grid = InterimGet(id);
    if (!grid) return false;
    *width = grid->width;
    *height = grid->height;
    return true;
}

const char* InterimGetCellText(int id, int x, int y) {
    InterimGrid* grid = InterimGet(id);
    if (!grid || x < 0 || y < 0 || x >= grid->width || y >= grid->height) return nullptr;
    const auto& cell = grid->cells[static_cast<size_t>(y) * grid->width + x];
    return cell ? cell->c_str() : nullptr;
}

constexpr DsGridHooks kInterimHooks = {InterimCreate, InterimSetCellText, InterimDestroy, InterimGetSize,
                                       InterimGetCellText};
DsGridHooks g_hooks = kInterimHooks;

}  // namespace

void DsGrid_InstallHooks(const DsGridHooks* hooks) {
    g_hooks = hooks ? *hooks : kInterimHooks;
}

int DsGrid_Create(int width, int height) {
    return g_hooks.create(width, height);
}
bool DsGrid_SetCellText(int id, int x, int y, const char* text) {
    return g_hooks.set_cell_text(id, x, y, text);
}
void DsGrid_Destroy(int id) {
    g_hooks.destroy(id);
}
bool DsGrid_GetSize(int id, int* width, int* height) {
    return g_hooks.get_size(id, width, height);
}
const char* DsGrid_GetCellText(int id, int x, int y) {
    return g_hooks.get_cell_text(id, x, y);
}
