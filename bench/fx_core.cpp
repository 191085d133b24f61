// Cost of the whole-image operations of the scene script: blurs at small and huge radii,
// compositing and the text overlay at its busiest.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/blur.h"
#include "fx/compositing.h"
#include "fx/text_overlay.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

namespace {

struct Images {
  std::vector<uint8_t> a = std::vector<uint8_t>(kCanvasBytes), b = std::vector<uint8_t>(kCanvasBytes);
  Images() {
    std::mt19937 rng(1);
    for (auto& v : a) v = static_cast<uint8_t>(rng());
  }
};

template <void (*Blur)(int32_t, const uint8_t*, uint8_t*)>
void BM_Blur(benchmark::State& state) {
  Images im;
  for (auto _ : state) {
    Blur(static_cast<int32_t>(state.range(0)), im.a.data(), im.b.data());
    benchmark::DoNotOptimize(im.b.data());
  }
}
BENCHMARK(BM_Blur<BlurRows>)->Arg(2)->Arg(60)->Arg(9000);
BENCHMARK(BM_Blur<BlurColumns>)->Arg(2)->Arg(60)->Arg(9000);

void BM_WobbleBlur(benchmark::State& state) {
  Images im;
  DemoTime = -300;
  for (auto _ : state) {
    WobbleBlur(61, im.a.data(), im.b.data());
    benchmark::DoNotOptimize(im.b.data());
  }
}
BENCHMARK(BM_WobbleBlur);

void BM_CrossfadeBuffers(benchmark::State& state) {
  Images im;
  for (auto _ : state) {
    CrossfadeBuffers(100, im.a.data(), im.b.data(), im.b.data());
    benchmark::DoNotOptimize(im.b.data());
  }
}
BENCHMARK(BM_CrossfadeBuffers);

void BM_AddImage(benchmark::State& state) {
  Images im;
  for (auto _ : state) {
    AddImage(im.b.data(), im.a.data());
    benchmark::DoNotOptimize(im.b.data());
  }
}
BENCHMARK(BM_AddImage);

// The overlay at a moment of the show: 188,500 ms has six credits lines at once, some of
// them blurred; 150,000 ms one poem line over segment 7.
void BM_TextOverlay(benchmark::State& state) {
  static bool ready = SetUpScenes();
  Images im;
  for (auto _ : state) {
    DrawTextOverlay(static_cast<float>(state.range(0)), im.b.data());
    benchmark::DoNotOptimize(im.b.data());
  }
  state.counters["ready"] = ready;
}
BENCHMARK(BM_TextOverlay)->Arg(150000)->Arg(188500);

}  // namespace

namespace {

// A whole frame of the closing dissolve (script, text, expansion): it depends only on
// the credits page, so any moment can be measured on its own.
void BM_DissolveFrame(benchmark::State& state) {
  static bool ready = SetUpScenes();
  static std::vector<uint32_t> frame(kScreenWidth * kScreenHeight);
  DemoTime = 179200;
  RunTimeline(frame.data());
  DemoTime = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    RunTimeline(frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["ready"] = ready;
}
BENCHMARK(BM_DissolveFrame)->Arg(190500)->Arg(299000);

}  // namespace
