// The small table of images compiled into the runtime (particle shapes, the debug overlay's font,
// one PNG), generated at build time by tools/builtin_images. The table is a 32-bit count, then a
// 32-bit byte size and offset from the table's start per image; each image is texture-page data.
#pragma once

#include <cstddef>
#include <cstdint>

struct GLTexture;

// Indices of the table.
constexpr int kBuiltinImageFirstShape = 1;  // 1-14: the particle shapes, in shape order
constexpr int kBuiltinImageShapeCount = 14;
constexpr int kBuiltinImageDebugFont = 15;  // 256 x 128 "RAW " page
constexpr int kBuiltinImageGlow = 16;       // 64 x 64 PNG

// The generated table, and the debug font's glyph cells: four bytes (left, top, width, height in
// the font image) per character code, for codes 0 to 136 (32 to 136 are filled).
extern const uint8_t g_BuiltinImageTable[];
extern const size_t g_BuiltinImageTableSize;
extern const uint8_t g_BuiltinDebugFontGlyphs[];
constexpr int kBuiltinDebugFontLastCode = 136;

// Records the table; entries that do not lie inside `size` bytes are left out. The readers below
// record the compiled-in table themselves when nothing was recorded before them.
void BuiltinImage_Init(const uint8_t* table = g_BuiltinImageTable, size_t size = g_BuiltinImageTableSize);
int BuiltinImage_Count();
// The bytes of one image, or null (size 0) for an index outside the table.
const uint8_t* BuiltinImage_Data(int index, size_t* size);
// A texture record over one image, decoded on first use and halved by the texture global scale;
// null for an index outside the table.
GLTexture* BuiltinImage_CreateTexture(int index);
