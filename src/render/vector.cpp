#include "render/vector.h"

#include <cmath>
#include <cstring>

uint32_t randomState = randomSeed;

void vectorAdd(Vector3& out, const Vector3& a, const Vector3& b)
{
    const Vector3 r{a.x + b.x, a.y + b.y, a.z + b.z};
    out = r;
}

void vectorSubtract(Vector3& out, const Vector3& a, const Vector3& b)
{
    const Vector3 r{a.x - b.x, a.y - b.y, a.z - b.z};
    out = r;
}

Vector3& vectorScale(Vector3& v, float s)
{
    v.x *= s;
    v.y *= s;
    v.z *= s;
    return v;
}

double vectorDot(const Vector3& a, const Vector3& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

void vectorCross(Vector3& out, const Vector3& a, const Vector3& b)
{
    const Vector3 r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out = r;
}

void vectorNormalize(Vector3& v)
{
    const float d = float(vectorDot(v, v));
    const float length = std::sqrt(d);
    if (!(length != 0.0f) || std::isnan(length))
        return;
    vectorScale(v, 1.0f / length);
}

void clampPaddleCoordinate(float& p)
{
    if (!(p <= 0.8f))
        p = 0.8f;
    if (p < -0.8f)
        p = -0.8f;
}

float signOf(float x)
{
    if (x == 0.0f || std::isnan(x))
        return 0.0f;
    return x / std::fabs(x);
}

float signAway(float x)
{
    return x > 0.0f ? -1.0f : 1.0f;
}

double absDouble(double x)
{
    return std::fabs(x);
}

int32_t absInt(int32_t n)
{
    return n < 0 ? -n : n;
}

double sine(double x)
{
    return std::sin(x);
}

float cosine(float x)
{
    return float(std::cos(double(x)));
}

double power(double base, double exponent)
{
    // exp2 of a whole number is exact, and log2(2) is exactly 1, so every whole
    // exponent of base 2 gives the exact power.
    return double(std::exp2l((long double)exponent * std::log2l((long double)base)));
}

void zeroWords(void* p, size_t words)
{
    std::memset(p, 0, words * 4);
}

float randomFloat()
{
    randomState = randomState * 1103515245u + 12345u;
    return float(int32_t(randomState));
}

Vector3 randomDirection()
{
    Vector3 d;
    d.x = randomFloat();
    d.y = randomFloat();
    d.z = randomFloat();
    vectorNormalize(d);
    return d;
}
