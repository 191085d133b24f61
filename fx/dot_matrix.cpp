// The dot grid (streaming, growth law, stored pattern, three drawing modes) and the
// particle field, on the shared sprite lattice.
#include "fx/dot_matrix.h"

#include <algorithm>
#include <cstring>

#include "data/embedded_data.h"
#include "render/fixed_math.h"
#include "render/scene_assets.h"
#include "render/random.h"
#include "render/sprites.h"
#include "timeline/clock.h"

DotMatrixState DotMatrix;

namespace {

constexpr float kStepMs = 10.0f;

struct LatticeRowTable {
  int32_t y[kLatticeRows];
  LatticeRowTable() {
    for (int r = 0; r < kLatticeRows; ++r) y[r] = RoundToInt(r * 15.5 + 7.0);
  }
};

const LatticeRowTable& LatticeRowsTable() {
  static const LatticeRowTable table;
  return table;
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
    for (int32_t smaller = 2; smaller < m; ++smaller) offset += StampBytes(smaller);
    BuildSpriteStamp(stamp, s.particleStampStorage[k] + offset, m, static_cast<uint8_t>(255 - m),
                     Assets.maps[2 + k]);
    s.particleStampBuilt[k][m] = 1;
  }
  return stamp;
}

}  // namespace

int32_t LatticeX(int32_t column) { return 7 + 16 * column; }

int32_t LatticeY(int32_t row) { return LatticeRowsTable().y[row]; }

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
  // All dots of a frame share one size and intensity: draw pre-scaled copies, which give
  // the same pixels as one sprite call per dot.
  const bool stamped = StampFits(size);
  if (stamped && (s.stampSize != size || s.stampIntensity != intensity)) {
    for (int k = 0; k < 3; ++k) {
      BuildSpriteStamp(s.stamps[k], s.stampStorage[k], size, static_cast<uint8_t>(intensity),
                       Assets.maps[k + 2]);
    }
    s.stampSize = size;
    s.stampIntensity = intensity;
  }
  const LatticeRowTable& rows = LatticeRowsTable();
  for (int r = 0; r < kLatticeRows; ++r) {
    const uint8_t* cells = s.grid + kDotColumns * r;
    for (int c = 0; c < kLatticeColumns; ++c) {
      const int32_t v = cells[c];
      if (v + 2 >= 5) continue;
      const int32_t x = LatticeX(c), y = rows.y[r];
      if (stamped) {
        (add ? StampAdd : StampSub)(s.stamps[v], x, y, target);
      } else {
        const uint8_t* map = Assets.maps[v + 2];
        (add ? DrawSpriteAdd : DrawSpriteSub)(x, y, size, static_cast<uint8_t>(intensity), map,
                                              target);
      }
    }
  }
}

void SeedParticleField() {
  for (int i = 0; i < kDotCells; ++i) DotMatrix.phases[i] = NextRandom();
  DotMatrix.seedTime = DemoTime;
  DotMatrix.seeded = 1;
}

void DrawParticleField(uint8_t* target) {
  if (!DotMatrix.seeded) SeedParticleField();
  const int32_t elapsed = (DemoTime - DotMatrix.seedTime) / 10;
  const LatticeRowTable& rows = LatticeRowsTable();
  for (int r = 0; r < kLatticeRows; ++r) {
    const int32_t* phase = DotMatrix.phases + kDotColumns * r;
    for (int c = 0; c < kLatticeColumns; ++c) {
      const int32_t p = phase[c];
      const int32_t m = (p + elapsed) % 4096;
      if (m >= 255 || m < 2) continue;  // sizes 0 and 1 draw nothing
      StampAdd(ParticleStamp(p % 3, m), LatticeX(c), rows.y[r], target);
    }
  }
}
