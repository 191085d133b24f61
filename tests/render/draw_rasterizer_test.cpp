// The textured triangle filler: the reference triangle's pixels and texels, both modes,
// flat and one-row triangles, texel wrap, no write outside the canvas, and the clipped fast
// loops against a plain version that visits every row and column.
#include "render/rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "draw_canvas.h"
#include "render/coverage.h"

namespace {

// --- The plain version: every row and every column walked, a bounds test per pixel. ---
uint32_t U(int32_t a) { return static_cast<uint32_t>(a); }
int32_t S(uint32_t a) { return static_cast<int32_t>(a); }
int32_t Round(double a) {
  const double r = std::nearbyint(a);
  return r >= 2147483647.0 ? INT32_MAX : (r <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r));
}

void PlainSpan(int32_t y, int32_t xl, int32_t ul, int32_t vl, int32_t xr, int32_t ur, int32_t vr,
               const uint8_t* tex, uint8_t* target, bool add) {
  const int32_t f = xl == xr ? 65536 : Round(65536.0 / (S(U(xr) - U(xl)) / 65536.0));
  const uint32_t du = U(f) * U(S(U(ur) - U(ul)) >> 16), dv = U(f) * U(S(U(vr) - U(vl)) >> 16);
  uint32_t u = U(ul), v = U(vl);
  for (int32_t x = xl >> 16; x <= (xr >> 16); ++x, u += du, v += dv) {
    const uint8_t t = tex[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
    if (y < 0 || y >= kCanvasHeight || x < 0 || x >= kCanvasWidth) continue;
    uint8_t& p = target[y * kCanvasWidth + x];
    p = add ? static_cast<uint8_t>(std::min(p + t, 255)) : t;
  }
}

void PlainPart(const TriVertex& from, const TriVertex& l, const TriVertex& r, int32_t endY,
               int32_t k, const uint8_t* tex, uint8_t* target, bool add) {
  uint32_t xl = U(from.x) << 16, ul = U(from.u) << 16, vl = U(from.v) << 16;
  uint32_t xr = xl, ur = ul, vr = vl;
  const uint32_t dxl = U(k) * U(l.x - from.x), dul = U(k) * U(l.u - from.u), dvl = U(k) * U(l.v - from.v);
  const uint32_t dxr = U(k) * U(r.x - from.x), dur = U(k) * U(r.u - from.u), dvr = U(k) * U(r.v - from.v);
  const int32_t dir = endY >= from.y ? 1 : -1;
  for (int32_t y = from.y;; y += dir) {
    PlainSpan(y, S(xl), S(ul), S(vl), S(xr), S(ur), S(vr), tex, target, add);
    if (y == endY) break;
    xl += dxl, ul += dul, vl += dvl, xr += dxr, ur += dur, vr += dvr;
  }
}

void PlainTriangle(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* tex, uint8_t* target,
                   bool add) {
  if (p1.y < p0.y) std::swap(p0, p1);
  if (p2.y < p1.y) std::swap(p1, p2);
  if (p1.y < p0.y) std::swap(p0, p1);
  TriVertex s = p2;
  if (p0.y != p2.y) {
    const int32_t t = p1.y - p0.y, h = p2.y - p0.y;
    s = {t * (p2.x - p0.x) / h + p0.x, p1.y, (p2.u - p0.u) * t / h + p0.u,
         (p2.v - p0.v) * t / h + p0.v};
  }
  TriVertex l = p1, r = s;
  if (s.x < p1.x) std::swap(l, r);
  const int32_t kUp = p0.y == l.y ? 65536 : Round(65536.0 / (l.y - p0.y));
  PlainPart(p0, l, r, l.y, kUp, tex, target, add);
  const int32_t kDown = l.y == p2.y ? 65536 : Round(65536.0 / (p2.y - l.y));
  PlainPart(p2, l, r, l.y, kDown, tex, target, add);
}
// --- end of the plain version ---

int Covered(GuardedCanvas& canvas) {
  int n = 0;
  for (uint8_t p : canvas.Pixels()) n += p != 0;
  return n;
}

TEST(Triangle, ReferenceTriangleCopiesTexelsOfItsColumns) {
  const Texture byColumn = MakeTexture([](int u, int) { return u; });
  GuardedCanvas canvas(255);
  DrawTexturedTriangle(10, 10, 110, 10, 10, 110, 0, 0, 200, 0, 0, 200, byColumn.data(),
                       canvas.data(), 0);
  EXPECT_EQ(canvas.at(60, 10), 99);
  EXPECT_EQ(canvas.at(109, 10), 197);
  EXPECT_EQ(canvas.at(110, 10), 255);
  EXPECT_EQ(canvas.at(61, 59), 255);
  EXPECT_EQ(canvas.at(10, 10), 0);

  const Texture ones = MakeTexture([](int, int) { return 1; });
  GuardedCanvas added;
  DrawTexturedTriangle(10, 10, 110, 10, 10, 110, 0, 0, 200, 0, 0, 200, ones.data(),
                       added.data(), 1);
  EXPECT_EQ(Covered(added), 5051);
  // Covered pixels lie inside the triangle's bounds; only (10, 10) is drawn twice, by the
  // one-pixel top part and by the lower part.
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      const int maximum = (x == 10 && y == 10) ? 2 : (y >= 10 && x >= 10 && x + y <= 120);
      ASSERT_LE(added.at(x, y), maximum) << x << "," << y;
    }
  EXPECT_EQ(added.at(10, 10), 2);
}

