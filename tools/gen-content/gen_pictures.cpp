// gen-pictures: writes backdrop.pcx, logo.pcx, title.pcx, credits.pcx, tiles.raw and
// dots.raw: the show's title lettering (URW P052 and Z003 via FreeType), the rounded
// backdrop silhouette, four moon-phase tiles and the dot-lettered pattern.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "content_io.h"
#include "pcx_encode.h"
#include "typeset.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Image {
  int width, height;
  std::vector<uint8_t> pixels;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Sets a line of text at the largest size whose ink fits maxWidth x maxHeight.
Coverage LineFitting(TypeStyle style, const std::u32string& text, int maxWidth, int maxHeight) {
  double lo = 4, hi = 400;
  for (int step = 0; step < 40; ++step) {
    style.pixelSize = (lo + hi) / 2;
    const Coverage c = RenderLine(style, text);
    (c.height <= maxHeight && c.width <= maxWidth ? lo : hi) = style.pixelSize;
  }
  style.pixelSize = lo;
  return RenderLine(style, text);
}
Coverage LineOfHeight(const TypeStyle& style, const std::u32string& text, int inkHeight) {
  return LineFitting(style, text, 100000, inkHeight);
}

// Light lettering: coverage times a gentle vertical sheen from `top` to `bottom`.
void PutLight(Image& img, const Coverage& c, int x0, int y0, int top, int bottom) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const int v = c.At(x, y);
      if (!v) continue;
      const double t = c.height > 1 ? double(y) / (c.height - 1) : 0;
      const double sheen = top + (bottom - top) * t;
      uint8_t& o = img.At(x0 + x, y0 + y);
      o = static_cast<uint8_t>(std::max<int>(o, static_cast<int>(std::lround(sheen * v / 255.0))));
    }
}

// backdrop.pcx: a black superellipse filling most of the frame, white in the corners.
Image Backdrop() {
  Image img(640, 280);
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 640; ++x) {
      const double u = (x + 0.5 - 320) / 334.0, v = (y + 0.5 - 140) / 150.0;
      const bool inside = std::pow(std::fabs(u), 2.6) + std::pow(std::fabs(v), 2.6) <= 1.0;
      img.At(x, y) = inside ? 0 : 255;
    }
  return img;
}

const TypeStyle kCaps{kRomanFontPath, 60, 1.0, 0.0, 0.0, 10.0};

// logo.pcx: the show's name in spaced capitals, ink on rows 117..161 only.
Image Logo() {
  Image img(640, 280);
  const Coverage c = LineOfHeight(kCaps, U"HOLLOWTIDE", 45);
  PutLight(img, c, (640 - c.width) / 2, 117, 255, 170);
  return img;
}

// Light letters with a dark outline of `radius` pixels; 0 stays transparent around them.
void PutOutlined(Image& img, const Coverage& c, int x0, int y0, int radius) {
  for (int y = -radius; y < c.height + radius; ++y)
    for (int x = -radius; x < c.width + radius; ++x) {
      int near = 0;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
          if (dx * dx + dy * dy <= radius * radius + 1) near = std::max<int>(near, c.At(x + dx, y + dy));
      if (near < 96) continue;
      const double t = std::clamp(double(y) / (c.height - 1), 0.0, 1.0);
      const double fill = 255 - 80 * t;
      const double outline = 18;
      const double k = c.At(x, y) / 255.0;
      img.At(x0 + x, y0 + y) = static_cast<uint8_t>(std::lround(outline + (fill - outline) * k));
    }
}

// title.pcx: 640 x 80, the name left on the upper strip, the makers right on the lower.
Image Title() {
  Image img(640, 80);
  const Coverage upper = LineOfHeight(kCaps, U"HOLLOWTIDE", 30);
  PutOutlined(img, upper, 10, 5, 2);
  TypeStyle small = kCaps;
  small.tracking = 6;
  const Coverage lower = LineOfHeight(small, U"QUIET ORRERY", 26);
  PutOutlined(img, lower, 630 - lower.width, 47, 2);
  return img;
}

// credits.pcx: 349 visible columns in 350-byte lines, 198 rows: the name in script, a
// thin rule, and the makers' name beneath.
Image Credits() {
  Image img(350, 198);
  const Coverage name = LineFitting({kScriptFontPath, 96, 1.0, 0.0, 1.2, 0.0}, U"Hollowtide", 320, 100);
  PutLight(img, name, (349 - name.width) / 2, 18, 255, 190);
  for (int x = 60; x < 289; ++x) {
    const double fade = std::sin(kPi * (x - 60) / 229.0);
    img.At(x, 124) = static_cast<uint8_t>(std::lround(150 * fade));
    img.At(x, 125) = static_cast<uint8_t>(std::lround(60 * fade));
  }
  const Coverage by = RenderLine({kItalicFontPath, 22, 1.0, 0.0, 0.0, 1.0}, U"a production of");
  PutLight(img, by, (349 - by.width) / 2, 136, 200, 170);
  const Coverage maker = RenderLine(TypeStyle{kRomanFontPath, 30, 1.0, 0.0, 0.0, 5.0}, U"QUIET ORRERY");
  PutLight(img, maker, (349 - maker.width) / 2, 164, 240, 190);
  return img;
}

