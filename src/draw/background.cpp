/*
 * Reads the "BGND" chunk into a table of backgrounds indexed by id, prepares their textures and
 * draws them. Background_Load fills the table, and Background_PrepareTextures later makes a
 * texture and page entry for backgrounds that hold a bitmap. The draw methods use the page entry
 * when there is one and the texture id otherwise. Entries read from the chunk are borrowed from
 * the game data, while those built from a bitmap are owned, and m_ownsEntry tells them apart.
 */
#include "draw/background.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/chunk_registry.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_view.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"

namespace {

// An empty id still takes up a slot, so the ids after it keep their positions.
struct Slot {
    std::unique_ptr<CBackground> background;  // null for an empty id
    std::string name;
};

// Never destroyed: a background's texture must not be freed after the texture table at exit.
std::vector<Slot>& Table() {
    static auto* table = new std::vector<Slot>();
    return *table;
}

// Entry bytes up to the version word, and up to the tile ids.
constexpr uint64_t kEntryHead = 20;
// The last fixed field is the 8-byte frame time at 56, so the tile ids begin at 64.
constexpr uint64_t kTileHead = 64;

std::string EntryError(int64_t index, uint64_t offset, const char* what) {
    char text[200];
    std::snprintf(text, sizeof text, "BGND: entry %" PRId64 " %s at offset 0x%" PRIx64, index, what, offset);
    return text;
}

// Checks each range before reading it and stops at the first failure with `error` set. The
// background may be half filled by then, so the caller must discard it.
bool ReadEntry(const GameDataImage& image, int64_t index, uint64_t at, CBackground* b, std::string* name,
               std::string* error) {
    const uint8_t* data = image.Data();
    if (at + kEntryHead > image.Size()) {
        *error = EntryError(index, at, "runs past the end of the file");
        return false;
    }
    const uint8_t* e = data + at;
    const uint32_t nameOffset = LE_ReadU32(e);
    // An offset of 0 means no name and leaves the string empty; it is not an error.
    if (nameOffset != 0) {
        const char* text = image.String(nameOffset);
        if (!text) {
            *error = EntryError(index, at, "name outside the file");
            return false;
        }
        *name = text;
    }
    b->m_transparent = LE_ReadU32(e + 4) != 0;
    b->m_smooth = LE_ReadU32(e + 8) != 0;
    b->m_preload = LE_ReadU32(e + 12) != 0;
    const uint32_t entryOffset = LE_ReadU32(e + 16);
    if (entryOffset != 0) {
        // Widened to 64 bits, because an offset near the 32-bit limit plus the entry size would
        // wrap and pass the test.
        if (uint64_t{entryOffset} + sizeof(TPageEntry) > image.Size()) {
            *error = EntryError(index, at + 16, "texture-page entry outside the file");
            return false;
        }
        // The drawers read the entry in place (and write a target size of 0 back as 1).
        b->m_entry = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(data) + entryOffset);
        // m_ownsEntry stays false for this entry, so Free only forgets the pointer and never
        // deletes memory inside the image.
        b->m_width = b->m_entry->ow;
        b->m_height = b->m_entry->oh;
    }
    if (!GameDataV2) return true;

