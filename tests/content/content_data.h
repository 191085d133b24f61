// Access to the built-in content for the content tests: raw files, pictures decoded with
// the show's own PCX decoder, text lines, and the show's font built from the stored sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The embedded bytes of data/<name> (text files with '"' as 0xEF); empty when missing.
std::vector<uint8_t> EmbeddedBytes(const char* name);

struct Picture {
  int width = 0, height = 0, lineBytes = 0;  // from the PCX header
  std::vector<uint8_t> pixels;               // height * lineBytes, through DecodePcx
  std::vector<uint8_t> palette;              // 768 bytes from behind the image
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * lineBytes + x]; }
};

// Decodes the stored picture `name` whole with DecodePcx. Header fields it cannot parse
// leave the sizes 0.
Picture DecodeStoredPicture(const char* name);

// Lines of an embedded text file, split at LF.
std::vector<std::string> EmbeddedLines(const char* name);

// The charset string the show passes to InitFont.
extern const char kShowCharset[];

// Builds the show's font from the stored sheet (InitFont, threshold 50).
void LoadShowFont();

// Pen advance of DrawText for `text` with the loaded font: glyph widths up to the first
// character after position 0 that has no glyph.
int DrawnWidth(const std::string& text);
