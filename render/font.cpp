// The bitmap font: glyph finding in the marker rows of the sheet, and text drawing.
#include "render/font.h"

#include <cstring>

#include "render/blend.h"

FontState Font;

namespace {

constexpr int kMaxGlyphRows = (sizeof(Font.sheet) - kFontSheetBytes) / kFontSheetWidth;

bool HasGlyph(uint8_t ch) {
  for (int32_t j = 0; j < Font.glyphCount; ++j)
    if (Font.charset[j] == ch) return true;
  return false;
}

// k is 1..256; glyph pixels sit in the rows below the marker row.
template <typename Blend>
void DrawGlyph(const Glyph& glyph, uint8_t* cell, int32_t pitch, int32_t k, int32_t rows) {
  const uint8_t* src = Font.sheet + glyph.start + kFontSheetWidth;
  for (int32_t r = 0; r < rows; ++r, src += kFontSheetWidth, cell += pitch) {
    for (int32_t c = 0; c < glyph.width; ++c) {
      const int32_t p = src[c];
      if (p > 0) cell[c] = Blend::Apply(cell[c], (p * k) >> 4);
    }
  }
}

template <typename Blend>
void DrawString(const uint8_t* text, uint8_t* target, int32_t k, int32_t x, int32_t y,
                int32_t pitch) {
  int32_t rows = Font.bandHeight - 1;
  rows = rows < 0 ? 0 : (rows > kMaxGlyphRows ? kMaxGlyphRows : rows);
  uint8_t* top = target + static_cast<intptr_t>(y + Font.textTopOffset) * pitch;
  int32_t pen = 0;
  for (int32_t i = 0; text[i] != 0; ++i) {
    for (int32_t j = 0; j < Font.glyphCount; ++j) {
      if (Font.charset[j] != text[i]) continue;
      DrawGlyph<Blend>(Font.glyphs[j], top + x + pen, pitch, k, rows);
      pen += Font.glyphs[j].width;
    }
    // Any character without a glyph after the first one ends the text, the terminating
    // zero included.
    if (!HasGlyph(text[i + 1])) break;
  }
}

}  // namespace

void InitFont(const uint8_t* sheet, const char* charset, int32_t threshold) {
  std::memcpy(Font.sheet, sheet, kFontSheetBytes);
  std::memset(Font.sheet + kFontSheetBytes, 0, sizeof(Font.sheet) - kFontSheetBytes);
  Font.gapThreshold = threshold;

  std::memset(Font.markers, 0, sizeof(Font.markers));
  Font.markerCount = 0;
  for (int32_t offset = 0; offset < kFontSheetBytes && Font.markerCount < kFontMaxMarkers;
       ++offset) {
    if (Font.sheet[offset] == 255) Font.markers[Font.markerCount++] = static_cast<uint16_t>(offset);
  }

  Font.glyphCount = 0;
  for (int32_t i = 0; i + 1 < Font.markerCount; ++i) {
    const int32_t gap = Font.markers[i + 1] - Font.markers[i];
    if (gap >= threshold) continue;
    Font.glyphs[Font.glyphCount++] = Glyph{Font.markers[i], gap};
  }

  // A charset shorter than the glyph list leaves the remaining glyphs without a character.
  std::memset(Font.charset, 0, sizeof(Font.charset));
  const size_t n = strnlen(charset, static_cast<size_t>(Font.glyphCount));
  std::memcpy(Font.charset, charset, n);
}

void DrawText(const char* text, uint8_t* target, int32_t intensity, int32_t x, int32_t y,
              int32_t pitch) {
  const int32_t k = intensity > 256 ? 256 : (intensity < -256 ? -256 : intensity);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (k > 0) DrawString<SaturatingAdd>(bytes, target, k, x, y, pitch);
  if (k < 0) DrawString<SaturatingSub>(bytes, target, -k, x, y, pitch);
}