    if (at + kEntryHead + 4 > image.Size()) {
        *error = EntryError(index, at + kEntryHead, "tileset version past the end of the file");
        return false;
    }
    // Below version 2 the tile fields keep their defaults, and with m_tileIds null TileId answers
    // -1.
    if (LE_ReadU32(e + 20) < 2) return true;
    if (at + kTileHead > image.Size()) {
        *error = EntryError(index, at + 24, "tile fields past the end of the file");
        return false;
    }
    const int32_t framesPerTile = static_cast<int32_t>(LE_ReadU32(e + 44));
    const int32_t tileCount = static_cast<int32_t>(LE_ReadU32(e + 48));
    // Negative counts must be turned away before the casts below, which would make huge unsigned
    // values of them.
    if (framesPerTile < 0 || tileCount < 0) {
        *error = EntryError(index, at + (framesPerTile < 0 ? 44 : 48), "negative tile count");
        return false;
    }
    // One 4-byte id per tile and frame: 100 tiles of 2 frames take 800 bytes. Two non-negative
    // int32 counts times 4 still fit in 64 bits.
    const uint64_t tableBytes =
        uint64_t{4} * static_cast<uint64_t>(tileCount) * static_cast<uint64_t>(framesPerTile);
    // The subtraction cannot wrap, as the tile head was just found to lie within the image; adding
    // tableBytes to the offset instead could.
    if (tableBytes > image.Size() - (at + kTileHead)) {
        *error = EntryError(index, at + kTileHead, "tile ids run past the end of the file");
        return false;
    }
    b->m_tileWidth = static_cast<int32_t>(LE_ReadU32(e + 24));
    b->m_tileHeight = static_cast<int32_t>(LE_ReadU32(e + 28));
    b->m_outputBorderX = static_cast<int32_t>(LE_ReadU32(e + 32));
    b->m_outputBorderY = static_cast<int32_t>(LE_ReadU32(e + 36));
    b->m_tileColumns = static_cast<int32_t>(LE_ReadU32(e + 40));
    b->m_framesPerTile = framesPerTile;
    b->m_tileCount = tileCount;
    b->m_frameTime = static_cast<int64_t>(LE_ReadU64(e + 56));
    b->m_tileIds = e + kTileHead;
    return true;
}

}  // namespace

CBackground::~CBackground() {
    Free();
}

// Fills only one of the two fields; the other keeps its default of null or -1.
BackgroundTexture CBackground::GetTexture() const {
    BackgroundTexture texture;
    if (m_entry)
        texture.entry = m_entry;
    else
        texture.id = m_textureId;
    return texture;
}

// Frees the previous texture first, so it can be called again. An owned page entry holds a copy of
// the texture id, so BuildPageEntry has to run after this.
void CBackground::CreateTexture() {
    if (m_textureId >= 0) Texture_Free(m_textureId);
    m_textureId = m_bitmap ? Texture_CreateFromBitmap32(m_bitmap.get()) : -1;
    if (m_preload && m_textureId >= 0) Texture_Preload(m_textureId);
}

void CBackground::BuildPageEntry() {
    // An entry from the game data is kept as it is; only a missing or owned one is built anew.
    if ((m_entry && !m_ownsEntry) || !m_bitmap) return;
    const auto w = static_cast<int16_t>(m_bitmap->GetWidth());
    const auto h = static_cast<int16_t>(m_bitmap->GetHeight());
    // A 64 by 32 bitmap gives 0, 0, 64, 32, 0, 0, 64, 32, 64, 32 and the texture id. Sizes and id
    // are stored in 16 bits and must fit them.
    auto* entry = new TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(m_textureId)};
    if (m_ownsEntry) delete m_entry;
    m_entry = entry;
    m_ownsEntry = true;
}

// Resets each pointer and id as it goes, so the destructor can run it again after an explicit
// call. The sizes and tile fields are left alone.
void CBackground::Free() {
    m_bitmap.reset();
    if (m_ownsEntry) delete m_entry;
    m_entry = nullptr;
    m_ownsEntry = false;
    if (m_textureId >= 0) Texture_Free(m_textureId);
    m_textureId = -1;
}

int32_t CBackground::TileId(int32_t tile, int32_t frame) const {
    if (!m_tileIds || tile < 0 || frame < 0 || tile >= m_tileCount || frame >= m_framesPerTile) return -1;
    // The ids of one tile lie together, one per frame: with 4 frames per tile, tile 3 at frame 1
    // is word 13, byte 52. The 64-bit product cannot overflow.
    const int64_t at = int64_t{tile} * m_framesPerTile + frame;
    return static_cast<int32_t>(LE_ReadU32(m_tileIds + at * 4));
}

