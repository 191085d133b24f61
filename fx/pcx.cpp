// PCX run-length decoding of the stored pictures and their palettes.
#include "fx/pcx.h"

#include <algorithm>
#include <cstring>

#include "fx/scene_state.h"

// Bytes from 192 up are run markers: 197 followed by 7 writes five 7s, and 192 consumes its value
// byte but writes nothing.
PcxRuns DecodePcxRuns(const uint8_t* file, size_t at, size_t end, uint8_t* pixels, int32_t pixelCount) {
  PcxRuns r{at, 0, false};
  while (r.written < pixelCount && r.next < end) {
    uint8_t b = file[r.next++];
    int32_t count = 1;
    if (b >= 192) {
      if (r.next >= end) break;
      count = b - 192;
      b = file[r.next++];
    }
    // With 3 pixels left, a run of 5 writes 3 and sets cut; its other 2 are dropped.
    if (count > pixelCount - r.written) {
      count = pixelCount - r.written;
      r.cut = true;
    }
    std::memset(pixels + r.written, b, static_cast<size_t>(count));
    r.written += count;
  }
  return r;
}

void DecodePcx(const uint8_t* file, size_t size, uint8_t* pixels, uint8_t* palette,
               int32_t pixelCount) {
  // The palette is located by where the pixel runs stop, so pixelCount must match the picture.
  size_t at = DecodePcxRuns(file, kPcxHeaderBytes, size, pixels, pixelCount).next;
  at += 1;  // palette marker, not examined
  if (at >= size) return;
  // A short file fills only the start of palette; the rest keeps its old contents.
  std::memcpy(palette, file + at, std::min<size_t>(kPaletteBytes, size - at));
}
