// Timed overlays: one event per frame, the spin rates the title events set, strip
// weights and transparency, the tile corner cycle and the tile clamp.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame.h"
#include "fx/mesh_scenes.h"
#include "fx/picture_overlays.h"
#include "fx/scene_state.h"
#include "timeline/clock.h"

namespace {

// Most tests set an event counter or DemoTime, draw strips or tiles over a canvas of value 200 and
// check single pixels. The counters in Overlays carry the timeline from frame to frame: a draw
// moves its counter on by at most one event, and the new count decides which strip or tile shows,
// where it goes and which spin rates are passed to MeshScenes. A test can therefore start in the
// middle of the show by setting a count.
class SceneOverlays : public testing::Test {
 protected:
  void SetUp() override {
    Overlays = {};
    MeshScenes.spin = {};
    // Strip 0 holds 10 + column % 7 and strip 1 holds 20 + column % 5, each with every
    // eighth pixel transparent.
    for (int i = 0; i < 2 * kTitleStripBytes; ++i) {
      const int strip = i / kTitleStripBytes, column = i % 640;
      // The value 0 marks a transparent pixel; the others differ by strip and column, so that a
      // wrong strip or offset shows.
      strips[i] = column % 8 == 0 ? 0 : static_cast<uint8_t>(strip ? 20 + column % 5 : 10 + column % 7);
    }
    Scene.titleStripsPicture = strips.data();
    for (int k = 0; k < kTileCount; ++k) {
      tiles[k].assign(kTileSize * kTileSize, static_cast<uint8_t>(100 + k));
      // Scene gets a raw pointer into the vector, so the vector must be filled before data() is
      // taken and not resized afterwards.
      Scene.tiles[k] = tiles[k].data();
    }
  }
  uint8_t At(int x, int y) const { return canvas[y * kCanvasWidth + x]; }

