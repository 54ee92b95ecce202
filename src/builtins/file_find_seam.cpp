/*
 * Linear search keeps names unique in the order added, so each add scans all names already held.
 */
#include "builtins/file_find_seam.h"

#include <algorithm>
#include <cstring>

void FileFind_AddName(FileFindList* list, const char* name) {
    if (!list || !name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    if (std::find(list->names.begin(), list->names.end(), name) != list->names.end()) return;
    list->names.emplace_back(name);
}
