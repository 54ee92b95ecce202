// Interim result list of file_find_first / file_find_next: the names found, in the order they were
// added, until the file built-ins keep their own list under these names.
#pragma once

#include <string>
#include <vector>

struct FileFindList {
    std::vector<std::string> names;
};

// Adds the name unless it is null, ".", ".." or already in the list.
void FileFind_AddName(FileFindList* list, const char* name);
