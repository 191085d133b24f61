// Per-frame geometry costs: transform, projection and depth sort of the 602-vertex mesh,
// the depth sort alone, and the 1024-point swarm placement.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/embedded_data.h"
#include "render/mesh_build.h"
#include "render/face_sort.h"
#include "render/mesh_transform.h"
#include "render/vertex_animation.h"

namespace {

// Stores the low byte first and keeps just the low 16 bits, so a negative value goes out in two's
// complement: -500 is 0xFE0C, written as 0C FE.
void PutInt16(std::vector<uint8_t>& out, int32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A closed 602-vertex, 1200-face sphere (two poles, 24 rings of 25) as a compact record,
// standing in when the stored meshes are absent.
std::vector<uint8_t> SyntheticSphereRecord() {
  constexpr int kRings = 24, kSegments = 25;
  std::vector<uint8_t> out;
  PutInt16(out, 2 + kRings * kSegments);
  // Each pole cap has 25 triangles and each of the 23 gaps between rings has 50: 25 + 1150 + 25 =
  // 1200.
  PutInt16(out, 2 * kSegments * kRings);
  PutInt16(out, 0), PutInt16(out, 0), PutInt16(out, 500);
  for (int r = 0; r < kRings; ++r) {
    // Dividing by kRings + 1 keeps the rings off the poles, which are vertices of their own: the
    // first lies at 7.2 degrees, the last at 172.8.
    const double polar = 3.141592653589793 * (r + 1) / (kRings + 1);
    for (int s = 0; s < kSegments; ++s) {
      const double az = 2 * 3.141592653589793 * s / kSegments;
      PutInt16(out, static_cast<int32_t>(std::lround(500 * std::sin(polar) * std::cos(az))));
      PutInt16(out, static_cast<int32_t>(std::lround(500 * std::sin(polar) * std::sin(az))));
      PutInt16(out, static_cast<int32_t>(std::lround(500 * std::cos(polar))));
    }
  }
  PutInt16(out, 0), PutInt16(out, 0), PutInt16(out, -500);
  // Vertex 0 is the upper pole, hence the 1. The modulo closes the seam: ring(0, 25) is vertex 1
  // again, not the first vertex of the next ring.
  auto ring = [](int r, int s) { return 1 + r * kSegments + s % kSegments; };
  auto face = [&out](int a, int b, int c) { PutInt16(out, a), PutInt16(out, b), PutInt16(out, c); };
  for (int s = 0; s < kSegments; ++s) face(0, ring(0, s + 1), ring(0, s));
  for (int r = 0; r + 1 < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      face(ring(r, s), ring(r, s + 1), ring(r + 1, s + 1));
      face(ring(r, s), ring(r + 1, s + 1), ring(r + 1, s));
    }
  // The lower pole is vertex 601. Here s comes before s + 1, the reverse of the upper cap, so that
  // all faces wind the same way seen from outside.
  for (int s = 0; s < kSegments; ++s)
    face(1 + kRings * kSegments, ring(kRings - 1, s), ring(kRings - 1, s + 1));
  return out;
}

Mesh& BenchMesh() {
  // Built once and shared by the benchmarks that call this, so pose and face order carry over from
  // one to the next; each sets posZ and the angles before it transforms.
  static Mesh mesh = [] {
    Mesh m{};
    const EmbeddedFile* file = FindEmbeddedFile("meshes.bin");
    if (file == nullptr || LoadCompactMesh(file->bytes, file->size, m) == 0 || m.vertexCount == 0) {
      const std::vector<uint8_t> record = SyntheticSphereRecord();
      LoadCompactMesh(record.data(), record.size(), m);
    }
    return m;
  }();
  return mesh;
}

void BM_TransformProjectSort602(benchmark::State& state) {
  Mesh& mesh = BenchMesh();
  mesh.posZ = 600;
  int32_t t = 0;
  for (auto _ : state) {
    // A new pose each iteration; angleX, for one, advances by 41 * 16 = 656.
    t += 16;
    mesh.angleX = 41.0f * t;
    mesh.angleY = 32.0f * t;
    mesh.angleZ = 24.0f * t;
    TransformMesh(mesh);
    ProjectMesh(mesh, 340.0f);
    benchmark::DoNotOptimize(mesh.faceOrder[0].face);
  }
  state.counters["vertices"] = mesh.vertexCount;
  state.counters["faces"] = mesh.faceCount;
}
BENCHMARK(BM_TransformProjectSort602);

// The depth sort alone, from the unsorted order, on the depths of 64 poses in turn (one
// pose over and over would let the branch predictor learn its comparisons).
void BM_SortFaces602(benchmark::State& state) {
  Mesh& mesh = BenchMesh();
  mesh.posZ = 600;
  constexpr int kPoses = 64;
  std::vector<std::vector<int32_t>> depths(kPoses);
  for (int p = 0; p < kPoses; ++p) {
    const float t = 16.0f * p;
    mesh.angleX = 41.0f * t;
    mesh.angleY = 32.0f * t;
    mesh.angleZ = 24.0f * t;
    TransformMesh(mesh);
    ProjectMesh(mesh, 340.0f);
    for (int32_t f = 0; f < mesh.faceCount; ++f) depths[p].push_back(mesh.faceOrder[f].depth);
  }
  int pose = 0;
  for (auto _ : state) {
    const std::vector<int32_t>& d = depths[pose++ % kPoses];
    // The sort works in place, so the order must be refilled each time, or later iterations would
    // sort faces already in order. This refill is part of the measured time.
    for (int32_t k = 0; k < mesh.faceCount; ++k) mesh.faceOrder[k] = {k, d[k]};
    SortFacesByDepth(mesh, 0, mesh.faceCount - 1);
    benchmark::DoNotOptimize(mesh.faceOrder[0].face);
  }
  state.counters["faces"] = mesh.faceCount;
}
BENCHMARK(BM_SortFaces602);

void BM_PlaceSwarmPoints(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the grid is then built just once.
  static Mesh grid = [] {
    Mesh m{};
    BuildGridMesh(m);
    return m;
  }();
  float phase = 0.0f;
  for (auto _ : state) {
    phase += 1.6f;
    PlaceSwarmPoints(phase, grid);
    benchmark::DoNotOptimize(grid.vertices[1023].x);
  }
}
BENCHMARK(BM_PlaceSwarmPoints);

}  // namespace
