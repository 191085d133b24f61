// Pre-scaled sprite stamps: built with the sprite's own 16.16 texel stepping, drawn with
// 16-byte saturating adds and subtracts.
#include "fx/sprite_stamp.h"

#include <algorithm>

#include "display/frame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct AddOp {
  static uint8_t One(uint8_t p, uint8_t a) { return static_cast<uint8_t>(std::min(p + a, 255)); }
#if defined(__SSE2__)
  static __m128i Wide(__m128i p, __m128i a) { return _mm_adds_epu8(p, a); }
#endif
};

struct SubOp {
  static uint8_t One(uint8_t p, uint8_t a) { return static_cast<uint8_t>(p > a ? p - a : 0); }
#if defined(__SSE2__)
  static __m128i Wide(__m128i p, __m128i a) { return _mm_subs_epu8(p, a); }
#endif
};

template <class Op>
void BlendRow(uint8_t* dst, const uint8_t* src, int32_t count) {
  int32_t n = 0;
#if defined(__SSE2__)
  for (; n + 16 <= count; n += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + n));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), Op::Wide(p, a));
  }
#endif
  for (; n < count; ++n) dst[n] = Op::One(dst[n], src[n]);
}

// The square covers columns x - half .. x + half - 1 and rows y - half .. y + half - 1;
// stamp pixel (i, j) is the sprite's texel at offset (i, j) from its top-left corner, as
// the sprite's own stepping (start (clipped offset) x step, + step per pixel) gives it.
template <class Op>
void Stamp(const SpriteStamp& s, int32_t x, int32_t y, uint8_t* target) {
  if (s.half == 0) return;
  const int32_t left = x - s.half, top = y - s.half;
  if (left >= kCanvasWidth || top >= kCanvasHeight || x + s.half < 0 || y + s.half < 0) return;
  const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int32_t x1 = std::min(left + s.edge - 1, kCanvasWidth - 1);
  const int32_t y1 = std::min(top + s.edge - 1, kCanvasHeight - 1);
  const uint8_t* src = s.amount + (y0 - top) * s.edge + (x0 - left);
  uint8_t* dst = target + y0 * kCanvasWidth + x0;
  for (int32_t row = y0; row <= y1; ++row, src += s.edge, dst += kCanvasWidth) {
    BlendRow<Op>(dst, src, x1 - x0 + 1);
  }
}

}  // namespace

bool StampFits(int32_t size) { return size / 2 * 2 <= kStampMaxEdge; }

int32_t StampBytes(int32_t size) { return size < 2 ? 0 : (size / 2 * 2) * (size / 2 * 2); }

void BuildSpriteStamp(SpriteStamp& stamp, uint8_t* storage, int32_t size, uint8_t intensity,
                      const uint8_t* map) {
  stamp.half = stamp.edge = 0;
  stamp.amount = storage;
  if (size < 2 || intensity == 0 || !StampFits(size)) return;
  const int32_t half = size / 2;
  const int32_t step_16_16 = (128 * 65536) / half;
  uint8_t weight[256];
  for (int t = 0; t < 256; ++t) weight[t] = static_cast<uint8_t>((t * intensity) >> 8);
  int32_t column[kStampMaxEdge];
  for (int32_t i = 0; i < 2 * half; ++i) column[i] = (i * step_16_16) >> 16;
  for (int32_t j = 0; j < 2 * half; ++j) {
    const uint8_t* texels = map + (((j * step_16_16) >> 16) & 255) * 256;
    uint8_t* out = stamp.amount + j * 2 * half;
    for (int32_t i = 0; i < 2 * half; ++i) out[i] = weight[texels[column[i]]];
  }
  stamp.half = half;
  stamp.edge = 2 * half;
}

void StampAdd(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target) {
  Stamp<AddOp>(stamp, x, y, target);
}

void StampSub(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target) {
  Stamp<SubOp>(stamp, x, y, target);
}
