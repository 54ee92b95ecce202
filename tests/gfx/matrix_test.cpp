/*
 * Checks the matrix functions on their own, with no graphics back end. Points are row vectors, so
 * the left operand of a product acts first and translations sit in row 3. Small builders supply
 * the inputs, Transform turns a matrix into a point whose place can be worked out by hand, and
 * ExpectNear compares whole matrices. Results that involve no rounding are compared exactly or bit
 * by bit.
 */
#include "gfx/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

Matrix4x4 Translation(float x, float y, float z) {
    Matrix4x4 m = Identity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The last column is 0, 0, 0, 1 and the rest has no symmetry, so swapped rows and columns or
// swapped operands change the result.
Matrix4x4 Sample() {
    Matrix4x4 m;
    const float values[16] = {2, 0.5f, -1, 0, 3, 1, 0.25f, 0, -2, 4, 1.5f, 0, 7, -3, 5, 1};
    std::memcpy(m.m, values, sizeof values);
    return m;
}

// Row vector (x, y, z, 1) times m.
void Transform(const Matrix4x4& m, float x, float y, float z, float out[3]) {
    // Ignores column 3 and does not divide by w, so it suits matrices whose last column is 0, 0,
    // 0, 1, not projections.
    for (int c = 0; c < 3; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << "," << c;
}

TEST(MatrixTest, MultiplyAppliesTheFirstOperandFirst) {
    Matrix4x4 out;
    const Matrix4x4 b = Sample();
    Matrix_Multiply(out, Identity(), b);
    EXPECT_EQ(std::memcmp(&out, &b, sizeof out), 0);

    // Translate, then rotate: the origin lands on the rotated translation.
    Matrix4x4 rotation;
    Matrix_BuildRotationZ(rotation, 90.0f);
    // The origin moves to (3, 0, 2) and the quarter turn takes that to (0, -3, 2). In the other
    // order it would end at (3, 0, 2).
    Matrix_Multiply(out, Translation(3, 0, 2), rotation);
    float p[3];
    Transform(out, 0, 0, 0, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-5f);
    EXPECT_NEAR(p[1], -3.0f, 1e-5f);
    EXPECT_NEAR(p[2], 2.0f, 1e-5f);
}

TEST(MatrixTest, SimdProductEqualsScalarAlsoInPlace) {
    const Matrix4x4 a = Sample();
    Matrix4x4 b;
    Matrix_BuildRotationZ(b, 30.0f);
    // Gives the rotation an offset, so that row 3 of the second operand takes part in the product.
    b.m[3][0] = 4.0f;
    Matrix4x4 expected;
    Matrix_Multiply(expected, a, b);

    Matrix4x4 out;
    Matrix_MultiplySIMD(out, a, b);
    EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
    // The output is also an operand here, first the left and then the right one, so no input
    // element may be overwritten while it is still needed.
    Matrix4x4 intoA = a;
    Matrix_MultiplySIMD(intoA, intoA, b);
    EXPECT_EQ(std::memcmp(&intoA, &expected, sizeof out), 0);
    Matrix4x4 intoB = b;
    Matrix_MultiplySIMD(intoB, a, intoB);
    EXPECT_EQ(std::memcmp(&intoB, &expected, sizeof out), 0);
}

TEST(MatrixTest, InvertRefusesASingularMatrixAndLeavesItAlone) {
    for (int row = 0; row < 4; ++row) {
        Matrix4x4 m = Sample();
        // A row of zeros makes the determinant exactly zero.
        for (float& v : m.m[row]) v = 0.0f;
        const Matrix4x4 before = m;
        EXPECT_FALSE(Matrix_Invert(m)) << "zero row " << row;
        EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    }
}

TEST(MatrixTest, InvertGivesTheInverse) {
    Matrix4x4 t = Translation(5, -7, 9);
    ASSERT_TRUE(Matrix_Invert(t));
    ExpectNear(t, Translation(-5, 7, -9), 0.0f);

    const Matrix4x4 m = Sample();
    Matrix4x4 inverse = m, product;
    ASSERT_TRUE(Matrix_Invert(inverse));
    Matrix_Multiply(product, m, inverse);
    ExpectNear(product, Identity(), 1e-5f);
}

TEST(MatrixTest, InvertTreatsANanDeterminantAsNonZero) {
    Matrix4x4 m = Identity();
    // NaN == 0 is false, so the singular check does not catch it; the NaN then spreads to elements
    // that were finite.
    m.m[0][0] = NAN;
    EXPECT_TRUE(Matrix_Invert(m));
    EXPECT_TRUE(std::isnan(m.m[1][1]));
}

TEST(MatrixTest, RotationZTurnsClockwiseForRowVectors) {
    Matrix4x4 m;
    Matrix_BuildRotationZ(m, 90.0f);
    float p[3];
    Transform(m, 1, 0, 0, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], -1.0f, 1e-6f);
    Transform(m, 0, 1, 0, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    // Single-precision degrees: exactly sin(90 * 0.017453292f).
    EXPECT_EQ(m.m[1][0], std::sin(90.0f * 0.017453292f));
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(MatrixTest, LookAtAlongZ) {
    const float eye[3] = {0, 0, -16000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix4x4 m;
    Matrix_BuildLookAt(m, eye, target, up);
    // The axes already line up, so only the eye's position remains, negated: -16000 becomes
    // +16000.
    ExpectNear(m, Translation(0, 0, 16000), 0.0f);

    const float eye2[3] = {100, 50, -10}, target2[3] = {100, 50, 0};
    Matrix_BuildLookAt(m, eye2, target2, up);
    float p[3];
    Transform(m, 100, 50, 0, p);  // the target sits straight ahead
    EXPECT_NEAR(p[0], 0.0f, 1e-4f);
    EXPECT_NEAR(p[1], 0.0f, 1e-4f);
    // The target lies 10 units in front of the eye, from z = -10 to z = 0.
    EXPECT_NEAR(p[2], 10.0f, 1e-4f);
}

TEST(MatrixTest, LookAtWithoutADirectionStaysFinite) {
    struct Case {
        const char* name;
        float eye[3], target[3], up[3];
    };
    const Case cases[] = {
        {"eye on target", {3, 4, 5}, {3, 4, 5}, {0, 1, 0}},
        {"zero up", {3, 4, 5}, {3, 4, 50}, {0, 0, 0}},
        {"up along the view", {0, 0, 0}, {0, 10, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4x4 m;
        Matrix_BuildLookAt(m, c.eye, c.target, c.up);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) EXPECT_TRUE(std::isfinite(m.m[r][col]));
        // No view direction, or no usable up vector, leaves no axes to build, so the rotation part
        // falls back to the identity and only the eye is subtracted.
        Matrix4x4 rotation = Identity();
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) EXPECT_EQ(m.m[r][col], rotation.m[r][col]);
        EXPECT_EQ(m.m[3][0], -c.eye[0]);
        EXPECT_EQ(m.m[3][1], -c.eye[1]);
        EXPECT_EQ(m.m[3][2], -c.eye[2]);
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(MatrixTest, OrthoForA2DView) {
    Matrix4x4 m;
    Matrix_BuildOrtho(m, 640, -480, 1, 32000);
    Matrix4x4 expected{};
    expected.m[0][0] = 1.0f / 320.0f;
    // The scales are 2 / 640 and 2 / -480; the negative height flips y. Depth is (z - 1) / 31999,
    // which runs from 0 at the near plane to 1 at the far one.
    expected.m[1][1] = -1.0f / 240.0f;
    expected.m[2][2] = 1.0f / 31999.0f;
    expected.m[3][2] = -1.0f / 31999.0f;
    expected.m[3][3] = 1.0f;
    ExpectNear(m, expected, 1e-9f);
}

TEST(MatrixTest, PerspectiveMapsNearToZeroAndFarToOne) {
    Matrix4x4 m;
    Matrix_BuildPerspective(m, 2, 2, 1, 100);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);
    // Depth z maps to (z * m22 + m32) / z.
    EXPECT_NEAR((1 * m.m[2][2] + m.m[3][2]) / 1, 0.0f, 1e-6f);
    EXPECT_NEAR((100 * m.m[2][2] + m.m[3][2]) / 100, 1.0f, 1e-6f);

    // The angle is in radians, about 90 degrees: the y scale is 1 / tan(45 degrees) = 1, and the x
    // scale is that divided by the aspect of 2.
    Matrix_BuildPerspectiveFov(m, 1.5707964f, 2.0f, 1, 100);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[0][0], 0.5f, 1e-6f);
}

TEST(MatrixTest, DegenerateProjectionsGiveTheIdentity) {
    using Builder = void (*)(Matrix4x4&, float, float, float, float);
    const Builder builders[] = {Matrix_BuildOrtho, Matrix_BuildPerspective, Matrix_BuildPerspectiveFov};
    // A zero first argument, a zero second one, and equal near and far planes, each of which would
    // lead to a division by zero.
    const float inputs[][4] = {{0, 480, 1, 100}, {640, 0, 1, 100}, {640, 480, 5, 5}};
    for (Builder build : builders) {
        for (const auto& in : inputs) {
            Matrix4x4 m;
            // Fills the matrix with huge values, so any element the builder fails to write shows
            // up in the comparison.
            std::memset(&m, 0x7f, sizeof m);
            build(m, in[0], in[1], in[2], in[3]);
            ExpectNear(m, Identity(), 0.0f);
        }
    }
}

}  // namespace
