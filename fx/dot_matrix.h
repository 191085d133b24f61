// The dot matrix effects on one 40 x 18 sprite lattice: the streaming dot grid and the
// particle field (the height field of the bump-mapped scene). Both read DemoTime and draw
// sprites of maps 2..4 into a 640 x 280 target; neither allocates. Both keep pre-scaled
// copies of maps 2..4, which never change after start-up.
#pragma once
#include <cstdint>

#include "fx/sprite_stamp.h"

constexpr int kDotColumns = 43;                       // 40 drawn, 3 hidden
constexpr int kDotRows = 19;                          // 18 drawn, 1 hidden
constexpr int kDotCells = kDotColumns * kDotRows;     // 817, cell index 43 row + column
constexpr int kLatticeColumns = 40;
constexpr int kLatticeRows = 18;
constexpr uint8_t kDotEmpty = 5;                      // reset value; 3 and above are empty
constexpr int kParticleMaxSize = 254;                 // a particle pops from size 0 to 254

// Storage for one padded particle stamp of every size 2..254 (intensity 255 - size) per map.
constexpr int32_t ParticleStampBytes() {
  int32_t total = 0;
  for (int32_t m = 2; m <= kParticleMaxSize; ++m) total += (m / 2 * 2) * ((m / 2 * 2 + 15) & ~15);
  return total;
}

struct DotMatrixState {
  uint8_t grid[kDotCells];       // cell values, 0..2 visible dots
  uint8_t pattern[kDotCells];    // the stored dot picture (3 = empty), loaded on first use
  int32_t initialised;           // 1 after the first reset
  float nextStepTime;            // DemoTime of the next streaming step, in ms
  int32_t patternLoaded;
  int32_t phases[kDotCells];     // particle phases 0..32767
  int32_t seeded;                // 1 after the first seeding
  int32_t seedTime;              // DemoTime of the seeding
  int32_t latticeRowY[kLatticeRows];  // y of each lattice row
  int32_t latticeRowsBuilt;
  // The three dot images (maps 2, 3, 4) pre-scaled for the size and intensity drawn last.
  LazyStamp stamps[3];
  uint8_t stampStorage[3][kStampMaxEdge * kStampMaxEdge];
  // This frame's visible dots by value and lattice row: their columns, and how many.
  uint8_t dotColumns[3][kLatticeRows][kLatticeColumns];
  int32_t dotCount[3][kLatticeRows];
  int32_t stampSize;             // -1: not built
  int32_t stampIntensity;
  // Particles of size m always have intensity 255 - m, so each (map, size) stamp is
  // built on first use and kept.
  SpriteStamp particleStamps[3][kParticleMaxSize + 1];
  uint8_t particleStampBuilt[3][kParticleMaxSize + 1];
  uint8_t particleStampStorage[3][ParticleStampBytes()];
};
extern DotMatrixState DotMatrix;

// Lattice position of column c (0..39), row r (0..17): x = 7 + 16c, y = nearest(15.5r + 7).
int32_t LatticeX(int32_t column);
int32_t LatticeY(int32_t row);

// Every cell becomes 5, the grid counts as initialised, the next step is due at DemoTime.
void ResetDotGrid();
// One streaming step: a random row moves right by one cell and gets a new cell 0.
// Takes three or four random draws, always in the same order.
void StepDotGrid();
// Catches the grid up to DemoTime (resetting it on first use), then draws it.
// mode 0: subtracted, size by the growth law; 1: added, size 15; 2: subtracted, size 25.
void DrawDotGrid(uint8_t* target, int32_t mode);
// Dot size growth for mode 0 at a DemoTime (the grid draws nothing below -14 until 65 s).
int32_t DotGrowth(int32_t demoTime);

// Builds every particle stamp now (start-up), instead of on first use, where the particle
// field's first frames would build dozens each.
void BuildParticleStamps();
// Fills the particle phases from the random source and remembers DemoTime.
void SeedParticleField();
// Seeds on first use, then pops each particle as a sprite growing to 254 while it fades.
void DrawParticleField(uint8_t* target);
