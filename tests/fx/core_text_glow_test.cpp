// The glow stamps of the text overlay: thresholds, styles, shadow order and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/blur.h"
#include "fx/scene_state.h"
#include "fx/text_glow.h"
#include "fx/text_overlay.h"

namespace {

// One byte per strip pixel, in rows as wide as the canvas, so strip and canvas share the same
// column arithmetic.
constexpr int kStrip = kCanvasWidth * kTextStripRows;
// Byte distance from a pixel to its shadow: two rows down and two columns right. Added to a flat
// index, it carries columns 638 and 639 over to columns 0 and 1, three rows down.
constexpr int kShadow = 2 * kCanvasWidth + 2;

using Glow = void (*)(int32_t, int32_t, const uint8_t*, uint8_t*);

// The strip starts empty and the canvas uniform, so every canvas byte that differs from the
// background was written by the glow under test.
struct Stamp {
  std::vector<uint8_t> strip = std::vector<uint8_t>(kStrip, 0);
  std::vector<uint8_t> canvas;
  explicit Stamp(uint8_t background) : canvas(kCanvasBytes, background) {}
  // Rows here count within the strip, while At counts canvas rows; the two agree only when the
  // glow is stamped at row 0. Neither checks its range.
  void Put(int column, int row, uint8_t v) { strip[row * kCanvasWidth + column] = v; }
  uint8_t At(int column, int row) const { return canvas[row * kCanvasWidth + column]; }
};

TEST(TextGlow, SharpPathThresholdStylesAndMemoryOrder) {
  struct Case {
    const char* name;
    Glow glow;
    uint8_t background, value;
    uint8_t text, shadow;  // at (20, 0) and at its shadow (22, 2)
  } cases[] = {
      {"light, value 1 ignored", GlowTextLight, 100, 1, 100, 100},
      {"dark, value 1 ignored", GlowTextDark, 100, 1, 100, 100},
      {"light, value 2", GlowTextLight, 100, 2, 102, 98},
      {"dark, value 2", GlowTextDark, 100, 2, 98, 102},
      {"light on white: only the shadow shows", GlowTextLight, 255, 200, 255, 55},
      {"dark on black: only the glow shows", GlowTextDark, 0, 200, 0, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stamp s(c.background);
    s.Put(20, 0, c.value);
    c.glow(0, 0, s.strip.data(), s.canvas.data());
    EXPECT_EQ(s.At(20, 0), c.text);
    EXPECT_EQ(s.At(22, 2), c.shadow);
    EXPECT_EQ(s.At(21, 1), c.background);
  }
  // The shadow of (0, 0) lands on (2, 2) before that pixel's own text is added.
  Stamp s(200);
  s.Put(0, 0, 100);
  s.Put(2, 2, 100);
  // A negative radius takes the sharp path. Pixel (2, 2) drops to 200 - 100 = 100 under the
  // shadow, then its own text lifts it to 200; text first would saturate at 255 and end at 155.
  GlowTextLight(-4, 0, s.strip.data(), s.canvas.data());
  EXPECT_EQ(s.At(0, 0), 255);
  EXPECT_EQ(s.At(2, 2), 200);
  EXPECT_EQ(s.At(4, 4), 100);
}

TEST(TextGlow, BlurredPathUsesTheWindowRuleWithoutThreshold) {
  Stamp s(128);
  s.Put(100, 3, 40);  // radius 10: S = 40, f = 3276, w = 1 on columns 90..109
  // Rows 8 and 12 of the strip stay empty, so canvas row 10 receives only text and row 12 only
  // shadow, and each can be checked alone.
  for (int c = 0; c < kCanvasWidth; c += 7) s.Put(c, 10, static_cast<uint8_t>(c * 13));
  GlowTextLight(10, 0, s.strip.data(), s.canvas.data());
  for (int c = 0; c < kCanvasWidth; ++c) EXPECT_EQ(s.At(c, 3), c >= 90 && c <= 109 ? 129 : 128) << c;
  uint8_t w[kCanvasWidth];
  BlurLine(10, s.strip.data() + 10 * kCanvasWidth, w);
  for (int c = 0; c < kCanvasWidth; ++c) {
    ASSERT_EQ(s.At(c, 10), std::min(255, 128 + w[c])) << c;
    // The shadows of the last two columns wrap onto the next row, so they are left out here.
    if (c < 638) {
      ASSERT_EQ(s.At(c + 2, 12), std::max(0, 128 - w[c])) << c;
    }
  }
}

TEST(TextGlow, RowsClampSoTheStripEndsOnRow278AndShadowsStayInside) {
  for (Glow glow : {GlowTextLight, GlowTextDark}) {
    // A guard after the buffer catches any shadow written past row 279.
    Stamp low(150), clamped(150);
    low.canvas.resize(kCanvasBytes + 2 * kShadow, 77);
    clamped.canvas.resize(kCanvasBytes + 2 * kShadow, 77);
    for (int i = 0; i < kStrip; ++i) low.strip[i] = clamped.strip[i] = static_cast<uint8_t>(i % 50);
    glow(0, 240, low.strip.data(), low.canvas.data());
    glow(0, 234, clamped.strip.data(), clamped.canvas.data());
    EXPECT_EQ(low.canvas, clamped.canvas);
    for (int i = kCanvasBytes; i < kCanvasBytes + 2 * kShadow; ++i) ASSERT_EQ(low.canvas[i], 77) << i;
    for (int r = 0; r < 234; ++r) ASSERT_EQ(low.At(100, r), 150) << r;
    // Strip row 44 does reach the canvas: at column 100 the shadow from two rows up takes 28 and
    // the text adds 10, giving 132.
    EXPECT_NE(low.At(100, 278), 150);
    // Negative rows clamp to 0.
    Stamp top(150), zero(150);
    top.strip = zero.strip = low.strip;
    glow(5, -9, top.strip.data(), top.canvas.data());
    glow(5, 0, zero.strip.data(), zero.canvas.data());
    EXPECT_EQ(top.canvas, zero.canvas);
  }
}

// The stamp as written out plainly: every strip pixel in memory order, its value the
// clamped window mean (or the pixel itself below radius 1), main write and shadow.
void PlainGlow(bool light, int radius, int row, const std::vector<uint8_t>& strip,
               std::vector<uint8_t>& canvas) {
  row = std::clamp(row, 0, 234);
  for (int j = 0; j < kTextStripRows; ++j)
    for (int c = 0; c < kCanvasWidth; ++c) {
      int v = strip[j * kCanvasWidth + c];
      if (radius >= 1) {
        int64_t sum = 0;
        for (int64_t k = int64_t{c} - radius + 1; k <= int64_t{c} + radius; ++k)
          sum += strip[j * kCanvasWidth + std::clamp<int64_t>(k, 0, kCanvasWidth - 1)];
        // The scale is truncated before multiplying, so the mean can come out one low: radius 13
        // gives 65536 / 26 = 2520, and a window full of 255 yields 254.
        v = static_cast<int>((sum * (65536 / (2 * radius))) >> 16);
      } else if (v <= 1) {
        // Skips the shadow as well as the text; blurred values of 1 are still drawn.
        continue;
      }
      int p = (row + j) * kCanvasWidth + c, q = p + kShadow;
      uint8_t& main = canvas[p];
      main = static_cast<uint8_t>(light ? std::min(255, main + v) : std::max(0, main - v));
      // Shadows from canvas row 278 would start at row 280, past the buffer, and are dropped.
      if (q < kCanvasBytes)
        canvas[q] = static_cast<uint8_t>(light ? std::max(0, canvas[q] - v) : std::min(255, canvas[q] + v));
    }
}

TEST(TextGlow, MatchesThePlainStampOnRandomStrips) {
  std::mt19937 rng(42);
  for (int radius : {0, 1, 2, 13, 211, 639, 700}) {
    for (bool light : {true, false}) {
      Stamp s(0);
      for (auto& v : s.canvas) v = static_cast<uint8_t>(rng());
      // Sparse ink with empty rows and a pixel on either edge, as text leaves it.
      for (int j = 0; j < kTextStripRows; j += 1 + static_cast<int>(rng() % 3))
        for (int k = 0; k < 30; ++k) s.Put(static_cast<int>(rng() % 640), j, static_cast<uint8_t>(rng()));
      // With a blur, windows reaching past an edge count these pixels repeatedly; the one at
      // column 639 also exercises the wrapped shadow.
      s.Put(0, 7, 200);
      s.Put(639, 7, 90);
      std::vector<uint8_t> expected = s.canvas;
      // Rows run from 0 to 259, so some draws also pass through the clamp to 234.
      int row = static_cast<int>(rng() % 260);
      PlainGlow(light, radius, row, s.strip, expected);
      (light ? GlowTextLight : GlowTextDark)(radius, row, s.strip.data(), s.canvas.data());
      ASSERT_EQ(s.canvas, expected) << "radius " << radius << (light ? " light" : " dark");
    }
  }
}

}  // namespace
