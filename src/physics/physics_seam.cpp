/*
 * Fills a CPhysicsFixture's shape; the latest call picks the kind, and polygon points accumulate.
 */
#include "physics/physics_seam.h"

void CPhysicsFixture::AddPolygonPoint(float x, float y) {
    shape = Shape::Polygon;
    points.push_back(x);
    points.push_back(y);
}

void CPhysicsFixture::SetCircle(float r, float x, float y) {
    shape = Shape::Circle;
    radius = r;
    offsetX = x;
    offsetY = y;
}
