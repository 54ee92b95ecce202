// The core family of built-ins: random numbers, rounding, powers and logarithms, trigonometry with
// snapping to 0 below MathEpsilon, the aggregates, plane and space geometry and the epsilon, with
// the typed entries that compiled game code calls directly; InitMathFunctions also registers the
// string, array, type, method and weak-reference rows of the family.
#pragma once

#include <cstdint>

#include "core/object_base.h"

// Registers the family's 138 names in their fixed order (which fixes their ids).
void InitMathFunctions();

// One registration row, for the tests that compare the order.
struct MathFunctionRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};
// The rows in registration order.
const MathFunctionRow* MathFunctions_Rows(int* count);

// Typed entries for compiled code, each making exactly the draws and giving exactly the result of
// its built-in.
double Math_Random(double x);
double Math_RandomRange(double a, double b);
double Math_IRandom(int64_t n);
double Math_IRandomRange(int64_t a, int64_t b);
// In [0, |n|) with n's sign, from one 63-bit draw; 0 (after the draw) for n = 0.
int64_t Math_IRandomBelow(int64_t n);
double Math_Abs(double x);
double Math_Sign(double x);
double Math_DegToRad(double x);
double Math_Sin(double radians);
double Math_Cos(double radians);  // double precision, snapped like Math_Sin
RValue& Math_Min(RValue& result, int count, RValue** args);
RValue& Math_Max(RValue& result, int count, RValue** args);
RValue& Math_Choose(RValue& result, int count, RValue** args);
// The middle of three numbers as `median` orders them (NaN last).
double Math_Median3(double a, double b, double c);
// `round`: ties to even.
double Math_Round(double x);
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);

// The seed `randomize` takes from a monotonic time in microseconds: (hi + lo) XOR (lo rotated left
// by 16), with hi and lo the two 32-bit halves.
uint32_t Math_SeedFromTime(int64_t microseconds);
