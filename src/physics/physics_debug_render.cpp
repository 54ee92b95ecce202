/*
 * Turns the physics library's debug drawing calls into engine lines, triangles, ellipses and
 * rectangles. Each call sets the engine's current draw colour, which stays changed afterwards, and
 * takes world positions through Pixels. Nothing is kept between calls, and the scale is read from
 * the world each time, so the world must outlive this object.
 */
#include "physics/physics_debug_render.h"

#include <cmath>

#include "draw/draw_state.h"
#include "draw/primitives.h"
#include "gfx/colour.h"
#include "physics/physics_world.h"

namespace {

// A full channel of 1.0 would wrap to 0 if cut to 8 bits, losing the library's pure colours.
int ChannelByte(float channel) {
    // A channel of 0.5 gives 128, and 1.0 gives 256, which is held to 255.
    const float v = channel * 256.0f;
    // Written as a negation so that NaN also ends here, before the cast to int, which would be
    // undefined for it.
    if (!(v > 0)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<int>(v);
}

void SetColour(const b2Color& colour) {
    Draw_SetColour(PhysicsDebugRender_Colour(colour));
}

}  // namespace

uint32_t PhysicsDebugRender_Colour(const b2Color& colour) {
    return Colour_MakeRGB(ChannelByte(colour.r), ChannelByte(colour.g), ChannelByte(colour.b));
}

float CPhysicsDebugRender::Pixels(float worldUnits) const {
    // At a scale of 0.1 world units per pixel, 5 units become 50 pixels. The scale must not be
    // zero.
    return worldUnits / m_world->GetScale();
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    SetColour(colour);
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = vertices[i];
        // The last vertex is joined back to the first to close the outline.
        const b2Vec2& b = vertices[i + 1 < count ? i + 1 : 0];
        Draw_Line(Pixels(a.x), Pixels(a.y), Pixels(b.x), Pixels(b.y));
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    SetColour(colour);
    if (count < 3) return;
    const float x0 = Pixels(vertices[0].x), y0 = Pixels(vertices[0].y);
    // A fan around vertex 0, which covers the shape exactly because the library's polygons are
    // convex. Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int32 i = 2; i < count; ++i)
        Draw_Triangle(false, x0, y0, Pixels(vertices[i - 1].x), Pixels(vertices[i - 1].y),
                      Pixels(vertices[i].x), Pixels(vertices[i].y));
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    SetColour(colour);
    // The ellipse is given by the corners of its bounding box; the leading flag asks for an
    // outline, and DrawSolidCircle passes false to fill.
    Draw_Ellipse(true, Pixels(centre.x - radius), Pixels(centre.y - radius), Pixels(centre.x + radius),
                 Pixels(centre.y + radius));
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&,
                                          const b2Color& colour) {
    SetColour(colour);
    Draw_Ellipse(false, Pixels(centre.x - radius), Pixels(centre.y - radius), Pixels(centre.x + radius),
                 Pixels(centre.y + radius));
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    SetColour(colour);
    Draw_Line(Pixels(p1.x), Pixels(p1.y), Pixels(p2.x), Pixels(p2.y));
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    constexpr float kAxis = 0.4f;
    const b2Vec2 p = xf.p;
    // The rotated x axis is (c, s) and the y axis is (-s, c). Both ends are worked out in world
    // units before the conversion to pixels.
    const float c = xf.q.c, s = xf.q.s;
    Draw_SetColour(0x0000FF);
    Draw_Line(Pixels(p.x), Pixels(p.y), Pixels(p.x + kAxis * c), Pixels(p.y + kAxis * s));
    Draw_SetColour(0xFF0000);
    Draw_Line(Pixels(p.x), Pixels(p.y), Pixels(p.x - kAxis * s), Pixels(p.y + kAxis * c));
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
    SetColour(colour);
    // The size is already in pixels, so only the centre is converted and the square looks the same
    // at any scale.
    const float half = size / 2, x = Pixels(p.x), y = Pixels(p.y);
    Draw_Rectangle(false, x - half, y - half, x + half, y + half);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours,
                                        int32 count) {
    for (int32 i = 0; i < count; ++i) {
        if (colours) Draw_SetColour(colours[i]);
        const b2Vec2& c = centres[i];
        Draw_Ellipse(true, Pixels(c.x - radius), Pixels(c.y - radius), Pixels(c.x + radius),
                     Pixels(c.y + radius));
    }
}
