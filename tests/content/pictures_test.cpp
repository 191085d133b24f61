// The stored pictures, tiles and dot pattern: PCX form, sizes, palettes, value ranges
// and where their content lies.
#include <gtest/gtest.h>

#include <array>

#include "tests/content/content_data.h"

namespace {

// Checks the stored images both as files and as pictures: the PCX header, run coding and palette
// byte by byte, then the decoded pixels for where the content lies and how bright it is. Most
// picture tests share InkBox, which finds the rows and columns in use, and compare it with the
// area the show displays. The tiles and the dot pattern are raw bytes without a header, so their
// tests rest on fixed sizes and offsets.
struct PictureForm {
  const char* name;
  int width, height, lineBytes;
};

TEST(StoredPictures, ArePcxVersion5WithTheirSizesAndATrailingPalette) {
  // PCX lines take an even number of bytes, so the 349 columns of credits.pcx are stored as 350.
  const PictureForm forms[] = {{"font.pcx", 320, 200, 320},     {"backdrop.pcx", 640, 280, 640},
                               {"logo.pcx", 640, 280, 640},     {"title.pcx", 640, 80, 640},
                               {"credits.pcx", 349, 198, 350}};
  for (const PictureForm& f : forms) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> file = EmbeddedBytes(f.name);
    // 128 bytes of header, then at least some image data before the 769 bytes of palette, which
    // are one marker and 256 * 3 colour values.
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(file[0], 10);   // ZSoft
    EXPECT_EQ(file[1], 5);    // version 5
    EXPECT_EQ(file[2], 1);    // run-length coded
    EXPECT_EQ(file[3], 8);    // bits per pixel
    EXPECT_EQ(file[65], 1);   // planes
    EXPECT_EQ(file[68], 1);   // colour palette
    EXPECT_EQ(file[file.size() - 769], 12);
    const Picture p = DecodeStoredPicture(f.name);
    EXPECT_EQ(p.width, f.width);
    EXPECT_EQ(p.height, f.height);
    EXPECT_EQ(p.lineBytes, f.lineBytes);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 768, file.end()), p.palette);
    // The runs cover the image exactly: re-walk them and land on the palette marker, with
    // no run crossing a line (other readers decode line by line).
    size_t at = 128, written = 0;
    while (written < static_cast<size_t>(f.height) * f.lineBytes && at < file.size()) {
      size_t run = 1;
      // A byte of 192 or more is a run length with the pixel value behind it: 197 means the next
      // byte 5 times. A smaller byte is itself one pixel.
      if (file[at] >= 192) run = file[at++] - 192u;
      ++at;
      ASSERT_LE(written % f.lineBytes + run, static_cast<size_t>(f.lineBytes)) << "run crosses a line";
      written += run;
    }
    EXPECT_EQ(at, file.size() - 769);
  }
}

TEST(StoredPictures, PalettesAreTintedBrightnessRamps) {
  struct Ramp {
    const char* name;
    std::array<uint8_t, 9> at64_128_192;
  };
  const Ramp ramps[] = {{"backdrop.pcx", {63, 63, 79, 127, 131, 159, 187, 191, 211}},
                        {"logo.pcx", {71, 59, 51, 143, 119, 107, 203, 183, 171}},
                        {"font.pcx", {55, 63, 55, 115, 127, 115, 183, 191, 183}}};
  for (const Ramp& r : ramps) {
    SCOPED_TRACE(r.name);
    const std::vector<uint8_t> pal = DecodeStoredPicture(r.name).palette;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(pal[c], 0);
      EXPECT_EQ(pal[255 * 3 + c], 255);
      // No channel ever falls, so a larger pixel value is never a darker colour. The logo test
      // relies on this when it counts values from 200 up as bright.
      for (int i = 1; i < 256; ++i) ASSERT_GE(pal[i * 3 + c], pal[(i - 1) * 3 + c]) << "entry " << i;
      // The nine numbers are the red, green and blue of entries 64, 128 and 192. For k = 1 and c =
      // 2 this compares pal[386], the blue of entry 128, with element 5.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(pal[(64 + 64 * k) * 3 + c], r.at64_128_192[k * 3 + c]);
    }
  }
}

TEST(StoredPictures, BackdropIsABlackRoundedShapeWithWhiteCorners) {
  const Picture p = DecodeStoredPicture("backdrop.pcx");
  int black = 0;
  for (uint8_t v : p.pixels) {
    ASSERT_TRUE(v == 0 || v == 255);
    black += v == 0;
  }
  // More than three quarters of the picture: 134400 of 179200 pixels.
  EXPECT_GT(black, 640 * 280 * 3 / 4);
  for (auto [x, y] : {std::array<int, 2>{0, 0}, {639, 0}, {0, 279}, {639, 279}}) EXPECT_EQ(p.At(x, y), 255);
  // Rounded: the edge midpoints belong to the silhouette.
  for (auto [x, y] : {std::array<int, 2>{320, 0}, {320, 279}, {0, 140}, {639, 140}}) EXPECT_EQ(p.At(x, y), 0);
}

