// The textured triangle filler: two trapezoids of 16.16 edges, spans with affine texels,
// drawn plainly, under a coverage mask, or only marked in one.
#include "render/rasterizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "display/frame.h"
#include "base/wide_loops.h"
#include "base/blend.h"
#include "render/coverage.h"
#include "base/fixed_point.h"
#include "base/wrap_math.h"

#if defined(DEMO_WIDE_SSE2)
#include <emmintrin.h>
#endif

namespace {

// 16.16 products and sums wrap around on overflow, as 32-bit machine arithmetic does.
// Truncating division; INT32_MIN / -1 wraps instead of trapping.
int32_t WrapDiv(int32_t a, int32_t b) { return b == -1 ? WrapMul(a, -1) : a / b; }
uint32_t ToFixedBits(int32_t a) { return static_cast<uint32_t>(ToFixed(a)); }

// One side of a trapezoid: position and texel coordinates in 16.16, and their per-row steps.
struct Edge {
  uint32_t x, u, v;
  uint32_t dx, du, dv;

  Edge(const TriVertex& from, const TriVertex& to, int32_t k)
      : x(ToFixedBits(from.x)), u(ToFixedBits(from.u)), v(ToFixedBits(from.v)),
        dx(static_cast<uint32_t>(WrapMul(k, WrapSub(to.x, from.x)))),
        du(static_cast<uint32_t>(WrapMul(k, WrapSub(to.u, from.u)))),
        dv(static_cast<uint32_t>(WrapMul(k, WrapSub(to.v, from.v)))) {}

  // n steps at once; wrap-around makes this equal to n single steps.
  void Advance(uint32_t n) {
    x += n * dx;
    u += n * du;
    v += n * dv;
  }
};

// 16.16 reciprocal of a part height, 1.0 for a part of one row.
int32_t RowReciprocal(int32_t topY, int32_t bottomY) {
  return topY == bottomY ? kFixedOne : RoundToInt(65536.0 / WrapSub(bottomY, topY));
}

#if defined(DEMO_WIDE_SSE2)
constexpr int32_t kPackedSpan = 3;  // shorter spans go pixel by pixel
#endif

// Texture row (v >> 16) & 255, column (u >> 16) & 255.
inline uint32_t TexelOffset(uint32_t u, uint32_t v) {
  return ((v >> (kFracBits16_16 - 8)) & 0xFF00) | ((u >> kFracBits16_16) & 0xFF);
}

struct CopyTexel {
  static constexpr bool kOverwrites = true;  // a pixel drawn twice shows the same texel
  static uint8_t Apply(uint8_t, int32_t t) { return static_cast<uint8_t>(t); }
};

#if defined(DEMO_WIDE_SSE2)
// The texel offsets of eight columns at a time. Only u and v modulo 2^24 select the texel,
// so the lanes hold them shifted up by 8, which wraps the same way and puts the texel
// column and row in the top bytes. The lanes pair u and v of one column (u0 v0 u1 v1, ...):
// their top bytes packed in order are the eight 16-bit texel offsets row << 8 | column.
class EightColumns {
 public:
  EightColumns(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) : du8_(du << 8), dv8_(dv << 8) {
    const __m128i pair = Pair(1);
    const __m128i pair2 = _mm_add_epi32(pair, pair);
    pair4_ = _mm_add_epi32(pair2, pair2);
    c01_ = _mm_set_epi32(static_cast<int32_t>((v << 8) + dv8_), static_cast<int32_t>((u << 8) + du8_),
                         static_cast<int32_t>(v << 8), static_cast<int32_t>(u << 8));
    c23_ = _mm_add_epi32(c01_, pair2);
    c45_ = _mm_add_epi32(c01_, pair4_);
    c67_ = _mm_add_epi32(c23_, pair4_);
  }
  __m128i Offsets() const {
    return _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(c01_, 24), _mm_srli_epi32(c23_, 24)),
                            _mm_packs_epi32(_mm_srli_epi32(c45_, 24), _mm_srli_epi32(c67_, 24)));
  }
  void Forward() { Add(_mm_add_epi32(pair4_, pair4_)); }  // eight columns on
  void Back(uint32_t columns) { Add(_mm_sub_epi32(_mm_setzero_si128(), Pair(columns))); }

 private:
  __m128i Pair(uint32_t columns) const {
    const int32_t u = static_cast<int32_t>(columns * du8_), v = static_cast<int32_t>(columns * dv8_);
    return _mm_set_epi32(v, u, v, u);
  }
  void Add(__m128i d) {
    c01_ = _mm_add_epi32(c01_, d), c23_ = _mm_add_epi32(c23_, d);
    c45_ = _mm_add_epi32(c45_, d), c67_ = _mm_add_epi32(c67_, d);
  }
  uint32_t du8_, dv8_;
  __m128i pair4_, c01_, c23_, c45_, c67_;
};

