// Nine-slice settings of a sprite: four borders that cut each frame into a 3 x 3 grid, the enabled
// flag and the tile modes of the four edges and the centre, in one collectable script object of
// class "NineSlice". Drawing keeps the corners at source size and stretches or tiles the rest;
// tiled layouts are built once into the object's geometry cache and replayed.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class CSprite;

enum NineSliceTileMode : int32_t {
    kNineSliceStretch = 0,
    kNineSliceRepeat = 1,
    kNineSliceMirror = 2,
    kNineSliceOnce = 3,
    kNineSliceHide = 4,
};
constexpr int32_t kObjectNineSlice = 20;
constexpr int kNineSliceTileModes = 5;
// A tiled layout stops adding tiles here rather than exhaust memory.
constexpr int32_t kNineSliceVertexCap = 4 * 1024 * 1024;

// The triangles of the last cached draw: positions relative to the unrotated target (signs
// applied) and page-normalised texture coordinates, both pairs per vertex.
struct NineSliceGeometry {
    bool dirty = true;
    float width = 0, height = 0;
    int32_t sprite = -1, frame = -1;
    float originX = 0, originY = 0;
    int32_t capacity = 0, count = 0;
    float* positions = nullptr;
    float* texcoords = nullptr;
};

class CNineSliceData : public HbObjectBase {
public:
    CNineSliceData();
    ~CNineSliceData() override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    // `frame` of `sprite` spread over the signed width x height at (x, y): the top-left corner
    // when `top_left` is set, else the sprite's origin scaled to the target. Angle in degrees.
    void Draw(uint32_t colour, int32_t frame, CSprite* sprite, bool top_left, float x, float y, float width,
              float height, float angle, float alpha);
    void BuildGeometry(int32_t frame, CSprite* sprite, float width, float height);
    void DrawGeometry(uint32_t colour, CSprite* sprite, bool top_left, float x, float y, float angle,
                      float alpha);

    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_enabled = false;
    int32_t m_tileModes[kNineSliceTileModes] = {};  // left, top, right, bottom edges, centre
    NineSliceGeometry m_geometry;

private:
    void AddVertex(float x, float y, float u, float v);
};

// Where a source coordinate of a frame `size` wide with borders `low`, `high` lands in a target
// `target` wide (one axis; the bounding box maps its edges through it).
float NineSlice_MapAxis(float x, int32_t size, int32_t low, int32_t high, float target);
