// Vector arithmetic on Vector3, a few scalar helpers and the program's one
// pseudo-random generator.
//
// Vector3 is three packed 32-bit floats: arrays of it go to the graphics
// device unchanged as point-list vertices (stride 12), so the layout is part
// of the interface. Three-operand functions take (destination, a, b) and read
// every input before writing, so the destination may alias an operand.
//
// Threads: everything here is pure except randomFloat, which only the
// start-up code and then the game thread call.
#pragma once

#include <cstddef>
#include <cstdint>

struct Vector3 {
    float x;
    float y;
    float z;
};
static_assert(sizeof(Vector3) == 12, "Vector3 is handed to the device as packed vertices");

void vectorAdd(Vector3& out, const Vector3& a, const Vector3& b);
void vectorSubtract(Vector3& out, const Vector3& a, const Vector3& b);
Vector3& vectorScale(Vector3& v, float s);
// Returned wide; callers that store it round it to float.
double vectorDot(const Vector3& a, const Vector3& b);
void vectorCross(Vector3& out, const Vector3& a, const Vector3& b);
// Scales v to unit length; a zero (or NaN-length) vector is left unchanged.
void vectorNormalize(Vector3& v);

// Limits a paddle coordinate to -0.8 .. 0.8; a NaN becomes 0.8.
void clampPaddleCoordinate(float& p);
// -1 or +1 by the sign of x; 0 for 0 and NaN.
float signOf(float x);
// -1 when x > 0, +1 otherwise (0, negative values and NaN).
float signAway(float x);
double absDouble(double x);
// Not defined for INT32_MIN.
int32_t absInt(int32_t n);
double sine(double x);
float cosine(float x);
// base raised to exponent; only a positive base is defined. Exact for whole
// exponents of base 2 (the module player's period and frequency tables).
double power(double base, double exponent);
void zeroWords(void* p, size_t words);

// The generator's state: starts at 0x4E7AC0F3 and is never reseeded, so every
// run sees the same sequence. launchBonus reads it directly as well.
extern uint32_t randomState;
constexpr uint32_t randomSeed = 1316667635u;
// Advances randomState and returns it read as a signed 32-bit integer,
// converted to the nearest float: a value in -2^31 .. +2^31, never a fraction.
float randomFloat();
// Three draws (x, then y, then z), normalised. Favours the cube's diagonals.
Vector3 randomDirection();
