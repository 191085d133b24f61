// The bitmap font: glyph finding on synthetic sheets laid out like the stored one, text
// drawing rows and columns, intensity clamping, saturation and where a text stops.
#include "render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "data/embedded_data.h"
#include "fx/pcx.h"

namespace {

constexpr char kCharset[] = "abcdefghijklmnopqrstuvwxyz0123456789.,!?() -\xEF'\r\n";

// Glyph start columns of the three bands of the stored sheet, each band closed by an end
// marker one glyph width after its last start.
const std::vector<std::vector<int>> kBandStarts = {
    {1, 14, 28, 42, 62, 77, 94, 110, 129, 142, 157, 175, 193, 233, 251, 273, 293},
    {6, 24, 39, 54, 66, 82, 108, 133, 149, 159, 174, 188, 198, 214, 228},
    {5, 19, 34, 47, 62, 80, 93, 98, 103, 110, 125, 140, 155, 170, 187, 201, 208}};
const int kWidths[46] = {13, 14, 14, 20, 15, 17, 16, 19, 13, 15, 18, 18, 40, 18, 22, 20,
                         18, 15, 15, 12, 16, 26, 25, 16, 10, 15, 14, 10, 16, 14, 14, 15,
                         13, 15, 18, 13, 5,  5,  7,  15, 15, 15, 15, 17, 14, 7};

// A sheet with those markers; glyph g's pixels below the marker row all hold coverage(g).
std::vector<uint8_t> StoredLayoutSheet(int (*coverage)(int glyph)) {
  std::vector<uint8_t> sheet(kFontSheetBytes, 0);
  int glyph = 0;
  for (int band = 0; band < 3; ++band) {
    const auto& starts = kBandStarts[band];
    for (size_t i = 0; i < starts.size(); ++i) {
      sheet[band * 50 * kFontSheetWidth + starts[i]] = 255;
      if (i + 1 == starts.size()) break;
      for (int r = 1; r <= 48; ++r)
        for (int c = starts[i]; c < starts[i + 1]; ++c)
          sheet[(band * 50 + r) * kFontSheetWidth + c] = static_cast<uint8_t>(coverage(glyph));
      ++glyph;
    }
  }
  return sheet;
}

int FullCoverage(int) { return 15; }
int CoverageByGlyph(int glyph) { return 15 - glyph % 15; }

std::vector<uint8_t> Draw(const char* text, int intensity, uint8_t fill = 0, int x = 10) {
  std::vector<uint8_t> target(640 * 140, fill);
  DrawText(text, target.data(), intensity, x, 0, 640);
  return target;
}

// The glyph table InitFont must build from a sheet with the stored layout.
void ExpectStoredLayoutGlyphs() {
  ASSERT_EQ(Font.markerCount, 49);
  ASSERT_EQ(Font.glyphCount, 46);
  int g = 0;
  for (int band = 0; band < 3; ++band)
    for (size_t i = 0; i + 1 < kBandStarts[band].size(); ++i, ++g) {
      EXPECT_EQ(Font.glyphs[g].start, band * 50 * kFontSheetWidth + kBandStarts[band][i]) << g;
      EXPECT_EQ(Font.glyphs[g].width, kWidths[g]) << g;
      EXPECT_EQ(Font.charset[g], static_cast<uint8_t>(kCharset[g])) << g;
    }
  EXPECT_EQ(Font.charset[46], 0);
}

TEST(Font, FindsTheGlyphsOfASheetWithTheStoredLayout) {
  InitFont(StoredLayoutSheet(FullCoverage).data(), kCharset, 50);
  ExpectStoredLayoutGlyphs();
}

TEST(Font, FindsTheGlyphsOfTheBuiltInSheet) {
  const EmbeddedFile* file = FindEmbeddedFile("font.pcx");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> sheet(kFontSheetBytes, 0), palette(768);
  DecodePcx(file->bytes, file->size, sheet.data(), palette.data(), kFontSheetBytes);
  InitFont(sheet.data(), kCharset, 50);
  ExpectStoredLayoutGlyphs();
}

TEST(Font, GapsAtOrAboveTheThresholdMakeNoGlyph) {
  struct Case {
    std::vector<int> markers;
    int threshold;
    std::vector<std::pair<int, int>> glyphs;  // start, width
  };
  const Case cases[] = {
      {{10, 59, 109}, 50, {{10, 49}}},
      {{10, 60, 109}, 50, {{60, 49}}},
      {{10, 20, 30}, 10, {}},
      {{0, 13, 20}, 50, {{0, 13}, {13, 7}}},  // a marker at the very first byte counts
      {{5}, 50, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> sheet(kFontSheetBytes, 0);
    for (int m : c.markers) sheet[m] = 255;
    InitFont(sheet.data(), kCharset, c.threshold);
    ASSERT_EQ(Font.glyphCount, static_cast<int>(c.glyphs.size())) << c.markers[0];
    for (size_t j = 0; j < c.glyphs.size(); ++j) {
      EXPECT_EQ(Font.glyphs[j].start, c.glyphs[j].first);
      EXPECT_EQ(Font.glyphs[j].width, c.glyphs[j].second);
    }
  }
}

TEST(Font, TooManyMarkersAndAShortCharsetAreContained) {
  std::vector<uint8_t> sheet(kFontSheetBytes, 0);
  for (int m = 0; m < 200; ++m) sheet[1 + m * 3] = 255;
  InitFont(sheet.data(), "ab", 50);
  EXPECT_EQ(Font.markerCount, kFontMaxMarkers);
  EXPECT_EQ(Font.glyphCount, kFontMaxMarkers - 1);
  EXPECT_EQ(Font.charset[0], 'a');
  EXPECT_EQ(Font.charset[1], 'b');
  EXPECT_EQ(Font.charset[2], 0);
}

TEST(Font, GlyphOnTheLastSheetRowReadsOnlyZeroPadding) {
  std::vector<uint8_t> sheet(kFontSheetBytes, 0);
  sheet[199 * kFontSheetWidth + 300] = 255;
  sheet[199 * kFontSheetWidth + 310] = 255;
  InitFont(sheet.data(), "a", 50);
  EXPECT_EQ(Draw("a", 256), Draw("", 256));
}

TEST(Font, DrawsGlyphCellsOnRows40To87AtThePen) {
  InitFont(StoredLayoutSheet(CoverageByGlyph).data(), kCharset, 50);
  const std::vector<uint8_t> target = Draw("abc", 256);
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 640; ++x) {
      int expected = 0;
      if (y >= 40 && y <= 87) {
        if (x >= 10 && x <= 22) expected = 15 * 16;
        if (x >= 23 && x <= 36) expected = 14 * 16;
        if (x >= 37 && x <= 50) expected = 13 * 16;
      }
      ASSERT_EQ(target[y * 640 + x], expected) << x << "," << y;
    }
}

TEST(Font, IntensityIsClampedAndBlendsSaturate) {
  InitFont(StoredLayoutSheet(CoverageByGlyph).data(), kCharset, 50);
  struct Case {
    int intensity;
    uint8_t fill, expected;  // at a pixel of glyph a (coverage 15)
  };
  const Case cases[] = {{256, 0, 240}, {300, 0, 240}, {100, 0, 93},   {100, 250, 255},
                        {-256, 250, 10}, {-300, 250, 10}, {-100, 10, 0}, {0, 77, 77}};
  for (const Case& c : cases)
    EXPECT_EQ(Draw("a", c.intensity, c.fill)[50 * 640 + 15], c.expected) << c.intensity;
  EXPECT_EQ(Draw("abc", 0, 77), Draw("", 0, 77));
}

TEST(Font, StopsAtACharacterWithoutGlyphButSkipsAFirstOne) {
  InitFont(StoredLayoutSheet(CoverageByGlyph).data(), kCharset, 50);
  EXPECT_EQ(Draw("abXc", 256), Draw("ab", 256));
  EXPECT_EQ(Draw("aXb", 256), Draw("a", 256));
  EXPECT_EQ(Draw("Xab", 256), Draw("ab", 256));
  EXPECT_EQ(Draw("X", 256), Draw("", 256));
  // The quotation glyph (byte 0xEF, width 14) and the apostrophe (width 7) are glyphs 44
  // and 45; both draw and advance the pen.
  const std::vector<uint8_t> quoted = Draw("\xEF'a", 256);
  EXPECT_EQ(quoted[50 * 640 + 10], CoverageByGlyph(44) * 16);
  EXPECT_EQ(quoted[50 * 640 + 24], CoverageByGlyph(45) * 16);
  EXPECT_EQ(quoted[50 * 640 + 31], CoverageByGlyph(0) * 16);
  EXPECT_EQ(quoted[50 * 640 + 44], 0);
}

// Text drawn as plainly written: the glyph of each character, pixel by pixel, the pen moved by
// its width, over the glyph rows below the marker row.
void PlainText(const std::string& text, uint8_t* target, int k, int x) {
  const int rows = std::clamp(Font.bandHeight - 1, 0, 64);
  int pen = x;
  for (char ch : text) {
    int g = 0;
    while (Font.charset[g] != static_cast<uint8_t>(ch)) ++g;
    const Glyph& glyph = Font.glyphs[g];
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < glyph.width; ++c) {
        const int p = Font.sheet[glyph.start + (r + 1) * kFontSheetWidth + c];
        uint8_t& q = target[(r + Font.textTopOffset) * 640 + pen + c];
        if (p > 0) q = static_cast<uint8_t>(std::clamp(q + (k > 0 ? 1 : -1) * ((p * std::abs(k)) >> 4), 0, 255));
      }
    pen += glyph.width;
  }
}

