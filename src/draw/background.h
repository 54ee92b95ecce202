// Backgrounds and tilesets: an image on a texture page with the tile grid that room tilemaps
// index. The table is filled from the "BGND" chunk and lives for the whole run, indexed by id.
// Records read from the game data point into its image (page entry, tile ids), which stays loaded.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/game_data_reader.h"

class CBitmap32;
struct TPageEntry;

// What a background draws from: its texture-page entry when it has one, else a texture id.
struct BackgroundTexture {
    TPageEntry* entry = nullptr;
    int32_t id = -1;
};

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    BackgroundTexture GetTexture() const;

    // Remakes the run-time texture from the bitmap (-1 without one).
    void CreateTexture();
    // Gives a bitmap-only background an owned entry covering the whole bitmap.
    void BuildPageEntry();
    void Free();

    // Tile `tile`'s id at animation frame `frame`; -1 outside the table.
    int32_t TileId(int32_t tile, int32_t frame) const;

    // Source rectangle in untrimmed pixels; colours are 0xBBGGRR, alpha 0..1.
    bool DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    // `angle` in degrees; corner colours top-left, top-right, bottom-right, bottom-left.
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha) const;
    // Repeated over the view area in the directions asked for.
    bool DrawTiled(float x, float y, float xscale, float yscale, bool horizontal, bool vertical,
                   uint32_t colour, float alpha) const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_textureId = -1;
    std::unique_ptr<CBitmap32> m_bitmap;
    TPageEntry* m_entry = nullptr;
    bool m_ownsEntry = false;
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_outputBorderX = 0;
    int32_t m_outputBorderY = 0;
    int32_t m_tileColumns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameTime = 0;
    // tile count x frames per tile little-endian words in the game data; null when none.
    const uint8_t* m_tileIds = nullptr;
};

// Frees every background and name and empties the table (before the chunks are read).
void Background_Init();
// The "BGND" reader. False with `error` naming the chunk, the entry and the offset; the table is
// then left empty.
bool Background_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// At graphics start: every background's texture, then its page entry.
void Background_PrepareTextures();
// At game end.
void Background_FreeAll();
// Installs the chunk reader and the graphics-start step with the loader.
void Background_RegisterWithLoader();

int32_t Background_Count();
bool Background_Exists(int32_t index);
// The background, or null for an index that names none.
CBackground* Background_Data(int32_t index);
// The name, or "<undefined>".
const char* Background_Name(int32_t index);
// The first background named exactly `name`, else -1.
int32_t Background_Find(const char* name);

// Tests: appends a background of the given size and answers its index.
int32_t Background_AddForTest(int32_t width, int32_t height);
inline void Background_ClearForTest() {
    Background_Init();
}
