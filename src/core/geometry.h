// Small plane-geometry tests shared by the game built-ins and the sprite collision code.
#pragma once

// The barycentric test against the triangle (x1, y1), (x2, y2), (x3, y3): inside when u >= 0,
// v >= 0 and u + v < 1, so points on the edge from the second to the third vertex are outside.
// A degenerate triangle contains nothing.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