// Each texel is stored as it is read (dst is not restrict), one byte store per pixel.
template <typename Blend>
[[gnu::always_inline]] inline void BlendEight(uint8_t* dst, __m128i o, const uint8_t* texture) {
  dst[0] = Blend::Apply(dst[0], texture[_mm_extract_epi16(o, 0)]);
  dst[1] = Blend::Apply(dst[1], texture[_mm_extract_epi16(o, 1)]);
  dst[2] = Blend::Apply(dst[2], texture[_mm_extract_epi16(o, 2)]);
  dst[3] = Blend::Apply(dst[3], texture[_mm_extract_epi16(o, 3)]);
  dst[4] = Blend::Apply(dst[4], texture[_mm_extract_epi16(o, 4)]);
  dst[5] = Blend::Apply(dst[5], texture[_mm_extract_epi16(o, 5)]);
  dst[6] = Blend::Apply(dst[6], texture[_mm_extract_epi16(o, 6)]);
  dst[7] = Blend::Apply(dst[7], texture[_mm_extract_epi16(o, 7)]);
}

#endif

// n pixels from dst on, u and v at the first and stepped by du, dv after each.
template <typename Blend>
[[gnu::always_inline]] inline void DrawTexels(uint8_t* dst, int32_t n, uint32_t u, uint32_t v, uint32_t du,
                uint32_t dv, const uint8_t* texture) {
#if defined(DEMO_WIDE_SSE2)
  if (n >= kPackedSpan) {
    EightColumns columns(u, v, du, dv);
    const int32_t steps = n / 8;
    for (int32_t k = steps; k > 0; --k, dst += 8) {
      BlendEight<Blend>(dst, columns.Offsets(), texture);
      columns.Forward();
    }
    const int32_t rest = n - steps * 8;
    if constexpr (requires { Blend::kOverwrites; }) {
      // Copied texels: the last columns are drawn by one more step that ends at the span's
      // last column. The columns it shares with the step before get the texels they have.
      if (rest > 0 && steps > 0) {
        const uint32_t back = static_cast<uint32_t>(8 - rest);
        columns.Back(back);
        BlendEight<Blend>(dst - back, columns.Offsets(), texture);
        return;
      }
    }
    // The last columns, fewer than eight, from one more step's offsets.
    if (rest > 0) {
      alignas(16) uint16_t offsets[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(offsets), columns.Offsets());
      for (int32_t k = 0; k < rest; ++k) dst[k] = Blend::Apply(dst[k], texture[offsets[k]]);
    }
    return;
  }
#endif
  for (; n > 0; --n, ++dst, u += du, v += dv)
    *dst = Blend::Apply(*dst, texture[TexelOffset(u, v)]);
}

// The columns of the span between two edges: first = xl >> 16 (left of the canvas when
// negative), last = xr >> 16 limited to the canvas. False when no column is on the canvas.
inline bool SpanColumns(const Edge& left, const Edge& right, int32_t& first, int32_t& last) {
  first = static_cast<int32_t>(left.x) >> kFracBits16_16;
  last = std::min(static_cast<int32_t>(right.x) >> kFracBits16_16, kCanvasWidth - 1);
  return first < kCanvasWidth && last >= 0 && first <= last;
}

