// Anti-aliased lines: the walker against a plain version on random lines, the step-by-step
// pattern in both major directions, short lines,
// clipping to the line area, far-outside segments, and the wireframe's two edges per face.
#include "render/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "draw_canvas.h"

namespace {

// The line walker as plainly written: pixel coordinates stepped one by one, the minor one
// from the 16.16 position.
void PlainLineAA(uint8_t* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  // A single point would make the division by n below divide by zero, and one-pixel lines are left
  // out as well.
  if (n < 2) return;
  // An exact diagonal satisfies this too, so a tie counts as y-major and its second pixel lies to
  // the right, not below.
  const bool yMajor = std::abs(y1 - y0) == n;
  const int32_t minorDiff = yMajor ? x1 - x0 : y1 - y0;
  const int32_t majorStep = (yMajor ? y1 - y0 : x1 - x0) < 0 ? -1 : 1;
  // The 16.16 step truncates toward zero, so rising and falling lines do not mirror each other
  // exactly.
  const int32_t step = minorDiff * 65536 / n;
  int32_t m = (yMajor ? x0 : y0) * 65536, major = yMajor ? y0 : x0;
  // i stops short of n, so the end point itself is never painted.
  for (int32_t i = 0; i < n; ++i, major += majorStep, m += step) {
    // The top eight fraction bits, halved, give 0 to 127; the two pixels share 127 between them,
    // the nearer one taking the larger part.
    const int32_t f = ((m >> 8) & 255) >> 1;
    const int32_t x = yMajor ? m >> 16 : major, y = yMajor ? major : m >> 16;
    uint8_t& p = target[y * kCanvasWidth + x];
    uint8_t& q = target[(y + (yMajor ? 0 : 1)) * kCanvasWidth + x + (yMajor ? 1 : 0)];
    p = static_cast<uint8_t>(std::min(p + 127 - f, 255));
    q = static_cast<uint8_t>(std::min(q + f, 255));
  }
}

TEST(LineAA, MatchesPlainVersionOnRandomLines) {
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    // Both canvases start from the same fill. From 129 up, one full addition of 127 already
    // saturates, and the 50 lines pile up on each other.
    GuardedCanvas fast(static_cast<uint8_t>(rng() % 160)), plain(fast.at(0, 0));
    for (int k = 0; k < 50; ++k) {
      // Every direction, long and short, and steep, flat and diagonal lines.
      const int32_t x0 = static_cast<int32_t>(rng() % 639), y0 = static_cast<int32_t>(rng() % 279);
      // Odd k keeps both offsets within 12 pixels; even k can span the whole area.
      const int32_t reach = k % 2 ? 12 : 700;
      const int32_t x1 = std::clamp<int32_t>(x0 + static_cast<int32_t>(rng() % (2 * reach + 1)) - reach, 0, 638);
      // Every seventh line is an exact diagonal. Clamping its y would bend it, so one that leaves
      // the area is dropped below instead.
      const int32_t y1 = k % 7 == 0 ? y0 + (x1 - x0) * (rng() % 2 ? 1 : -1)
                                    : std::clamp<int32_t>(y0 + static_cast<int32_t>(rng() % (2 * reach + 1)) - reach, 0, 278);
      if (y1 < 0 || y1 > 278) continue;
      DrawLineAA(fast.data(), static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                 static_cast<float>(y1));
      PlainLineAA(plain.data(), x0, y0, x1, y1);
    }
    // Pixels() covers only the canvas, so stray writes into the guard rows need this separate
    // check.
    ASSERT_TRUE(fast.GuardsIntact());
    ASSERT_EQ(fast.Pixels(), plain.Pixels()) << round;
  }
}

