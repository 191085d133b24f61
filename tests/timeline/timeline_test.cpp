// The scene script: segment choice, computed levels and palettes at the landmarks, the
// closing dissolve, the one-shot set-ups and the tail past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "display/frame.h"
#include "fx/blur.h"
#include "fx/dot_matrix.h"
#include "fx/scene_state.h"
#include "fx/text_overlay.h"
#include "render/scene_assets.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

namespace {

using Buffer = std::vector<uint8_t>;

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetUpScenes());
    frame_.assign(kScreenWidth * kScreenHeight, 0);
    // Distinct ramps, so that every palette step is visible whatever the stored content.
    for (int i = 0; i < kPaletteBytes; ++i) {
      Scene.backdropPalette[i] = static_cast<uint8_t>(i / 3);
      Scene.logoPalette[i] = static_cast<uint8_t>(255 - i / 3);
      Scene.fontPalette[i] = static_cast<uint8_t>(i * 5);
    }
  }
  void Frame(int32_t t) {
    DemoTime = t;
    RunTimeline(frame_.data());
  }
  // Frames at 60 per second from `from` up to (not including) `to`.
  void Step(int32_t from, int32_t to) {
    for (int64_t k = 0;; ++k) {
      int32_t t = from + static_cast<int32_t>(k * 1000 / 60);
      if (t >= to) break;
      Frame(t);
    }
  }
  // No text over the scenes, so the canvas shows the segments' own output.
  static void SilenceText() {
    for (TextEntry& e : TextSchedule.entries) e.text = "";
  }
  static Buffer Canvas() { return Buffer(Scene.canvas, Scene.canvas + kCanvasBytes); }
  static std::array<uint32_t, 256> Table() {
    std::array<uint32_t, 256> t;
    std::copy(PaletteTable, PaletteTable + 256, t.begin());
    return t;
  }
  static uint32_t Mix(const uint8_t* a, const uint8_t* b, int i, int w) {
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) c = c << 8 | ((a[3 * i + k] * w + b[3 * i + k] * (256 - w)) >> 8);
    return c;
  }
  std::vector<uint32_t> frame_;
};

