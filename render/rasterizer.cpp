// The textured triangle filler: two trapezoids of 16.16 edges, spans with affine texels.
#include "render/rasterizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "display/frame.h"
#include "render/blend.h"
#include "render/fixed_math.h"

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

constexpr int32_t kVectorSpan = 8;  // shorter spans go pixel by pixel

// Four 32-bit lanes with wrap-around arithmetic (a compiler vector extension).
typedef uint32_t Lanes __attribute__((vector_size(16)));

// Texture row (v >> 16) & 255, column (u >> 16) & 255.
inline uint32_t TexelOffset(uint32_t u, uint32_t v) {
  return ((v >> (kFracBits - 8)) & 0xFF00) | ((u >> kFracBits) & 0xFF);
}

struct CopyTexel {
  static uint8_t Apply(uint8_t, int32_t t) { return static_cast<uint8_t>(t); }
};

// The span of row y (already known to be on the canvas) between the two edges, both ends
// inclusive. Columns left of the canvas are skipped by advancing u and v over them.
template <typename Blend>
void DrawSpan(int32_t y, const Edge& left, const Edge& right, const uint8_t* texture,
              uint8_t* target) {
  const int32_t xl = static_cast<int32_t>(left.x), xr = static_cast<int32_t>(right.x);
  int32_t first = xl >> kFracBits;
  const int32_t last = std::min(xr >> kFracBits, kCanvasWidth - 1);
  if (first >= kCanvasWidth || last < 0 || first > last) return;
  uint32_t u = left.u, v = left.v;
  uint8_t* row = target + y * kCanvasWidth;
  // A one-pixel span shows the texel at the left edge; the steps would only matter after it.
  if (first == last) {
    row[first] = Blend::Apply(row[first], texture[TexelOffset(u, v)]);
    return;
  }
  // Here xl != xr: equal ends make a one-pixel span.
  const int32_t f_16_16 = RoundToInt(65536.0 / (WrapSub(xr, xl) / 65536.0));
  const uint32_t du = static_cast<uint32_t>(
      WrapMul(f_16_16, WrapSub(static_cast<int32_t>(right.u), static_cast<int32_t>(left.u)) >> kFracBits));
  const uint32_t dv = static_cast<uint32_t>(
      WrapMul(f_16_16, WrapSub(static_cast<int32_t>(right.v), static_cast<int32_t>(left.v)) >> kFracBits));
  if (first < 0) {
    const uint32_t skipped = static_cast<uint32_t>(-static_cast<int64_t>(first));
    u += skipped * du;
    v += skipped * dv;
    first = 0;
  }
  uint8_t* __restrict dst = row + first;
  int32_t n = last - first + 1;
  if (n >= kVectorSpan) {
    // Four columns per step: lanes hold u and v of columns i .. i+3, and the texel offsets
    // (row (v >> 16) & 255, column (u >> 16) & 255) of all four come from one vector pass.
    const Lanes ones = {1, 1, 1, 1}, second = {0, ~0u, 0, ~0u}, upper = {0, 0, ~0u, ~0u};
    const Lanes du1 = du * ones, dv1 = dv * ones, du2 = du1 + du1, dv2 = dv1 + dv1;
    const Lanes du4 = du2 + du2, dv4 = dv2 + dv2;
    Lanes lu = u * ones + (du1 & second) + (du2 & upper), lv = v * ones + (dv1 & second) + (dv2 & upper);
    for (; n >= 4; n -= 4, dst += 4, lu += du4, lv += dv4) {
      alignas(16) uint32_t o[4];
      const Lanes offsets = ((lv >> (kFracBits - 8)) & 0xFF00) | ((lu >> kFracBits) & 0xFF);
      std::memcpy(o, &offsets, sizeof o);
      dst[0] = Blend::Apply(dst[0], texture[o[0]]);
      dst[1] = Blend::Apply(dst[1], texture[o[1]]);
      dst[2] = Blend::Apply(dst[2], texture[o[2]]);
      dst[3] = Blend::Apply(dst[3], texture[o[3]]);
    }
    u = lu[0];
    v = lv[0];
  }
  for (; n > 0; --n, ++dst, u += du, v += dv)
    *dst = Blend::Apply(*dst, texture[TexelOffset(u, v)]);
}

// Rows from fromY to toY inclusive, in the direction of toY, stepping both edges after each
// row. Rows off the canvas are skipped by advancing the edges over them.
template <typename Blend>
void DrawPart(int32_t fromY, int32_t toY, Edge left, Edge right, const uint8_t* texture,
              uint8_t* target) {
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
  for (int64_t y = first;; y += dir) {
    DrawSpan<Blend>(static_cast<int32_t>(y), left, right, texture, target);
    if (y == last) break;
    left.Advance(1);
    right.Advance(1);
  }
}

template <typename Blend>
void Fill(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture, uint8_t* target) {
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

  const int32_t kUpper = RowReciprocal(p0.y, l.y);
  DrawPart<Blend>(p0.y, l.y, Edge(p0, l, kUpper), Edge(p0, r, kUpper), texture, target);
  const int32_t kLower = RowReciprocal(l.y, p2.y);
  DrawPart<Blend>(p2.y, l.y, Edge(p2, l, kLower), Edge(p2, r, kLower), texture, target);
}

}  // namespace

void FillTexturedTriangle(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                          uint8_t* target, int32_t additive) {
  if (additive != 0)
    Fill<SaturatingAdd>(p0, p1, p2, texture, target);
  else
    Fill<CopyTexel>(p0, p1, p2, texture, target);
}

void DrawTexturedTriangle(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                          int32_t yc, int32_t ua, int32_t va, int32_t ub, int32_t vb,
                          int32_t uc, int32_t vc, const uint8_t* texture, uint8_t* target,
                          int32_t additive) {
  FillTexturedTriangle(TriVertex{xa, ya, ua, va}, TriVertex{xb, yb, ub, vb},
                       TriVertex{xc, yc, uc, vc}, texture, target, additive);
}
