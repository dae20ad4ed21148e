#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "render/vector.h"

TEST(RandomFloat, FirstFourValuesFromTheFixedStart)
{
    randomState = randomSeed;
    const uint32_t states[] = {0xC00061B0u, 0x1C0D6829u, 0x002807AEu, 0x61F6794Fu};
    const float values[] = {-1073716800.0f, 470640672.0f, 2623406.0f, 1643542912.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(randomFloat(), values[i]) << "call " << i;
        EXPECT_EQ(randomState, states[i]) << "call " << i;
    }
}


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
    vectorCross(a, a, b);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 1.0f);
    Vector3 c{1, 0, 0};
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
    EXPECT_EQ(&vectorScale(s, 0.5f), &s);
    EXPECT_EQ(s.y, -1.0f);
}

TEST(ClampPaddleCoordinate, Cases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][2] = {{0.9f, 0.8f}, {-1.5f, -0.8f}, {nan, 0.8f}, {0.8f, 0.8f}, {-0.8f, -0.8f}, {0.1f, 0.1f}};
    for (const auto& c : cases) {
        float p = c[0];
        clampPaddleCoordinate(p);
        EXPECT_EQ(p, c[1]) << "input " << c[0];
    }
}

TEST(Signs, SignOfAndSignAway)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(signOf(0.0f), 0.0f);
    EXPECT_EQ(signOf(-3.0f), -1.0f);
    EXPECT_EQ(signOf(0.25f), 1.0f);
    EXPECT_EQ(signOf(nan), 0.0f);
    EXPECT_EQ(signAway(0.0f), 1.0f);
    EXPECT_EQ(signAway(2.0f), -1.0f);
    EXPECT_EQ(signAway(-2.0f), 1.0f);
    EXPECT_EQ(signAway(nan), 1.0f);
}

TEST(Power, ExactForWholeExponentsOfTwo)
{
    for (int e = -24; e <= 24; ++e)
        EXPECT_EQ(power(2.0, e), std::ldexp(1.0, e)) << "exponent " << e;
    EXPECT_NEAR(power(2.0, 0.5), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(power(2.0, -1.0 / 12), 0.9438743126816935, 1e-15);
}

TEST(Scalars, AbsAndTrig)
{
    EXPECT_EQ(absInt(-5), 5);
    EXPECT_EQ(absInt(7), 7);
    EXPECT_EQ(absDouble(-2.5), 2.5);
    EXPECT_EQ(cosine(0.0f), 1.0f);
    EXPECT_NEAR(sine(M_PI / 2), 1.0, 1e-15);
}
