// Scene resources: buffer allocation, picture decoding, font set-up and the greetings page.
#include "fx/scene_resources.h"

#include <cstring>

#include "data/embedded_data.h"
#include "fx/blur.h"
#include "fx/pcx.h"
#include "fx/scene_state.h"
#include "fx/text_lines.h"
#include "platform/memory.h"
#include "render/font.h"

namespace {

// The font's glyphs in sheet order; the string goes on past the glyphs with a CR and LF.
constexpr char kCharset[] = "abcdefghijklmnopqrstuvwxyz0123456789.,!?() -\xEF'\r\n";
constexpr int32_t kFontGapThreshold = 50;
constexpr int32_t kGreetingsLines = 8;
constexpr int32_t kGreetingsLineBytes = 96;

// Stands in for a tile the built-in data lacks.
const uint8_t kBlankTile[kTileSize * kTileSize] = {};

// Clears ok on a failed allocation and never sets it back, so a caller can take many blocks and
// test once at the end.
uint8_t* Take(size_t bytes, bool& ok) {
  auto* block = static_cast<uint8_t*>(AllocatePages(bytes));
  ok = ok && block != nullptr;
  return block;
}

void Decode(const char* name, uint8_t* pixels, uint8_t* palette, int32_t pixelCount) {
  if (const EmbeddedFile* file = FindEmbeddedFile(name))
    DecodePcx(file->bytes, file->size, pixels, palette, pixelCount);
}

}  // namespace

bool AllocateSceneBuffers() {
  bool ok = true;
  Scene.canvas = Take(kCanvasBytes, ok);
  Scene.layerBuffer = Take(kCanvasBytes, ok);
  Scene.holdBuffer = Take(kCanvasBytes, ok);
  Scene.textStrip = Take(kCanvasBytes, ok);
  Scene.titleStripsPicture = Take(kCanvasBytes, ok);
  Scene.creditsPicture = Take(kCreditsPictureBytes, ok);
  Scene.fontPicture = Take(kFontSheetBytes, ok);
  Scene.greetingsImage = Take(kCanvasBytes, ok);
  Scene.backdropPicture = Take(kCanvasBytes, ok);
  Scene.logoPalette = Take(kPaletteBytes, ok);
  Scene.backdropPalette = Take(kPaletteBytes, ok);
  Scene.fontPalette = Take(kPaletteBytes, ok);
  Scene.logoPicture = Take(kCanvasBytes, ok);
  // Has to precede the clears, which would write through a null pointer if canvas or layerBuffer
  // had failed.
  if (!ok) return false;
  std::memset(Scene.canvas, 0, kCanvasBytes);
  std::memset(Scene.layerBuffer, 0, kCanvasBytes);
  return true;
}

void LoadSceneImages() {
  // The credits, title and logo pictures all pass logoPalette; logo.pcx is decoded last, so a
  // palette it stores replaces the earlier ones.
  Decode("credits.pcx", Scene.creditsPicture, Scene.logoPalette, kCreditsPictureBytes);
  Decode("title.pcx", Scene.titleStripsPicture, Scene.logoPalette, 2 * kTitleStripBytes);
  Decode("font.pcx", Scene.fontPicture, Scene.fontPalette, kFontSheetBytes);
  Font.bandHeight = 49;
  Font.textTopOffset = 40;
  // Works on the decoded sheet, so it has to come after font.pcx.
  InitFont(Scene.fontPicture, kCharset, kFontGapThreshold);
  Decode("backdrop.pcx", Scene.backdropPicture, Scene.backdropPalette, kCanvasBytes);
  BlurRows(2, Scene.backdropPicture, Scene.layerBuffer);
  BlurColumns(2, Scene.layerBuffer, Scene.backdropPicture);
  Decode("logo.pcx", Scene.logoPicture, Scene.logoPalette, kCanvasBytes);

  const EmbeddedFile* tiles = FindEmbeddedFile("tiles.raw");
  for (int k = 0; k < kTileCount; ++k) {
    // End of tile k's pixels, without the extra byte of the stride: tile 3 needs 3 * 4097 + 4096 =
    // 16387 bytes. Testing tile by tile lets a short file still supply its leading tiles.
    size_t end = static_cast<size_t>(k) * kTileStride + kTileSize * kTileSize;
    Scene.tiles[k] = tiles && tiles->size >= end ? tiles->bytes + k * kTileStride : kBlankTile;
  }
}

// Needs the font that LoadSceneImages sets up, and leaves the half-blurred page in the canvas, so
// it must run before the canvas holds an image worth keeping.
void RenderGreetings() {
  std::memset(Scene.greetingsImage, 0, kCanvasBytes);
  const EmbeddedFile* greetings = FindEmbeddedFile("greetings.txt");
  char line[kGreetingsLineBytes];
  for (int32_t i = 0; i < kGreetingsLines; ++i) {
    // A missing file or line yields an empty string, so the loop needs no check; text beyond 95
    // characters is cut.
    CopyTextLine(greetings, i, line, kGreetingsLineBytes);
    DrawText(line, Scene.greetingsImage, 256, 10, -30 + 30 * i, kCanvasWidth);
  }
  BlurRows(2, Scene.greetingsImage, Scene.canvas);
  BlurColumns(2, Scene.canvas, Scene.greetingsImage);
}