// Per-column texel steps of a span of more than one column (so xl != xr): the 16.16
// reciprocal of its width times the integer parts of the texel differences.
// The 16.16 reciprocal of the span's width (saturated when the width is 0; such a span
// has one column and never uses it).
// 65536 / (w / 65536) and 2^32 / w are the same real number, and w / 65536 is exact, so
// both divisions round to the same double: the one without the scaling is cheaper.
inline int32_t SpanReciprocal(const Edge& left, const Edge& right) {
  const int32_t xl = static_cast<int32_t>(left.x), xr = static_cast<int32_t>(right.x);
  return RoundToInt(4294967296.0 / WrapSub(xr, xl));
}

inline void SpanSteps(const Edge& left, const Edge& right, int32_t f_16_16, uint32_t& du, uint32_t& dv) {
  du = static_cast<uint32_t>(
      WrapMul(f_16_16, WrapSub(static_cast<int32_t>(right.u), static_cast<int32_t>(left.u)) >> kFracBits16_16));
  dv = static_cast<uint32_t>(
      WrapMul(f_16_16, WrapSub(static_cast<int32_t>(right.v), static_cast<int32_t>(left.v)) >> kFracBits16_16));
}

inline void SpanSteps(const Edge& left, const Edge& right, uint32_t& du, uint32_t& dv) {
  SpanSteps(left, right, SpanReciprocal(left, right), du, dv);
}

// Spans drawn with texels, every column from the left edge to the right one, both ends
// inclusive; columns left of the canvas are skipped by advancing u and v over them. With
// kCovers the columns written are also marked in `cover`.
template <typename Blend, bool kCovers = false>
struct TexelSpans {
  static constexpr bool kLowerPartFirst = false;
  // DrawPart works out the next row's reciprocal before this row's texels, so that the
  // division overlaps them.
  static constexpr bool kTakesReciprocal = true;
  const uint8_t* texture;
  uint8_t* target;
  CoverageMask* cover = nullptr;

  void operator()(int32_t y, const Edge& left, const Edge& right, int32_t reciprocal) const {
    int32_t first, last;
    if (!SpanColumns(left, right, first, last)) return;
    if constexpr (kCovers) CoverColumns(cover->rows[y], std::max(first, 0), last);
    uint8_t* row = target + y * kCanvasWidth;
    // A one-pixel span shows the texel at the left edge; the steps would only matter after it.
    if (first == last) {
      row[first] = Blend::Apply(row[first], texture[TexelOffset(left.u, left.v)]);
      return;
    }
    uint32_t du, dv, u = left.u, v = left.v;
    SpanSteps(left, right, reciprocal, du, dv);
    if (first < 0) {
      const uint32_t skipped = static_cast<uint32_t>(-static_cast<int64_t>(first));
      u += skipped * du;
      v += skipped * dv;
      first = 0;
    }
    DrawTexels<Blend>(row + first, last - first + 1, u, v, du, dv, texture);
  }
};

// Spans of one value, as TexelSpans copies them from a texture whose texels all have it.
struct FlatSpans {
  static constexpr bool kLowerPartFirst = false;
  uint8_t value;
  uint8_t* target;

  void operator()(int32_t y, const Edge& left, const Edge& right) const {
    int32_t first, last;
    if (!SpanColumns(left, right, first, last)) return;
    const int32_t start = std::max(first, 0);
    std::memset(target + y * kCanvasWidth + start, value, static_cast<size_t>(last - start + 1));
  }
};

// Copied spans under a coverage mask: covered columns are left alone, and the columns
// drawn are covered afterwards. The lower part goes first, so that on the row both parts
// draw, the pixels of the part drawn last without a mask win here too. `Runs` draws the
// uncovered runs of columns start..last of a span that starts at column `first`.
template <typename Runs>
struct MaskedSpans {
  static constexpr bool kLowerPartFirst = true;
  Runs runs;
  uint8_t* target;
  CoverageMask* mask;

  void operator()(int32_t y, const Edge& left, const Edge& right) const {
    int32_t first, last;
    if (!SpanColumns(left, right, first, last)) return;
    uint64_t* bits = mask->rows[y];
    const int32_t start = std::max(first, 0);
    const int32_t firstClear = NextColumnWithBit(bits, start, last, true);
    if (firstClear > last) return;  // hidden
    runs(target + y * kCanvasWidth, first, start, last, bits, firstClear, left, right);
    CoverColumns(bits, start, last);
  }
};

