// The font sheet's layout: 46 glyphs in three bands (marker rows 0, 50 and 100), their
// characters, widths and start columns.
#pragma once
#include <array>
#include <cstdint>

constexpr int kSheetWidth = 320, kSheetHeight = 200;
constexpr int kGlyphCount = 46;
constexpr int kGlyphRows = 48;  // rows under each marker row
constexpr int kBandRows[3] = {0, 50, 100};
constexpr int kBandFirstGlyph[4] = {0, 16, 30, 46};
constexpr int kBandStartColumn[3] = {1, 6, 5};

// Charset order; byte 0xEF is the double quotation mark.
constexpr std::array<uint8_t, kGlyphCount> kGlyphChars = {
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p',
    'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2', '3',
    '4', '5', '6', '7', '8', '9', '.', ',', '!', '?', '(', ')', ' ', '-', 0xEF, '\''};

constexpr std::array<int, kGlyphCount> kGlyphWidths = {
    13, 14, 14, 20, 15, 17, 16, 19, 13, 15, 18, 18, 40, 18, 22, 20,
    18, 15, 15, 12, 16, 26, 25, 16, 10, 15, 14, 10, 16, 14,
    14, 15, 13, 15, 18, 13, 5, 5, 7, 15, 15, 15, 15, 17, 14, 7};

// Band and start column of glyph j: bands are packed left to right from their start.
constexpr int GlyphBand(int j) { return j < kBandFirstGlyph[1] ? 0 : j < kBandFirstGlyph[2] ? 1 : 2; }
constexpr int GlyphStartColumn(int j) {
  int column = kBandStartColumn[GlyphBand(j)];
  for (int k = kBandFirstGlyph[GlyphBand(j)]; k < j; ++k) column += kGlyphWidths[k];
  return column;
}

// Pixel width of a text in this font (bytes without a glyph count nothing).
inline int TextPixelWidth(const char* text) {
  int width = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p) == '"' ? 0xEF : static_cast<uint8_t>(*p);
    for (int j = 0; j < kGlyphCount; ++j)
      if (kGlyphChars[j] == c) width += kGlyphWidths[j];
  }
  return width;
}
