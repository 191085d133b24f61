// The star burst and the sweep hand; coordinates in double, rounded once per call.
#include "fx/line_figures.h"

#include <cmath>

#include "base/exact_trig.h"
#include "render/demo_time.h"
#include "base/fixed_point.h"
#include "render/lines.h"
#include "render/scene_assets.h"
#include "render/rasterizer.h"

namespace {

constexpr double kDegree = 0.017458100558659217;     // 1/57.28: a little over one degree
constexpr double kSweepRate = 0.0006666666666666666;  // 1/1500 radian per ms
constexpr double kCentreX = 320.0, kCentreY = 140.0, kSpoke = 400.0;

// Only the far end is computed and rounded, so all spokes share one start pixel. That end can lie
// off the target, as (720, 140) does at theta 0, hence the clipped line.
void Spoke(double theta, uint8_t* target) {
  DrawLineClipped(320, 140, RoundToInt(kCentreX + kSpoke * ExactCos(theta)),
                  RoundToInt(kCentreY + kSpoke * ExactSin(theta)), target);
}

}  // namespace

void DrawStarBurst(uint8_t* target) {
  const double turn = DemoTime * 0.01;
  // At 750 ms turn is 7.5, so s + 7.5 in one family equals (s + 15) - 7.5 in the other: the two
  // line up again every 750 ms.
  for (int s = 0; s < 360; s += 15) {
    Spoke((turn + s) * kDegree, target);
    Spoke((s - turn) * kDegree, target);
  }
}

SweepHandPoints ComputeSweepHand(int32_t demoTime) {
  const double t = demoTime * kSweepRate;
  const double ux = ExactCos(t), uy = ExactSin(t);
  // (wx, wy) is (ux, uy) turned a quarter circle. At time 0 they are (0, -1) and (1, 0), giving P0
  // (565, 88), P1 (565, 33) and P5 (510, 143).
  const double wx = ExactSin(t), wy = -ExactCos(t);
  const double mx = 510.0, my = 88.0;
  SweepHandPoints p;
  p.x[0] = mx + 55.0 * ux;   p.y[0] = my + 55.0 * uy;
  p.x[3] = mx - 55.0 * ux;   p.y[3] = my - 55.0 * uy;
  p.x[1] = p.x[0] + 55.0 * wx; p.y[1] = p.y[0] + 55.0 * wy;
  p.x[2] = p.x[3] + 55.0 * wx; p.y[2] = p.y[3] + 55.0 * wy;
  p.x[5] = mx - 55.0 * wx;   p.y[5] = my - 55.0 * wy;
  // The target's farthest corner is about 545 pixels from (510, 88), so P4 lies outside it at
  // every angle.
  p.x[4] = mx - 1000.0 * wx; p.y[4] = my - 1000.0 * wy;
  return p;
}

void DrawSweepHand(uint8_t* target) {
  const SweepHandPoints p = ComputeSweepHand(DemoTime);
  int32_t x[6], y[6];
  for (int i = 0; i < 6; ++i) {
    x[i] = RoundToInt(p.x[i]);
    y[i] = RoundToInt(p.y[i]);
  }
  const uint8_t* disc = Assets.maps[4];
  // The left half of the soft disc, its centre column laid along the diameter P0-P3.
  DrawTexturedTriangle(x[0], y[0], x[1], y[1], x[2], y[2], 127, 0, 0, 0, 0, 255, disc, target, 1);
  // P0 and P2 keep the texture coordinates they had in the first triangle, so the image runs
  // unbroken across the shared edge.
  DrawTexturedTriangle(x[0], y[0], x[3], y[3], x[2], y[2], 127, 0, 127, 255, 0, 255, disc, target, 1);
  DrawLineClipped(x[0], y[0], x[3], y[3], target);
  DrawLineClipped(x[3], y[3], x[5], y[5], target);
  DrawLineClipped(x[5], y[5], x[0], y[0], target);
  DrawLineClipped(x[5], y[5], x[4], y[4], target);
}
