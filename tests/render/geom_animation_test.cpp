// The swarm curve and the z and y twists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/exact_trig.h"
#include "geom_fixture.h"
#include "render/mesh_build.h"
#include "render/vertex_animation.h"

namespace {

TEST(PlaceSwarmPoints, KnownPointsAtPhaseZeroAndTheCube) {
  Mesh grid{};
  BuildGridMesh(grid);
  PlaceSwarmPoints(0.0f, grid);
  // At phase 0, vertex 0 has sum and diff 0, so the scales drop out and u = sin(5) * (cos(0) + 5),
  // about -5.754, on all three axes; 300 sin(u) is then about 151.57.
  const float v0 = static_cast<float>(300.0 * ExactSin(6.0 * ExactSin(5.0)));
  EXPECT_EQ(grid.vertices[0].x, v0);
  EXPECT_EQ(grid.vertices[0].y, v0);
  EXPECT_EQ(grid.vertices[0].z, v0);
  EXPECT_NEAR(v0, 151.57, 0.01);
  // Vertex 100 tells the axes apart. On x, sum = 100 and diff = -100 give u = sin(6) * (cos(0.276)
  // + 5), about -1.666, hence -298.64.
  EXPECT_NEAR(grid.vertices[100].x, -298.64, 0.01);
  EXPECT_NEAR(grid.vertices[100].y, 100.22, 0.01);
  EXPECT_NEAR(grid.vertices[100].z, -118.97, 0.01);

  // The previous positions do not matter; every point stays in the cube.
  PlaceSwarmPoints(12345.6f, grid);
  // A copy, because the next call overwrites the vertex and a reference would compare it with
  // itself.
  const Vec3 again = grid.vertices[777];
  PlaceSwarmPoints(12345.6f, grid);
  EXPECT_EQ(grid.vertices[777].x, again.x);
  for (int32_t k = 0; k < grid.vertexCount; ++k) {
    ASSERT_LE(std::fabs(grid.vertices[k].x), 300.0f);
    ASSERT_LE(std::fabs(grid.vertices[k].y), 300.0f);
    ASSERT_LE(std::fabs(grid.vertices[k].z), 300.0f);
  }
}

// The plain formula with the exact functions, which the guarded polynomials must equal.
TEST(PlaceSwarmPoints, EqualsThePlainFormulaAtEveryPhaseOfTheShow) {
  Mesh grid{};
  BuildGridMesh(grid);
  // One row per axis x, y, z: the factor on k + phase, then the factor on phase - k.
  const double scales[3][2] = {{0.01, 0.0027616680475006906},
                               {0.006578947368421053, 0.0032041012495994873},
                               {0.008064516129032258, 0.0029231218941829875}};
  // The show's phases (DemoTime / 10) to past the end of the script, a spread of them.
  for (int32_t t = -300; t < 200000; t += 211) {
    const float phase = static_cast<float>(t * 0.1);
    PlaceSwarmPoints(phase, grid);
    for (int32_t k = 0; k < grid.vertexCount; ++k) {
      // Both are formed in double; a float sum of a small phase and a large k would drop low bits
      // of the phase and break the exact comparison.
      const double kf = static_cast<float>(k), sum = kf + phase, diff = phase - kf;
      // Indexing from x relies on x, y and z being adjacent floats in Vec3.
      const float* got = &grid.vertices[k].x;
      for (int axis = 0; axis < 3; ++axis) {
        // The cosine factor lies between 4 and 6, so u stays within -6 to 6, and the outer sine
        // bounds each coordinate by 300.
        const double u = ExactSin(sum * scales[axis][0] + 5.0) * (ExactCos(diff * scales[axis][1]) + 5.0);
        ASSERT_EQ(got[axis], static_cast<float>(300.0 * ExactSin(u))) << t << " " << k << " " << axis;
      }
    }
  }
}

TEST(PlaceSwarmPoints, WritesNoMoreVerticesThanTheMeshHas) {
  PointMesh m({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-1, -1, -1}});
  m.mesh.vertexCount = 3;  // the fourth vertex lies beyond the mesh
  PlaceSwarmPoints(0.0f, m.mesh);
  EXPECT_NEAR(m.vertices[0].x, 151.57, 0.01);
  // For k = 3 the formula gives x of about 165, so a write past vertexCount would replace the -1.
  EXPECT_EQ(m.vertices[3].x, -1.0f);
  EXPECT_EQ(m.vertices[3].z, -1.0f);
}

using TwistFn = void (*)(int32_t, const Mesh&, Mesh&);

// Twists `in` by `amount` through `twist` and returns where it lands.
Vec3 Twisted(TwistFn twist, int32_t amount, Vec3 in) {
  PointMesh src({in});
  // One vertex, like the source: with unequal counts the twists write nothing and (0, 0, 0) would
  // come back.
  PointMesh dst({{0, 0, 0}});
  twist(amount, src.mesh, dst.mesh);
  return dst.vertices[0];
}

