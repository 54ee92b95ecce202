/*
 * Finds images in one table: a 32-bit count, then eight bytes per image holding its size and its
 * offset from the table's start.
 */
#include "gfx/builtin_image.h"

#include "core/little_endian.h"
#include "gfx/gl_texture.h"

namespace {

const uint8_t* g_table = nullptr;
size_t g_tableSize = 0;
int g_count = 0;
bool g_recorded = false;

// Readers outside start-up (the default font of a tool or a test) find the compiled-in table too.
void RecordOnFirstRead() {
    // The flag, not the pointer, is tested, so a null table that was recorded stays in force.
    if (!g_recorded) BuiltinImage_Init();
}

}  // namespace

void BuiltinImage_Init(const uint8_t* table, size_t size) {
    g_recorded = true;
    g_table = table;
    g_tableSize = table ? size : 0;
    g_count = 0;
    if (g_tableSize < 4) return;
    const uint64_t count = LE_ReadU32(table);
    // The count is cut to the entries that fit: a 100-byte table has room for (100 - 4) / 8 = 12.
    g_count = static_cast<int>(count <= (g_tableSize - 4) / 8 ? count : (g_tableSize - 4) / 8);
}

int BuiltinImage_Count() {
    RecordOnFirstRead();
    return g_count;
}

const uint8_t* BuiltinImage_Data(int index, size_t* size) {
    RecordOnFirstRead();
    *size = 0;
    if (index < 0 || index >= g_count) return nullptr;
    const uint64_t bytes = LE_ReadU32(g_table + 4 + 8 * index);
    const uint64_t offset = LE_ReadU32(g_table + 8 + 8 * index);
    // Checking the offset first keeps the subtraction from wrapping.
    if (offset > g_tableSize || bytes > g_tableSize - offset) return nullptr;
    *size = static_cast<size_t>(bytes);
    return g_table + offset;
}

GLTexture* BuiltinImage_CreateTexture(int index) {
    size_t size = 0;
    const uint8_t* data = BuiltinImage_Data(index, &size);
    if (!data) return nullptr;
    return CreateTextureFromImageData(data, size, nullptr, kTextureFormatRGBA8888, true);
}
