/*
 * Each three-operand function builds its result in a local before assigning it, which is what lets
 * `out` alias `a` or `b`. vectorNormalize is built on vectorDot and vectorScale, and the two
 * trigonometric helpers wrap the standard library's.
 */
#include "render/vector.h"

#include <cmath>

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
    // A NaN length compares unequal to zero, so the isnan test is what turns it away; a zero
    // length would make the scale factor infinite.
    if (!(length != 0.0f) || std::isnan(length))
        return;
    vectorScale(v, 1.0f / length);
}

double sine(double x)
{
    return std::sin(x);
}

float cosine(float x)
{
    return float(std::cos(double(x)));
}