// Texels copied from a texture, stepped as TexelSpans steps them.
struct TexelRuns {
  const uint8_t* texture;

  void operator()(uint8_t* row, int32_t first, int32_t start, int32_t last, const uint64_t* bits,
                  int32_t firstClear, const Edge& left, const Edge& right) const {
    if (first == last) {
      row[first] = texture[TexelOffset(left.u, left.v)];
      return;
    }
    uint32_t du, dv;
    SpanSteps(left, right, du, dv);
    ForEachUncoveredRun(bits, start, last, [&](int32_t s, int32_t e) {
      const uint32_t skipped = static_cast<uint32_t>(static_cast<int64_t>(s) - first);
      DrawTexels<CopyTexel>(row + s, e - s + 1, left.u + skipped * du, left.v + skipped * dv,
                            du, dv, texture);
    }, firstClear);
  }
};

// One value, as copied from a texture whose texels all have it: no steps are needed.
struct FlatRuns {
  uint8_t value;

  void operator()(uint8_t* row, int32_t, int32_t start, int32_t last, const uint64_t* bits,
                  int32_t firstClear, const Edge&, const Edge&) const {
    ForEachUncoveredRun(bits, start, last, [&](int32_t s, int32_t e) {
      std::memset(row + s, value, static_cast<size_t>(e - s + 1));
    }, firstClear);
  }
};

// Only the coverage: the columns that TexelSpans would write.
struct CoverageSpans {
  static constexpr bool kLowerPartFirst = false;
  CoverageMask* mask;

  void operator()(int32_t y, const Edge& left, const Edge& right) const {
    int32_t first, last;
    if (SpanColumns(left, right, first, last)) CoverColumns(mask->rows[y], std::max(first, 0), last);
  }
};

// Rows from fromY to toY inclusive, in the direction of toY, stepping both edges after each
// row. Rows off the canvas are skipped by advancing the edges over them.
template <typename Spans>
void DrawPart(int32_t fromY, int32_t toY, Edge left, Edge right, const Spans& spans) {
  const int64_t dir = toY >= fromY ? 1 : -1;
  int64_t first = fromY, last = toY;
  if (dir > 0) {
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, kCanvasHeight - 1);
    if (first > last) return;
  } else {
    first = std::min<int64_t>(first, kCanvasHeight - 1);
    last = std::max<int64_t>(last, 0);
    if (first < last) return;
  }
  const uint32_t skipped = static_cast<uint32_t>((first - fromY) * dir);
  left.Advance(skipped);
  right.Advance(skipped);
  if constexpr (requires { Spans::kTakesReciprocal; }) {
    int32_t reciprocal = SpanReciprocal(left, right);
    for (int64_t y = first;; y += dir) {
      const Edge thisLeft = left, thisRight = right;
      left.Advance(1);
      right.Advance(1);
      const int32_t next = SpanReciprocal(left, right);
      spans(static_cast<int32_t>(y), thisLeft, thisRight, reciprocal);
      if (y == last) break;
      reciprocal = next;
    }
  } else {
    for (int64_t y = first;; y += dir) {
      spans(static_cast<int32_t>(y), left, right);
      if (y == last) break;
      left.Advance(1);
      right.Advance(1);
    }
  }
}

template <typename Spans>
void Fill(TriVertex p0, TriVertex p1, TriVertex p2, const Spans& spans) {
  if (p1.y < p0.y) std::swap(p0, p1);
  if (p2.y < p1.y) std::swap(p1, p2);
  if (p1.y < p0.y) std::swap(p0, p1);

  // The split point on the long edge p0-p2 at row p1.y.
  TriVertex s = p2;
  if (p0.y != p2.y) {
    const int32_t t = WrapSub(p1.y, p0.y), h = WrapSub(p2.y, p0.y);
    s.x = WrapAdd(WrapDiv(WrapMul(t, WrapSub(p2.x, p0.x)), h), p0.x);
    s.y = p1.y;
    s.u = WrapAdd(WrapDiv(WrapMul(WrapSub(p2.u, p0.u), t), h), p0.u);
    s.v = WrapAdd(WrapDiv(WrapMul(WrapSub(p2.v, p0.v), t), h), p0.v);
  }
  TriVertex l = p1, r = s;
  if (s.x < p1.x) std::swap(l, r);

  const auto upper = [&] {
    const int32_t k = RowReciprocal(p0.y, l.y);
    DrawPart(p0.y, l.y, Edge(p0, l, k), Edge(p0, r, k), spans);
  };
  const auto lower = [&] {
    const int32_t k = RowReciprocal(l.y, p2.y);
    DrawPart(p2.y, l.y, Edge(p2, l, k), Edge(p2, r, k), spans);
  };
  if (Spans::kLowerPartFirst) {
    lower();
    upper();
  } else {
    upper();
    lower();
  }
}

