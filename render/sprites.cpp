// Scaled square sprites, added or subtracted with saturation, singly or per mesh vertex.
#include "render/sprites.h"

#include <algorithm>

#include "display/frame.h"
#include "render/blend.h"
#include "render/fixed_math.h"
#include "render/mesh.h"

namespace {

template <typename Blend>
void DrawSprite(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                uint8_t* target) {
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

void DrawMeshSpritesAdd(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                        uint8_t* target) {
  DrawMeshSprites<SaturatingAdd>(mesh, intensity, map, target);
}

void DrawMeshSpritesSub(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                        uint8_t* target) {
  DrawMeshSprites<SaturatingSub>(mesh, intensity, map, target);
}