TEST(Triangle, FlatTopAndOneRowShapes) {
  struct Case {
    TriVertex a, b, c;
    bool (*covers)(int x, int y);
    int twiceX, twiceY;  // the pixel drawn by both parts
  };
  const Case cases[] = {
      {{2, 1, 0, 0}, {12, 1, 0, 0}, {2, 11, 0, 0},
       [](int x, int y) { return y >= 1 && y <= 11 && x >= 2 && x <= 13 - y; }, 2, 1},
      {{5, 5, 0, 0}, {20, 5, 0, 0}, {10, 5, 0, 0},
       [](int x, int y) { return y == 5 && (x == 5 || x == 10); }, -1, -1},
      {{7, 7, 0, 0}, {7, 7, 0, 0}, {7, 7, 0, 0},
       [](int x, int y) { return x == 7 && y == 7; }, 7, 7},
  };
  const Texture ones = MakeTexture([](int, int) { return 1; });
  for (const Case& c : cases) {
    GuardedCanvas canvas;
    FillTexturedTriangle(c.a, c.b, c.c, ones.data(), canvas.data(), 1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const int expected = (x == c.twiceX && y == c.twiceY) ? 2 : (c.covers(x, y) ? 1 : 0);
        ASSERT_EQ(canvas.at(x, y), expected) << c.a.x << ": " << x << "," << y;
      }
  }
}

TEST(Triangle, TextureCoordinatesWrapEvery256Texels) {
  const Texture coded = MakeTexture([](int u, int v) { return (u * 7 + v * 13) & 255; });
  GuardedCanvas shifted, base;
  DrawTexturedTriangle(20, 20, 200, 30, 60, 150, 10, 20, 150, 40, 70, 230, coded.data(),
                       base.data(), 0);
  DrawTexturedTriangle(20, 20, 200, 30, 60, 150, 10 - 512, 20 + 256, 150 - 512, 40 + 256,
                       70 - 512, 230 + 256, coded.data(), shifted.data(), 0);
  EXPECT_EQ(shifted.Pixels(), base.Pixels());
}

TEST(Triangle, MatchesPlainVersionOnRandomTriangles) {
  std::mt19937 rng(99);
  const Texture noise = [&] {
    Texture t(256 * 256);
    for (auto& p : t) p = static_cast<uint8_t>(rng());
    return t;
  }();
  for (int round = 0; round < 400; ++round) {
    // Mostly overlapping the canvas, many partly outside, some small.
    const int spread = round % 3 == 0 ? 40 : 1500;
    auto coord = [&](int centre) { return centre + static_cast<int32_t>(rng() % (2 * spread)) - spread; };
    auto vertex = [&] {
      return TriVertex{coord(320), coord(140), static_cast<int32_t>(rng() % 2000) - 1000,
                       static_cast<int32_t>(rng() % 2000) - 1000};
    };
    const TriVertex a = vertex(), b = vertex(), c = vertex();
    const bool add = rng() % 2;
    GuardedCanvas fast(static_cast<uint8_t>(rng() % 64)), plain(fast.at(0, 0));
    FillTexturedTriangle(a, b, c, noise.data(), fast.data(), add);
    PlainTriangle(a, b, c, noise.data(), plain.data(), add);
    ASSERT_TRUE(fast.GuardsIntact());
    ASSERT_EQ(fast.Pixels(), plain.Pixels())
        << round << ": " << a.x << "," << a.y << " " << b.x << "," << b.y << " " << c.x << "," << c.y;
  }
}

