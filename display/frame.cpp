// The colour table and the expansion of the indexed Canvas into the FrameImage band.
#include "display/frame.h"

#include <cstring>

uint32_t PaletteTable[256];

void ExpandCanvas(uint32_t* frameImage, const uint8_t* canvas) {
  uint32_t* out = frameImage + kBandTop * kScreenWidth;
  const uint8_t* in = canvas;
  // Four pixels per step from one little-endian 32-bit read of the Canvas.
  for (int step = kCanvasBytes / 4; step > 0; --step) {
    uint32_t four;
    std::memcpy(&four, in, 4);
    out[0] = PaletteTable[four & 0xFF];
    out[1] = PaletteTable[(four >> 8) & 0xFF];
    out[2] = PaletteTable[(four >> 16) & 0xFF];
    out[3] = PaletteTable[four >> 24];
    in += 4;
    out += 4;
  }
}
