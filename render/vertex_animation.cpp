// The swarm curve and the two axis twists. Intermediate values are double precision; the
// radius and angle of a twisted vertex are held as floats, the results stored as floats.
#include "render/vertex_animation.h"

#include <algorithm>
#include <cmath>

#include "base/exact_trig.h"
#include "base/wide_loops.h"
#include "render/float_trig.h"
#include "render/mesh_build.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr float kPiFloat = 3.1415927f;
constexpr double kTwistPerUnit = 0.000001;

float Radius(float a, float b) {
  return static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}

constexpr int32_t kBlock = 64;

// Polar form of vertices first .. first + n - 1 about an axis, measured from the a axis:
// the distance from the axis, and atan(b / a), or atan(1000 b) on the b axis, turned by pi
// for a < 0.
void PolarBlock(const Vec3* v, int32_t n, float Vec3::*a, float Vec3::*b, PolarVertex* polar) {
  double ratio[kBlock] = {};
  float angle[kBlock];
  int32_t i = 0;
#if DEMO_WIDE_SSE2
  // Two vertices at a time, the same operations in the two lanes of a double vector.
  for (; i + 2 <= n; i += 2) {
    const __m128d va = _mm_set_pd(v[i + 1].*a, v[i].*a), vb = _mm_set_pd(v[i + 1].*b, v[i].*b);
    const __m128 radius =
        _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(va, va), _mm_mul_pd(vb, vb))));
    polar[i].radius = _mm_cvtss_f32(radius);
    polar[i + 1].radius = _mm_cvtss_f32(_mm_shuffle_ps(radius, radius, 1));
    // The quotient of a lane on the b axis is not used (and may be infinite or NaN).
    const __m128d onAxis = _mm_cmpeq_pd(va, _mm_setzero_pd());
    const __m128d quotient = _mm_div_pd(vb, va), scaled = _mm_mul_pd(_mm_set1_pd(1000.0), vb);
    _mm_storeu_pd(ratio + i, _mm_or_pd(_mm_and_pd(onAxis, scaled), _mm_andnot_pd(onAxis, quotient)));
  }
#endif
  for (; i < n; ++i) {
    const float va = v[i].*a, vb = v[i].*b;
    polar[i].radius = Radius(va, vb);
    ratio[i] = va != 0.0f ? static_cast<double>(vb) / va : 1000.0 * vb;
  }
  AtanToFloat(ratio, angle, n);
  for (i = 0; i < n; ++i) polar[i].angle = v[i].*a < 0.0f ? angle[i] + kPiFloat : angle[i];
}

// Turns n vertices of polar form `polar` about the axis `along` by amount * along * 1e-6
// radian: (a, b) becomes r (cos theta, sin theta). `out` may be `v`.
void TurnBlock(double turns, const Vec3* v, const PolarVertex* polar, int32_t n, float Vec3::*a,
               float Vec3::*b, float Vec3::*along, Vec3* out) {
  float radius[kBlock], sinPart[kBlock], cosPart[kBlock];
  double theta[kBlock];
  for (int32_t i = 0; i < n; ++i) {
    radius[i] = polar[i].radius;
    theta[i] = polar[i].angle + turns * v[i].*along * kTwistPerUnit;
  }
  ScaledSinCosToFloat(radius, theta, sinPart, cosPart, n);
  for (int32_t i = 0; i < n; ++i) {
    const float w = v[i].*along;
    out[i].*a = cosPart[i];
    out[i].*b = sinPart[i];
    out[i].*along = w;
  }
}

// A twist about the axis `along`, a block of vertices at a time: each step runs over the
// block before the next, so that the processor overlaps the long chains of the atan and
// the sine and cosine of independent vertices. `polar`, when given, is the polar form of
// src's vertices (PolarFormZ), which is then not computed again. dst may be src.
void TwistAbout(int32_t amount, const Mesh& src, Mesh& dst, float Vec3::*a, float Vec3::*b,
                float Vec3::*along, const PolarVertex* polar = nullptr) {
  if (src.vertexCount != dst.vertexCount) return;
  PolarVertex computed[kBlock];
  for (int32_t first = 0; first < src.vertexCount; first += kBlock) {
    const int32_t n = std::min(kBlock, src.vertexCount - first);
    const Vec3* v = src.vertices + first;
    const PolarVertex* form = polar != nullptr ? polar + first : computed;
    if (polar == nullptr) PolarBlock(v, n, a, b, computed);
    TurnBlock(amount, v, form, n, a, b, along, dst.vertices + first);
  }
}

// 300 sin(sin(a) (cos(b) + 5)) rounded to float, as the formula gives it with the exact
// functions. The inner values come from the polynomials where they serve (within a few
// units of the exact ones) and are exact elsewhere, so that u lies within |u| 2^-49 of the
// formula's own u; the outer sine's float is taken where a margin of 8 times that (and of
// the polynomial's error) leaves it certain, and the whole formula is computed exactly
// where it does not.
float SwarmCoordinate(double a, double b) {
#ifndef DEMO_PLAIN_LOOPS  // the size build takes the exact formula alone
  double sinA, cosA, sinB, cosB;
  if (!NearSinCos(a, sinA, cosA)) sinA = ExactSin(a);
  if (!NearSinCos(b, sinB, cosB)) cosB = ExactCos(b);
  const double u = sinA * (cosB + 5.0);
  double sinU, cosU;
  if (NearSinCos(u, sinU, cosU)) {
    const double y = 300.0 * sinU;
    const double margin = std::fabs(u) * (300.0 * 0x1p-46) + std::fabs(y) * 0x1p-44;
    const float low = static_cast<float>(y - margin), high = static_cast<float>(y + margin);
    if (low == high) return low;
  }
#endif
  return static_cast<float>(300.0 * ExactSin(ExactSin(a) * (ExactCos(b) + 5.0)));
}

}  // namespace

void PlaceSwarmPoints(float phase, Mesh& mesh) {
  const int32_t count = mesh.vertexCount < kGridVertexCount ? mesh.vertexCount : kGridVertexCount;
  const double p = phase;
  for (int32_t k = 0; k < count; ++k) {
    const double kf = static_cast<float>(k);
    const double sum = kf + p, diff = p - kf;
    mesh.vertices[k] = {SwarmCoordinate(sum * 0.01 + 5.0, diff * 0.0027616680475006906),
                        SwarmCoordinate(sum * 0.006578947368421053 + 5.0, diff * 0.0032041012495994873),
                        SwarmCoordinate(sum * 0.008064516129032258 + 5.0, diff * 0.0029231218941829875)};
  }
}

void TwistMeshZ(int32_t amount, const Mesh& src, Mesh& dst) {
  TwistAbout(amount, src, dst, &Vec3::x, &Vec3::y, &Vec3::z);
}

void PolarFormZ(const Mesh& mesh, PolarVertex* polar) {
  for (int32_t first = 0; first < mesh.vertexCount; first += kBlock)
    PolarBlock(mesh.vertices + first, std::min(kBlock, mesh.vertexCount - first), &Vec3::x,
               &Vec3::y, polar + first);
}

void TwistMeshZFrom(int32_t amount, const PolarVertex* polar, const Mesh& src, Mesh& dst) {
  TwistAbout(amount, src, dst, &Vec3::x, &Vec3::y, &Vec3::z, polar);
}

void TwistMeshY(int32_t amount, const Mesh& src, Mesh& dst) {
  TwistAbout(amount, src, dst, &Vec3::z, &Vec3::x, &Vec3::y);
}
