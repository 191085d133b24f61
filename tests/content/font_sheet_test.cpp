// The stored font sheet: marker layout, glyph table as InitFont builds it, coverage range
// and the rows the text overlay reads.
#include <gtest/gtest.h>

#include "render/font.h"
#include "tests/content/content_data.h"

namespace {

// Holds the stored font sheet to a fixed table of 46 glyphs and checks that InitFont arrives at
// the same table. The sheet has three bands 50 rows apart, each a row of markers with the glyph
// pixels below it. The fixture decodes the sheet and loads the font before each test; the tests
// then read pixels from sheet and InitFont's result from the global Font.
constexpr int kWidths[46] = {13, 14, 14, 20, 15, 17, 16, 19, 13, 15, 18, 18, 40, 18, 22, 20,
                             18, 15, 15, 12, 16, 26, 25, 16, 10, 15, 14, 10, 16, 14,
                             14, 15, 13, 15, 18, 13, 5,  5,  7,  15, 15, 15, 15, 17, 14, 7};
// Columns within the band. Cells touch, so a start plus its width is the next start: 1 + 13 = 14.
// As a sheet index, glyph 16 starts at 1 * 50 * 320 + 6 = 16006.
constexpr int kStarts[46] = {1,  14, 28, 42, 62, 77, 94, 110, 129, 142, 157, 175, 193, 233, 251, 273,
                             6,  24, 39, 54, 66, 82, 108, 133, 149, 159, 174, 188, 198, 214,
                             5,  19, 34, 47, 62, 80, 93, 98,  103, 110, 125, 140, 155, 170, 187, 201};
constexpr int BandOf(int j) { return j < 16 ? 0 : j < 30 ? 1 : 2; }

class FontSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet = DecodeStoredPicture("font.pcx");
    // These are fatal, so no test body runs on a sheet of another size; the fixed loops over 320 *
    // 200 pixels depend on that.
    ASSERT_EQ(sheet.width, 320);
    ASSERT_EQ(sheet.height, 200);
    ASSERT_EQ(sheet.lineBytes, 320);
    LoadShowFont();
  }
  Picture sheet;
};

TEST_F(FontSheet, MarkersSitOnlyOnTheBandRowsAtTheGlyphEdges) {
  std::vector<int> expected;
  for (int band = 0; band < 3; ++band) {
    int last = -1;
    for (int j = 0; j < 46; ++j)
      if (BandOf(j) == band) expected.push_back(band * 50 * 320 + kStarts[j]), last = j;
    // A band needs one marker more than it has glyphs, to close the last cell: in band 0 at column
    // 273 + 20 = 293.
    expected.push_back(band * 50 * 320 + kStarts[last] + kWidths[last]);
  }
  std::vector<int> found;
  for (int i = 0; i < 320 * 200; ++i)
    if (sheet.pixels[i] == 255) found.push_back(i);
  EXPECT_EQ(found, expected);
  for (int band = 0; band < 3; ++band)
    for (int x = 0; x < 320; ++x) {
      const uint8_t v = sheet.At(x, band * 50);
      EXPECT_TRUE(v == 0 || v == 255) << "marker row " << band * 50 << " column " << x;
    }
}

TEST_F(FontSheet, InitFontFindsTheGlyphsInCharsetOrder) {
  ASSERT_EQ(Font.glyphCount, 46);
  for (int j = 0; j < 46; ++j) {
    EXPECT_EQ(Font.glyphs[j].width, kWidths[j]) << "glyph " << j;
    EXPECT_EQ(Font.glyphs[j].start, BandOf(j) * 50 * 320 + kStarts[j]) << "glyph " << j;
    EXPECT_EQ(Font.charset[j], static_cast<uint8_t>(kShowCharset[j])) << "glyph " << j;
  }
}

TEST_F(FontSheet, GlyphPixelsAreFourBitCoverageInsideTheReadRows) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      // Row 150 is not skipped: no band starts there, so it has to be empty like the rows below
      // it.
      if (y % 50 == 0 && y <= 100) continue;
      const uint8_t v = sheet.At(x, y);
      ASSERT_LE(v, 15) << x << "," << y;
      // Only rows 0..44 under a marker row are read by the text overlay; rows outside the
      // three bands are never read at all.
      const int band = y / 50, row = y % 50 - 1;
      if (band > 2 || row > 44) {
        ASSERT_EQ(v, 0) << "ink on unread sheet row " << y << " column " << x;
      }
    }
}

TEST_F(FontSheet, EveryGlyphButSpaceHasInkInItsCell) {
  for (int j = 0; j < 46; ++j) {
    int ink = 0;
    for (int r = 1; r <= 48; ++r)
      for (int c = 0; c < kWidths[j]; ++c) ink += sheet.At(kStarts[j] + c, BandOf(j) * 50 + r) > 0;
    if (kShowCharset[j] == ' ') {
      EXPECT_EQ(ink, 0);
    } else {
      EXPECT_GT(ink, 8) << "glyph " << j << " ('" << kShowCharset[j] << "')";
    }
  }
}

TEST_F(FontSheet, ColumnsOutsideAllCellsStayEmpty) {
  for (int band = 0; band < 3; ++band) {
    // As the cells touch, the outside is only what lies left of the first and right of the last,
    // in band 0 column 0 and columns 293 .. 319.
    int first = 320, end = 0;
    for (int j = 0; j < 46; ++j)
      if (BandOf(j) == band) first = std::min(first, kStarts[j]), end = std::max(end, kStarts[j] + kWidths[j]);
    for (int r = 1; r <= 48; ++r)
      for (int x = 0; x < 320; ++x)
        if (x < first || x >= end) {
          ASSERT_EQ(sheet.At(x, band * 50 + r), 0) << x << "," << band * 50 + r;
        }
  }
}

}  // namespace