TEST(Triangle, MatchesPlainVersionForEverySpanWidthAtTheCanvasEdges) {
  // Spans of one to forty pixels, pixel by pixel and in four-column steps with a tail,
  // starting left of, at, inside and near the right of the canvas, and tips of one pixel.
  std::mt19937 rng(7);
  Texture noise(256 * 256);
  for (auto& p : noise) p = static_cast<uint8_t>(rng());
  const int32_t starts[] = {-45, -9, -3, -1, 0, 1, 300, 600, 631, 636, 639};
  for (int32_t x0 : starts)
    for (int32_t width = 0; width <= 40; ++width) {
      const TriVertex a{x0, 100, static_cast<int32_t>(rng() % 600) - 300, static_cast<int32_t>(rng() % 600)};
      const TriVertex b{x0 + width, 104, static_cast<int32_t>(rng() % 600), static_cast<int32_t>(rng() % 600) - 300};
      const TriVertex c{x0 + width / 3, 111, static_cast<int32_t>(rng() % 900), static_cast<int32_t>(rng() % 900)};
      for (int add = 0; add < 2; ++add) {
        GuardedCanvas fast(40), plain(40);
        FillTexturedTriangle(a, b, c, noise.data(), fast.data(), add);
        PlainTriangle(a, b, c, noise.data(), plain.data(), add);
        ASSERT_TRUE(fast.GuardsIntact());
        ASSERT_EQ(fast.Pixels(), plain.Pixels()) << x0 << " width " << width << " add " << add;
      }
    }
}

// Overlapping random triangles: some small, some large, some reaching off the canvas.
std::vector<TriVertex> RandomTriangles(std::mt19937& rng, int count) {
  std::vector<TriVertex> corners;
  for (int n = 0; n < count; ++n) {
    const int spreads[] = {30, 200, 900};
    const int spread = spreads[rng() % 3];
    const int32_t cx = static_cast<int32_t>(rng() % 640), cy = static_cast<int32_t>(rng() % 280);
    for (int i = 0; i < 3; ++i)
      corners.push_back({cx + static_cast<int32_t>(rng() % (2 * spread)) - spread,
                         cy + static_cast<int32_t>(rng() % (2 * spread)) - spread,
                         static_cast<int32_t>(rng() % 2000) - 1000, static_cast<int32_t>(rng() % 2000) - 1000});
  }
  return corners;
}

TEST(Triangle, ReverseOrderUnderAMaskEqualsPlainOrderOnUncoveredPixels) {
  std::mt19937 rng(31);
  Texture noise(256 * 256);
  for (auto& p : noise) p = static_cast<uint8_t>(rng());
  // Flat tops and bottoms, one-row and one-pixel triangles and shared rows among them.
  const std::vector<TriVertex> shapes = {{2, 1, 5, 9}, {12, 1, 80, 3}, {2, 11, 7, 200},
                                         {5, 5, 1, 1}, {20, 5, 60, 9}, {10, 5, 9, 70},
                                         {7, 7, 0, 0}, {7, 7, 0, 0}, {7, 7, 9, 9}};
  for (int round = 0; round < 60; ++round) {
    std::vector<TriVertex> corners = round == 0 ? shapes : RandomTriangles(rng, 1 + round % 25);
    CoverageMask mask;
    ClearCoverage(mask);
    // Half the rounds start with rectangles covered, as a later opaque pass would.
    for (int r = 0; r < (round % 2) * 4; ++r) {
      const int32_t x0 = static_cast<int32_t>(rng() % 600), y0 = static_cast<int32_t>(rng() % 260);
      const int32_t x1 = x0 + static_cast<int32_t>(rng() % (640 - x0));
      for (int32_t y = y0; y < y0 + 20; ++y) CoverColumns(mask.rows[y], x0, x1);
    }
    const CoverageMask before = mask;
    // A third of the rounds with a texture of one value, filled without coordinates.
    const bool flat = round % 3 == 2;
    const Texture flatTexture(256 * 256, static_cast<uint8_t>(round));
    const Texture& texture = flat ? flatTexture : noise;
    GuardedCanvas under(9), plain(9);
    for (size_t i = corners.size(); i >= 3; i -= 3) {
      if (flat)
        FillFlatTriangleUnder(corners[i - 3], corners[i - 2], corners[i - 1], texture[0], under.data(), mask);
      else
        FillTexturedTriangleUnder(corners[i - 3], corners[i - 2], corners[i - 1], texture.data(),
                                  under.data(), mask);
    }
    for (size_t i = 0; i < corners.size(); i += 3)
      PlainTriangle(corners[i], corners[i + 1], corners[i + 2], texture.data(), plain.data(), false);
    ASSERT_TRUE(under.GuardsIntact());
    // Covered pixels: those covered before, untouched, and those any triangle writes.
    GuardedCanvas written;
    const Texture ones = MakeTexture([](int, int) { return 1; });
    for (size_t i = 0; i < corners.size(); i += 3)
      PlainTriangle(corners[i], corners[i + 1], corners[i + 2], ones.data(), written.data(), false);
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x) {
        const bool was = IsCovered(before, x, y);
        ASSERT_EQ(under.at(x, y), was ? 9 : plain.at(x, y)) << round << ": " << x << "," << y;
        ASSERT_EQ(IsCovered(mask, x, y), was || written.at(x, y) != 0) << round << ": " << x << "," << y;
      }
  }
}