// The added angle is amount * coordinate * 0.000001 radians. In the last case z = -100, x = 0 has
// polar angle pi and the twist adds -1, so x = 100 sin(pi - 1) = 100 s1 and z = -100 c1.
TEST(TwistMesh, TurnGrowsAlongTheAxis) {
  const double c1 = std::cos(1.0), s1 = std::sin(1.0);
  struct Case {
    const char* what;
    TwistFn twist;
    int32_t amount;
    Vec3 in, out;
    // The y axis case needs 1e-5: its expected x, 50 cos(atan(50000)), is about 0.001, which 1e-3
    // could not tell from 0.
    double tolerance;
  };
  const Case cases[] = {
      {"z: amount 0 keeps the vertex", TwistMeshZ, 0, {3, -599, -599}, {3, -599, -599}, 1e-3},
      {"z: 1 radian at z = 1000", TwistMeshZ, 1000, {100, 0, 1000},
       {float(100 * c1), float(100 * s1), 1000}, 1e-3},
      {"z: x < 0 adds pi", TwistMeshZ, 1000, {-100, 0, 1000},
       {float(-100 * c1), float(-100 * s1), 1000}, 1e-3},
      {"z: unturned at z = 0", TwistMeshZ, 1000, {30, 40, 0}, {30, 40, 0}, 1e-3},
      {"z: on the y axis, atan(1000 y)", TwistMeshZ, 0, {0, 50, 7},
       {float(50 * std::cos(std::atan(50000.0))), float(50 * std::sin(std::atan(50000.0))), 7},
       1e-5},
      {"y: amount 0 keeps the vertex", TwistMeshY, 0, {3, -599, -599}, {3, -599, -599}, 1e-3},
      {"y: 1 radian at y = 1000", TwistMeshY, 1000, {0, 1000, 100},
       {float(100 * s1), 1000, float(100 * c1)}, 1e-3},
      {"y: z < 0 adds pi", TwistMeshY, -1000, {0, 1000, -100},
       {float(100 * s1), 1000, float(-100 * c1)}, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 out = Twisted(c.twist, c.amount, c.in);
    EXPECT_NEAR(out.x, c.out.x, c.tolerance);
    EXPECT_NEAR(out.y, c.out.y, c.tolerance);
    EXPECT_NEAR(out.z, c.out.z, c.tolerance);
  }
}

TEST(TwistMesh, MismatchedCountsLeaveTheDestinationAndInPlaceWorks) {
  PointMesh src({{100, 0, 1000}, {0, 100, 1000}});
  PointMesh dst({{5, 6, 7}});
  TwistMeshZ(1000, src.mesh, dst.mesh);
  TwistMeshY(1000, src.mesh, dst.mesh);
  EXPECT_EQ(dst.vertices[0].x, 5.0f);
  EXPECT_EQ(dst.vertices[0].z, 7.0f);

  // In place, twice by half a radian = once by one radian.
  TwistMeshZ(500, src.mesh, src.mesh);
  TwistMeshZ(500, src.mesh, src.mesh);
  EXPECT_NEAR(src.vertices[0].x, 100 * std::cos(1.0), 1e-3);
  EXPECT_NEAR(src.vertices[0].y, 100 * std::sin(1.0), 1e-3);
}

// The twists as plainly written, one vertex at a time with the C library's atan, sin and
// cos: the block-wise twists must give the same floats.
float PlainPolarAngle(float a, float b) {
  // A zero a, of either sign, would divide by zero, so atan(1000 b) stands in: just short of a
  // quarter turn for b = 50, and 0 for b = 0.
  float theta = a != 0.0f ? static_cast<float>(std::atan(static_cast<double>(b) / a))
                          : static_cast<float>(std::atan(1000.0 * b));
  // The arctangent covers only half a turn. Pi is added in float, after theta was rounded, since a
  // double sum could round to another value.
  if (a < 0.0f) theta += 3.1415927f;
  return theta;
}
float PlainRadius(float a, float b) {
  return static_cast<float>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}
Vec3 PlainTwistZ(int32_t amount, Vec3 v) {
  const float r = PlainRadius(v.x, v.y);
  const double theta = PlainPolarAngle(v.x, v.y) + static_cast<double>(amount) * v.z * 0.000001;
  return {static_cast<float>(r * std::cos(theta)), static_cast<float>(r * std::sin(theta)), v.z};
}
Vec3 PlainTwistY(int32_t amount, Vec3 v) {
  // The angle runs from z towards x, so the sine gives x and the cosine gives z.
  const float r = PlainRadius(v.z, v.x);
  const double theta = PlainPolarAngle(v.z, v.x) + static_cast<double>(amount) * v.y * 0.000001;
  return {static_cast<float>(r * std::sin(theta)), v.y, static_cast<float>(r * std::cos(theta))};
}

TEST(TwistMesh, EqualsThePlainPerVertexTwistOnRandomMeshes) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coordinate(-1500.0f, 1500.0f);
  // Counts around the block size, vertices on the axes (0 and -0) and anywhere else.
  for (int count : {1, 63, 64, 65, 129, 350}) {
    std::vector<Vec3> points(count);
    for (Vec3& p : points) {
      p = {coordinate(rng), coordinate(rng), coordinate(rng)};
      if (rng() % 6 == 0) p.x = rng() % 2 ? 0.0f : -0.0f;
      if (rng() % 6 == 0) p.z = rng() % 2 ? 0.0f : -0.0f;
      if (rng() % 9 == 0) p.y = 0.0f;
    }
    for (int32_t amount : {0, 512, -377, 100000}) {
      // The fill of 9 makes a vertex that was never written show up as a mismatch.
      PointMesh src(points), dst(std::vector<Vec3>(count, Vec3{9, 9, 9}));
      TwistMeshZ(amount, src.mesh, dst.mesh);
      TwistMeshY(amount, dst.mesh, dst.mesh);  // in place, as the scene does
      for (int i = 0; i < count; ++i) {
        const Vec3 expected = PlainTwistY(amount, PlainTwistZ(amount, points[i]));
        // Comparing bytes also tells 0 from -0, which a float comparison would treat as equal.
        ASSERT_EQ(std::memcmp(&dst.vertices[i], &expected, sizeof(Vec3)), 0)
            << count << " vertices, amount " << amount << ", vertex " << i;
      }
    }
  }
}

}  // namespace
