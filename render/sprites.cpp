// Scaled square sprites, added or subtracted with saturation, singly or per mesh vertex;
// sprites of one texel per pixel go 16 pixels at a time.
#include "render/sprites.h"

#include <algorithm>

#include "display/frame.h"
#include "base/wide_loops.h"
#include "base/blend.h"
#include "render/coverage.h"
#include "base/fixed_point.h"
#include "render/mesh.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

// One row of a sprite whose step is exactly one texel per pixel (size 256 or 257): the
// texels of the row are consecutive, so 16 of them are scaled by the intensity at once.
template <typename Blend>
void DrawUnitStepRow(uint8_t* dst, const uint8_t* texels, int32_t width, int32_t intensity) {
  int32_t n = 0;
#if DEMO_WIDE_SSE2
  const __m128i zero = _mm_setzero_si128(), scale = _mm_set1_epi16(static_cast<int16_t>(intensity));
  for (; n + 16 <= width; n += 16) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + n));
    // (t * intensity) >> 8 fits 8 bits, so the pack does not saturate.
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), scale), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), scale), 8);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n),
                     Blend::Wide(p, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; n < width; ++n) dst[n] = Blend::Apply(dst[n], (texels[n] * intensity) >> 8);
}

// With `outside`, pixels it covers are left alone.
template <typename Blend>
void DrawSprite(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                uint8_t* target, const CoverageMask* outside = nullptr) {
  if (size < 2 || intensity == 0) return;
  // 64-bit edges: centre and size are arbitrary int32 values.
  const int64_t half = size / 2;
  const int32_t step_16_16 = static_cast<int32_t>((128 * 65536) / half);
  const int64_t left = x - half, top = y - half;
  const int64_t right = x + half - 1, bottom = y + half - 1;
  if (left >= kCanvasWidth || top >= kCanvasHeight || x + half < 0 || y + half < 0) return;

  // The square's last texel coordinate is (2 * half - 1) * step < 256 << 16, so u never
  // leaves the map row; v is masked all the same.
  const int32_t u0_16_16 = left < 0 ? static_cast<int32_t>((half - x) * step_16_16) : 0;
  int32_t v_16_16 = top < 0 ? static_cast<int32_t>((half - y) * step_16_16) : 0;
  const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(left, 0));
  const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(top, 0));
  const int32_t width = static_cast<int32_t>(std::min<int64_t>(right, kCanvasWidth - 1)) - x0 + 1;
  int32_t rows = static_cast<int32_t>(std::min<int64_t>(bottom, kCanvasHeight - 1)) - y0 + 1;

  uint8_t* row = target + y0 * kCanvasWidth + x0;
  if (outside != nullptr) {
    for (int32_t py = y0; rows > 0; --rows, ++py, row += kCanvasWidth, v_16_16 += step_16_16) {
      const uint8_t* mapRow = map + ((v_16_16 >> 16) & 255) * 256;
      int32_t u_16_16 = u0_16_16;
      for (int32_t n = 0; n < width; ++n, u_16_16 += step_16_16) {
        if (IsCovered(*outside, x0 + n, py)) continue;
        row[n] = Blend::Apply(row[n], (mapRow[u_16_16 >> 16] * intensity) >> 8);
      }
    }
    return;
  }
  if (step_16_16 == kFixedOne) {
    for (; rows > 0; --rows, row += kCanvasWidth, v_16_16 += step_16_16)
      DrawUnitStepRow<Blend>(row, map + ((v_16_16 >> 16) & 255) * 256 + (u0_16_16 >> 16), width,
                             intensity);
    return;
  }
  for (; rows > 0; --rows, row += kCanvasWidth, v_16_16 += step_16_16) {
    const uint8_t* mapRow = map + ((v_16_16 >> 16) & 255) * 256;
    int32_t u_16_16 = u0_16_16;
    uint8_t* dst = row;
    for (int32_t n = width; n > 0; --n, ++dst, u_16_16 += step_16_16) {
      // A zero texel adds or subtracts 0, so it needs no test of its own.
      *dst = Blend::Apply(*dst, (mapRow[u_16_16 >> 16] * intensity) >> 8);
    }
  }
}

template <typename Blend>
void DrawMeshSprites(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                     uint8_t* target) {
  if (mesh.spriteDivisor == 0) return;
  const float divisor = static_cast<float>(mesh.spriteDivisor);
  const float base = static_cast<float>(mesh.spriteBase);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const float z = mesh.cameraVertices[i].z;
    if (!(z >= 0.0f)) continue;
    const int32_t size = RoundToInt(base - z / divisor);
    DrawSprite<Blend>(mesh.screenPoints[i].x, mesh.screenPoints[i].y, size, intensity, map,
                      target);
  }
}

}  // namespace

void DrawSpriteAdd(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                   uint8_t* target) {
  DrawSprite<SaturatingAdd>(x, y, size, intensity, map, target);
}

void DrawSpriteSub(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                   uint8_t* target) {
  DrawSprite<SaturatingSub>(x, y, size, intensity, map, target);
}

void DrawSpriteSubOutside(int32_t x, int32_t y, int32_t size, uint8_t intensity,
                          const uint8_t* map, const CoverageMask& outside, uint8_t* target) {
  DrawSprite<SaturatingSub>(x, y, size, intensity, map, target, &outside);
}

void DrawMeshSpritesAdd(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                        uint8_t* target) {
  DrawMeshSprites<SaturatingAdd>(mesh, intensity, map, target);
}

void DrawMeshSpritesSub(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                        uint8_t* target) {
  DrawMeshSprites<SaturatingSub>(mesh, intensity, map, target);
}
