// The dot grid (streaming, growth law, stored pattern, three drawing modes) and the
// particle field, on the shared sprite lattice.
#include "fx/dot_matrix.h"

#include <algorithm>
#include <cstring>

#include "data/embedded_data.h"
#include "display/frame.h"
#include "render/demo_time.h"
#include "base/fixed_point.h"
#include "render/random.h"
#include "render/scene_assets.h"
#include "render/sprites.h"

DotMatrixState DotMatrix;

namespace {

constexpr float kStepMs = 10.0f;

// The lattice rows' y = nearest(15.5r + 7), worked out on first use.
const int32_t* LatticeRowsY() {
  DotMatrixState& s = DotMatrix;
  if (!s.latticeRowsBuilt) {
    for (int r = 0; r < kLatticeRows; ++r) s.latticeRowY[r] = RoundToInt(r * 15.5 + 7.0);
    s.latticeRowsBuilt = 1;
  }
  return s.latticeRowY;
}

// The stored dot picture, copied once from the built-in data; a missing or short file
// leaves the pattern empty.
const uint8_t* DotPattern() {
  DotMatrixState& s = DotMatrix;
  if (!s.patternLoaded) {
    std::memset(s.pattern, 3, sizeof s.pattern);
    const EmbeddedFile* file = FindEmbeddedFile("dots.raw");
    if (file && file->size >= static_cast<size_t>(kDotCells)) {
      std::memcpy(s.pattern, file->bytes, kDotCells);
    }
    s.patternLoaded = 1;
  }
  return s.pattern;
}

// The stamp of a particle of size m (2..254) drawn with map 2 + k.
const SpriteStamp& ParticleStamp(int32_t k, int32_t m) {
  DotMatrixState& s = DotMatrix;
  SpriteStamp& stamp = s.particleStamps[k][m];
  if (!s.particleStampBuilt[k][m]) {
    int32_t offset = 0;
    for (int32_t smaller = 2; smaller < m; ++smaller) offset += StampBytes(smaller, true);
    BuildSpriteStamp(stamp, s.particleStampStorage[k] + offset, m, static_cast<uint8_t>(255 - m),
                     Assets.maps[2 + k], true);
    s.particleStampBuilt[k][m] = 1;
  }
  return stamp;
}

// One sprite call per visible dot, in grid order.
void DrawDotsAsSprites(int32_t size, uint8_t intensity, bool add, uint8_t* target) {
  const int32_t* rowY = LatticeRowsY();
  for (int r = 0; r < kLatticeRows; ++r) {
    const uint8_t* cells = DotMatrix.grid + kDotColumns * r;
    for (int c = 0; c < kLatticeColumns; ++c) {
      if (cells[c] + 2 >= 5) continue;
      (add ? DrawSpriteAdd : DrawSpriteSub)(LatticeX(c), rowY[r], size, intensity,
                                            Assets.maps[cells[c] + 2], target);
    }
  }
}

// Target row y of the dots listed in dotColumns, discs first. The row is kept as 40
// chunks of 16 pixels; a chunk that has reached the saturated value (0 when subtracting,
// 255 when adding) is skipped from then on, and the row ends when all are.
void DrawDotRow(int32_t y, bool add, uint8_t* targetRow) {
  DotMatrixState& s = DotMatrix;
  const int32_t half = s.stamps[0].stamp.half, edge = s.stamps[0].stamp.edge;
  constexpr uint64_t kAllChunks = (uint64_t{1} << (kCanvasWidth / 16)) - 1;
  constexpr int kOrder[3] = {2, 0, 1};  // discs, rings, outer rings
  const int32_t* rowY = LatticeRowsY();
  uint64_t saturated = 0;
  for (int kind : kOrder) {
    LazyStamp& stamp = s.stamps[kind];
    for (int r = 0; r < kLatticeRows; ++r) {
      const int32_t top = rowY[r] - half;
      if (y < top || y >= top + edge || s.dotCount[kind][r] == 0) continue;
      const uint8_t* amounts = nullptr;
      for (int i = 0; i < s.dotCount[kind][r]; ++i) {
        const int32_t left = LatticeX(s.dotColumns[kind][r][i]) - half;
        const int32_t x0 = std::max(left, 0), x1 = std::min(left + edge - 1, kCanvasWidth - 1);
        if (x0 > x1) continue;
        const uint64_t span = ((uint64_t{2} << (x1 >> 4)) - 1) & ~((uint64_t{1} << (x0 >> 4)) - 1);
        if ((saturated & span) == span) continue;
        if (!amounts) amounts = LazyStampRow(stamp, y - top);
        saturated |= (add ? StampRowAddChunks : StampRowSubChunks)(amounts + (x0 - left), x0, x1,
                                                                   saturated, targetRow);
        if (saturated == kAllChunks) return;
      }
    }
  }
}

// The same pixels as DrawDotsAsSprites, drawn target row by target row with the stamps.
// All dots of a frame are either added or subtracted, and saturating adds (or subtracts)
// give the same result in any order, so each row takes the solid discs first and stops
// as soon as it is all white (or all black): nothing after that could change it.
void DrawDotsByRow(bool add, uint8_t* target) {
  DotMatrixState& s = DotMatrix;
  std::memset(s.dotCount, 0, sizeof s.dotCount);
  for (int r = 0; r < kLatticeRows; ++r) {
    const uint8_t* cells = s.grid + kDotColumns * r;
    for (int c = 0; c < kLatticeColumns; ++c) {
      const int32_t v = cells[c];
      if (v + 2 < 5) s.dotColumns[v][r][s.dotCount[v][r]++] = static_cast<uint8_t>(c);
    }
  }
  const int32_t edge = s.stamps[0].stamp.edge;
  if (edge == 0) return;
  if (edge >= 64) {  // big dots overlap so much that most rows saturate early
    for (int32_t y = 0; y < kCanvasHeight; ++y) DrawDotRow(y, add, target + y * kCanvasWidth);
    return;
  }
  const int32_t* rowY = LatticeRowsY();
  for (int kind = 0; kind < 3; ++kind) {
    for (int32_t j = 0; j < edge; ++j) LazyStampRow(s.stamps[kind], j);
    for (int r = 0; r < kLatticeRows; ++r) {
      for (int i = 0; i < s.dotCount[kind][r]; ++i) {
        (add ? StampAdd : StampSub)(s.stamps[kind].stamp, LatticeX(s.dotColumns[kind][r][i]),
                                    rowY[r], target);
      }
    }
  }
}

}  // namespace

