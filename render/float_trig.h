// atan, sin and cos whose results the caller rounds to float: the same floats as those of
// ExactAtan, ExactSin and ExactCos (base/exact_trig.h) rounded, which are computed only
// near a zero of sin or cos or a float rounding boundary (under 1 % of the twists'
// arguments, most of them vertices on an axis).
#pragma once
#include <cstdint>

// atan(x) within 2 units in the last place of the exact value, for every double x; NaN
// stays NaN.
double NearAtan(double x);

// sin(x) and cos(x) within 2 units in the last place, for |x| < 1024 whose distance to the
// nearest multiple of pi/2 is at least 2^-20; false (nothing written) for any other x.
bool NearSinCos(double x, double& sinX, double& cosX);

// float(y) into `rounded` when every double within y * 2^-44 of y rounds to that same
// float, so that a result a few units in the last place off rounds as the exact one
// does; false otherwise (and for NaN).
bool SureFloat(double y, float& rounded);

// out[i] = static_cast<float>(ExactAtan(x[i])) for i < n. The batch form lets the
// processor work on several independent arguments at once.
void AtanToFloat(const double* x, float* out, int32_t n);

// sinOut[i] = static_cast<float>(r[i] * ExactSin(theta[i])) and cosOut[i] the same with
// ExactCos, for i < n.
void ScaledSinCosToFloat(const float* r, const double* theta, float* sinOut, float* cosOut,
                         int32_t n);