// Also for the fill that copies and covers in one pass, over a mask with bits set already
// (they must stay) and a canvas of noise (its pixels are those of the plain copy).
TEST(Triangle, CoverageIsExactlyThePixelsWritten) {
  std::mt19937 rng(57);
  const Texture ones = MakeTexture([](int, int) { return 1; });
  const Texture noise = MakeTexture([](int u, int v) { return (u * 37 + v * 101 + u * v) & 255; });
  for (int round = 0; round < 200; ++round) {
    const std::vector<TriVertex> corners = RandomTriangles(rng, 1);
    CoverageMask mask, both;
    ClearCoverage(mask);
    for (auto& row : both.rows)
      for (uint64_t& word : row) word = (uint64_t{rng()} << 32 | rng()) & (uint64_t{rng()} << 32 | rng());
    const CoverageMask before = both;
    CoverTriangle(corners[0], corners[1], corners[2], mask);
    GuardedCanvas written, plain, filled;
    PlainTriangle(corners[0], corners[1], corners[2], ones.data(), written.data(), false);
    for (int i = 0; i < kCanvasBytes; ++i) plain.data()[i] = filled.data()[i] = static_cast<uint8_t>(rng());
    PlainTriangle(corners[0], corners[1], corners[2], noise.data(), plain.data(), false);
    FillTexturedTriangleCovering(corners[0], corners[1], corners[2], noise.data(), filled.data(), both);
    ASSERT_EQ(filled.Pixels(), plain.Pixels()) << round;
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x) {
        ASSERT_EQ(IsCovered(mask, x, y), written.at(x, y) != 0) << round << ": " << x << "," << y;
        ASSERT_EQ(IsCovered(both, x, y), written.at(x, y) != 0 || IsCovered(before, x, y))
            << round << ": " << x << "," << y;
      }
  }
}

TEST(Triangle, UnderAMaskOfAllButOnePixelDrawsThatPixel) {
  // The one pixel of the canvas left uncovered is one of the triangle's, anywhere in it, its
  // extreme columns included: a triangle skipped as hidden would leave it undrawn.
  std::mt19937 rng(91);
  Texture noise(256 * 256);
  for (auto& p : noise) p = static_cast<uint8_t>(1 + rng() % 255);
  for (int round = 0; round < 300; ++round) {
    const std::vector<TriVertex> c = RandomTriangles(rng, 1);
    CoverageMask mask;
    ClearCoverage(mask);
    CoverTriangle(c[0], c[1], c[2], mask);
    std::vector<std::pair<int32_t, int32_t>> pixels;
    for (int32_t y = 0; y < kCanvasHeight; ++y)
      for (int32_t x = 0; x < kCanvasWidth; ++x)
        if (IsCovered(mask, x, y)) pixels.push_back({x, y});
    if (pixels.empty()) continue;
    // The leftmost or the rightmost pixel of all half the time, any other the rest.
    const auto byColumn = [](const std::pair<int32_t, int32_t>& p, const std::pair<int32_t, int32_t>& q) {
      return p.first < q.first;
    };
    auto [x, y] = round % 2 ? pixels[rng() % pixels.size()]
                            : (rng() % 2 ? *std::min_element(pixels.begin(), pixels.end(), byColumn)
                                         : *std::max_element(pixels.begin(), pixels.end(), byColumn));
    for (auto& row : mask.rows) CoverColumns(row, 0, kCanvasWidth - 1);
    mask.rows[y][x / 64] &= ~(uint64_t{1} << (x % 64));
    GuardedCanvas under, plain;
    FillTexturedTriangleUnder(c[0], c[1], c[2], noise.data(), under.data(), mask);
    PlainTriangle(c[0], c[1], c[2], noise.data(), plain.data(), false);
    for (int32_t py = 0; py < kCanvasHeight; ++py)
      for (int32_t px = 0; px < kCanvasWidth; ++px)
        ASSERT_EQ(under.at(px, py), px == x && py == y ? plain.at(px, py) : 0) << round << ": " << px << "," << py;
  }
}