// Corners this near the canvas keep every 16.16 edge value and step far from wrapping.
constexpr int32_t kNearCanvas = 8191;

}  // namespace

// A pixel the triangle writes lies on a row between the corners' and, since the rounded
// 16.16 reciprocal k of a height h is off by at most one half, within h * w / 131072
// columns of the corners' columns, w the width of their span: that many columns and two
// more are added on either side.
bool TriangleHiddenUnder(const CoverageMask& mask, const FullRowCount* full, const TriVertex& a,
                         const TriVertex& b, const TriVertex& c) {
  for (const TriVertex* p : {&a, &b, &c})
    if (p->x < -kNearCanvas || p->x > kNearCanvas || p->y < -kNearCanvas || p->y > kNearCanvas)
      return false;
  const int32_t top = std::max(std::min({a.y, b.y, c.y}), 0);
  const int32_t bottom = std::min(std::max({a.y, b.y, c.y}), kCanvasHeight - 1);
  const int32_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
  const int32_t h = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
  const int32_t margin = 2 + static_cast<int32_t>(static_cast<int64_t>(h) * (maxX - minX) / 131072);
  const int32_t left = std::max(minX - margin, 0), right = std::min(maxX + margin, kCanvasWidth - 1);
  if (top > bottom || left > right) return true;  // no pixel on the canvas
  if (full != nullptr && RowsFull(*full, top, bottom)) return true;
  for (int32_t y = top; y <= bottom; ++y)
    if (NextColumnWithBit(mask.rows[y], left, right, true) <= right) return false;
  return true;
}

void FillTexturedTriangle(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                          uint8_t* target, int32_t additive) {
  if (additive != 0)
    Fill(p0, p1, p2, TexelSpans<SaturatingAdd>{texture, target});
  else
    Fill(p0, p1, p2, TexelSpans<CopyTexel>{texture, target});
}

void FillTexturedTriangleUnder(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                               uint8_t* target, CoverageMask& mask) {
  if (TriangleHiddenUnder(mask, nullptr, p0, p1, p2)) return;
  Fill(p0, p1, p2, MaskedSpans<TexelRuns>{TexelRuns{texture}, target, &mask});
}

void FillFlatTriangle(TriVertex p0, TriVertex p1, TriVertex p2, uint8_t value, uint8_t* target) {
  Fill(p0, p1, p2, FlatSpans{value, target});
}

void FillFlatTriangleUnder(TriVertex p0, TriVertex p1, TriVertex p2, uint8_t value,
                           uint8_t* target, CoverageMask& mask) {
  if (TriangleHiddenUnder(mask, nullptr, p0, p1, p2)) return;
  Fill(p0, p1, p2, MaskedSpans<FlatRuns>{FlatRuns{value}, target, &mask});
}

void FillTexturedTriangleCovering(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                                  uint8_t* target, CoverageMask& mask) {
  Fill(p0, p1, p2, TexelSpans<CopyTexel, true>{texture, target, &mask});
}

void CoverTriangle(TriVertex p0, TriVertex p1, TriVertex p2, CoverageMask& mask) {
  Fill(p0, p1, p2, CoverageSpans{&mask});
}

void DrawTexturedTriangle(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                          int32_t yc, int32_t ua, int32_t va, int32_t ub, int32_t vb,
                          int32_t uc, int32_t vc, const uint8_t* texture, uint8_t* target,
                          int32_t additive) {
  FillTexturedTriangle(TriVertex{xa, ya, ua, va}, TriVertex{xb, yb, ub, vb},
                       TriVertex{xc, yc, uc, vc}, texture, target, additive);
}
