// Benchmarks of the drawing loops: a large additive sprite, a frame's worth of small
// sprites, the environment-mapped grid mesh plainly and under a coverage mask, and a
// thousand clipped lines.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "display/frame.h"
#include "render/coverage.h"
#include "render/lines.h"
#include "render/mesh.h"
#include "render/mesh_build.h"
#include "render/mesh_transform.h"
#include "render/radial_maps.h"
#include "render/render_settings.h"
#include "render/sprites.h"
#include "render/texture_map.h"
#include "render/textured_mesh.h"

namespace {

uint8_t canvas[kCanvasBytes];
TextureMap bank[kTextureMapCount];
const uint8_t* glow = bank[1];

void BuildGlow() {
  if (glow[127 * 256 + 127] == 0) BuildRadialMaps(bank);
}

// A fixed sequence of small numbers, so every run draws the same scene.
uint32_t Lcg(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

void BM_SpriteAdd256(benchmark::State& state) {
  BuildGlow();
  for (auto _ : state) {
    DrawSpriteAdd(320, 140, 256, 255, glow, canvas);
    benchmark::DoNotOptimize(canvas);
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_SpriteAdd256);

void BM_Sprites720Size25(benchmark::State& state) {
  BuildGlow();
  int32_t xs[720], ys[720];
  uint32_t seed = 1;
  for (int i = 0; i < 720; ++i) {
    xs[i] = static_cast<int32_t>(Lcg(seed) % 680) - 20;
    ys[i] = static_cast<int32_t>(Lcg(seed) % 320) - 20;
  }
  for (auto _ : state) {
    for (int i = 0; i < 720; ++i) DrawSpriteAdd(xs[i], ys[i], 25, 200, glow, canvas);
    benchmark::DoNotOptimize(canvas);
  }
  state.SetItemsProcessed(state.iterations() * 720);
}
BENCHMARK(BM_Sprites720Size25);

// The grid mesh tilted and spun so that the faces show varied sizes and normals, posed and
// projected; the grid's corner order faces away from the viewer, so the test is inverted as
// in the spinning scene (the caller puts BackfaceInvert back).
Mesh& PosedGrid() {
  BuildGlow();
  static Mesh grid;
  if (grid.vertexCount == 0) BuildGridMesh(grid);
  grid.angleX = 40000;
  grid.angleY = 20000;
  grid.angleZ = 30000;
  grid.posZ = 9000;
  BackfaceInvert = 1;
  VerticalScale = 1.0f;
  TransformMesh(grid);
  ProjectMesh(grid, 220.0f);
  return grid;
}

void BM_GridMeshEnvMapped(benchmark::State& state) {
  const Mesh& grid = PosedGrid();
  for (auto _ : state) {
    DrawMeshEnvMapped(grid, glow, canvas);
    benchmark::DoNotOptimize(canvas);
  }
  BackfaceInvert = 0;
  state.SetItemsProcessed(state.iterations() * grid.faceCount);
}
BENCHMARK(BM_GridMeshEnvMapped);

// The same grid under a coverage mask of the canvas's left half, as a pass that a later
// opaque pass partly hides: covered spans and triangles are skipped.
void BM_GridMeshEnvMappedUnderMask(benchmark::State& state) {
  const Mesh& grid = PosedGrid();
  static CoverageMask half, mask;
  ClearCoverage(half);
  for (auto& row : half.rows) CoverColumns(row, 0, kCanvasWidth / 2 - 1);
  for (auto _ : state) {
    mask = half;
    DrawMeshEnvMappedUnder(grid, glow, canvas, mask);
    benchmark::DoNotOptimize(canvas);
  }
  BackfaceInvert = 0;
  state.SetItemsProcessed(state.iterations() * grid.faceCount);
}
BENCHMARK(BM_GridMeshEnvMappedUnderMask);

void BM_Lines1000Clipped(benchmark::State& state) {
  int32_t ends[1000][4];
  uint32_t seed = 7;
  for (auto& e : ends) {
    e[0] = static_cast<int32_t>(Lcg(seed) % 1040) - 200;
    e[1] = static_cast<int32_t>(Lcg(seed) % 680) - 200;
    e[2] = static_cast<int32_t>(Lcg(seed) % 1040) - 200;
    e[3] = static_cast<int32_t>(Lcg(seed) % 680) - 200;
  }
  for (auto _ : state) {
    for (const auto& e : ends) DrawLineClipped(e[0], e[1], e[2], e[3], canvas);
    benchmark::DoNotOptimize(canvas);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Lines1000Clipped);

}  // namespace
