// Access to the built-in content for the content tests.
#include "content_data.h"

#include <cstring>

#include "data/embedded_data.h"
#include "fx/pcx.h"
#include "render/font.h"

// Hands the content tests copies of embedded files as bytes, decoded pictures or text lines, and
// loads the show's font into the global Font. Pictures and lines both start from EmbeddedBytes, so
// a missing file ends as an empty Picture or an empty list. DrawnWidth measures with whatever Font
// holds, so LoadShowFont has to run before it.
const char kShowCharset[] = "abcdefghijklmnopqrstuvwxyz0123456789.,!?() -\xEF'\r\n";

std::vector<uint8_t> EmbeddedBytes(const char* name) {
  const EmbeddedFile* f = FindEmbeddedFile(name);
  if (!f) return {};
  return std::vector<uint8_t>(f->bytes, f->bytes + f->size);
}

Picture DecodeStoredPicture(const char* name) {
  Picture p;
  const std::vector<uint8_t> file = EmbeddedBytes(name);
  if (file.size() < kPcxHeaderBytes) return p;
  const auto get16 = [&](size_t at) { return file[at] | (file[at + 1] << 8); };
  // The header stores the first and last column, both inclusive: 0 and 319 make 320.
  p.width = get16(8) - get16(4) + 1;
  p.height = get16(10) - get16(6) + 1;
  p.lineBytes = get16(66);
  p.pixels.assign(static_cast<size_t>(p.height) * p.lineBytes, 0);
  p.palette.assign(768, 0);
  DecodePcx(file.data(), file.size(), p.pixels.data(), p.palette.data(), static_cast<int32_t>(p.pixels.size()));
  return p;
}

std::vector<std::string> EmbeddedLines(const char* name) {
  const std::vector<uint8_t> bytes = EmbeddedBytes(name);
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : bytes) {
    // Only LF is dropped; a CR before it stays at the end of the line.
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void LoadShowFont() {
  const Picture sheet = DecodeStoredPicture("font.pcx");
  // Zero-filled at full size, so a short or missing sheet still gives InitFont a complete buffer.
  std::vector<uint8_t> pixels(kFontSheetBytes, 0);
  std::memcpy(pixels.data(), sheet.pixels.data(), std::min(sheet.pixels.size(), pixels.size()));
  InitFont(pixels.data(), kShowCharset, 50);
}

int DrawnWidth(const std::string& text) {
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool found = false;
    for (int j = 0; j < Font.glyphCount; ++j)
      if (Font.charset[j] == static_cast<uint8_t>(text[i])) width += Font.glyphs[j].width, found = true;
    if (!found && i > 0) break;
  }
  return width;
}
