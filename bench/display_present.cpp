// The frame's way to the back buffer at each depth: the two passes (ExpandCanvas into
// FrameImage, then PresentFrame) against the one pass of PresentCanvas, and the band loop
// of that pass alone in its plain and its wide form.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "display/display.h"
#include "platform/main_window.h"
#include "display/frame.h"
#include "display/present_band.h"

namespace {

struct Frame {
  std::vector<uint8_t> canvas = std::vector<uint8_t>(kCanvasBytes);
  explicit Frame(int depth) {
    MainWindow.handle = OpenPlatformWindow(kMainWindowClass);  // the window the display takes
    InitDisplay(kScreenWidth, kScreenHeight, depth);
    std::mt19937 rng(5);
    for (auto& v : canvas) v = static_cast<uint8_t>(rng());
    for (uint32_t& entry : PaletteTable) entry = rng() & 0xFFFFFF;
  }
  ~Frame() { ReleaseDisplay(); }
};

void BM_ExpandThenPresent(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ExpandCanvas(Display.frameImage, f.canvas.data());
    PresentFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ExpandThenPresent)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

void BM_PresentCanvas(benchmark::State& state) {
  Frame f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PresentCanvas(f.canvas.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentCanvas)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

void BM_ConvertCanvas(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const bool wide = state.range(1) != 0;
  Frame f(depth);
  std::vector<uint8_t> band(static_cast<size_t>(kCanvasBytes) * 4);
  if (wide && !ConvertCanvasWide(depth, f.canvas.data(), band.data())) {
    state.SkipWithError("no wide loop in this build or on this processor");
    return;
  }
  for (auto _ : state) {
    if (wide) {
      ConvertCanvasWide(depth, f.canvas.data(), band.data());
    } else {
      ConvertCanvasPlain(depth, f.canvas.data(), band.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertCanvas)->ArgsProduct({{15, 16, 24, 32}, {0, 1}})->ArgNames({"depth", "wide"});

}  // namespace