// Rows and columns that hold any non-zero pixel: {first row, last row, first col, last col}.
std::array<int, 4> InkBox(const Picture& p, int y0, int y1) {
  // When nothing is found the rows stay -1, which the callers' lower limits reject. The search
  // goes to lineBytes, so ink in a padding byte counts too.
  std::array<int, 4> box{-1, -1, p.width, -1};
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < p.lineBytes; ++x)
      if (p.At(x, y)) {
        if (box[0] < 0) box[0] = y;
        box[1] = y;
        box[2] = std::min(box[2], x);
        box[3] = std::max(box[3], x);
      }
  return box;
}

TEST(StoredPictures, LogoLettersLieOnRows117To161) {
  const Picture p = DecodeStoredPicture("logo.pcx");
  const auto box = InkBox(p, 0, 279);
  EXPECT_GE(box[0], 117);
  EXPECT_LE(box[1], 161);
  // A minimum height, so a few stray pixels inside the allowed rows do not pass as letters.
  EXPECT_GE(box[1] - box[0], 40);
  int bright = 0;
  for (uint8_t v : p.pixels) bright += v >= 200;
  EXPECT_GT(bright, 1000);
}

TEST(StoredPictures, TitleStripsAreOutlinedLinesAlignedLeftAndRight) {
  const Picture p = DecodeStoredPicture("title.pcx");
  const auto upper = InkBox(p, 0, 39), lower = InkBox(p, 40, 79);
  ASSERT_GE(upper[0], 0);
  ASSERT_GE(lower[0], 0);
  // The upper line starts near the left edge and stops short of the right one; the lower line does
  // the reverse.
  EXPECT_LT(upper[2], 40);
  EXPECT_LT(upper[3], 600);
  EXPECT_GT(lower[2], 40);
  EXPECT_GT(lower[3], 600);
  // Each line stays inside its own strip.
  EXPECT_GT(upper[0], 0);
  EXPECT_LT(upper[1], 39);
  EXPECT_GT(lower[0], 40);
  EXPECT_LT(lower[1], 79);
  // Every letter pixel that borders the transparent 0 is dark; the letters are light.
  int light = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t v = p.At(x, y);
      if (!v) continue;
      light += v >= 200;
      // Only the four direct neighbours count, and the picture's own border does not make a pixel
      // an edge.
      const bool edge = (x > 0 && !p.At(x - 1, y)) || (x < 639 && !p.At(x + 1, y)) ||
                        (y > 0 && !p.At(x, y - 1)) || (y < 79 && !p.At(x, y + 1));
      if (edge) {
        ASSERT_LT(v, 64) << x << "," << y;
      }
    }
  EXPECT_GT(light, 500);
}

TEST(StoredPictures, CreditsPictureUsesOnlyTheRowsAndColumnsShown) {
  const Picture p = DecodeStoredPicture("credits.pcx");
  // The show adds 197 rows of 350 bytes; the 350th byte of a line is not visible.
  const auto box = InkBox(p, 0, 197);
  EXPECT_GT(box[0], 0);
  // Row 197 is the last of the 198 stored rows and lies just outside the 197 that are shown, so
  // ink there would be lost.
  EXPECT_LT(box[1], 197);
  EXPECT_GT(box[2], 0);
  EXPECT_LT(box[3], 348);
  int bright = 0;
  for (uint8_t v : p.pixels) bright += v >= 200;
  EXPECT_GT(bright, 500);
}

TEST(StoredTiles, AreFourSeparatedPictures) {
  const std::vector<uint8_t> tiles = EmbeddedBytes("tiles.raw");
  // Four tiles of 4096 bytes, each followed by one separator byte: 4 * 4097 = 16388.
  ASSERT_EQ(tiles.size(), 16388u);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(tiles[4096 + 4097 * t], 0) << "separator after tile " << t;
    const auto first = tiles.begin() + 4097 * t;
    const auto [lo, hi] = std::minmax_element(first, first + 4096);
    EXPECT_GT(*hi - *lo, 128) << "tile " << t << " has no picture";
    if (t > 0) {
      // Each tile is compared with the one just before it, 4097 bytes back.
      EXPECT_FALSE(std::equal(first, first + 4096, first - 4097)) << "tile " << t << " repeats";
    }
  }
}

TEST(StoredDots, PatternHasAboutOneHundredSixtyDotsInTheShownCells) {
  const std::vector<uint8_t> dots = EmbeddedBytes("dots.raw");
  // 19 rows of 43 bytes. The last row and the last three columns must hold 3, the value of an
  // empty cell, so 18 rows of 40 cells can carry dots.
  ASSERT_EQ(dots.size(), 817u);
  int visible = 0;
  for (int r = 0; r < 19; ++r)
    for (int c = 0; c < 43; ++c) {
      const uint8_t v = dots[43 * r + c];
      ASSERT_LE(v, 3);
      if (r == 18 || c >= 40) {
        EXPECT_EQ(v, 3) << c << "," << r;
      }
      // The forced border cells are all 3, so only dots in the shown cells are counted.
      visible += v < 3;
    }
  EXPECT_GE(visible, 130);
  EXPECT_LE(visible, 190);
  // Corner marks.
  for (int cell : {0, 39, 43 * 17, 43 * 17 + 39}) EXPECT_LT(dots[cell], 3);
}

}  // namespace
