// Dot matrix: reset and catch-up, the random draws of a step, the growth law, the stored
// pattern, the drawing modes and the particle sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "data/embedded_data.h"
#include "display/frame.h"
#include "fx/dot_matrix.h"
#include "render/radial_maps.h"
#include "render/random.h"
#include "render/scene_assets.h"
#include "render/sprites.h"
#include "timeline/clock.h"

namespace {

// Each test puts the global DotMatrix into a known state, sets DemoTime, calls a step or draw
// function and compares the state or a whole canvas with what is expected. SetUp restores the
// state and the random source, so the expected random values count from the source's first one.
// Expected pictures come from the plain sprite calls, which pins position, size, intensity and map
// choice. A draw first catches up on due steps; QuietGrid avoids that by resetting at the very
// time that is drawn.
class SceneDotMatrix : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(&DotMatrix, 0, sizeof DotMatrix);  // too big for a temporary
    ResetRandom();
    BuildRadialMaps(Assets.maps);
  }
  // A grid that is running and due for no step at `time`, holding only `dots`.
  void QuietGrid(int32_t time, std::initializer_list<std::pair<int, uint8_t>> dots) {
    // DemoTime must be set before the reset, which takes it as the next step time, and the dots
    // must come after the reset, which empties the grid.
    DemoTime = time;
    ResetDotGrid();
    for (auto [cell, value] : dots) DotMatrix.grid[cell] = value;
  }
  std::vector<uint8_t> Blank(uint8_t v) const { return std::vector<uint8_t>(kCanvasBytes, v); }
};

TEST_F(SceneDotMatrix, LatticeRows) {
  // The rows fit 7 + 15.5 * r with halves rounded to the even neighbour: row 1 is 22.5 -> 22, row
  // 3 is 53.5 -> 54. Columns stand 16 apart, so column 39 is at 7 + 624 = 631.
  const int32_t rows[kLatticeRows] = {7,   22,  38,  54,  69,  84,  100, 116, 131,
                                      146, 162, 178, 193, 208, 224, 240, 255, 270};
  for (int r = 0; r < kLatticeRows; ++r) EXPECT_EQ(LatticeY(r), rows[r]) << r;
  EXPECT_EQ(LatticeX(0), 7);
  EXPECT_EQ(LatticeX(39), 631);
}

TEST_F(SceneDotMatrix, FirstDrawResetsAndTakesNoStep) {
  DemoTime = -300;
  std::vector<uint8_t> canvas = Blank(255);
  DrawDotGrid(canvas.data(), 0);
  EXPECT_EQ(DotMatrix.initialised, 1);
  EXPECT_EQ(DotMatrix.nextStepTime, -300.0f);
  for (uint8_t v : DotMatrix.grid) ASSERT_EQ(v, kDotEmpty);
  EXPECT_EQ(NextRandom(), 30450);  // the source is untouched
  EXPECT_EQ(canvas, Blank(255));
}

TEST_F(SceneDotMatrix, EveryRandomDrawOfAStepIsTaken) {
  // The first source values are 30450, 9396, 11541, 24276, 19035: row 30450 % 19 = 12.
  struct Step {
    int32_t time;
    int cell0;
    int32_t nextValue;  // the source's next value after the step
  };
  // Cell 0 gets a source value modulo limit + 4, and values of 3 and above are empty, so a high
  // limit keeps dots sparse: 9396 % 104 = 36 is no dot. After 86 s a further draw replaces that
  // value and after 94 s yet another, but the earlier draws are still used up.
  const Step steps[] = {
      {0, 9396 % 104, 11541},    // limit 100
      {10000, 9396 % 54, 11541},  // limit 50
      {86000, 9396 % 9, 11541},   // limit 5; not yet past 86 s
      {86001, 11541 % 3, 24276},
      {94001, 24276 % 5, 19035},
      {99001, kDotEmpty, 19035},  // all draws taken, cell 0 emptied anyway
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    ResetRandom();
    DemoTime = s.time;
    ResetDotGrid();
    uint8_t* row = DotMatrix.grid + 12 * kDotColumns;
    // Distinct values show that the whole row moves one cell to the right and its last value drops
    // off.
    for (int c = 0; c < kDotColumns; ++c) row[c] = static_cast<uint8_t>(c);
    StepDotGrid();
    EXPECT_EQ(row[0], s.cell0);
    for (int c = 1; c < kDotColumns; ++c) ASSERT_EQ(row[c], c - 1);
    EXPECT_EQ(DotMatrix.grid[11 * kDotColumns + 5], kDotEmpty);  // other rows keep still
    EXPECT_EQ(NextRandom(), s.nextValue);
  }
}

