/*
 * Tests the Vector3 helpers and the scalar trig wrappers: in-place normalizing with zero and NaN
 * lengths, cross products, add, subtract and scale with the output aliasing an input, and cosine
 * and sine at known angles.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/vector.h"

TEST(VectorNormalize, Cases)
{
    struct Case {
        Vector3 in;
        Vector3 out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Vector3 v = c.in;
        vectorNormalize(v);
        EXPECT_NEAR(v.x, c.out.x, 1e-6f);
        EXPECT_NEAR(v.y, c.out.y, 1e-6f);
        EXPECT_NEAR(v.z, c.out.z, 1e-6f);
    }
}

TEST(VectorNormalize, NanLengthLeavesVectorAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector3 v{nan, 1, 2};
    vectorNormalize(v);
    EXPECT_TRUE(std::isnan(v.x));
    // y and z keep their values, so a NaN length skips the division entirely rather than spreading
    // NaN to every component.
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, 2.0f);
}

TEST(VectorCross, UnitAxesAndAliasing)
{
    Vector3 a{1, 0, 0};
    Vector3 b{0, 1, 0};
    Vector3 out;
    vectorCross(out, a, b);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 1.0f);
    // With out as the first input, the result must match the separate call, so the inputs have to
    // be read before anything is written.
    vectorCross(a, a, b);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 1.0f);
    Vector3 c{1, 0, 0};
    // Output aliasing the second input: x × y = z.
    vectorCross(b, c, b);
    EXPECT_EQ(b.z, 1.0f);
}

TEST(VectorOps, AddSubtractScaleAlias)
{
    Vector3 a{1, 2, 3};
    const Vector3 b{0.5f, -1, 4};
    vectorAdd(a, a, b);
    EXPECT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.y, 1.0f);
    EXPECT_EQ(a.z, 7.0f);
    vectorSubtract(a, a, a);
    EXPECT_EQ(a.x, 0.0f);
    Vector3 s{1, -2, 4};
    // vectorScale returns its argument by reference, so calls can be chained.
    EXPECT_EQ(&vectorScale(s, 0.5f), &s);
    EXPECT_EQ(s.y, -1.0f);
}

TEST(Scalars, Trig)
{
    EXPECT_EQ(cosine(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(cosine(float(M_PI) / 3), 0.5f);
    EXPECT_NEAR(sine(M_PI / 2), 1.0, 1e-15);
}
