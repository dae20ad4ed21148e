#include <cstdint>

#include <gtest/gtest.h>

#include "data/fixed_point.h"

namespace {

TEST(FixedPoint, ThirtyTwoDotThirtyTwoPartsAndSteps)
{
    const Fixed32_32 x = toFixed32_32(7, 0x80000000u);
    EXPECT_EQ(x, 0x0000000780000000u);
    EXPECT_EQ(wholePart(x), 7u);
    EXPECT_EQ(fractionPart(x), 0x80000000u);
    // Whole numbers wrap modulo 2^64 as the positions do: twice 2^31 samples is 0.
    EXPECT_EQ(wholeToFixed32_32(2 * uint64_t(0x80000000u)), 0u);
    EXPECT_EQ(wholeToFixed32_32(3), uint64_t(3) << 32);
    // A negated step moves a position back.
    EXPECT_EQ(x + (~toFixed32_32(1, 0) + 1), toFixed32_32(6, 0x80000000u));
}

TEST(FixedPoint, RatioIsTheTruncatedQuotientOfEachPart)
{
    struct Case {
        uint32_t numerator;
        uint64_t denominator;
        uint32_t whole, fraction;
    } cases[] = {
        {8363, 44100, 0, 814485521},                // middle C of a linear-mode song
        {44100, 44100, 1, 0},                       // exactly one sample a frame
        {100, 44100, 0, 9739154},                   // the lowest frequency the player sends
        {256 * 44100 - 1, 44100, 255, 4294869904u}, // the highest
        {1, 3, 0, 1431655765},                      // truncated, not rounded
    };
    for (const Case& c : cases) {
        const Fixed32_32 step = ratioToFixed32_32(c.numerator, c.denominator);
        EXPECT_EQ(wholePart(step), c.whole) << c.numerator;
        EXPECT_EQ(fractionPart(step), c.fraction) << c.numerator;
        // Each part on its own: the whole quotient, and the remainder's share of 2^32.
        EXPECT_EQ(wholePart(step), c.numerator / c.denominator) << c.numerator;
        EXPECT_EQ(fractionPart(step), ((c.numerator % c.denominator) << 32) / c.denominator) << c.numerator;
    }
}

TEST(FixedPoint, InterpolationWeightUsesTheUpper31Bits)
{
    EXPECT_EQ(fractionWeight(0), 0.0f);
    EXPECT_EQ(fractionWeight(1), 0.0f); // the lowest bit is dropped
    EXPECT_EQ(fractionWeight(0x80000000u), 0.5f);
    EXPECT_EQ(fractionWeight(0x200u), 1.0f / 8388608.0f); // 256 units of 2^-31
    // Fractions within 2^-24 of a whole sample round to the full weight in float.
    EXPECT_EQ(fractionWeight(0xFFFFFFFFu), 1.0f);

    EXPECT_EQ(scaleByFraction(1000, 0x40000000u), 250);
    EXPECT_EQ(scaleByFraction(-1000, 0x40000000u), -250);
    EXPECT_EQ(scaleByFraction(-1, 1), -1); // rounded down, as an arithmetic shift does
}

TEST(FixedPoint, SixteenDotSixteenRoundsDown)
{
    EXPECT_EQ(fixed16_16One, 65536);
    EXPECT_EQ(toFixed16_16(64), 64 * 65536);
    EXPECT_EQ(toFixed16_16(-3), -3 * 65536);
    EXPECT_EQ(wholePart16_16(toFixed16_16(57) + 0xFFFF), 57);
    EXPECT_EQ(wholePart16_16(-1), -1);          // -2^-16 lies below 0
    EXPECT_EQ(toFixed16_16(-64) / 10, -419430); // an envelope's slope truncates toward zero
}

TEST(FixedPoint, SynthesizerFactors)
{
    struct Case {
        int32_t word, factor;
        int bits;
        int32_t product;
    } cases[] = {
        {1 << 20, 1 << 30, fraction2_30Bits, 1 << 20},     // 2.30: 1.0
        {1 << 20, 1 << 29, fraction2_30Bits, 1 << 19},     // 2.30: 0.5
        {-3, 1 << 29, fraction2_30Bits, -2},               // rounded down
        {1 << 20, 1 << 30, fraction0_32Bits, 1 << 18},     // 0.32: 0.25
        {INT32_MIN, INT32_MIN, fraction0_32Bits, 1 << 30}, // the upper word of the 64-bit product
        {100, 3 << 16, fraction16_16Bits, 300},            // 16.16: 3.0
        {0x7FFFFFFF, 1 << 17, fraction16_16Bits, -2},      // low 32 bits kept: wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleByFixed(c.word, c.factor, c.bits), c.product) << c.word << " " << c.factor;
}

} // namespace