TEST_F(SceneDotMatrix, LongPauseCatchesUpInOneFrame) {
  DemoTime = 40939;
  ResetDotGrid();
  // Steps are 10 ms apart, so the 25,061 ms pause needs 2507 of them and ends at 66,009, the first
  // step time not below DemoTime.
  const float before = DotMatrix.nextStepTime;
  DemoTime = 66000;
  std::vector<uint8_t> canvas = Blank(0);
  DrawDotGrid(canvas.data(), 1);
  const float after = DotMatrix.nextStepTime;
  EXPECT_GE(after, 66000.0f);
  EXPECT_LT(after, 66010.0f);
  EXPECT_NEAR((after - before) / 10.0f, 2507.0f, 1.0f);
}

TEST_F(SceneDotMatrix, GrowthLaw) {
  // The values fit (t - 17000) squared / 20000 up to 20 s, then the square of a root that falls
  // from 14 by 1 every 300 ms and stays at 2, then 4 - (t - 40000) / 40 from 40 s to 65 s. At
  // 40,740 ms that is 4 - 18.5 = -14.5, rounded to -14.
  const std::pair<int32_t, int32_t> growth[] = {
      {-300, 0},   {17000, 0},  {19999, 450}, {20000, 196}, {21500, 81},  {23599, 4},
      {23600, 4},  {30000, 4},  {40000, 4},   {40001, 4},   {40740, -14}, {40741, -15},
      {65000, -621}, {65001, 0}, {100000, 0}};
  for (auto [time, g] : growth) EXPECT_EQ(DotGrowth(time), g) << time;
}

TEST_F(SceneDotMatrix, StoredPatternReplacesTheGridBetween20And30Seconds) {
  const EmbeddedFile* file = FindEmbeddedFile("dots.raw");
  for (int32_t time : {20000, 25000, 29999}) {
    SCOPED_TRACE(time);
    DemoTime = time - 2000;
    ResetDotGrid();
    DemoTime = time;  // 200 steps to catch up first
    std::vector<uint8_t> canvas = Blank(255);
    DrawDotGrid(canvas.data(), 0);
    EXPECT_EQ(std::memcmp(DotMatrix.grid, DotMatrix.pattern, kDotCells), 0);
    if (file && file->size >= static_cast<size_t>(kDotCells)) {
      EXPECT_EQ(std::memcmp(DotMatrix.pattern, file->bytes, kDotCells), 0);
    }
  }
  DemoTime = 30000;
  ResetDotGrid();
  std::vector<uint8_t> canvas = Blank(255);
  DrawDotGrid(canvas.data(), 0);
  for (uint8_t v : DotMatrix.grid) ASSERT_EQ(v, kDotEmpty);
}

TEST_F(SceneDotMatrix, ModesDrawOneSpritePerVisibleCell) {
  struct Mode {
    int32_t mode;
    int32_t time;
    bool add;
    int32_t size;
    uint8_t intensity;
    uint8_t background;
  };
  // In mode 0 the size is 15 plus the growth, 15 + 200 = 215 at 19 s; the other modes have a fixed
  // size. Adding starts from black and subtracting from white, so that the sprite can show.
  const Mode modes[] = {{0, 10000, false, 15, 255, 255}, {0, 19000, false, 215, 255, 255},
                        {0, 35000, false, 19, 255, 255},
                        {1, 70000, true, 15, 127, 0},    {2, 90000, false, 25, 63, 255}};
  const int column = 3, row = 5;
  for (uint8_t value : {0, 1, 2}) {
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << "mode " << m.mode << " value " << int(value));
      QuietGrid(m.time, {{row * kDotColumns + column, value}});
      std::vector<uint8_t> drawn = Blank(m.background), expected = Blank(m.background);
      DrawDotGrid(drawn.data(), m.mode);
      const uint8_t* map = Assets.maps[value + 2];
      if (m.add) DrawSpriteAdd(55, 84, m.size, m.intensity, map, expected.data());
      else DrawSpriteSub(55, 84, m.size, m.intensity, map, expected.data());
      EXPECT_EQ(drawn, expected);
      EXPECT_NE(drawn, Blank(m.background));
    }
  }
}

