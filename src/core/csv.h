// The CSV reader behind load_csv: a file becomes a ds_grid of texts.
#pragma once

#include <cstddef>

// The grid id, or -1 when the file is missing or empty or the grid cannot be made or filled.
int CSV_Load(const char* file_name);

// The same over a block already in memory; the block is read, never written, and never past size.
int CSV_LoadBlock(const char* data, size_t size);