  std::vector<uint8_t> strips = std::vector<uint8_t>(2 * kTitleStripBytes);
  std::vector<uint8_t> tiles[kTileCount];
  std::vector<uint8_t> canvas = std::vector<uint8_t>(kCanvasBytes, 200);
};

TEST_F(SceneOverlays, TitleEventsAreTakenOnePerFrameAndSetTheSpinRates) {
  struct Frame {
    int32_t time;
    int32_t titleCount;
    int32_t rateZ;
  };
  // Two events are due on the first frame of the second scene.
  const Frame frames[] = {{20000, 1, 0}, {20016, 2, 60}, {20032, 2, 60}, {21461, 3, -60},
                          {21998, 4, 0},  {50000, 5, 60}};
  for (const Frame& f : frames) {
    DemoTime = f.time;
    DrawTitleStrips(canvas.data());
    EXPECT_EQ(Overlays.titleCount, f.titleCount) << f.time;
    EXPECT_EQ(MeshScenes.spin.rateX, 45);
    EXPECT_EQ(MeshScenes.spin.rateY, 50);
    EXPECT_EQ(MeshScenes.spin.rateZ, f.rateZ) << f.time;
  }
}

TEST_F(SceneOverlays, TheSentinelIsNeverPassed) {
  Overlays.titleCount = kTitleEventCount;
  Overlays.tileCount = kTileEventCount;
  // This is far beyond the last event, so a draw that failed to stop at the sentinel would raise
  // the counts.
  DemoTime = 2000000;
  DrawTitleStrips(canvas.data());
  DrawTileFlashes(canvas.data());
  EXPECT_EQ(Overlays.titleCount, kTitleEventCount);
  EXPECT_EQ(Overlays.tileCount, kTileEventCount);
  EXPECT_EQ(kTitleEvents[kTitleEventCount], kEventSentinel);
  EXPECT_EQ(kTileEvents[kTileEventCount], kEventSentinel);
}

TEST_F(SceneOverlays, NoStripsUntilAfterTheTwentySecondEvent) {
  Overlays.titleCount = 21;
  // An event at exactly DemoTime is not yet due: at 30,726 ms the count stays 21, and one
  // millisecond later the event is taken.
  DemoTime = 30726;
  DrawTitleStrips(canvas.data());
  EXPECT_EQ(Overlays.titleCount, 21);
  EXPECT_EQ(canvas, std::vector<uint8_t>(kCanvasBytes, 200));
}

TEST_F(SceneOverlays, LatestStripFullyShownAndTheOtherFadedOut) {
  Overlays.titleCount = 21;
  DemoTime = 30727;  // takes event 22 (30726): weight 0 for strip 0, 491 -> 256 for strip 1
  DrawTitleStrips(canvas.data());
  ASSERT_EQ(Overlays.titleCount, 22);
  // Column 8 is transparent and lets the canvas through. Strip 0 covers rows 1 to 40, so rows 0
  // and 41 must keep their 200, as must row 239, where strip 1 begins.
  for (int x : {1, 8, 9, 300, 639}) {
    const uint8_t v = strips[x];
    EXPECT_EQ(At(x, 1), v ? v : 200) << x;
    EXPECT_EQ(At(x, 40), v ? v : 200) << x;
    EXPECT_EQ(At(x, 239), 200) << x;
  }
  EXPECT_EQ(At(5, 0), 200);
  EXPECT_EQ(At(5, 41), 200);
}

TEST_F(SceneOverlays, OddCountFlashesStripOneAndFadesStripZero) {
  Overlays.titleCount = 22;
  DemoTime = 31726;  // takes event 23 (31725); event 22 was 1000 ms ago
  DrawTitleStrips(canvas.data());
  ASSERT_EQ(Overlays.titleCount, 23);
  EXPECT_EQ(At(1, 239), strips[kTitleStripBytes + 1]);
  EXPECT_EQ(At(1, 278), strips[kTitleStripBytes + 1]);
  EXPECT_EQ(At(1, 1), 200);
  EXPECT_EQ(At(1, 279), 200);
}

TEST_F(SceneOverlays, BlendWeightsAndTransparentPixels) {
  struct Blend {
    int32_t weight;
    int expected;  // for strip value 11 over 200
  };
  // The weight is the canvas's share out of 256 and is clamped, so -5 acts as 0 and 300 as 256. At
  // 64 the sum is 2112 + 12800 = 14912, and >> 8 gives 58.
  const Blend blends[] = {{0, 11}, {256, 200}, {128, (11 * 128 + 200 * 128) >> 8},
                          {64, (11 * 192 + 200 * 64) >> 8}, {-5, 11}, {300, 200}};
  for (const Blend& b : blends) {
    SCOPED_TRACE(b.weight);
    std::fill(canvas.begin(), canvas.end(), 200);
    BlendTitleStrip(b.weight, 0, canvas.data());
    EXPECT_EQ(At(1, 1), b.expected);  // strip value 10 + 1 % 7 = 11
    EXPECT_EQ(At(0, 1), 200);         // transparent strip pixel
    EXPECT_EQ(At(8, 17), 200);
  }
}

TEST_F(SceneOverlays, TilesHopClockwiseOneEventPerFrame) {
  struct Frame {
    int32_t time;
    int32_t tileCount;
    int x, y;  // where the tile is (-1: no tile)
    int tile;
  };
  // Corner and tile both follow count - 1 modulo 4, so the fifth event is back at the top left
  // with tile 0. The last frame still counts its event but draws no tile.
  const Frame frames[] = {
      {81000, 0, -1, -1, -1}, {82000, 1, 0, 0, 0},   {83500, 2, 575, 0, 1},
      {83600, 3, 575, 215, 2}, {83616, 4, 0, 215, 3}, {84600, 5, 0, 0, 0},
      {112701, 6, -1, -1, -1},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.time);
    std::fill(canvas.begin(), canvas.end(), 200);
    DemoTime = f.time;
    DrawTileFlashes(canvas.data());
    EXPECT_EQ(Overlays.tileCount, f.tileCount);
    if (f.x < 0) {
      EXPECT_EQ(canvas, std::vector<uint8_t>(kCanvasBytes, 200));
      continue;
    }
    EXPECT_EQ(At(f.x, f.y), 100 + f.tile);
    EXPECT_EQ(At(f.x + 63, f.y + 63), 100 + f.tile);
    if (f.x > 0) {
      EXPECT_EQ(At(f.x - 1, f.y), 200);
    }
    if (f.x + 64 < kCanvasWidth) {
      EXPECT_EQ(At(f.x + 64, f.y), 200);
    }
  }
}

TEST_F(SceneOverlays, DrawTileClampsIntoTheImage) {
  struct Clamp {
    int32_t x, y, left, top;
  };
  // Left is limited to 0..575 and top to 0..215, so a tile ends at column 638 and row 278 at the
  // latest, and the last column and row stay free.
  const Clamp clamps[] = {{600, -10, 575, 0}, {-5, 300, 0, 215}, {10, 20, 10, 20}};
  for (const Clamp& c : clamps) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    std::fill(canvas.begin(), canvas.end(), 200);
    DrawTile(c.x, c.y, tiles[2].data(), canvas.data());
    EXPECT_EQ(At(c.left, c.top), 102);
    EXPECT_EQ(At(c.left + 63, c.top + 63), 102);
    if (c.left > 0) {
      EXPECT_EQ(At(c.left - 1, c.top), 200);
    }
    if (c.top + 64 < kCanvasHeight) {
      EXPECT_EQ(At(c.left, c.top + 64), 200);
    }
  }
}

}  // namespace