// Crowded grids at every kind of dot size must give exactly one sprite call per dot, in
// grid order, whatever the background.
TEST_F(SceneDotMatrix, CrowdedGridsEqualOneSpritePerDot) {
  struct Frame {
    int32_t time, mode;
  };
  const Frame frames[] = {{10000, 0}, {18000, 0}, {19000, 0}, {19999, 0}, {70000, 1}, {90000, 2}};
  std::mt19937 rng(5);
  for (const Frame& f : frames) {
    for (int density : {3, 9}) {
      SCOPED_TRACE(testing::Message() << f.time << " mode " << f.mode << " density " << density);
      QuietGrid(f.time, {});
      // Density 3 makes every cell a dot, 9 about one in three. Cells outside the lattice are
      // filled too and must not reach the picture.
      for (uint8_t& cell : DotMatrix.grid) cell = static_cast<uint8_t>(rng() % density);
      std::vector<uint8_t> drawn(kCanvasBytes);
      for (uint8_t& p : drawn) p = static_cast<uint8_t>(rng());
      std::vector<uint8_t> expected = drawn;
      DrawDotGrid(drawn.data(), f.mode);
      const int32_t size = f.mode == 0 ? DotGrowth(f.time) + 15 : f.mode == 1 ? 15 : 25;
      const uint8_t intensity = f.mode == 0 ? 255 : f.mode == 1 ? 127 : 63;
      for (int r = 0; r < kLatticeRows; ++r) {
        for (int c = 0; c < kLatticeColumns; ++c) {
          // Reading the grid after the draw is valid because no step was due and these times lie
          // outside the stored pattern's window.
          const uint8_t v = DotMatrix.grid[r * kDotColumns + c];
          if (v > 2) continue;
          (f.mode == 1 ? DrawSpriteAdd : DrawSpriteSub)(LatticeX(c), LatticeY(r), size, intensity,
                                                        Assets.maps[v + 2], expected.data());
        }
      }
      ASSERT_EQ(drawn, expected);
    }
  }
}

TEST_F(SceneDotMatrix, EmptyAndHiddenCellsAndTinyDotsDrawNothing) {
  struct Quiet {
    int32_t time;
    std::initializer_list<std::pair<int, uint8_t>> dots;
  };
  // A dot's size is growth + 15, so at 64,000 ms it is 4 - 600 + 15 = -581 and must draw nothing,
  // just as sizes 0 and 1 do.
  const Quiet cases[] = {
      {10000, {{0, 3}, {1, 4}, {2, 5}, {3, 200}}},  // values 3 and above are empty
      {10000, {{40, 0}, {18 * kDotColumns, 1}}},    // column 40 and row 18 are never shown
      {40740, {{0, 0}, {50, 1}, {100, 2}}},         // growth -14: size 1
      {40741, {{0, 0}, {50, 1}, {100, 2}}},         // growth -15: nothing at all
      {64000, {{0, 0}, {50, 1}, {100, 2}}},
  };
  for (const Quiet& q : cases) {
    SCOPED_TRACE(q.time);
    QuietGrid(q.time, q.dots);
    std::vector<uint8_t> canvas = Blank(255);
    DrawDotGrid(canvas.data(), 0);
    EXPECT_EQ(canvas, Blank(255));
  }
}

TEST_F(SceneDotMatrix, ParticlesSwellWhileTheyFade) {
  struct Particle {
    int32_t phase;
    int32_t elapsedMs;
    int32_t size;  // expected sprite size, 0: none
  };
  // The size is (phase + elapsed / 10) modulo 4096, and only 2 to 254 leave a mark: 4000 + 99 =
  // 4099 wraps to 3, while 4095 + 2 wraps to 1 and draws nothing.
  const Particle particles[] = {{0, 0, 0},       {1, 0, 0},       {2, 0, 2},   {0, 1000, 100},
                                {4000, 990, 3},  {4095, 10, 0},   {4095, 20, 0}, {4000, 1000, 4},
                                {254, 0, 254},   {255, 0, 0},     {100, 40960, 100}};
  for (const Particle& p : particles) {
    SCOPED_TRACE(testing::Message() << p.phase << " +" << p.elapsedMs);
    // This phase is 3967 modulo 4096, which stays above 254 for every elapsed time used here, so
    // only the particle set next can show.
    std::memset(DotMatrix.phases, 0x7f, sizeof DotMatrix.phases);  // 2139062143: resting
    DotMatrix.phases[2 * kDotColumns + 1] = p.phase;
    DotMatrix.seeded = 1;
    DotMatrix.seedTime = 82000;
    DemoTime = 82000 + p.elapsedMs;
    std::vector<uint8_t> drawn = Blank(0), expected = Blank(0);
    DrawParticleField(drawn.data());
    if (p.size > 0)
      DrawSpriteAdd(23, 38, p.size, static_cast<uint8_t>(255 - p.size), Assets.maps[2 + p.phase % 3],
                    expected.data());
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(SceneDotMatrix, FirstParticleDrawSeedsFromTheSourceInOrder) {
  DemoTime = 82000;
  std::vector<uint8_t> canvas = Blank(0);
  DrawParticleField(canvas.data());
  EXPECT_EQ(DotMatrix.seeded, 1);
  EXPECT_EQ(DotMatrix.seedTime, 82000);
  // The phases are the source's raw values in cell order, not reduced to the 4096 range.
  const int32_t first[] = {30450, 9396, 11541, 24276, 19035, 18976, 13412, 18106};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DotMatrix.phases[i], first[i]);
}

}  // namespace
