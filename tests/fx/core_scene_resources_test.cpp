// Scene resources built from the stored content: decoded pictures and palettes, the
// pre-blurred backdrop, the font, the tiles and the greetings page.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/embedded_data.h"
#include "fx/blur.h"
#include "fx/pcx.h"
#include "fx/scene_resources.h"
#include "fx/scene_state.h"
#include "fx/text_lines.h"
#include "platform/headless/headless.h"
#include "render/font.h"

namespace {

using Buffer = std::vector<uint8_t>;

// A missing name records a failure but does not stop the test, so an empty entry stands in for the
// null pointer. It is static because the function returns a reference.
const EmbeddedFile& File(const char* name) {
  const EmbeddedFile* file = FindEmbeddedFile(name);
  EXPECT_NE(file, nullptr) << name;
  static const EmbeddedFile none{"", nullptr, 0};
  return file ? *file : none;
}

// The result is always a full canvas, zero beyond count, so callers with a smaller count must
// compare only the first count bytes.
Buffer Decoded(const char* name, int count) {
  Buffer pixels(kCanvasBytes, 0), palette(kPaletteBytes);
  DecodePcx(File(name).bytes, File(name).size, pixels.data(), palette.data(), count);
  return pixels;
}

// The palette stored at the end of a picture file.
Buffer StoredPalette(const char* name) {
  // Taking the last kPaletteBytes of the file needs no packet decoding, which keeps this
  // expectation independent of DecodePcx.
  const EmbeddedFile& f = File(name);
  return Buffer(f.bytes + f.size - kPaletteBytes, f.bytes + f.size);
}

Buffer Of(const uint8_t* p, int n) { return Buffer(p, p + n); }

// Buffers must exist before the images are loaded into them. A failed allocation is a fatal
// failure in SetUp, so the test body does not run.
class SceneResources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocateSceneBuffers());
    LoadSceneImages();
  }
};

TEST_F(SceneResources, BackdropIsTwoToneAndBlurredBothWays) {
  Buffer raw = Decoded("backdrop.pcx", kCanvasBytes);
  // With only 0 and 255 in the source, any value in between found further down can come only from
  // the blur.
  for (uint8_t v : raw) ASSERT_TRUE(v == 0 || v == 255);
  Buffer rows(kCanvasBytes), both(kCanvasBytes);
  // Rows go first, then columns. Each pass truncates, so swapping them could change single pixels.
  BlurRows(2, raw.data(), rows.data());
  BlurColumns(2, rows.data(), both.data());
  EXPECT_EQ(Of(Scene.layerBuffer, kCanvasBytes), rows);  // the intermediate stays
  EXPECT_EQ(Of(Scene.backdropPicture, kCanvasBytes), both);
  EXPECT_TRUE(std::any_of(both.begin(), both.end(), [](uint8_t v) { return v > 0 && v < 255; }));
}

TEST_F(SceneResources, PicturesAndTheirPalettes) {
  EXPECT_EQ(Of(Scene.logoPicture, kCanvasBytes), Decoded("logo.pcx", kCanvasBytes));
  // The temporary from Decoded lives until the end of the full expression, long enough for Of to
  // copy from it.
  EXPECT_EQ(Of(Scene.creditsPicture, kCreditsPictureBytes),
            Of(Decoded("credits.pcx", kCreditsPictureBytes).data(), kCreditsPictureBytes));
  EXPECT_EQ(Of(Scene.titleStripsPicture, 2 * kTitleStripBytes),
            Of(Decoded("title.pcx", 2 * kTitleStripBytes).data(), 2 * kTitleStripBytes));
  // Three palettes go into the logo palette; the logo's own, decoded last, remains.
  EXPECT_EQ(Of(Scene.logoPalette, kPaletteBytes), StoredPalette("logo.pcx"));
  EXPECT_EQ(Of(Scene.backdropPalette, kPaletteBytes), StoredPalette("backdrop.pcx"));
  EXPECT_EQ(Of(Scene.fontPalette, kPaletteBytes), StoredPalette("font.pcx"));
  EXPECT_EQ(Of(Scene.canvas, kCanvasBytes), Buffer(kCanvasBytes, 0));
}

TEST_F(SceneResources, FontAndTiles) {
  EXPECT_EQ(Font.bandHeight, 49);
  EXPECT_EQ(Font.textTopOffset, 40);
  // A wrong count stops the test here, before the last two charset entries are read.
  ASSERT_EQ(Font.glyphCount, 46);
  EXPECT_EQ(Font.charset[0], 'a');
  EXPECT_EQ(Font.charset[44], 0xEF);
  EXPECT_EQ(Font.charset[45], '\'');
  const EmbeddedFile& tiles = File("tiles.raw");
  // This compares addresses, not pixels: the tiles must point into the embedded file, kTileStride
  // bytes apart.
  for (int k = 0; k < kTileCount; ++k) EXPECT_EQ(Scene.tiles[k], tiles.bytes + k * kTileStride) << k;
}

TEST_F(SceneResources, GreetingsPageIsTheBlurredText) {
  RenderGreetings();
  Buffer page(kCanvasBytes, 0), rows(kCanvasBytes), both(kCanvasBytes);
  char line[96];
  for (int i = 0; i < 8; ++i) {
    CopyTextLine(&File("greetings.txt"), i, line, sizeof line);
    // Guards against an empty pass: without real text, two blank pages would match.
    ASSERT_GT(std::strlen(line), 30u) << i;
    // Lines are 30 rows apart. With a text top offset of 40, the first one at -30 has its glyphs
    // start on row 10.
    DrawText(line, page.data(), 256, 10, -30 + 30 * i, kCanvasWidth);
  }
  BlurRows(2, page.data(), rows.data());
  // At radius 2, output row y reads rows y - 1 to y + 2, so ink on row 10 first shows on row 8.
  BlurColumns(2, rows.data(), both.data());
  EXPECT_EQ(Of(Scene.greetingsImage, kCanvasBytes), both);
  // Glyph cells span rows 10..267; the blur reaches two rows further at most.
  for (int y : {0, 7, 270, 279})
    for (int x = 0; x < kCanvasWidth; ++x) ASSERT_EQ(Scene.greetingsImage[y * kCanvasWidth + x], 0) << y;
}

// A plain test, because the fixture's SetUp requires the allocation to succeed.
TEST(SceneResourcesMemory, FailedAllocationIsReported) {
  Headless.failAllocation = true;
  EXPECT_FALSE(AllocateSceneBuffers());
}

}  // namespace