// tiles.raw: four 64 x 64 tiles (each followed by one zero byte): the moon waxing from
// crescent to full in a bevelled frame, with a few stars.
std::vector<uint8_t> Tiles() {
  std::vector<uint8_t> out;
  constexpr int kSub = 4;
  for (int tile = 0; tile < 4; ++tile) {
    // Terminator position: -1 lights nothing, +1 lights the whole disc.
    const double lit[4] = {-0.55, 0.0, 0.5, 1.0};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        double sum = 0;
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx) {
            const double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
            const double u = (px - 32) / 20.0, v = (py - 32) / 20.0;
            double value = 28 + 22 * (py / 64.0);  // night sky
            if (u * u + v * v <= 1) {
              const double half = std::sqrt(std::max(0.0, 1 - v * v));
              // The lit part lies right of the terminator ellipse x = -lit * half.
              const bool bright = u >= -lit[tile] * half;
              // A few soft craters darken the surface.
              static const double kCraters[6][4] = {{-0.30, -0.25, 0.24, 0.16}, {0.38, 0.10, 0.20, 0.13},
                                                    {0.05, 0.48, 0.17, 0.12},   {0.42, -0.48, 0.13, 0.10},
                                                    {-0.50, 0.30, 0.15, 0.10},  {0.12, -0.02, 0.11, 0.08}};
              double crater = 1;
              for (const auto& k : kCraters) {
                const double d = std::hypot(u - k[0], v - k[1]) / k[2];
                if (d < 1) crater -= k[3] * (0.5 + 0.5 * std::cos(kPi * d));
              }
              value = bright ? 235 * crater * (0.85 + 0.15 * std::sqrt(std::max(0.0, 1 - u * u - v * v))) : 62;
            }
            sum += value;
          }
        double value = sum / (kSub * kSub);
        // Stars at fixed places away from the disc.
        const int stars[5][2] = {{9, 11}, {51, 8}, {56, 49}, {7, 54}, {14, 31}};
        for (const auto& s : stars)
          if (std::abs(x - (s[0] + tile * 3) % 60) + std::abs(y - s[1]) == 0) value = 210;
        // Bevelled frame: light top and left, dark bottom and right.
        if (x < 3 || y < 3) value = 200 - 20 * std::min(x, y);
        if (x >= 61 || y >= 61) value = 20 + 10 * (63 - std::max(x, y));
        if ((x < 3 && y >= 61) || (y < 3 && x >= 61)) value = 110;
        out.push_back(static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))));
      }
    out.push_back(0);
  }
  return out;
}

// dots.raw: 43 x 19 cells, 3 = empty. The words "hollow" and "tide" in dot letters of
// 5 x 7 cells (value 2, soft discs) and corner marks (value 0, rings) on rows 0..17 and
// columns 0..39.
std::vector<uint8_t> Dots() {
  struct Letter {
    char c;
    const char* rows[7];
  };
  static const Letter kLetters[] = {
      {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
      {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
      {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
      {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
      {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
      {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
      {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
  };
  std::vector<uint8_t> grid(43 * 19, 3);
  const auto word = [&](const char* text, int top) {
    const int n = static_cast<int>(std::string(text).size());
    int left = (40 - (6 * n - 1)) / 2;
    for (const char* p = text; *p; ++p, left += 6)
      for (const Letter& l : kLetters)
        if (l.c == *p)
          for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 5; ++k)
              if (l.rows[r][k] == '#') grid[43 * (top + r) + left + k] = 2;
  };
  word("hollow", 2);
  word("tide", 10);
  // Corner marks: an L of seven rings in each corner.
  for (int cy : {0, 17})
    for (int cx : {0, 39}) {
      const int sx = cx == 0 ? 1 : -1, sy = cy == 0 ? 1 : -1;
      for (int k = 0; k < 4; ++k) {
        grid[43 * cy + cx + k * sx] = 0;
        grid[43 * (cy + k * sy) + cx] = 0;
      }
    }
  // Two small diamonds of outer rings beside the second word.
  for (int cx : {3, 36})
    for (const auto& d : {std::array<int, 2>{0, -1}, {-1, 0}, {1, 0}, {0, 1}}) grid[43 * (13 + d[1]) + cx + d[0]] = 1;
  return grid;
}

std::vector<uint8_t> Pcx(const Image& img, int visibleWidth, const Palette& palette) {
  return EncodePcxVerified(visibleWidth, img.height, img.width, img.pixels, palette);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = DataFolderArgument(argc, argv);
  if (!TypeFontsInstalled()) FailTool("the URW fonts are missing (install fonts-urw-base35)");
  WriteFileAtomic(folder, "backdrop.pcx", Pcx(Backdrop(), 640, BackdropRamp()));
  WriteFileAtomic(folder, "logo.pcx", Pcx(Logo(), 640, LogoRamp()));
  WriteFileAtomic(folder, "title.pcx", Pcx(Title(), 640, LogoRamp()));
  WriteFileAtomic(folder, "credits.pcx", Pcx(Credits(), 349, LogoRamp()));
  WriteFileAtomic(folder, "tiles.raw", Tiles());
  WriteFileAtomic(folder, "dots.raw", Dots());
  return 0;
}
