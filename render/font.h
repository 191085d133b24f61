// The proportional bitmap font: glyphs found once in a 320 x 200 sheet of marker rows and
// 4-bit coverage, then added to or subtracted from 8-bit buffers by DrawText.
#pragma once
#include <cstdint>

constexpr int kFontSheetWidth = 320;
constexpr int kFontSheetHeight = 200;
constexpr int kFontSheetBytes = kFontSheetWidth * kFontSheetHeight;  // 64,000
constexpr int kFontMaxMarkers = 128;

struct Glyph {
  uint16_t start;  // sheet offset of the glyph's marker pixel
  int32_t width;   // pixels, also the pen advance
};

struct FontState {
  // Settings, written by the font's owner before InitFont.
  int32_t bandHeight = 49;     // marker row plus the glyph rows below it
  int32_t textTopOffset = 40;  // rows between DrawText's y and a glyph's first drawn row
  int32_t gapThreshold = 50;   // marker gaps at or above this end a band

  // Tables built by InitFont. The sheet copy is padded with zero rows so that a glyph near
  // the bottom of the sheet never reads past it.
  uint8_t sheet[kFontSheetBytes + kFontSheetWidth * 64];
  uint16_t markers[kFontMaxMarkers];
  int32_t markerCount;
  Glyph glyphs[kFontMaxMarkers];
  int32_t glyphCount;
  uint8_t charset[kFontMaxMarkers];  // glyph j draws character charset[j]
};

extern FontState Font;

// Copies the 64,000-byte sheet, lists its 255-valued marker pixels in memory order (at most
// 128; further ones are ignored) and makes one glyph per marker gap below `threshold`,
// drawing the matching character of `charset` (a zero-terminated string; glyphs beyond its
// end get no character). Also stores `threshold` as Font.gapThreshold.
void InitFont(const uint8_t* sheet, const char* charset, int32_t threshold);

// Draws `text` with its glyph cells on target rows y + textTopOffset onwards and columns
// from x, adding glyph pixel p as (p * k) >> 4 with saturation for intensity k > 0 and
// subtracting with -k for k < 0 (k clamped to -256..256; 0 draws nothing). Drawing stops
// before the first character after position 0 that has no glyph; a first character without
// one is skipped. Not clipped: the caller keeps every glyph cell inside the target.
void DrawText(const char* text, uint8_t* target, int32_t intensity, int32_t x, int32_t y,
              int32_t pitch);
