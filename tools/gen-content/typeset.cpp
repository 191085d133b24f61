// FreeType text rendering for the content tools.
#include "typeset.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <sys/stat.h>

#include "content_io.h"

namespace {

// Draws characters as 8-bit coverage images and joins them into lines. RenderLine calls
// RenderGlyph per character, which goes through Load to the cached face and the one FreeType
// library, both kept in function-local statics. A face has a single current size, transform and
// glyph slot, so Load sets them up afresh each time and RenderGlyph copies the bitmap out before
// the next load overwrites it.
FT_Library Library() {
  static FT_Library library = nullptr;
  if (!library && FT_Init_FreeType(&library)) FailTool("cannot start FreeType");
  return library;
}

// Keyed by the path's text, so styles naming the same file share one face, including the size and
// transform Load last gave it.
FT_Face Face(const char* path) {
  static std::map<std::string, FT_Face> faces;
  auto found = faces.find(path);
  if (found != faces.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), path, 0, &face))
    FailTool(std::string("cannot load font ") + path + " (install fonts-urw-base35)");
  faces[path] = face;
  return face;
}

// Loads and renders one glyph of the styled face into its slot; returns the slot.
FT_GlyphSlot Load(const TypeStyle& style, uint32_t codePoint) {
  FT_Face face = Face(style.fontPath);
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 20.5 pixels become 1312.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.pixelSize * 64)), 72, 72))
    FailTool("cannot size font");
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::lround(style.squeeze * 65536));
  m.xy = static_cast<FT_Fixed>(std::lround(style.slant * 65536));
  m.yx = 0;
  m.yy = 0x10000;
  // The transform stays on the face, so it is set even when it changes nothing; otherwise the
  // previous style's slant would carry over.
  FT_Set_Transform(face, &m, nullptr);
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0) FailTool("font lacks character " + std::to_string(codePoint));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) FailTool("cannot load glyph");
  // Works on the outline, so it must come after loading and before rendering. The slot's advance
  // is left as it was.
  if (style.embolden > 0)
    FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(std::lround(style.embolden * 64)));
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) FailTool("cannot render glyph");
  return face->glyph;
}

}  // namespace

Coverage RenderGlyph(const TypeStyle& style, uint32_t codePoint) {
  const FT_GlyphSlot slot = Load(style, codePoint);
  const FT_Bitmap& bm = slot->bitmap;
  Coverage c;
  c.width = static_cast<int>(bm.width);
  c.height = static_cast<int>(bm.rows);
  c.left = slot->bitmap_left;
  // FreeType counts bitmap_top upwards from the baseline; here y grows downwards, so 12 above
  // becomes -12.
  c.top = -slot->bitmap_top;
  c.pixels.resize(static_cast<size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) c.pixels[static_cast<size_t>(y) * c.width + x] = bm.buffer[y * bm.pitch + x];
  return c;
}

Coverage RenderLine(const TypeStyle& style, const std::u32string& text) {
  struct Placed {
    Coverage glyph;
    int x;
  };
  std::vector<Placed> placed;
  FT_Face face = Face(style.fontPath);
  double pen = 0;
  FT_UInt previous = 0;
  for (char32_t ch : text) {
    Coverage g = RenderGlyph(style, ch);
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (previous) {
      FT_Vector kern;
      if (!FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &kern)) pen += kern.x / 64.0;
    }
    // Relies on RenderGlyph having just loaded this character into the same shared face.
    const double advance = face->glyph->advance.x / 64.0;
    // Only the placement is rounded, not the pen, so errors do not add up: advances of 10.4 place
    // glyphs at 0, 10 and 21.
    placed.push_back({std::move(g), static_cast<int>(std::lround(pen))});
    pen += advance + style.tracking;
    previous = index;
  }
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  for (const Placed& p : placed) {
    // Spaces have no bitmap and must not stretch the box; they have already moved the pen.
    if (p.glyph.width == 0) continue;
    const int x0 = p.x + p.glyph.left, y0 = p.glyph.top;
    if (!any) minX = x0, maxX = x0 + p.glyph.width, minY = y0, maxY = y0 + p.glyph.height, any = true;
    minX = std::min(minX, x0);
    maxX = std::max(maxX, x0 + p.glyph.width);
    minY = std::min(minY, y0);
    maxY = std::max(maxY, y0 + p.glyph.height);
  }
  Coverage line;
  line.left = minX;
  line.top = minY;
  line.width = maxX - minX;
  line.height = maxY - minY;
  line.pixels.assign(static_cast<size_t>(line.width) * line.height, 0);
  for (const Placed& p : placed)
    for (int y = 0; y < p.glyph.height; ++y)
      for (int x = 0; x < p.glyph.width; ++x) {
        uint8_t& o = line.pixels[static_cast<size_t>(y + p.glyph.top - minY) * line.width +
                                 (x + p.x + p.glyph.left - minX)];
        o = std::max(o, p.glyph.At(x, y));
      }
  return line;
}

bool TypeFontsInstalled() {
  struct stat st;
  for (const char* p : kFontFiles)
    if (stat(p, &st) != 0) return false;
  return true;
}
