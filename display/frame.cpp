// The colour table and the expansion of the indexed Canvas into the FrameImage band.
#include "display/frame.h"

#include <bit>
#include <cstring>

uint32_t PaletteTable[256];

void ExpandCanvas(uint32_t* frameImage, const uint8_t* canvas) {
  uint32_t* __restrict out = frameImage + kBandTop * kScreenWidth;
  const uint8_t* __restrict in = canvas;
  const uint32_t* __restrict table = PaletteTable;
  static_assert(kCanvasBytes % 8 == 0);
  static_assert(std::endian::native == std::endian::little);  // byte k of the read is pixel k
  // Eight pixels per step from one little-endian 64-bit read of the Canvas; all eight
  // entries are looked up before any is stored.
  for (int step = kCanvasBytes / 8; step > 0; --step) {
    uint64_t eight;
    std::memcpy(&eight, in, 8);
    const uint32_t p0 = table[eight & 0xFF], p1 = table[(eight >> 8) & 0xFF];
    const uint32_t p2 = table[(eight >> 16) & 0xFF], p3 = table[(eight >> 24) & 0xFF];
    const uint32_t p4 = table[(eight >> 32) & 0xFF], p5 = table[(eight >> 40) & 0xFF];
    const uint32_t p6 = table[(eight >> 48) & 0xFF], p7 = table[eight >> 56];
    out[0] = p0; out[1] = p1; out[2] = p2; out[3] = p3;
    out[4] = p4; out[5] = p5; out[6] = p6; out[7] = p7;
    in += 8;
    out += 8;
  }
}
