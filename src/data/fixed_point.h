// The fixed-point formats of the sound code, each defined once.
//
// An m.n number is an integer that holds value × 2^n: n fraction bits under m
// whole bits. Every helper here is the plain integer operation its comment
// names (shifts, 64-bit products, truncating divisions), so code written with
// them computes exactly what the bare shifts would. Nothing here rounds.
#pragma once

#include <cstdint>

// 32.32, unsigned: sample positions and steps of the mixer and the software
// sound device. The whole part is a sample (frame) index or count, the
// fraction counts 2^-32 of one. Sums and differences wrap modulo 2^64, so a
// negated step (two's complement) moves a position backwards.
using Fixed32_32 = uint64_t;
constexpr int fixed32_32FractionBits = 32;

constexpr Fixed32_32 toFixed32_32(uint32_t whole, uint32_t fraction)
{
    return (Fixed32_32(whole) << fixed32_32FractionBits) | fraction;
}
// A whole number of samples; whole may exceed 32 bits (the result wraps).
constexpr Fixed32_32 wholeToFixed32_32(uint64_t whole)
{
    return whole << fixed32_32FractionBits;
}
constexpr uint32_t wholePart(Fixed32_32 x)
{
    return uint32_t(x >> fixed32_32FractionBits);
}
constexpr uint32_t fractionPart(Fixed32_32 x)
{
    return uint32_t(x);
}
// numerator ÷ denominator, truncated: the step that moves numerator samples on
// while denominator frames are played. Its whole and fraction parts are the
// truncated quotients of each part on its own.
constexpr Fixed32_32 ratioToFixed32_32(uint32_t numerator, uint64_t denominator)
{
    return wholeToFixed32_32(numerator) / denominator;
}

// 2^-31: a 32-bit fraction's upper 31 bits, times this, give a float weight
// from 0 to 1 (the largest fractions round to 1.0 in float). Interpolation
// weights are made this way because 31 bits convert to float alike whether the
// integer is taken as signed or unsigned.
constexpr float fraction31Scale = 1.0f / 2147483648.0f;
inline float fractionWeight(uint32_t fraction)
{
    return float(fraction >> 1) * fraction31Scale;
}

// value × fraction for an unsigned 0.32 fraction (a position's fraction part):
// the signed 64-bit product shifted right arithmetically by 32.
constexpr int32_t scaleByFraction(int32_t value, uint32_t fraction)
{
    return int32_t((int64_t(value) * int64_t(fraction)) >> fixed32_32FractionBits);
}

// 16.16, signed: the module player's envelope levels and slopes (per tick), and
// its fadeout volume, which runs from fixed16_16One (full) down to 0.
using Fixed16_16 = int32_t;
constexpr int fixed16_16FractionBits = 16;
constexpr Fixed16_16 fixed16_16One = 1 << fixed16_16FractionBits;

constexpr Fixed16_16 toFixed16_16(int32_t whole)
{
    return whole * fixed16_16One;
}
// The whole part, rounded down (an arithmetic shift).
constexpr int32_t wholePart16_16(Fixed16_16 x)
{
    return x >> fixed16_16FractionBits;
}

// Signed factors of the effect synthesizer, applied to its 32-bit words: a
// word times a factor with n fraction bits is the signed 64-bit product shifted
// right arithmetically by n, of which the low 32 bits are kept.
constexpr int fraction0_32Bits = 32;  // 0.32: oscillator rates (2^32 would be 1.0)
constexpr int fraction2_30Bits = 30;  // 2.30: oscillator damping (2^30 is 1.0)
constexpr int fraction16_16Bits = 16; // 16.16: amplitudes and gains (2^16 is 1.0)

constexpr int32_t scaleByFixed(int32_t word, int32_t factor, int fractionBits)
{
    return int32_t((int64_t(word) * factor) >> fractionBits);
}
