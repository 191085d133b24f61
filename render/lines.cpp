// Anti-aliased additive lines: clipping to the line area, the 16.16 line walker, wireframes.
#include "render/lines.h"

#include <cstdlib>

#include "display/frame.h"
#include "base/blend.h"
#include "base/fixed_point.h"
#include "render/mesh.h"
#include "render/textured_mesh.h"

namespace {

// Moves endpoint (a, b) (a the coordinate beyond the edge) onto `edge` along the segment to
// (oa, ob). A zero denominator means the segment lies outside; returns false then.
bool MoveOntoEdge(int32_t& a, int32_t& b, int32_t oa, int32_t ob, int32_t edge) {
  const double denominator = static_cast<double>(a) - oa;
  if (denominator == 0.0) return false;
  b = RoundToInt(b - (static_cast<double>(a) - edge) / denominator * (static_cast<double>(b) - ob));
  a = edge;
  return true;
}

bool InLineArea(int32_t x, int32_t y) {
  return x >= 0 && x < kLineAreaWidth && y >= 0 && y < kLineAreaHeight;
}

// The n steps of a line whose major axis moves by majorMove bytes per step; the minor axis
// (kMinorUnit bytes: a column for a y-major line, a row for an x-major one, also the offset
// of the second pixel) follows a 16.16 position that starts on a whole pixel. The walk keeps
// only what it has moved since the start: its whole part is the minor offset, its fraction
// the blend, with no difference of two shifts per step.
template <int32_t kMinorUnit>
void WalkLine(uint8_t* pixel, int32_t n, int32_t step_16_16, int32_t majorMove) {
  int32_t moved_16_16 = 0;
  intptr_t major = 0;
  for (int32_t i = n; i > 0; --i, major += majorMove) {
    const int32_t f = (moved_16_16 >> 9) & 127;  // bits 9..15: the fraction halved
    uint8_t* p = pixel + major + static_cast<intptr_t>(moved_16_16 >> kFracBits16_16) * kMinorUnit;
    p[0] = SaturatingAdd::Apply(p[0], 127 - f);
    p[kMinorUnit] = SaturatingAdd::Apply(p[kMinorUnit], f);
    // |step| <= 1.0, so the minor axis moves by 0 or 1 pixel per step.
    moved_16_16 += step_16_16;
  }
}

// A line between two points of the line area.
void DrawLineInArea(uint8_t* target, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
  const int32_t dx = std::abs(X1 - X0), dy = std::abs(Y1 - Y0);
  const int32_t n = dx > dy ? dx : dy;
  if (n < 2) return;

  // The major axis moves one pixel per step; the minor one follows a 16.16 position m.
  // The second pixel of a step lies one across the major axis: right of a y-major line,
  // below an x-major one.
  const bool yMajor = dy == n;
  const int32_t minorDiff = yMajor ? X1 - X0 : Y1 - Y0;
  const int32_t majorDiff = yMajor ? Y1 - Y0 : X1 - X0;
  const int32_t majorUnit = yMajor ? kCanvasWidth : 1;
  const int32_t majorMove = majorDiff < 0 ? -majorUnit : majorUnit;
  const int32_t step_16_16 = minorDiff * (1 << kFracBits16_16) / n;
  uint8_t* pixel = target + Y0 * kCanvasWidth + X0;
  if (yMajor)
    WalkLine<1>(pixel, n, step_16_16, majorMove);
  else
    WalkLine<kCanvasWidth>(pixel, n, step_16_16, majorMove);
}

}  // namespace

void DrawLineClipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t* target) {
  constexpr int32_t kFarX = kLineAreaWidth - 1, kFarY = kLineAreaHeight - 1;
  if ((x0 > kFarX && x1 > kFarX) || (x0 < 0 && x1 < 0) || (y0 > kFarY && y1 > kFarY) ||
      (y0 < 0 && y1 < 0))
    return;
  // Each move uses the other endpoint as it stands after the moves before it.
  if (x0 > kFarX && !MoveOntoEdge(x0, y0, x1, y1, kFarX)) return;
  if (x1 > kFarX && !MoveOntoEdge(x1, y1, x0, y0, kFarX)) return;
  if (x0 < 0 && !MoveOntoEdge(x0, y0, x1, y1, 0)) return;
  if (x1 < 0 && !MoveOntoEdge(x1, y1, x0, y0, 0)) return;
  if (y0 > kFarY && !MoveOntoEdge(y0, x0, y1, x1, kFarY)) return;
  if (y1 > kFarY && !MoveOntoEdge(y1, x1, y0, x0, kFarY)) return;
  if (y0 < 0 && !MoveOntoEdge(y0, x0, y1, x1, 0)) return;
  if (y1 < 0 && !MoveOntoEdge(y1, x1, y0, x0, 0)) return;
  // Whole coordinates in the line area: DrawLineAA's rounding would give them back unchanged.
  if (InLineArea(x0, y0) && InLineArea(x1, y1)) DrawLineInArea(target, x0, y0, x1, y1);
}

void DrawLineAA(uint8_t* target, float x0, float y0, float x1, float y1) {
  const int32_t X0 = RoundToInt(x0), Y0 = RoundToInt(y0);
  const int32_t X1 = RoundToInt(x1), Y1 = RoundToInt(y1);
  if (InLineArea(X0, Y0) && InLineArea(X1, Y1)) DrawLineInArea(target, X0, Y0, X1, Y1);
}

void DrawMeshWireframe(const Mesh& mesh, uint8_t* target) {
  for (int32_t k = 0; k < mesh.faceCount; ++k) {
    const MeshFace& face = mesh.faces[mesh.faceOrder[k].face];
    if (!IsBeyondNearLimit(mesh, face)) continue;
    const ScreenPoint& a = mesh.screenPoints[face.a];
    const ScreenPoint& b = mesh.screenPoints[face.b];
    const ScreenPoint& c = mesh.screenPoints[face.c];
    DrawLineClipped(a.x, a.y, b.x, b.y, target);
    DrawLineClipped(b.x, b.y, c.x, c.y, target);
  }
}