// The count of full rows only ever answers "hidden" where the scan of the mask would, also
// when it was taken before more of the mask was covered.
TEST(Triangle, FullRowCountGivesTheScansAnswers) {
  std::mt19937 rng(23);
  int hiddenByCount = 0;
  for (int round = 0; round < 40; ++round) {
    CoverageMask mask;
    ClearCoverage(mask);
    // Bands of full rows, and rows full but for one pixel beside them.
    for (int band = 0; band < 3; ++band) {
      const int32_t top = static_cast<int32_t>(rng() % kCanvasHeight);
      const int32_t bottom = std::min<int32_t>(top + static_cast<int32_t>(rng() % 120), kCanvasHeight - 1);
      for (int32_t y = top; y <= bottom; ++y) CoverColumns(mask.rows[y], 0, kCanvasWidth - 1);
      if (bottom + 1 < kCanvasHeight) {
        CoverColumns(mask.rows[bottom + 1], 0, kCanvasWidth - 1);
        const int32_t x = static_cast<int32_t>(rng() % kCanvasWidth);
        mask.rows[bottom + 1][x / 64] &= ~(uint64_t{1} << (x % 64));
      }
    }
    FullRowCount full;
    CountFullRows(mask, full);
    if (round % 2) {  // a stale count: more rows filled after it was taken
      const int32_t y = static_cast<int32_t>(rng() % kCanvasHeight);
      CoverColumns(mask.rows[y], 0, kCanvasWidth - 1);
    }
    for (int t = 0; t < 200; ++t) {
      std::vector<TriVertex> c = RandomTriangles(rng, 1);
      if (t % 2)  // small triangles, which fit inside a band
        for (TriVertex& p : c) p.x = p.x % 80 + 300, p.y = (p.y % 40 + 40) * 3 % kCanvasHeight;
      const bool scanned = TriangleHiddenUnder(mask, nullptr, c[0], c[1], c[2]);
      ASSERT_EQ(TriangleHiddenUnder(mask, &full, c[0], c[1], c[2]), scanned) << round << ", " << t;
      hiddenByCount += scanned;
    }
  }
  EXPECT_GT(hiddenByCount, 100);
}

TEST(Coverage, RunsOfClearBitsAcrossWords) {
  CoverageMask mask;
  ClearCoverage(mask);
  uint64_t* row = mask.rows[3];
  CoverColumns(row, 10, 70);
  CoverColumns(row, 127, 128);
  CoverColumns(row, 600, 639);
  std::vector<std::pair<int32_t, int32_t>> runs;
  ForEachUncoveredRun(row, 0, 639, [&](int32_t s, int32_t e) { runs.push_back({s, e}); });
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 9}, {71, 126}, {129, 599}};
  EXPECT_EQ(runs, expected);
  runs.clear();
  ForEachUncoveredRun(row, 64, 127, [&](int32_t s, int32_t e) { runs.push_back({s, e}); });
  EXPECT_EQ(runs, (std::vector<std::pair<int32_t, int32_t>>{{71, 126}}));
  runs.clear();
  ForEachUncoveredRun(row, 600, 639, [&](int32_t s, int32_t e) { runs.push_back({s, e}); });
  EXPECT_TRUE(runs.empty());
  EXPECT_FALSE(IsCovered(mask, 10, 2));
  EXPECT_TRUE(IsCovered(mask, 639, 3));
}

TEST(Triangle, FarOutsideVerticesNeverWriteOutsideTheCanvas) {
  std::mt19937 rng(5);
  const Texture ones = MakeTexture([](int, int) { return 1; });
  GuardedCanvas canvas;
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -70000, -641, 700, 70000, INT32_MAX};
  for (int round = 0; round < 2000; ++round) {
    auto pick = [&]() -> int32_t {
      return rng() % 2 ? extremes[rng() % 7] : static_cast<int32_t>(rng());
    };
    TriVertex v[3];
    for (auto& p : v) p = {pick(), pick(), pick(), pick()};
    // Half the rounds keep one corner on the canvas so that spans reach into it.
    if (round % 2) v[0] = {static_cast<int32_t>(rng() % 640), static_cast<int32_t>(rng() % 280), 0, 0};
    FillTexturedTriangle(v[0], v[1], v[2], ones.data(), canvas.data(), round % 3);
    ASSERT_TRUE(canvas.GuardsIntact()) << round;
  }
}

}  // namespace
