/*
 * Keeps a map from kind and index to an asset pointer; removing an entry doesn't free the asset.
 */
#include "builtins/asset_seam.h"

#include <map>
#include <utility>

namespace {

// A function-local static is built on first use, whatever the start-up order.
std::map<std::pair<int, int>, void*>& Table() {
    static std::map<std::pair<int, int>, void*> table;
    return table;
}

}  // namespace

void* Asset_GetByIndex(int kind, int index) {
    auto it = Table().find({kind, index});
    return it == Table().end() ? nullptr : it->second;
}

void Asset_SetByIndex(int kind, int index, void* asset) {
    if (asset)
        Table()[{kind, index}] = asset;
    else
        Table().erase({kind, index});
}

void Asset_ClearTable() {
    Table().clear();
}
