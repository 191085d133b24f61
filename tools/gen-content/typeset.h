// FreeType text rendering for the content tools: anti-aliased coverage images of single
// glyphs and of whole words, from the URW font files of Debian's fonts-urw-base35.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "font_files.h"

// Font files the pictures are set in.
inline constexpr const char* kScriptFontPath = kScriptFontFile;  // URW Z003, a chancery script
inline constexpr const char* kRomanFontPath = kRomanFontFile;    // URW P052 Bold, a Palatino-style roman
inline constexpr const char* kItalicFontPath = kItalicFontFile;  // URW P052 Italic

// An 8-bit coverage image; (left, top) is its top-left corner relative to the pen origin
// on the baseline, y growing downwards.
struct Coverage {
  int width = 0, height = 0;
  int left = 0, top = 0;
  std::vector<uint8_t> pixels;
  uint8_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[static_cast<size_t>(y) * width + x];
  }
};

struct TypeStyle {
  const char* fontPath;
  double pixelSize;       // em size in pixels
  double squeeze = 1.0;   // horizontal scale
  double slant = 0.0;     // added shear, x += slant * height above the baseline
  double embolden = 0.0;  // outline growth in pixels
  double tracking = 0.0;  // extra pixels between letters
};

// One glyph for a Unicode code point. Fails the tool when the font cannot be loaded.
Coverage RenderGlyph(const TypeStyle& style, uint32_t codePoint);

// A line of text (ASCII or UTF-8 code points as given), kerned, glyphs combined by maximum.
Coverage RenderLine(const TypeStyle& style, const std::u32string& text);

// True when every font file above is installed.
bool TypeFontsInstalled();