// The minor step is 3 * 65536 / 10 = 19660. At major 13 the fraction is 58980, which gives 115 to
// the neighbour and 12 to the current pixel; one step later the sum passes 65536, so minor becomes
// 11 and the fraction 13104 gives 25 and 102.
TEST(LineAA, StepsSpreadEachPixelOverTwoNeighbours) {
  struct Step {
    int major, minor, add;
  };
  // (10, 10) to (20, 13): the current pixel of each step; its neighbour across the major
  // axis receives 127 - add.
  const Step steps[] = {{10, 10, 127}, {11, 10, 89}, {12, 10, 51}, {13, 10, 12},
                        {14, 11, 102}, {15, 11, 64}, {16, 11, 25}, {17, 12, 115},
                        {18, 12, 76},  {19, 12, 38}};
  for (bool yMajor : {false, true}) {
    GuardedCanvas canvas;
    if (yMajor)
      DrawLineAA(canvas.data(), 10, 10, 13, 20);
    else
      DrawLineAA(canvas.data(), 10, 10, 20, 13);
    std::vector<uint8_t> expected(kCanvasBytes, 0);
    // Swapping the axes here lets one table serve both directions: minor + 1 is the pixel to the
    // right when y is major and the pixel below otherwise.
    auto at = [&](int major, int minor) -> uint8_t& {
      return yMajor ? expected[major * kCanvasWidth + minor] : expected[minor * kCanvasWidth + major];
    };
    for (const Step& s : steps) {
      at(s.major, s.minor) = static_cast<uint8_t>(s.add);
      at(s.major, s.minor + 1) = static_cast<uint8_t>(127 - s.add);
    }
    EXPECT_EQ(canvas.Pixels(), expected) << yMajor;
  }
}

// At x = 15 the position is 13 * 65536 - 5 * 19660 = 753668, row 11 with fraction 32772, so the
// neighbour gets 64 and the pixel 63. A step rounded down to -19661 would give 63 and 64 instead.
TEST(LineAA, RisingLineStepsUpwardsFromTruncatedSteps) {
  // (10, 13) to (20, 10): the minor step -3 * 65536 / 10 truncates to -19660; the current
  // pixel moves up a row whenever the integer part drops. {x, y, add}, the pixel below
  // receiving 127 - add.
  const int steps[][3] = {{10, 13, 127}, {11, 12, 38}, {12, 12, 76},  {13, 12, 115},
                          {14, 11, 25},  {15, 11, 63}, {16, 11, 102}, {17, 10, 12},
                          {18, 10, 51},  {19, 10, 89}};
  GuardedCanvas canvas;
  DrawLineAA(canvas.data(), 10, 13, 20, 10);
  std::vector<uint8_t> expected(kCanvasBytes, 0);
  for (const auto& s : steps) {
    expected[s[1] * kCanvasWidth + s[0]] = static_cast<uint8_t>(s[2]);
    expected[(s[1] + 1) * kCanvasWidth + s[0]] = static_cast<uint8_t>(127 - s[2]);
  }
  EXPECT_EQ(canvas.Pixels(), expected);
}

TEST(LineAA, HorizontalLineAndSaturation) {
  GuardedCanvas canvas(200);
  canvas.at(3, 8) = 0;
  // Drawn right to left, this paints columns 3, 2 and 1; 200 + 127 is capped at 255.
  DrawLineAA(canvas.data(), 3, 7, 0, 7);
  EXPECT_EQ(canvas.at(3, 7), 255);
  EXPECT_EQ(canvas.at(1, 7), 255);
  EXPECT_EQ(canvas.at(0, 7), 200);  // the end point
  EXPECT_EQ(canvas.at(3, 8), 0);    // the row below gets 0
}

TEST(LineAA, DrawsNothingForShortLinesOrEndpointsOutsideTheArea) {
  // The first three lines span less than two pixels. The others have an end beyond x 0 to 638 or y
  // 0 to 278, the range that leaves room for the second pixel at x + 1 or y + 1; such a line is
  // dropped whole, not clipped.
  const float cases[][4] = {{5, 5, 6, 6}, {5, 5, 5, 5}, {5, 5, 6, 5},
                            {0, 0, 639, 0}, {10, 279, 20, 200}, {-1, 5, 20, 5}};
  for (const auto& c : cases) {
    GuardedCanvas canvas;
    DrawLineAA(canvas.data(), c[0], c[1], c[2], c[3]);
    EXPECT_EQ(canvas.Pixels(), std::vector<uint8_t>(kCanvasBytes, 0)) << c[0] << "," << c[1];
    EXPECT_TRUE(canvas.GuardsIntact());
  }
}

