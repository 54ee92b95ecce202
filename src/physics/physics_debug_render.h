// The library's debug drawing in engine primitives: lines, filled triangles and ellipses in the
// current draw colour, every world coordinate divided by the world's scale so that it lands in
// pixels. The world owns one and lends it to its library world for CPhysicsWorld::DrawDebug.
#pragma once

#include <box2d/b2_draw.h>

#include <cstdint>

class CPhysicsWorld;

// Each channel times 256, truncated and held to 0..255, red in the low byte; the alpha is not used.
uint32_t PhysicsDebugRender_Colour(const b2Color& colour);

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(const CPhysicsWorld* world) : m_world(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    // The axis is not drawn.
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    // The x axis in red, the y axis in blue, each 0.4 world units long.
    void DrawTransform(const b2Transform& xf) override;
    // A filled square `size` pixels wide around the point.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
    // Outlines of the given radius, each in its colour word (0xBBGGRR) or, without words, in the
    // current colour. No debug flag asks for these.
    void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);

private:
    float Pixels(float worldUnits) const;

    const CPhysicsWorld* m_world;
};
