// Unpacking the display layouts into RGB for picture files, with integer enlargement.
#include "tools/capture/screen_rgb.h"

#include <cstring>

namespace {

// Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 gives 248 | 7 = 255
// and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
inline uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// One pixel of the surface as red, green, blue.
inline void PixelRgb(const uint8_t* p, int32_t depth, uint8_t* rgb) {
  uint32_t w;
  switch (depth) {
    case 15:
      // The bytes are joined low byte first, so the result doesn't depend on the host's byte
      // order. The masks below drop the unused top bit.
      w = p[0] | uint32_t{p[1]} << 8;
      rgb[0] = Widen5(w >> 10 & 31), rgb[1] = Widen5(w >> 5 & 31), rgb[2] = Widen5(w & 31);
      break;
    case 16:
      w = p[0] | uint32_t{p[1]} << 8;
      rgb[0] = Widen5(w >> 11 & 31), rgb[1] = Widen6(w >> 5 & 63), rgb[2] = Widen5(w & 31);
      break;
    case 24:
      rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
      break;
    default:  // 32: little-endian 0x00RRGGBB
      rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
      break;
  }
}

}  // namespace

void ScreenToRgb(const uint8_t* surface, int32_t depth, int32_t scale, uint8_t* out) {
  // Depth 15 needs its own case, because 15 / 8 would give 1 byte instead of 2.
  const int32_t bytesPerPixel = depth == 15 || depth == 16 ? 2 : depth / 8;
  const size_t outRow = static_cast<size_t>(kScreenRgbWidth) * scale * 3;
  for (int32_t y = 0; y < kScreenRgbHeight; ++y) {
    const uint8_t* in = surface + static_cast<size_t>(y) * kScreenRgbWidth * bytesPerPixel;
    // Each source row owns `scale` output rows. At scale 2 an output row is 640 * 2 * 3 = 3840
    // bytes, so source row 1 starts at byte 7680.
    uint8_t* row = out + static_cast<size_t>(y) * scale * outRow;
    uint8_t* o = row;
    for (int32_t x = 0; x < kScreenRgbWidth; ++x, in += bytesPerPixel) {
      uint8_t rgb[3];
      PixelRgb(in, depth, rgb);
      for (int32_t s = 0; s < scale; ++s, o += 3) std::memcpy(o, rgb, 3);
    }
    // The first output row is already filled, so copying starts at 1 and does nothing at scale 1.
    for (int32_t s = 1; s < scale; ++s) std::memcpy(row + s * outRow, row, outRow);
  }
}