TEST(Timeline, SegmentBounds) {
  const struct {
    int32_t t, segment;
  } cases[] = {{INT32_MIN, 1}, {-300, 1},      {19999, 1},  {20000, 2},     {40939, 2},
               {40940, 3},     {65999, 3},     {66000, 4},  {81999, 4},     {82000, 5},
               {112999, 5},    {113000, 6},    {128119, 6}, {128120, 7},    {179199, 7},
               {179200, 8},    {299999, 8},    {300000, 0}, {INT32_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(SegmentAt(c.t), c.segment) << c.t;
}

TEST(Timeline, CrossingSpritesPassTheCentreOnTime) {
  EXPECT_EQ(CrossingSpriteX(140000, 140000, +1), 320);
  EXPECT_EQ(CrossingSpriteX(128120, 140000, +1), -1660);  // wholly off the left edge
  EXPECT_EQ(CrossingSpriteX(155000, 155000, -1), 320);
  EXPECT_EQ(CrossingSpriteX(149000, 155000, -1), 1320);
  EXPECT_EQ(CrossingSpriteX(170006, 170000, +1), 321);
}

TEST_F(TimelineTest, LevelsAtTheLandmarks) {
  const struct {
    int32_t t, level;
  } cases[] = {
      {60100, 5},     {65120, 256},    {109014, 0},     {109015, -1},   {113000, 255},
      {118000, 155},  {119400, 127},   {123000, 127},   {127000, 200},  {174000, 0},
      {174018, -1},   {179199, -288},
  };
  for (const auto& c : cases) {
    Frame(c.t);
    EXPECT_EQ(Timeline.level, c.level) << c.t;
  }
}

TEST_F(TimelineTest, PaletteFadesOfSegmentsTwoAndThree) {
  Frame(20000);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(PaletteTable[i], Mix(Scene.logoPalette, Scene.logoPalette, i, 0)) << i;
  Frame(60000);  // level 0: the logo palette stays
  for (int i = 0; i < 256; ++i) ASSERT_EQ(PaletteTable[i], Mix(Scene.logoPalette, Scene.logoPalette, i, 0)) << i;
  Frame(60100);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(PaletteTable[i], Mix(Scene.backdropPalette, Scene.logoPalette, i, 5)) << i;
  Frame(65500);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(PaletteTable[i], Mix(Scene.backdropPalette, Scene.logoPalette, i, 256)) << i;
}

TEST_F(TimelineTest, BackgroundOfSegmentSixFalls) {
  SilenceText();
  for (auto [t, background] : {std::pair{113000, 255}, {118000, 155}, {119400, 127}}) {
    Frame(t);
    // The backdrop's black silhouette covers most of the image: the fill shows there.
    std::array<int, 256> counts{};
    for (int i = 0; i < kCanvasBytes; ++i) ++counts[Scene.canvas[i]];
    counts[0] = 0;  // the cleared border
    EXPECT_EQ(std::max_element(counts.begin(), counts.end()) - counts.begin(), background) << t;
  }
}

TEST_F(TimelineTest, ClosingDissolveRadiiAndFade) {
  SilenceText();
  for (int i = 0; i < kCreditsPictureBytes; ++i) Scene.creditsPicture[i] = static_cast<uint8_t>(i * 7919 >> 3);
  Frame(179200);  // the credits page goes into the hold buffer
  const Buffer hold(Scene.holdBuffer, Scene.holdBuffer + kCanvasBytes);
  const struct {
    int32_t t, columnRadius, rowRadius;
  } cases[] = {{190000, 0, 0}, {190005, 0, 0}, {190006, 0, 1}, {190011, 0, 1}, {190012, 1, 1},
               {190018, 1, 2}, {192000, 166, 167}};
  for (const auto& c : cases) {
    Frame(c.t);
    Buffer columns(kCanvasBytes), expected(kCanvasBytes);
    BlurColumns(c.columnRadius, hold.data(), columns.data());
    BlurRows(c.rowRadius, columns.data(), expected.data());
    for (int y = 1; y < kCanvasHeight - 1; ++y)
      for (int x = 1; x < kCanvasWidth - 1; ++x)
        ASSERT_EQ(Scene.canvas[y * kCanvasWidth + x], expected[y * kCanvasWidth + x])
            << c.t << ": " << x << ", " << y;
    int level = 256 - c.columnRadius;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* p = Scene.backdropPalette + 3 * i;
      uint32_t dimmed = uint32_t((p[0] * level) >> 8) << 16 | ((p[1] * level) >> 8) << 8 | ((p[2] * level) >> 8);
      ASSERT_EQ(PaletteTable[i], dimmed) << c.t << " " << i;
    }
  }
  Frame(193059);
  EXPECT_NE(PaletteTable[255], 0u);
  for (int32_t t : {193060, 250000, 299999}) {
    Frame(t);
    EXPECT_TRUE(std::all_of(PaletteTable, PaletteTable + 256, [](uint32_t c) { return c == 0; })) << t;
  }
}

TEST_F(TimelineTest, PastTheEndOnlyTheTailRuns) {
  Frame(299990);
  const Buffer canvas = Canvas(), hold(Scene.holdBuffer, Scene.holdBuffer + kCanvasBytes),
               layer(Scene.layerBuffer, Scene.layerBuffer + kCanvasBytes);
  const auto table = Table();
  const TimelineState before = Timeline;
  for (int32_t t : {300000, 300017, 1000000}) {
    std::fill(frame_.begin(), frame_.end(), 0xABCDEF);
    Frame(t);
    EXPECT_EQ(Canvas(), canvas) << t;
    EXPECT_EQ(Buffer(Scene.holdBuffer, Scene.holdBuffer + kCanvasBytes), hold);
    EXPECT_EQ(Buffer(Scene.layerBuffer, Scene.layerBuffer + kCanvasBytes), layer);
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(Timeline.stageMarker, before.stageMarker);
    EXPECT_EQ(Timeline.level, before.level);
    // The expansion still runs: the band is rewritten, the rest of FrameImage is not.
    EXPECT_EQ(frame_[kBandTop * kScreenWidth + 320], PaletteTable[canvas[320]]);
    EXPECT_EQ(frame_[0], 0xABCDEFu);
  }
}

TEST_F(TimelineTest, TimesFarOutsideTheScriptAreSafe) {
  // Segment 1 has no lower bound and the tail no upper one.
  for (int32_t t : {INT32_MIN, INT32_MIN + 17999, INT32_MAX}) {
    Frame(t);
    EXPECT_EQ(frame_[kBandTop * kScreenWidth], 0u) << t;
  }
}

TEST_F(TimelineTest, HoldBufferFreezesOnceOnEnteringSegmentSix) {
  Step(112900, 113000);
  const Buffer lastParticles(Scene.layerBuffer, Scene.layerBuffer + kCanvasBytes);
  Step(113000, 124500);  // past 123,000 the hold buffer is copied back and drawn over
  EXPECT_EQ(Timeline.stageMarker, 5);
  EXPECT_EQ(Buffer(Scene.holdBuffer, Scene.holdBuffer + kCanvasBytes), lastParticles);
  EXPECT_TRUE(std::all_of(Assets.maps[0], Assets.maps[0] + kTextureMapSize, [](uint8_t v) { return v == 255; }));
  Frame(128120);
  EXPECT_EQ(Timeline.stageMarker, 6);
  EXPECT_TRUE(std::all_of(Assets.maps[0], Assets.maps[0] + kTextureMapSize, [](uint8_t v) { return v == 31; }));
}

TEST_F(TimelineTest, DotGridResetsOnlyAfterSegmentFour) {
  auto allEmpty = [] {
    return std::all_of(DotMatrix.grid, DotMatrix.grid + kDotCells, [](uint8_t v) { return v == kDotEmpty; });
  };
  // Through segment 4: segment 5 starts from an empty grid and fills it from the left.
  Frame(30000);
  Frame(81000);
  Frame(82000);
  EXPECT_EQ(Timeline.dotGridMarker, 2);
  EXPECT_TRUE(allEmpty());
  Step(82017, 82500);
  EXPECT_FALSE(allEmpty());
  EXPECT_EQ(Timeline.dotGridMarker, 2);
}

TEST_F(TimelineTest, JumpOverSegmentFourLeavesTheDotGridAsItWas) {
  Frame(30000);
  Frame(82000);  // catches up from 30 s without a reset
  EXPECT_EQ(Timeline.dotGridMarker, 2);
  EXPECT_FALSE(std::all_of(DotMatrix.grid, DotMatrix.grid + kDotCells, [](uint8_t v) { return v == kDotEmpty; }));
}

}  // namespace

// The overlay keeps the last strip it drew and draws it again only for another line, level
// or column: frame by frame over a poem line's rise, its full strength and its fall, and
// over the credits (six lines a frame, each evicting the last), it stamps what a strip drawn
// afresh for every frame gives.
TEST_F(TimelineTest, TextOverlayWithItsKeptStripEqualsOneDrawnAfresh) {
  const TextEntry& first = TextSchedule.entries[0];
  for (auto [from, to] : {std::pair{first.start - 3100, first.start + 3100}, {187000, 189500}}) {
    for (int32_t t = from; t < to; t += 17) {
      Buffer kept(kCanvasBytes, 90), fresh(kCanvasBytes, 90);
      DrawTextOverlay(static_cast<float>(t), kept.data());
      TextSchedule.stripText = nullptr;
      DrawTextOverlay(static_cast<float>(t), fresh.data());
      ASSERT_EQ(kept, fresh) << t;
    }
  }
}
