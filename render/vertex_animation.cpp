// The swarm curve and the two axis twists. Intermediate values are double precision; the
// radius and angle of a twisted vertex are held as floats, the results stored as floats.
#include "render/vertex_animation.h"

#include <algorithm>
#include <cmath>

#include "render/float_trig.h"
#include "render/mesh_build.h"

namespace {

constexpr float kPiFloat = 3.1415927f;
constexpr double kTwistPerUnit = 0.000001;

float Radius(float a, float b) {
  return static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}

// Turns every vertex about the axis `along` by amount * along * 1e-6 radian: (a, b) goes
// to r (cos theta, sin theta), theta its polar angle measured from the a axis (atan(b / a),
// or atan(1000 b) on the b axis, turned by pi for a < 0) plus the turn. A block of vertices
// goes through each step before the next, so that the processor overlaps the long chains
// of the atan and the sine and cosine of independent vertices. dst may be src.
void TwistAbout(int32_t amount, const Mesh& src, Mesh& dst, float Vec3::*a, float Vec3::*b,
                float Vec3::*along) {
  if (src.vertexCount != dst.vertexCount) return;
  const double turns = amount;
  constexpr int32_t kBlock = 64;
  float radius[kBlock], angle[kBlock], sinPart[kBlock], cosPart[kBlock];
  double ratio[kBlock], theta[kBlock];
  for (int32_t start = 0; start < src.vertexCount; start += kBlock) {
    const int32_t n = std::min(kBlock, src.vertexCount - start);
    const Vec3* v = src.vertices + start;
    for (int32_t i = 0; i < n; ++i) {
      const float va = v[i].*a, vb = v[i].*b;
      radius[i] = Radius(va, vb);
      ratio[i] = va != 0.0f ? static_cast<double>(vb) / va : 1000.0 * vb;
    }
    AtanToFloat(ratio, angle, n);
    for (int32_t i = 0; i < n; ++i) {
      const float polar = v[i].*a < 0.0f ? angle[i] + kPiFloat : angle[i];
      theta[i] = polar + turns * v[i].*along * kTwistPerUnit;
    }
    ScaledSinCosToFloat(radius, theta, sinPart, cosPart, n);
    Vec3* out = dst.vertices + start;
    for (int32_t i = 0; i < n; ++i) {
      out[i].*a = cosPart[i];
      out[i].*b = sinPart[i];
      out[i].*along = v[i].*along;
    }
  }
}

}  // namespace

void PlaceSwarmPoints(float phase, Mesh& mesh) {
  const int32_t count = mesh.vertexCount < kGridVertexCount ? mesh.vertexCount : kGridVertexCount;
  const double p = phase;
  for (int32_t k = 0; k < count; ++k) {
    const double kf = static_cast<float>(k);
    const double sum = kf + p, diff = p - kf;
    const double x = 300.0 * std::sin(std::sin(sum * 0.01 + 5.0) *
                                      (std::cos(diff * 0.0027616680475006906) + 5.0));
    const double y = 300.0 * std::sin(std::sin(sum * 0.006578947368421053 + 5.0) *
                                      (std::cos(diff * 0.0032041012495994873) + 5.0));
    const double z = 300.0 * std::sin(std::sin(sum * 0.008064516129032258 + 5.0) *
                                      (std::cos(diff * 0.0029231218941829875) + 5.0));
    mesh.vertices[k] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }
}

void TwistMeshZ(int32_t amount, const Mesh& src, Mesh& dst) {
  TwistAbout(amount, src, dst, &Vec3::x, &Vec3::y, &Vec3::z);
}

void TwistMeshY(int32_t amount, const Mesh& src, Mesh& dst) {
  TwistAbout(amount, src, dst, &Vec3::z, &Vec3::x, &Vec3::y);
}
