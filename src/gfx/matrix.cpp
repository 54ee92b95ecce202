#include "gfx/matrix.h"

#include <immintrin.h>

#include <cassert>
#include <cmath>

namespace {

void SetIdentity(Matrix4x4& out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = r == c ? 1.0f : 0.0f;
}

struct Vec3 {
    float x, y, z;
};

Vec3 Load(const float* v) {
    return {v[0], v[1], v[2]};
}
Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// False for a zero-length vector, which has no direction.
bool Normalise(Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    if (length == 0.0f) return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

bool DegenerateProjection(float a, float b, float zn, float zf) {
    return a == 0.0f || b == 0.0f || zn == zf;
}

}  // namespace

void Matrix_Multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
    assert(&out != &a && &out != &b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] =
                a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
}

void Matrix_MultiplySIMD(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
    // All of b is in registers before anything is stored, and each row of a is read whole before
    // its row of out is written, so out may be either input.
    const __m128 b0 = _mm_loadu_ps(b.m[0]);
    const __m128 b1 = _mm_loadu_ps(b.m[1]);
    const __m128 b2 = _mm_loadu_ps(b.m[2]);
    const __m128 b3 = _mm_loadu_ps(b.m[3]);
    for (int r = 0; r < 4; ++r) {
        // Same order of additions as the scalar product, so both give identical results.
        __m128 row = _mm_mul_ps(_mm_set1_ps(a.m[r][0]), b0);
        row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a.m[r][1]), b1));
        row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a.m[r][2]), b2));
        row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a.m[r][3]), b3));
        _mm_storeu_ps(out.m[r], row);
    }
}

bool Matrix_Invert(Matrix4x4& m) {
    const float* a = &m.m[0][0];
    // 2x2 minors of the lower two rows and of the upper two rows.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];

    // Expansion along the first row.
    const float det = a[0] * (a[5] * c5 - a[6] * c4 + a[7] * c3) -
                      a[1] * (a[4] * c5 - a[6] * c2 + a[7] * c1) +
                      a[2] * (a[4] * c4 - a[5] * c2 + a[7] * c0) - a[3] * (a[4] * c3 - a[5] * c1 + a[6] * c0);
    // Only an exact zero is singular: a NaN determinant goes on and yields NaN elements.
    if (det == 0.0f) return false;
    const float r = 1.0f / det;

    float inv[16];
    inv[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * r;
    inv[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * r;
    inv[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * r;
    inv[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * r;
    inv[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * r;
    inv[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * r;
    inv[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * r;
    inv[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * r;
    inv[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * r;
    inv[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * r;
    inv[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * r;
    inv[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * r;
    inv[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * r;
    inv[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * r;
    inv[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * r;
    inv[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * r;
    float* out = &m.m[0][0];
    for (int i = 0; i < 16; ++i) out[i] = inv[i];
    return true;
}

void Matrix_BuildRotationZ(Matrix4x4& out, float degrees) {
    const float radians = degrees * kDegreesToRadians;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    SetIdentity(out);
    out.m[0][0] = c;
    out.m[0][1] = -s;
    out.m[1][0] = s;
    out.m[1][1] = c;
}

void Matrix_BuildLookAt(Matrix4x4& out, const float* eye, const float* target, const float* up) {
    const Vec3 e = Load(eye);
    Vec3 f = Sub(Load(target), e);
    Vec3 upDir = Load(up);
    Vec3 s{}, u{};
    // Eye on the target, a zero up vector or an up along the view direction leave no frame to
    // build; the unit axes keep every element finite instead of spreading NaN into culling.
    bool ok = Normalise(f) && Normalise(upDir);
    if (ok) {
        s = Cross(upDir, f);
        ok = Normalise(s);
    }
    if (ok) {
        u = Cross(f, s);
        ok = Normalise(u);
    }
    if (!ok) {
        s = {1.0f, 0.0f, 0.0f};
        u = {0.0f, 1.0f, 0.0f};
        f = {0.0f, 0.0f, 1.0f};
    }
    out.m[0][0] = s.x, out.m[0][1] = u.x, out.m[0][2] = f.x, out.m[0][3] = 0.0f;
    out.m[1][0] = s.y, out.m[1][1] = u.y, out.m[1][2] = f.y, out.m[1][3] = 0.0f;
    out.m[2][0] = s.z, out.m[2][1] = u.z, out.m[2][2] = f.z, out.m[2][3] = 0.0f;
    out.m[3][0] = -Dot(s, e), out.m[3][1] = -Dot(u, e), out.m[3][2] = -Dot(f, e), out.m[3][3] = 1.0f;
}

void Matrix_BuildPerspective(Matrix4x4& out, float width, float height, float zn, float zf) {
    SetIdentity(out);
    if (DegenerateProjection(width, height, zn, zf)) return;
    out.m[0][0] = 2.0f * zn / width;
    out.m[1][1] = 2.0f * zn / height;
    out.m[2][2] = zf / (zf - zn);
    out.m[2][3] = 1.0f;
    out.m[3][2] = -(zn * zf) / (zf - zn);
    out.m[3][3] = 0.0f;
}

void Matrix_BuildPerspectiveFov(Matrix4x4& out, float fovRadians, float aspect, float zn, float zf) {
    SetIdentity(out);
    if (DegenerateProjection(fovRadians, aspect, zn, zf)) return;
    const float y = 1.0f / std::tan(fovRadians * 0.5f);
    out.m[0][0] = y / aspect;
    out.m[1][1] = y;
    out.m[2][2] = zf / (zf - zn);
    out.m[2][3] = 1.0f;
    out.m[3][2] = -(zn * zf) / (zf - zn);
    out.m[3][3] = 0.0f;
}

void Matrix_BuildOrtho(Matrix4x4& out, float width, float height, float zn, float zf) {
    SetIdentity(out);
    if (DegenerateProjection(width, height, zn, zf)) return;
    out.m[0][0] = 2.0f / width;
    out.m[1][1] = 2.0f / height;
    out.m[2][2] = 1.0f / (zf - zn);
    out.m[3][2] = zn / (zn - zf);
}
