// gen-font: writes font.pcx, the 320 x 200 glyph sheet. Each glyph is set in a chancery
// script with FreeType, fitted into its cell (squeezed sideways where the cell is narrow),
// and stored as 4-bit coverage under a marker row of value-255 pixels.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "content_io.h"
#include "font_layout.h"
#include "pcx_encode.h"
#include "typeset.h"

namespace {

constexpr double kEmSize = 44.0;
constexpr double kEmbolden = 0.9;
constexpr int kBaseline = 32;   // glyph row of the baseline
constexpr int kLastRow = 44;    // the overlay reads glyph rows 0..44 only
constexpr double kMaxStretch = 1.18;

uint32_t CodePoint(uint8_t c) {
  if (c == 0xEF) return 0x201D;  // right double quotation mark
  if (c == '\'') return 0x2019;  // right single quotation mark
  return c;
}

// Ink columns of a coverage image: first and one past the last column with coverage.
void InkColumns(const Coverage& g, int& first, int& end) {
  first = g.width, end = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.At(x, y)) first = std::min(first, x), end = std::max(end, x + 1);
}

// Renders glyph j so that its ink fits its cell, leaving the cell's last column free.
// Glyphs much narrower than their cell are widened a little (at most kMaxStretch) so the
// letters of a word sit at even distances; glyphs wider than their cell are squeezed.
Coverage FitGlyph(int j, int& offset) {
  const int room = kGlyphWidths[j] - 1, wanted = kGlyphWidths[j] - 3;
  TypeStyle style{kScriptFontPath, kEmSize, 1.0, 0.0, kEmbolden};
  for (int attempt = 0; attempt < 40; ++attempt) {
    Coverage g = RenderGlyph(style, CodePoint(kGlyphChars[j]));
    int first, end;
    InkColumns(g, first, end);
    if (end <= first) return g;
    const int ink = end - first;
    if (attempt == 0 && ink < wanted && kGlyphChars[j] >= 'a' && kGlyphChars[j] <= 'z') {
      style.squeeze = std::min(kMaxStretch, double(wanted) / ink);
      continue;
    }
    if (ink <= room) {
      offset = (room - ink) / 2 - first;  // centre the ink in the cell
      return g;
    }
    style.squeeze *= std::max(0.5, double(room) / (ink + 0.5));
  }
  FailTool("glyph does not fit its cell");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = DataFolderArgument(argc, argv);
  std::vector<uint8_t> sheet(kSheetWidth * kSheetHeight, 0);
  for (int band = 0; band < 3; ++band) {
    const int row = kBandRows[band];
    const int last = kBandFirstGlyph[band + 1] - 1;
    for (int j = kBandFirstGlyph[band]; j <= last; ++j) sheet[row * kSheetWidth + GlyphStartColumn(j)] = 255;
    sheet[row * kSheetWidth + GlyphStartColumn(last) + kGlyphWidths[last]] = 255;
  }
  for (int j = 0; j < kGlyphCount; ++j) {
    if (kGlyphChars[j] == ' ') continue;
    int offset = 0;
    const Coverage g = FitGlyph(j, offset);
    const int top = kBaseline + g.top;
    if (top < 0 || top + g.height - 1 > kLastRow)
      FailTool(std::string("glyph ") + char(kGlyphChars[j]) + " leaves its rows");
    const int cellLeft = GlyphStartColumn(j), rowBase = kBandRows[GlyphBand(j)] + 1;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const int v = g.At(x, y);
        if (!v) continue;
        const int column = x + offset;
        if (column < 0 || column >= kGlyphWidths[j]) FailTool("glyph ink outside its cell");
        uint8_t& out = sheet[(rowBase + top + y) * kSheetWidth + cellLeft + column];
        out = static_cast<uint8_t>(std::max<int>(out, (v * 15 + 127) / 255));
      }
  }
  WriteFileAtomic(folder, "font.pcx", EncodePcxVerified(kSheetWidth, kSheetHeight, kSheetWidth, sheet, FontRamp()));
  return 0;
}
