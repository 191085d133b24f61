// Polynomial atan, sin and cos in double precision with a guard on the rounding to float;
// where the guard cannot vouch for the float, the C library computes it. The twists call
// these once per vertex on independent vertices, so the code has no branch on the data
// (the processor overlaps the next vertex only while it predicts every branch) and the
// polynomials are evaluated in Estrin's order, which halves their chain of dependent
// operations.
#include "render/float_trig.h"

#include <cmath>

#include "render/fixed_math.h"

namespace {

// c0 + c1 z + ... + c5 z^5.
[[gnu::always_inline]] inline double Poly5(double z, double z2, double z4, const double (&c)[6]) {
  return (c[0] + c[1] * z) + z2 * (c[2] + c[3] * z) + z4 * (c[4] + c[5] * z);
}

// t + t^3 R(t^2) = atan(t) for |t| <= 7/16 (a Chebyshev fit, relative error below 1e-18).
[[gnu::always_inline]] inline double AtanSmall(double t) {
  static constexpr double c[12] = {
      -0x1.5555555555555p-2, 0x1.99999999998c5p-3,  -0x1.2492492485503p-3, 0x1.c71c71bd2b8bcp-4,
      -0x1.745d154c84f7ap-4, 0x1.3b1375ce5bdc6p-4,  -0x1.110c9ce7b0572p-4, 0x1.e170800a46210p-5,
      -0x1.ab59b417b2d3fp-5, 0x1.7001816fd063fp-5,  -0x1.0f62bba6a2558p-5, 0x1.e4167464d3de8p-7};
  const double z = t * t, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
  const double low = ((c[0] + c[1] * z) + z2 * (c[2] + c[3] * z)) +
                     z4 * ((c[4] + c[5] * z) + z2 * (c[6] + c[7] * z));
  const double high = (c[8] + c[9] * z) + z2 * (c[10] + c[11] * z);
  return t + t * z * (low + z8 * high);
}

// atan(a) = atan(c) + atan((a - c) / (1 + a c)) about the nearest of c = 0, 1/2, 1, 3/2
// and infinity, the reduced argument written as (a p + q) / (r + s a): row k serves
// a >= kAtanFrom[k - 1]. The first row gives a itself exactly, the last -1 / a.
constexpr double kAtanFrom[4] = {0.4375, 0.6875, 1.1875, 2.4375};
struct AtanRow {
  double p, q, r, s, hi, lo;  // hi + lo: atan(c) as the nearest double plus the rest
};
constexpr AtanRow kAtanRows[5] = {
    {1.0, 0.0, 1.0, 0.0, 0.0, 0.0},
    {2.0, -1.0, 2.0, 1.0, 0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {1.0, -1.0, 1.0, 1.0, 0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
    {1.0, -1.5, 1.0, 1.5, 0x1.f730bd281f69bp-1, 0x1.007887af0cbbdp-56},
    {0.0, -1.0, 0.0, 1.0, 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},
};

// pi/2 as a 33-bit part (so k times it is exact for |k| < 2^20) and the rest.
constexpr double kHalfPiHigh = 0x1.921fb54400000p+0;
constexpr double kHalfPiRest = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

constexpr double kSinTerms[6] = {-0x1.5555555555555p-3, 0x1.1111111110bb2p-7,
                                 -0x1.a01a019e83aaep-13, 0x1.71de37968a100p-19,
                                 -0x1.ae600b02b6262p-26, 0x1.5e0b19f8b1451p-33};
constexpr double kCosTerms[6] = {0x1.5555555555555p-5,   -0x1.6c16c16c16967p-10,
                                 0x1.a01a019f4eb01p-16,  -0x1.27e4fa17da09ep-22,
                                 0x1.1eeb68e93b64cp-29,  -0x1.907da367a37cbp-37};
// sin(k pi/2 + r) and cos(k pi/2 + r) from sin r and cos r, by k mod 4: the one of the two
// it is, with its sign, as sin r * kFromSin + cos r * kFromCos (a product with 0 adds
// exactly 0, so this picks without a branch).
constexpr double kSinFromSin[4] = {1.0, 0.0, -1.0, 0.0};
constexpr double kSinFromCos[4] = {0.0, 1.0, 0.0, -1.0};
constexpr double kCosFromSin[4] = {0.0, -1.0, 0.0, 1.0};
constexpr double kCosFromCos[4] = {1.0, 0.0, -1.0, 0.0};

[[gnu::always_inline]] inline double AtanNear(double x) {
  const double a = std::fabs(x);
  if (!(a >= 0x1p-27)) return x;  // atan(x) rounds to x there; NaN stays NaN
  const int row = (a >= kAtanFrom[0]) + (a >= kAtanFrom[1]) + (a >= kAtanFrom[2]) + (a >= kAtanFrom[3]);
  const AtanRow& k = kAtanRows[row];
  // Beyond 2^60, atan rounds to pi/2 as it does at 2^60; the bound keeps a * 0 from being
  // infinity * 0 in the last row.
  const double b = a < 0x1p60 ? a : 0x1p60;
  const double t = (b * k.p + k.q) / (k.r + k.s * b);
  const double y = k.hi + (k.lo + AtanSmall(t));
  return std::copysign(y, x);
}

[[gnu::always_inline]] inline bool SinCosNear(double x, double& sinX, double& cosX) {
  if (!(std::fabs(x) < 100.0)) return false;
  // x = k pi/2 + r with |r| <= pi/4: k * kHalfPiHigh is exact and so is x less it.
  const double k = (x * kTwoOverPi + kRoundingBias) - kRoundingBias;
  const double r = (x - k * kHalfPiHigh) - k * kHalfPiRest;
  if (std::fabs(r) < 0x1p-20) return false;  // too near a zero of sin or cos
  const double z = r * r, z2 = z * z, z4 = z2 * z2;
  const double sinR = r + r * z * Poly5(z, z2, z4, kSinTerms);
  // 1 - z/2 + z^2 Q(z), with the rounding error of 1 - z/2 put back.
  const double half = 0.5 * z, w = 1.0 - half;
  const double cosR = w + (((1.0 - w) - half) + z2 * Poly5(z, z2, z4, kCosTerms));
  const int quarter = static_cast<int>(k) & 3;
  sinX = sinR * kSinFromSin[quarter] + cosR * kSinFromCos[quarter];
  cosX = sinR * kCosFromSin[quarter] + cosR * kCosFromCos[quarter];
  return true;
}

[[gnu::always_inline]] inline bool FloatIfSure(double y, float& rounded) {
  const double margin = std::fabs(y) * 0x1p-44;
  const float low = static_cast<float>(y - margin), high = static_cast<float>(y + margin);
  if (!(low == high)) return false;  // a rounding boundary in reach, or NaN
  rounded = low;
  return true;
}

}  // namespace

double NearAtan(double x) { return AtanNear(x); }
bool NearSinCos(double x, double& sinX, double& cosX) { return SinCosNear(x, sinX, cosX); }
bool SureFloat(double y, float& rounded) { return FloatIfSure(y, rounded); }

void AtanToFloat(const double* x, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!FloatIfSure(AtanNear(x[i]), out[i])) out[i] = static_cast<float>(std::atan(x[i]));
  }
}

void ScaledSinCosToFloat(const float* r, const double* theta, float* sinOut, float* cosOut,
                         int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    double s, c;
    if (SinCosNear(theta[i], s, c) && FloatIfSure(r[i] * s, sinOut[i]) &&
        FloatIfSure(r[i] * c, cosOut[i]))
      continue;
    sinOut[i] = static_cast<float>(r[i] * std::sin(theta[i]));
    cosOut[i] = static_cast<float>(r[i] * std::cos(theta[i]));
  }
}
