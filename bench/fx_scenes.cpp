// Frame cost of the heaviest scene effects, each at a moment where it draws the most.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/frame.h"
#include "fx/bump_map.h"
#include "fx/dot_matrix.h"
#include "fx/line_figures.h"
#include "fx/mesh_scenes.h"
#include "render/scene_assets.h"
#include "timeline/clock.h"

namespace {

struct Buffers {
  std::vector<uint8_t> canvas = std::vector<uint8_t>(kCanvasBytes, 0);
  std::vector<uint8_t> layer = std::vector<uint8_t>(kCanvasBytes, 0);
  Buffers() {
    static bool built = false;
    if (!built) BuildSceneAssets(), built = true;
    std::memset(Assets.maps[0], 31, sizeof Assets.maps[0]);
  }
};

// Runs `draw` at consecutive 60 fps frames from `from` ms, so stateful effects see the
// frame-to-frame steps they see in the show.
template <class Draw>
void Frames(benchmark::State& state, int32_t from, uint8_t background, Draw draw) {
  Buffers b;
  int32_t frame = 0;
  for (auto _ : state) {
    DemoTime = from + (frame++ % 60) * 1000 / 60;
    std::memset(b.canvas.data(), background, kCanvasBytes);
    draw(b);
    benchmark::ClobberMemory();
  }
}

void BM_BeatSwarm(benchmark::State& s) {
  Frames(s, 113500, 0, [](Buffers& b) { DrawBeatSwarm(3, b.canvas.data()); });
}
void BM_SpinningMesh(benchmark::State& s) {
  Frames(s, 43000, 255, [](Buffers& b) { DrawSpinningMesh(b.canvas.data()); });
}
void BM_EnvMappedMeshNested(benchmark::State& s) {
  Frames(s, 50000, 0, [](Buffers& b) { DrawEnvMappedMesh(b.canvas.data()); });
}
void BM_SwingingMesh(benchmark::State& s) {
  Frames(s, 114000, 127, [](Buffers& b) { DrawSwingingMesh(b.canvas.data()); });
}
void BM_TwistedMesh(benchmark::State& s) {
  Frames(s, 150000, 0, [](Buffers& b) { DrawTwistedMesh(0, b.canvas.data()); });
}
// The grid fully swollen at the end of the opening scene: the biggest dots of the show.
void BM_DotGridSwollen(benchmark::State& s) {
  DemoTime = -300;
  ResetDotGrid();
  for (DemoTime = -300; DemoTime < 19000; DemoTime += 16) {
    std::vector<uint8_t> scratch(kCanvasBytes);
    DrawDotGrid(scratch.data(), 1);
  }
  Frames(s, 19000, 255, [](Buffers& b) { DrawDotGrid(b.canvas.data(), 0); });
}
// The same grid without the per-frame rebuild of the dot images (one size throughout).
void BM_DotGridSwollenOneSize(benchmark::State& s) {
  DemoTime = 19900;
  std::vector<uint8_t> canvas(kCanvasBytes);
  for (auto _ : s) {
    std::memset(canvas.data(), 255, kCanvasBytes);
    DrawDotGrid(canvas.data(), 0);
    benchmark::ClobberMemory();
  }
}
void BM_DotGridMode2(benchmark::State& s) {
  DemoTime = 82000;
  ResetDotGrid();
  for (DemoTime = 82000; DemoTime < 90000; DemoTime += 16) {
    std::vector<uint8_t> scratch(kCanvasBytes);
    DrawDotGrid(scratch.data(), 2);
  }
  Frames(s, 90000, 255, [](Buffers& b) { DrawDotGrid(b.canvas.data(), 2); });
}
void BM_ParticleField(benchmark::State& s) {
  Frames(s, 95000, 0, [](Buffers& b) { DrawParticleField(b.canvas.data()); });
}
void BM_BumpMapInverse(benchmark::State& s) {
  Frames(s, 95000, 0, [](Buffers& b) {
    BumpMapInverse(40, 20, b.layer.data(), b.canvas.data());
  });
}
void BM_BumpMapDirect(benchmark::State& s) {
  Frames(s, 150000, 0, [](Buffers& b) {
    BumpMapDirect(10, -20, b.layer.data(), b.canvas.data());
  });
}
void BM_StarBurst(benchmark::State& s) {
  Frames(s, 70000, 0, [](Buffers& b) { DrawStarBurst(b.canvas.data()); });
}
void BM_SweepHand(benchmark::State& s) {
  Frames(s, 115000, 127, [](Buffers& b) { DrawSweepHand(b.canvas.data()); });
}

}  // namespace

BENCHMARK(BM_BeatSwarm);
BENCHMARK(BM_SpinningMesh);
BENCHMARK(BM_EnvMappedMeshNested);
BENCHMARK(BM_SwingingMesh);
BENCHMARK(BM_TwistedMesh);
BENCHMARK(BM_DotGridSwollen);
BENCHMARK(BM_DotGridSwollenOneSize);
BENCHMARK(BM_DotGridMode2);
BENCHMARK(BM_ParticleField);
BENCHMARK(BM_BumpMapInverse);
BENCHMARK(BM_BumpMapDirect);
BENCHMARK(BM_StarBurst);
BENCHMARK(BM_SweepHand);
