// Untextured 2D shapes drawn straight into the vertex batch: clearing the target, points, thin and
// wide lines, triangles, rectangles, rounded rectangles, circles and ellipses, arrows, a bevelled
// button, a health bar, and a script-built primitive of up to 1001 vertices. Nothing is kept once
// a shape is written; the batch decides when it reaches the GPU. Main thread only.
//
// Colours are colour words (0xAABBGGRR). The plain forms draw in g_DrawColour; the forms that take
// colours draw them under the current alpha byte.
#pragma once

#include <cstdint>

constexpr int kCircleTableSize = 68;
constexpr int kPrimBuilderCapacity = 1001;

// Segments of a full circle: a multiple of 4 within 4..64.
extern int g_CirclePrecision;
extern float g_CircleCos[kCircleTableSize];
extern float g_CircleSin[kCircleTableSize];

// Precision 24 and its tables.
void Draw_InitPrimitives();

// Colour, depth 1.0 and stencil 0; the colour's top byte is the alpha it clears to.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);
// The viewport a clear of a surface target needs when the surface's texture is larger than the
// surface and the viewport covers exactly the surface: (0, 0, width, height) through the out
// values. False when the current viewport serves.
bool Draw_SurfaceClearViewport(const int viewport[4], int surfaceWidth, int surfaceHeight, int textureWidth,
                               int textureHeight, int* width, int* height);

void Draw_Point(float x, float y);
void Draw_PointColour(uint32_t colour, float x, float y);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2);
// Nothing for a line of length 0.
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width);
void Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3);
void Draw_TriangleColour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2,
                         float y2, float x3, float y3);
void Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2);
// c1..c4 go to the top-left, top-right, bottom-right and bottom-left of the sorted corners.
void Draw_RectangleColour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1,
                          float y1, float x2, float y2);

// Stores max(n, 4) rounded down to a multiple of 4, at most 64, and rebuilds the tables.
void Draw_SetCirclePrecision(int n);
int Draw_GetCirclePrecision();
// The ellipse inside the box; the outline uses only the edge colour.
void Draw_EllipseGeneral(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2,
                         float y2);
void Draw_Circle(bool outline, float x, float y, float r);
void Draw_CircleColour(uint32_t c1, uint32_t c2, bool outline, float x, float y, float r);
void Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2);
void Draw_EllipseColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2);
// rx and ry are the corner's full width and height, clamped to the box.
void Draw_RoundRectGeneral(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2,
                           float y2, float rx, float ry);
void Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float rx, float ry);
void Draw_RoundRectColour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2,
                          float rx, float ry);

// A line with a head of min(length, size) at the second end; nothing for length 0.
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(bool up, float x1, float y1, float x2, float y2);
// amount 0..100; direction 0 grows right, 1 left, 2 down, 3 up (anything else acts as 0).
void Draw_HealthBar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                    bool showBack, float x1, float y1, float x2, float y2, float amount, bool showBorder);

// texture: a texture id, -1 for none, or a texture-page entry handle; anything else raises
// "Illegal texture supplied." and leaves the builder untextured.
void Draw_PrimitiveBegin(int kind, int64_t texture);
// Vertices past the 1001st are ignored.
void Draw_Vertex(float x, float y);
void Draw_VertexColour(uint32_t colour, float x, float y, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(uint32_t colour, float x, float y, float u, float v, float alpha);
// Draws the whole primitives added since the begin; the builder keeps them, so another end draws
// them again.
void Draw_PrimitiveEnd();
