// The whole show headless at a display's frame rate: what every frame and the landmarks
// of the script promise on the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/frame.h"
#include "fx/scene_state.h"
#include "fx/text_overlay.h"
#include "base/fixed_point.h"
#include "render/font.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

namespace {

constexpr int kBandBottom = kBandTop + kCanvasHeight - 1;  // screen row 379

// Everything outside the band is never written; the band's outermost pixels are black.
void ExpectBlackEdges(const std::vector<uint32_t>& frame, int32_t t) {
  for (int y = 0; y < kScreenHeight; ++y) {
    bool band = y >= kBandTop && y <= kBandBottom;
    bool edgeRow = !band || y == kBandTop || y == kBandBottom;
    for (int x = 0; x < kScreenWidth; ++x) {
      if (edgeRow || x == 0 || x == kScreenWidth - 1) {
        ASSERT_EQ(frame[y * kScreenWidth + x], 0u) << "t " << t << " at " << x << ", " << y;
      }
    }
  }
}

// The poem line at full strength: every text pixel of its strip is at least as bright
// on the canvas, rows 234..278, and the band shows the canvas through the palette.
void ExpectPoemLine(const std::vector<uint32_t>& frame, const TextEntry& entry) {
  std::vector<uint8_t> strip(kCanvasBytes, 0);
  DrawText(entry.text, strip.data(), 256, entry.x, -40, kCanvasWidth);
  int bright = 0;
  for (int j = 0; j < kTextStripRows; ++j)
    for (int c = 1; c < kCanvasWidth - 1; ++c) {
      int v = strip[j * kCanvasWidth + c];
      if (v <= 1) continue;
      bright += v >= 128;
      int p = (234 + j) * kCanvasWidth + c;
      ASSERT_GE(Scene.canvas[p], std::min(255, v)) << c << ", " << 234 + j;
      ASSERT_EQ(frame[(kBandTop + 234 + j) * kScreenWidth + c], PaletteTable[Scene.canvas[p]]);
    }
  EXPECT_GT(bright, 300) << "the line has hardly any text pixels";
}

TEST(WholeShow, LandmarksAtSixtyFramesPerSecond) {
  ASSERT_TRUE(SetUpScenes());
  ASSERT_GT(std::strlen(TextSchedule.entries[0].text), 10u);
  std::vector<uint32_t> frame(kScreenWidth * kScreenHeight, 0);
  auto run = [&](int32_t t) {
    DemoTime = t;
    RunTimeline(frame.data());
    ExpectBlackEdges(frame, t);
    if (t >= 193060) {
      ASSERT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t c) { return c == 0; })) << t;
    }
  };
  bool poemSeen = false;
  for (int64_t k = 0;; ++k) {
    int32_t t = RoundToInt(k * 1000.0 / 60) - 300;
    if (t > 300100) break;
    run(t);
    if (t == 47000) {
      ExpectPoemLine(frame, TextSchedule.entries[0]);
      poemSeen = true;
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(poemSeen);
  EXPECT_EQ(Timeline.stageMarker, 7);
  EXPECT_EQ(Timeline.dotGridMarker, 2);
}

}  // namespace