TEST(LineClipped, MovesEndpointsOntoTheLineArea) {
  struct Case {
    int32_t x0, y0, x1, y1;
    bool drawn;
    float cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  };
  // For (-50, -50) to (700, 330) the exact crossings are x = 48.7 at y = 0 and x = 597.4 at y =
  // 278, expected as 49 and 597. The same segment reversed must keep its direction, because the
  // end point stays unpainted.
  const Case cases[] = {
      {-100, 50, 700, 50, true, 0, 50, 638, 50},
      {320, 140, 1000, -200, true, 320, 140, 600, 0},
      {-50, -50, 700, 330, true, 49, 0, 597, 278},
      {700, 330, -50, -50, true, 597, 278, 49, 0},
      {100, 100, 200, 150, true, 100, 100, 200, 150},
      {639, 10, 700, 200, false},
      {10, -1, 300, -50, false},
      {-10, 500, 100, 279, false},
      // Clipped at the right edge first, the segment then runs wholly below the area.
      {700, 400, 600, 300, false},
  };
  for (const Case& c : cases) {
    GuardedCanvas clipped, direct;
    DrawLineClipped(c.x0, c.y0, c.x1, c.y1, clipped.data());
    // Without this call the reference stays blank, so a rejected segment must leave no pixel at
    // all.
    if (c.drawn) DrawLineAA(direct.data(), c.cx0, c.cy0, c.cx1, c.cy1);
    EXPECT_EQ(clipped.Pixels(), direct.Pixels()) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST(LineClipped, FarOutsideSegmentsNeverWriteOutsideTheCanvas) {
  std::mt19937 rng(3);
  const int32_t extremes[] = {INT32_MIN, -100000, -1, 0, 638, 639, 640, 279, 280, 100000, INT32_MAX};
  GuardedCanvas canvas;
  for (int round = 0; round < 20000; ++round) {
    auto pick = [&]() -> int32_t {
      // The picks mix exact edges and integer extremes, values around the canvas, and the full
      // 32-bit range, where the difference of two coordinates can exceed 32 bits.
      switch (rng() % 3) {
        case 0: return extremes[rng() % 11];
        case 1: return static_cast<int32_t>(rng() % 2000) - 700;
        default: return static_cast<int32_t>(rng());
      }
    };
    DrawLineClipped(pick(), pick(), pick(), pick(), canvas.data());
  }
  EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(Wireframe, DrawsTwoEdgesOfFacesBeyondTheNearLimit) {
  MeshFixture f(6, {{0, 1, 2}, {3, 4, 5}});
  const ScreenPoint points[] = {{100, 100}, {300, 120}, {200, 250}, {400, 20}, {600, 40}, {500, 200}};
  for (int i = 0; i < 6; ++i) {
    f.screenPoints[i] = points[i];
    f.cameraVertices[i].z = 10.0f;
  }
  // Vertices at exactly 10 still draw, while one vertex just under it removes the whole second
  // face.
  f.cameraVertices[4].z = 9.99f;
  GuardedCanvas drawn, expected;
  DrawMeshWireframe(f.mesh, drawn.data());
  // Only the edges from first to second and second to third vertex are expected, in that
  // direction: the first edge leaves (300, 120) unpainted and the second one starts there.
  DrawLineClipped(100, 100, 300, 120, expected.data());
  DrawLineClipped(300, 120, 200, 250, expected.data());
  EXPECT_EQ(drawn.Pixels(), expected.Pixels());
}

}  // namespace
