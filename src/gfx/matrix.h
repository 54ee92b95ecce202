// 4x4 single-precision matrices: products, inverse, rotation about z, the look-at view matrix and
// the projection builders. Points are row vectors multiplied on the left (v' = v x M), so a
// translation sits in row 3. Free functions, no state, no allocation.
#pragma once

struct Matrix4x4 {
    float m[4][4];  // m[row][column], stored row by row
};

// Degrees to radians, in single precision.
constexpr float kDegreesToRadians = 0.017453292f;

// out = a x b: a is applied first. out must not be a or b.
void Matrix_Multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// The same product, four lanes at a time; out may be a or b.
void Matrix_MultiplySIMD(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// Inverts in place. A determinant of exactly 0 returns false and leaves m as it was.
bool Matrix_Invert(Matrix4x4& m);

void Matrix_BuildRotationZ(Matrix4x4& out, float degrees);
// Left-handed view matrix looking from eye at target; vectors are three floats x, y, z.
void Matrix_BuildLookAt(Matrix4x4& out, const float* eye, const float* target, const float* up);
// Projections map depth zn to 0 and zf to 1. A width or height of 0, or zn == zf, gives the identity.
void Matrix_BuildPerspective(Matrix4x4& out, float width, float height, float zn, float zf);
void Matrix_BuildPerspectiveFov(Matrix4x4& out, float fovRadians, float aspect, float zn, float zf);
void Matrix_BuildOrtho(Matrix4x4& out, float width, float height, float zn, float zf);
