// The scene state: every buffer, picture and palette the effects draw with, in one record.
// Filled once by the scene set-up (AllocateSceneBuffers, LoadSceneImages, RenderGreetings)
// before the first frame; afterwards the pictures and palettes are only read, and the
// drawing buffers (canvas, layerBuffer, holdBuffer, textStrip) are written by the effects.
#pragma once
#include <cstdint>

#include "display/frame.h"
#include "render/font.h"

constexpr int kPaletteBytes = 768;          // 256 red, green, blue triples
constexpr int kCreditsRowWidth = 350;       // credits picture row pitch
constexpr int kCreditsRows = 197;           // rows the credits page uses
constexpr int kCreditsPictureBytes = 69102; // pixels decoded into creditsPicture
constexpr int kTextStripRows = 45;          // rows of textStrip that are cleared and read
constexpr int kTitleStripBytes = 640 * 40;  // one of the two strips of titleStripsPicture
constexpr int kTileSize = 64;               // tiles are 64 x 64, pitch 64
constexpr int kTileCount = 4;
constexpr int kTileStride = 4097;           // stored tiles lie this far apart in tiles.raw

struct SceneState {
  // 640 x 280 buffers, pitch 640 (kCanvasBytes each).
  uint8_t* canvas;              // the frame's image
  uint8_t* layerBuffer;         // second drawing layer, blurred/bump-mapped/faded into canvas
  uint8_t* holdBuffer;          // frozen frame, later the credits page
  uint8_t* textStrip;           // text scratch; only its first kTextStripRows rows are used
  uint8_t* titleStripsPicture;  // first 640 x 80 bytes: strip 0 (rows 0..39), strip 1 (40..79)
  uint8_t* greetingsImage;      // the blurred greetings page (bump-map height field)
  uint8_t* backdropPicture;     // the backdrop, blurred with radius 2 both ways
  uint8_t* logoPicture;         // the logo wordmark (rows 90..199 used)

  uint8_t* creditsPicture;      // kCreditsPictureBytes, rows of kCreditsRowWidth
  uint8_t* fontPicture;         // kFontSheetBytes, the glyph sheet

  // Stored palettes, kPaletteBytes each.
  uint8_t* logoPalette;
  uint8_t* backdropPalette;
  uint8_t* fontPalette;

  // The four 64 x 64 corner tiles in storage order (point into the built-in data).
  const uint8_t* tiles[kTileCount];
};

extern SceneState Scene;
