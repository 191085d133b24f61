// The swarm curve and the two axis twists. Intermediate values are double precision; the
// radius and angle of a twisted vertex are held as floats, the results stored as floats.
#include "render/vertex_animation.h"

#include <cmath>

#include "render/mesh_build.h"

namespace {

constexpr float kPiFloat = 3.1415927f;
constexpr double kTwistPerUnit = 0.000001;

// Polar angle of (a, b) measured from the a axis: atan(b / a), or atan(1000 b) on the b axis,
// turned by pi for a < 0.
float PolarAngle(float a, float b) {
  float theta = a != 0.0f ? static_cast<float>(std::atan(static_cast<double>(b) / a))
                          : static_cast<float>(std::atan(1000.0 * b));
  if (a < 0.0f) theta += kPiFloat;
  return theta;
}

float Radius(float a, float b) {
  return static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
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
  if (src.vertexCount != dst.vertexCount) return;
  const double turns = amount;
  for (int32_t i = 0; i < src.vertexCount; ++i) {
    const Vec3 v = src.vertices[i];
    const float r = Radius(v.x, v.y);
    const double theta = PolarAngle(v.x, v.y) + turns * v.z * kTwistPerUnit;
    dst.vertices[i] = {static_cast<float>(r * std::cos(theta)),
                       static_cast<float>(r * std::sin(theta)), v.z};
  }
}

void TwistMeshY(int32_t amount, const Mesh& src, Mesh& dst) {
  if (src.vertexCount != dst.vertexCount) return;
  const double turns = amount;
  for (int32_t i = 0; i < src.vertexCount; ++i) {
    const Vec3 v = src.vertices[i];
    const float r = Radius(v.z, v.x);
    const double theta = PolarAngle(v.z, v.x) + turns * v.y * kTwistPerUnit;
    dst.vertices[i] = {static_cast<float>(r * std::sin(theta)), v.y,
                       static_cast<float>(r * std::cos(theta))};
  }
}