int32_t LatticeX(int32_t column) { return 7 + 16 * column; }

int32_t LatticeY(int32_t row) { return LatticeRowsY()[row]; }

void ResetDotGrid() {
  std::memset(DotMatrix.grid, kDotEmpty, sizeof DotMatrix.grid);
  DotMatrix.stampSize = -1;
  DotMatrix.initialised = 1;
  DotMatrix.nextStepTime = static_cast<float>(DemoTime);
}

void StepDotGrid() {
  const int32_t t = DemoTime;
  int32_t limit = 100 - t / 200;
  if (limit < 5) limit = 5;
  uint8_t* row = DotMatrix.grid + kDotColumns * (NextRandom() % kDotRows);
  std::memmove(row + 1, row, kDotColumns - 1);
  // Every draw is taken even when a later rule replaces its value, so the random
  // sequence does not depend on which rules apply.
  int32_t cell = NextRandom() % (limit + 4);
  if (t > 86000) cell = NextRandom() % 3;
  if (t > 94000) cell = NextRandom() % 5;
  if (t > 99000) cell = kDotEmpty;
  row[0] = static_cast<uint8_t>(std::min(cell, 255));
}

int32_t DotGrowth(int32_t demoTime) {
  const double t = demoTime;
  if (demoTime > 65000) return 0;
  if (demoTime > 40000) return RoundToInt(4.0 - (t - 40000.0) * 0.025);
  if (demoTime >= 20000) {
    const double w = 14.0 - (t - 20000.0) / 300.0;
    return w < 2.0 ? 4 : RoundToInt(w * w);
  }
  if (demoTime > 17000) return RoundToInt((t - 17000.0) * (t - 17000.0) * 0.00005);
  return 0;
}

void DrawDotGrid(uint8_t* target, int32_t mode) {
  DotMatrixState& s = DotMatrix;
  const int32_t t = DemoTime;
  if (s.initialised != 1) ResetDotGrid();
  const float now = static_cast<float>(t);
  while (now > s.nextStepTime) {
    StepDotGrid();
    const float next = s.nextStepTime + kStepMs;
    if (next == s.nextStepTime) {  // beyond float resolution: stop instead of spinning
      s.nextStepTime = now;
      break;
    }
    s.nextStepTime = next;
  }
  if (t >= 20000 && t < 30000) std::memcpy(s.grid, DotPattern(), kDotCells);

  const int32_t growth = DotGrowth(t);
  if (t <= 65000 && growth <= -15) return;

  int32_t size = 15, intensity = 127;
  if (mode == 0) size = growth + 15, intensity = 255;
  if (mode == 2) size = 25, intensity = 63;
  const bool add = mode == 1;
  if (!StampFits(size)) {  // larger than any dot the show draws
    DrawDotsAsSprites(size, static_cast<uint8_t>(intensity), add, target);
    return;
  }
  if (s.stampSize != size || s.stampIntensity != intensity) {
    for (int k = 0; k < 3; ++k) {
      PrepareLazyStamp(s.stamps[k], s.stampStorage[k], size, static_cast<uint8_t>(intensity),
                       Assets.maps[k + 2], true);
    }
    s.stampSize = size;
    s.stampIntensity = intensity;
  }
  DrawDotsByRow(add, target);
}

void BuildParticleStamps() {
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t m = 2; m <= kParticleMaxSize; ++m) ParticleStamp(k, m);
}

void SeedParticleField() {
  for (int i = 0; i < kDotCells; ++i) DotMatrix.phases[i] = NextRandom();
  DotMatrix.seedTime = DemoTime;
  DotMatrix.seeded = 1;
}

void DrawParticleField(uint8_t* target) {
  if (!DotMatrix.seeded) SeedParticleField();
  const int32_t elapsed = (DemoTime - DotMatrix.seedTime) / 10;
  const int32_t* rowY = LatticeRowsY();
  for (int r = 0; r < kLatticeRows; ++r) {
    const int32_t* phase = DotMatrix.phases + kDotColumns * r;
    for (int c = 0; c < kLatticeColumns; ++c) {
      const int32_t p = phase[c];
      const int32_t m = (p + elapsed) % 4096;
      if (m >= 255 || m < 2) continue;  // sizes 0 and 1 draw nothing
      StampAdd(ParticleStamp(p % 3, m), LatticeX(c), rowY[r], target);
    }
  }
}
