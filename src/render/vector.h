// Vector arithmetic on Vector3 and the two trigonometric helpers the passes use.
//
// Vector3 is three packed 32-bit floats: arrays of it go to the graphics
// device unchanged as point-list vertices (stride 12), so the layout is part
// of the interface. Three-operand functions take (destination, a, b) and read
// every input before writing, so the destination may alias an operand.
//
// Threads: everything here is pure.
#pragma once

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

double sine(double x);
// Computed in double, rounded to float.
float cosine(float x);
