// Frame presentation: FrameImage's band converted to the display layout in the back
// buffer, border rows cleaned when dirty, then the flip.
#include <cstring>

#include "display/display.h"
#include "display/frame.h"
#include "platform/debug_output.h"

namespace {
constexpr int kBandFirstPixel = kBandTop * kScreenWidth;                     // 64,000
constexpr int kBandPixels = kCanvasHeight * kScreenWidth;                    // 179,200
constexpr int kLowerBorderRow = kBandTop + kCanvasHeight;                    // 380

// 5-5-5 and 5-6-5: the top bits of each 8-bit component, no rounding.
inline uint32_t Pack555(uint32_t c) {
  return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}
inline uint32_t Pack565(uint32_t c) {
  return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}

template <uint32_t (*Pack)(uint32_t)>
void ConvertBand16(const uint32_t* in, uint8_t* out) {
  for (int n = kBandPixels; n > 0; --n) {
    const uint32_t v = Pack(*in++);
    out[0] = static_cast<uint8_t>(v);  // little-endian word
    out[1] = static_cast<uint8_t>(v >> 8);
    out += 2;
  }
}

void ConvertBand24(const uint32_t* in, uint8_t* out) {
  for (int n = kBandPixels; n > 0; --n) {
    const uint32_t c = *in++;
    out[0] = static_cast<uint8_t>(c >> 16);  // red first in memory
    out[1] = static_cast<uint8_t>(c >> 8);
    out[2] = static_cast<uint8_t>(c);
    out += 3;
  }
}

// Zeroes rows 0..99 and 380..479 of a packed surface with this many bytes per pixel.
void ZeroBorders(uint8_t* surface, int bytesPerPixel) {
  const size_t rowBytes = static_cast<size_t>(kScreenWidth) * bytesPerPixel;
  std::memset(surface, 0, kBandTop * rowBytes);
  std::memset(surface + kLowerBorderRow * rowBytes, 0,
              static_cast<size_t>(kScreenHeight - kLowerBorderRow) * rowBytes);
}

void ConvertFrame(uint8_t* surface) {
  uint32_t firstWord;
  std::memcpy(&firstWord, surface, 4);
  const bool dirty = firstWord != 0;
  const uint32_t* band = Display.frameImage + kBandFirstPixel;
  int bytesPerPixel;
  switch (Display.depth) {
    case 15: case 16: bytesPerPixel = 2; break;
    case 24: bytesPerPixel = 3; break;
    case 32: bytesPerPixel = 4; break;
    default: return;  // no layout known: nothing is converted
  }
  if (dirty) ZeroBorders(surface, bytesPerPixel);
  uint8_t* out = surface + static_cast<size_t>(kBandFirstPixel) * bytesPerPixel;
  switch (Display.depth) {
    case 15: ConvertBand16<Pack555>(band, out); break;
    case 16: ConvertBand16<Pack565>(band, out); break;
    case 24: ConvertBand24(band, out); break;
    default: std::memcpy(out, band, static_cast<size_t>(kBandPixels) * 4); break;
  }
}
}  // namespace

void PresentFrame() {
  if (auto* surface = static_cast<uint8_t*>(LockSurface(Display.backBuffer))) {
    ConvertFrame(surface);
    if (!UnlockSurface(Display.backBuffer)) DebugOutput("BackBuffer->Unlock() Failed!");
  }
  if (!FlipSurface(Display.primary)) DebugOutput("FrontBuffer->Flip() Failed!");
}
