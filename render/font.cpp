// The bitmap font: glyph finding in the marker rows of the sheet, and text drawing.
#include "render/font.h"

#include <cstring>

#include "base/wide_loops.h"
#include "base/blend.h"

#ifdef DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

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
void DrawGlyphPlain(const uint8_t* src, uint8_t* cell, int32_t width, int32_t pitch, int32_t k,
                    int32_t rows) {
  for (int32_t r = 0; r < rows; ++r, src += kFontSheetWidth, cell += pitch) {
    for (int32_t c = 0; c < width; ++c) {
      const int32_t p = src[c];
      if (p > 0) cell[c] = Blend::Apply(cell[c], (p * k) >> 4);
    }
  }
}

#ifdef DEMO_WIDE_SSE2

// Eight columns: (p * k) >> 4 in 16-bit lanes (at most 65,280 before the shift), packed to
// bytes saturating at 255, which blends as any larger amount does. A pixel of 0 gives 0, which
// leaves the cell as it is, as does a lane cleared in `keep`.
template <typename Blend>
inline void BlendEight(const uint8_t* src, uint8_t* cell, __m128i k16, __m128i keep) {
  const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)),
                                      _mm_setzero_si128());
  const __m128i amount16 = _mm_srli_epi16(_mm_mullo_epi16(p, k16), 4);
  const __m128i amount = _mm_and_si128(_mm_packus_epi16(amount16, amount16), keep);
  const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cell), Blend::Wide(old, amount));
}

// Rows of eight-column steps; the last step of a width that is not a multiple of eight ends
// on the glyph's last column and keeps the columns it shares with the step before, so no
// byte outside the glyph's cell is read or written in the target.
template <typename Blend>
void DrawGlyphWide(const uint8_t* src, uint8_t* cell, int32_t width, int32_t pitch, int32_t k,
                   int32_t rows) {
  const __m128i k16 = _mm_set1_epi16(static_cast<int16_t>(k));
  const __m128i all = _mm_set1_epi8(-1);
  const int32_t whole = width & ~7, last = width - 8;
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i keepNew = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(static_cast<char>(whole - last - 1)));
  for (int32_t r = 0; r < rows; ++r, src += kFontSheetWidth, cell += pitch) {
    for (int32_t c = 0; c < whole; c += 8) BlendEight<Blend>(src + c, cell + c, k16, all);
    if (whole < width) BlendEight<Blend>(src + last, cell + last, k16, keepNew);
  }
}
#endif

template <typename Blend>
void DrawGlyph(const Glyph& glyph, uint8_t* cell, int32_t pitch, int32_t k, int32_t rows) {
  const uint8_t* src = Font.sheet + glyph.start + kFontSheetWidth;
#ifdef DEMO_WIDE_SSE2
  if (glyph.width >= 8) return DrawGlyphWide<Blend>(src, cell, glyph.width, pitch, k, rows);
#endif
  DrawGlyphPlain<Blend>(src, cell, glyph.width, pitch, k, rows);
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
