// Box blurs: running window sums over rows, columns and per-row wobbling radii.
#include "fx/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/frame.h"
#include "render/fixed_math.h"
#include "timeline/clock.h"

namespace {

// Window scale: f = 65536 / (2r), so (S * f) >> 16 is the mean, lowered by f's own
// truncation (a constant 255 at r = 3 comes out as 254). Sums are 64-bit so that any
// radius is safe; 2r beyond 65536 gives f = 0 and a black line.
inline int64_t WindowScale(int32_t radius) { return 65536 / (2 * int64_t{radius}); }

// Sum over the clamped positions -r .. r-1 of a line of n pixels: r copies of p[0], then
// p[0 .. r-1] with every index past the end reading p[n-1]. Linear in n, not in r.
inline int64_t StartSum(int32_t radius, const uint8_t* in, int32_t n, int32_t stride) {
  int32_t inside = std::min(radius, n);
  int64_t sum = int64_t{radius} * in[0];
  for (int32_t j = 0; j < inside; ++j) sum += in[j * stride];
  sum += int64_t{radius - inside} * in[(n - 1) * stride];
  return sum;
}

}  // namespace

void BlurLine(int32_t radius, const uint8_t* in, uint8_t* out, int32_t n, int32_t stride) {
  const int64_t f = WindowScale(radius);
  const int32_t last = n - 1;
  int64_t sum = StartSum(radius, in, n, stride);
  for (int32_t i = 0; i < n; ++i) {
    // Clamped window ends, written so that a huge radius cannot overflow i +/- r.
    int32_t leaving = radius >= i ? 0 : i - radius;
    int32_t entering = radius >= last - i ? last : i + radius;
    sum += in[entering * stride] - in[leaving * stride];
    out[i * stride] = static_cast<uint8_t>((sum * f) >> 16);
  }
}

void BlurRows(int32_t radius, const uint8_t* source, uint8_t* target) {
  if (radius < 1) {
    std::memcpy(target, source, kCanvasBytes);
    return;
  }
  for (int32_t y = 0; y < kCanvasHeight; ++y)
    BlurLine(radius, source + y * kCanvasWidth, target + y * kCanvasWidth, kCanvasWidth, 1);
}

void BlurColumns(int32_t radius, const uint8_t* source, uint8_t* target) {
  if (radius < 1) {
    std::memcpy(target, source, kCanvasBytes);
    return;
  }
  // All 640 columns advance together, one row at a time, so every pass reads whole rows.
  const int64_t f = WindowScale(radius);
  const int32_t last = kCanvasHeight - 1;
  int64_t sums[kCanvasWidth];
  for (int32_t x = 0; x < kCanvasWidth; ++x)
    sums[x] = StartSum(radius, source + x, kCanvasHeight, kCanvasWidth);
  for (int32_t y = 0; y < kCanvasHeight; ++y) {
    const uint8_t* leaving = source + (radius >= y ? 0 : y - radius) * kCanvasWidth;
    const uint8_t* entering = source + (radius >= last - y ? last : y + radius) * kCanvasWidth;
    uint8_t* out = target + y * kCanvasWidth;
    for (int32_t x = 0; x < kCanvasWidth; ++x) {
      sums[x] += entering[x] - leaving[x];
      out[x] = static_cast<uint8_t>((sums[x] * f) >> 16);
    }
  }
}

void WobbleBlur(int32_t amplitude, const uint8_t* source, uint8_t* target) {
  const int32_t t1 = DemoTime / 20;
  const int32_t t2 = DemoTime / 27;
  for (int32_t y = 0; y < kCanvasHeight; ++y) {
    double wave = 1.0 + std::sin((t1 + y) * 0.0877192982456) + std::cos((t2 - y) * 0.0584795321637);
    int32_t radius = std::max(RoundToInt(amplitude * wave), 1);
    BlurLine(radius, source + y * kCanvasWidth, target + y * kCanvasWidth, kCanvasWidth, 1);
  }
}