bool CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const {
    if (m_entry)
        return TPageEntry_DrawPart(m_entry, colour, left, top, width, height, x, y, xscale, yscale, 0.0f,
                                   alpha);
    return Texture_DrawPart(m_textureId, colour, left, top, width, height, x, y, xscale, yscale, 0.0f, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) const {
    // The texture layer takes radians: 90 degrees becomes about 1.5708.
    const float radians = angle * 3.1415927f / 180.0f;
    if (m_entry)
        return TPageEntry_DrawGeneral(m_entry, c1, c2, c3, c4, left, top, width, height, x, y, xscale, yscale,
                                      radians, alpha);
    return Texture_DrawGeneral(m_textureId, c1, c2, c3, c4, left, top, width, height, x, y, xscale, yscale,
                               radians, alpha);
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                            uint32_t colour, float alpha) const {
    if (m_entry)
        return TPageEntry_DrawTiled(m_entry, horizontal, vertical, colour, 0.0f, 0.0f, x, y, xscale, yscale,
                                    alpha);
    // Only the plain texture path is handed the area to fill, as left, top, width and height:
    // bounds from 100 to 740 give a width of 640.
    const ViewBounds& area = g_ViewAreaBounds;
    return Texture_DrawTiled(m_textureId, horizontal, vertical, colour, 0.0f, 0.0f, x, y, xscale, yscale,
                             area.left, area.top, area.right - area.left, area.bottom - area.top, alpha);
}

// Clearing destroys the backgrounds, whose destructor frees their textures, so the texture table
// must still exist.
void Background_Init() {
    Table().clear();
}

bool Background_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Background_Init();
    ChunkReader r(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    // Entries are read into a local table that replaces the shared one only when all have
    // succeeded. A failure drops the local one and leaves the shared table as emptied above.
    std::vector<Slot> table(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = r.U32();
        // An offset of 0 marks an unused id, whose slot stays null.
        if (at == 0) continue;
        auto background = std::make_unique<CBackground>();
        if (!ReadEntry(image, i, at, background.get(), &table[static_cast<size_t>(i)].name, error))
            return false;
        table[static_cast<size_t>(i)].background = std::move(background);
    }
    Table() = std::move(table);
    return true;
}

void Background_PrepareTextures() {
    for (Slot& slot : Table()) {
        if (!slot.background) continue;
        // The texture comes first because BuildPageEntry copies its id into the entry.
        slot.background->CreateTexture();
        slot.background->BuildPageEntry();
    }
}

void Background_FreeAll() {
    Background_Init();
}

void Background_RegisterWithLoader() {
    Runner_RegisterChunkReader("BGND", Background_Load, Background_Init);
}

int32_t Background_Count() {
    return static_cast<int32_t>(Table().size());
}

bool Background_Exists(int32_t index) {
    return Background_Data(index) != nullptr;
}

// Answers null both for an index out of range and for an empty slot; Background_Exists and
// Background_Name rely on this.
CBackground* Background_Data(int32_t index) {
    auto& all = Table();
    if (index < 0 || static_cast<size_t>(index) >= all.size()) return nullptr;
    return all[static_cast<size_t>(index)].background.get();
}

const char* Background_Name(int32_t index) {
    if (!Background_Exists(index)) return "<undefined>";
    // The pointer refers to the string in the table and is good only until the table changes.
    return Table()[static_cast<size_t>(index)].name.c_str();
}

int32_t Background_Find(const char* name) {
    if (!name) return -1;
    const auto& all = Table();
    // Slots without a background are passed over; their empty name would otherwise match a search
    // for an empty one.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].background && all[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t Background_AddForTest(int32_t width, int32_t height) {
    auto background = std::make_unique<CBackground>();
    background->m_width = width;
    background->m_height = height;
    // Growing the vector moves the slots but not the backgrounds they point to, so pointers from
    // Background_Data stay good.
    Table().push_back({std::move(background), {}});
    return static_cast<int32_t>(Table().size() - 1);
}