TEST(Font, MatchesPlainDrawingOnRandomSheetsWidthsAndIntensities) {
  std::mt19937 rng(19);
  for (int round = 0; round < 30; ++round) {
    // Glyphs of every width from 1 to 41 side by side, pixels of any value (0 often).
    std::vector<uint8_t> sheet(kFontSheetBytes, 0);
    std::string charset;
    for (int start = 0, g = 0; g < 40; ++g) {
      const int width = 1 + (g * 7 + round) % 41;
      if (start + width >= kFontSheetWidth) break;
      sheet[start] = 255;
      for (int r = 1; r < 50; ++r)
        for (int c = start; c < start + width; ++c)
          sheet[r * kFontSheetWidth + c] = static_cast<uint8_t>(rng() % 3 ? rng() % 255 : 0);
      charset += static_cast<char>('a' + g);
      start += width;
      sheet[start] = 255;
    }
    InitFont(sheet.data(), charset.c_str(), 50);
    std::string text;
    for (int i = 0; i < 12; ++i) text += charset[rng() % charset.size()];
    const int intensity = static_cast<int>(rng() % 513) - 256;
    const uint8_t fill = static_cast<uint8_t>(rng());
    std::vector<uint8_t> plain(640 * 140, fill);
    if (intensity != 0) PlainText(text, plain.data(), intensity, 3);
    ASSERT_EQ(Draw(text.c_str(), intensity, fill, 3), plain) << round << " " << text << " " << intensity;
  }
}

}  // namespace
