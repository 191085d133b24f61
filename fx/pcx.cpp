// PCX run-length decoding of the stored pictures and their palettes.
#include "fx/pcx.h"

#include <algorithm>
#include <cstring>

#include "fx/scene_state.h"

// Expands run-length coded pixels in a single forward pass, then takes the palette from the
// position where the pixel data stopped.
void DecodePcx(const uint8_t* file, size_t size, uint8_t* pixels, uint8_t* palette,
               int32_t pixelCount) {
  size_t at = kPcxHeaderBytes;
  int32_t written = 0;
  while (written < pixelCount && at < size) {
    uint8_t b = file[at++];
    int32_t count = 1;
    if (b >= 192) {
      if (at >= size) return;
      // A byte of 195 gives 3 pixels; 192 gives none but still consumes both bytes.
      count = b - 192;
      b = file[at++];
    }
    count = std::min(count, pixelCount - written);
    std::memset(pixels + written, b, static_cast<size_t>(count));
    written += count;
  }
  at += 1;  // palette marker, not examined
  if (at >= size) return;
  // Here at < size, so the subtraction cannot wrap.
  std::memcpy(palette, file + at, std::min<size_t>(kPaletteBytes, size - at));
}
