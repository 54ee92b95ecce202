// Interim asset lookup by kind and index for the tag queries: a small table filled with
// Asset_SetByIndex, until the resource built-ins answer from the loaded assets under this name.
#pragma once

// The asset of that kind and index, or null.
void* Asset_GetByIndex(int kind, int index);
// A null asset removes the entry.
void Asset_SetByIndex(int kind, int index, void* asset);
void Asset_ClearTable();
