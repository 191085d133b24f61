// Polynomial atan, sin and cos in double precision with a guard on the rounding to float;
// where the guard cannot vouch for the float, the C library computes it. The twists call
// these once per vertex on independent vertices, so the code has no branch on the data
// (the processor overlaps the next vertex only while it predicts every branch) and the
// polynomials are evaluated in Estrin's order, which halves their chain of dependent
// operations. Where SSE2 is there, the batches work two arguments at a time in the lanes
// of a double vector, with exactly the scalar operations; a pair that either lane's guard
// refuses goes through the scalar code.
#include "render/float_trig.h"

#include <cmath>

#include "base/exact_trig.h"
#include "base/wide_loops.h"
#include "base/fixed_point.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

// c0 + c1 z + ... + c5 z^5.
[[gnu::always_inline]] inline double Poly5(double z, double z2, double z4, const double (&c)[6]) {
  return (c[0] + c[1] * z) + z2 * (c[2] + c[3] * z) + z4 * (c[4] + c[5] * z);
}

// t + t^3 R(t^2) = atan(t) for |t| <= 7/16 (a Chebyshev fit, relative error below 1e-18):
// the coefficients of R.
constexpr double kAtanTerms[12] = {
    -0x1.5555555555555p-2, 0x1.99999999998c5p-3,  -0x1.2492492485503p-3, 0x1.c71c71bd2b8bcp-4,
    -0x1.745d154c84f7ap-4, 0x1.3b1375ce5bdc6p-4,  -0x1.110c9ce7b0572p-4, 0x1.e170800a46210p-5,
    -0x1.ab59b417b2d3fp-5, 0x1.7001816fd063fp-5,  -0x1.0f62bba6a2558p-5, 0x1.e4167464d3de8p-7};

[[gnu::always_inline]] inline double AtanSmall(double t) {
  const double (&c)[12] = kAtanTerms;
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

// pi/2 as a 33-bit part (so k times it is exact for |k| < 2^20) and the rest. Below
// kNearLimit the reduction's error, under |k| 2^-86, stays below 2^-56 of any r the guard
// lets through (|r| >= 2^-20).
constexpr double kNearLimit = 1024.0;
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
  if (!(std::fabs(x) < kNearLimit)) return false;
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

namespace {

[[gnu::always_inline]] inline float AtanOne(double x) {
  float rounded;
  if (FloatIfSure(AtanNear(x), rounded)) return rounded;
  return static_cast<float>(ExactAtan(x));
}

[[gnu::always_inline]] inline void ScaledSinCosOne(float r, double theta, float& sinPart,
                                                   float& cosPart) {
  double s, c;
  if (SinCosNear(theta, s, c) && FloatIfSure(r * s, sinPart) && FloatIfSure(r * c, cosPart)) return;
  sinPart = static_cast<float>(r * ExactSin(theta));
  cosPart = static_cast<float>(r * ExactCos(theta));
}

#if DEMO_WIDE_SSE2
// Poly5 in both lanes, in the same order.
[[gnu::always_inline]] inline __m128d Poly5Wide(__m128d z, __m128d z2, __m128d z4,
                                                const double (&c)[6]) {
  auto pair = [&](int i) { return _mm_add_pd(_mm_set1_pd(c[i]), _mm_mul_pd(_mm_set1_pd(c[i + 1]), z)); };
  return _mm_add_pd(_mm_add_pd(pair(0), _mm_mul_pd(z2, pair(2))), _mm_mul_pd(z4, pair(4)));
}

__m128d AbsWide(__m128d x) {
  return _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)));
}

// FloatIfSure on both lanes: true, with the two floats in the low lanes of `rounded`, when
// it would give both.
[[gnu::always_inline]] inline bool FloatsIfSure(__m128d y, __m128& rounded) {
  const __m128d margin = _mm_mul_pd(AbsWide(y), _mm_set1_pd(0x1p-44));
  const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(y, margin));
  const __m128 high = _mm_cvtpd_ps(_mm_add_pd(y, margin));
  if ((_mm_movemask_ps(_mm_cmpeq_ps(low, high)) & 3) != 3) return false;
  rounded = low;
  return true;
}

