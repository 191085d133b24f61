// Palette operations: load, dim and cross-fade stored palettes into PaletteTable.
#include "fx/palette.h"

#include <algorithm>

#include "display/frame.h"

namespace {

// Fills PaletteTable with 256 packed colours from one stored palette, a dimmed one or a blend of
// two, weighting components in 8-bit fixed point where 256 means one.
inline int32_t ClampWeight(int32_t w) { return std::clamp(w, 0, 256); }

// Components are not masked, so each must be at most 255.
inline uint32_t PackColour(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

}  // namespace

void LoadPalette(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i, palette += 3)
    PaletteTable[i] = PackColour(palette[0], palette[1], palette[2]);
}

void DimPalette(int32_t level, const uint8_t* palette) {
  // Clamping comes before the unsigned cast, so a negative level gives black; level 128 turns 200
  // into 100.
  const uint32_t k = static_cast<uint32_t>(ClampWeight(level));
  for (int i = 0; i < 256; ++i, palette += 3)
    PaletteTable[i] = PackColour((palette[0] * k) >> 8, (palette[1] * k) >> 8, (palette[2] * k) >> 8);
}

void CrossfadePalettes(int32_t weight, const uint8_t* a, const uint8_t* b) {
  const uint32_t w = static_cast<uint32_t>(ClampWeight(weight));
  // The weights sum to 256, so a blend cannot exceed 255.
  const uint32_t v = 256 - w;
  uint32_t c[3];
  for (int i = 0; i < 256; ++i, a += 3, b += 3) {
    for (int k = 0; k < 3; ++k) c[k] = (a[k] * w + b[k] * v) >> 8;
    PaletteTable[i] = PackColour(c[0], c[1], c[2]);
  }
}
