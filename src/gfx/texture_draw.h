// The textured-quad drawers: a texture id or a texture-page entry plus position, scale, rotation,
// colour and alpha become TexturedVertex runs written straight into the batch, at the current
// drawing depth. Angles are radians, alpha 0..1. Each drawer returns false and draws nothing when
// its texture id or its entry's page is not valid or its entry is null. Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;
struct TPageEntry;

// Untinted, at the given alpha.
bool Texture_Draw(int id, float x, float y, float alpha);
bool TPageEntry_Draw(TPageEntry* entry, float x, float y, float alpha);
bool Texture_DrawExt(int id, uint32_t colour, float xo, float yo, float x, float y, float sx, float sy,
                     float angle, float alpha);
bool TPageEntry_DrawExt(TPageEntry* entry, uint32_t colour, float xo, float yo, float x, float y, float sx,
                        float sy, float angle, float alpha);
bool Texture_DrawPart(int id, uint32_t colour, float left, float top, float width, float height, float x,
                      float y, float sx, float sy, float angle, float alpha);
// left, top, width and height in untrimmed-image pixels, clipped to the trimmed area.
bool TPageEntry_DrawPart(TPageEntry* entry, uint32_t colour, float left, float top, float width, float height,
                         float x, float y, float sx, float sy, float angle, float alpha);
// Corner colours top-left, top-right, bottom-right, bottom-left.
bool Texture_DrawGeneral(int id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                         float width, float height, float x, float y, float sx, float sy, float angle,
                         float alpha);
bool TPageEntry_DrawGeneral(TPageEntry* entry, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
                            float top, float width, float height, float x, float y, float sx, float sy,
                            float angle, float alpha);
// The trimmed pixels stretched over four corners given top-left, top-right, bottom-right,
// bottom-left.
bool TPageEntry_DrawQuad(TPageEntry* entry, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                         float y3, float x4, float y4, float alpha);
bool GLTexture_DrawQuad(GLTexture* texture, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x1,
                        float y1, float x2, float y2, float x3, float y3, float x4, float y4, float umin,
                        float vmin, float umax, float vmax);
// The whole image repeated over a caller-given area, one 4-vertex fan per tile.
bool Texture_DrawTiled(int id, bool horizontal, bool vertical, uint32_t colour, float xo, float yo, float x,
                       float y, float sx, float sy, float areaLeft, float areaTop, float areaWidth,
                       float areaHeight, float alpha);
// The untrimmed image repeated over the view-area bounds, in runs as long as the batch holds.
bool TPageEntry_DrawTiled(TPageEntry* entry, bool horizontal, bool vertical, uint32_t colour, float xo,
                          float yo, float x, float y, float sx, float sy, float alpha);