// AtanOne on elements i and i + 1, the same operations in two lanes; false (nothing
// written) when a guard refuses (NaN included).
[[gnu::always_inline]] inline bool AtanPair(const double* x, float* out) {
  const __m128d v = _mm_loadu_pd(x), a = AbsWide(v);
  int row[2] = {0, 0};
  for (double from : kAtanFrom) {
    const int above = _mm_movemask_pd(_mm_cmpge_pd(a, _mm_set1_pd(from)));
    row[0] += above & 1;
    row[1] += above >> 1;
  }
  const AtanRow& k0 = kAtanRows[row[0]];
  const AtanRow& k1 = kAtanRows[row[1]];
  const __m128d b = _mm_min_pd(a, _mm_set1_pd(0x1p60));
  const __m128d t = _mm_div_pd(_mm_add_pd(_mm_mul_pd(b, _mm_set_pd(k1.p, k0.p)), _mm_set_pd(k1.q, k0.q)),
                               _mm_add_pd(_mm_set_pd(k1.r, k0.r), _mm_mul_pd(_mm_set_pd(k1.s, k0.s), b)));
  // AtanSmall(t).
  const __m128d z = _mm_mul_pd(t, t), z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2), z8 = _mm_mul_pd(z4, z4);
  auto pair = [&](int i) {
    return _mm_add_pd(_mm_set1_pd(kAtanTerms[i]), _mm_mul_pd(_mm_set1_pd(kAtanTerms[i + 1]), z));
  };
  const __m128d low = _mm_add_pd(_mm_add_pd(pair(0), _mm_mul_pd(z2, pair(2))),
                                 _mm_mul_pd(z4, _mm_add_pd(pair(4), _mm_mul_pd(z2, pair(6)))));
  const __m128d high = _mm_add_pd(pair(8), _mm_mul_pd(z2, pair(10)));
  const __m128d small = _mm_add_pd(t, _mm_mul_pd(_mm_mul_pd(t, z), _mm_add_pd(low, _mm_mul_pd(z8, high))));
  const __m128d y = _mm_add_pd(_mm_set_pd(k1.hi, k0.hi), _mm_add_pd(_mm_set_pd(k1.lo, k0.lo), small));
  const __m128d sign = _mm_andnot_pd(_mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF)), v);
  // Below 2^-27 (and for NaN) the result is x itself.
  const __m128d tiny = _mm_cmpnge_pd(a, _mm_set1_pd(0x1p-27));
  const __m128d result = _mm_or_pd(_mm_and_pd(tiny, v), _mm_andnot_pd(tiny, _mm_or_pd(y, sign)));
  __m128 floats;
  if (!FloatsIfSure(result, floats)) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(floats));
  return true;
}

// ScaledSinCosOne on elements i and i + 1, the same operations in two lanes; false (nothing
// written) when either lane leaves the polynomials' range or its guard refuses.
[[gnu::always_inline]] inline bool ScaledSinCosPair(const float* r, const double* theta,
                                                    float* sinOut, float* cosOut) {
  const __m128d x = _mm_loadu_pd(theta);
  const __m128d bias = _mm_set1_pd(kRoundingBias);
  const __m128d k = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(kTwoOverPi)), bias), bias);
  const __m128d rr = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(kHalfPiHigh))),
                                _mm_mul_pd(k, _mm_set1_pd(kHalfPiRest)));
  const __m128d inRange = _mm_and_pd(_mm_cmplt_pd(AbsWide(x), _mm_set1_pd(kNearLimit)),
                                     _mm_cmpnlt_pd(AbsWide(rr), _mm_set1_pd(0x1p-20)));
  if (_mm_movemask_pd(inRange) != 3) return false;
  const __m128d z = _mm_mul_pd(rr, rr), z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2);
  const __m128d sinR = _mm_add_pd(rr, _mm_mul_pd(_mm_mul_pd(rr, z), Poly5Wide(z, z2, z4, kSinTerms)));
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d half = _mm_mul_pd(_mm_set1_pd(0.5), z), w = _mm_sub_pd(one, half);
  const __m128d cosR = _mm_add_pd(
      w, _mm_add_pd(_mm_sub_pd(_mm_sub_pd(one, w), half), _mm_mul_pd(z2, Poly5Wide(z, z2, z4, kCosTerms))));
  // k mod 4 in each 64-bit lane: odd swaps the two, and bit 1 of k (sine) or of k + 1
  // (cosine) is the sign, as in kSinFromSin and the rest.
  const __m128i k64 = _mm_shuffle_epi32(_mm_cvttpd_epi32(k), _MM_SHUFFLE(1, 1, 0, 0));
  const __m128i bit0 = _mm_set1_epi32(1), bit1 = _mm_set1_epi32(2);
  const __m128d swap = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(k64, bit0), bit0));
  const __m128d sinSign = _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(k64, bit1), 62));
  const __m128d cosSign =
      _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(_mm_add_epi32(k64, bit0), bit1), 62));
  const __m128d s = _mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, cosR), _mm_andnot_pd(swap, sinR)), sinSign);
  const __m128d c = _mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, sinR), _mm_andnot_pd(swap, cosR)), cosSign);
  const __m128d radius = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r))));
  __m128 sinFloats, cosFloats;
  if (!FloatsIfSure(_mm_mul_pd(radius, s), sinFloats) || !FloatsIfSure(_mm_mul_pd(radius, c), cosFloats))
    return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(sinOut), _mm_castps_si128(sinFloats));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cosOut), _mm_castps_si128(cosFloats));
  return true;
}
#endif

}  // namespace

void AtanToFloat(const double* x, float* out, int32_t n) {
  int32_t i = 0;
#if DEMO_WIDE_SSE2
  for (; i + 2 <= n; i += 2) {
    if (AtanPair(x + i, out + i)) continue;
    out[i] = AtanOne(x[i]);
    out[i + 1] = AtanOne(x[i + 1]);
  }
#endif
  for (; i < n; ++i) out[i] = AtanOne(x[i]);
}

void ScaledSinCosToFloat(const float* r, const double* theta, float* sinOut, float* cosOut,
                         int32_t n) {
  int32_t i = 0;
#if DEMO_WIDE_SSE2
  for (; i + 2 <= n; i += 2) {
    if (ScaledSinCosPair(r + i, theta + i, sinOut + i, cosOut + i)) continue;
    ScaledSinCosOne(r[i], theta[i], sinOut[i], cosOut[i]);
    ScaledSinCosOne(r[i + 1], theta[i + 1], sinOut[i + 1], cosOut[i + 1]);
  }
#endif
  for (; i < n; ++i) ScaledSinCosOne(r[i], theta[i], sinOut[i], cosOut[i]);
}
