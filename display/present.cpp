// Frame presentation: FrameImage's band converted to the display layout in the back
// buffer, border rows cleaned when dirty, then the flip.
#include <bit>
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

// The band in whole steps: 179,200 pixels is a multiple of four.
static_assert(kBandPixels % 4 == 0);

static_assert(std::endian::native == std::endian::little);  // stores below are whole words

inline void Store32(uint8_t* out, uint32_t v) { std::memcpy(out, &v, 4); }
inline void Store64(uint8_t* out, uint64_t v) { std::memcpy(out, &v, 8); }

// Two 16-bit pixels per 32-bit store, the left one in the low half.
template <uint32_t (*Pack)(uint32_t)>
void ConvertBand16(const uint32_t* __restrict in, uint8_t* __restrict out) {
  for (int n = kBandPixels / 2; n > 0; --n) {
    Store32(out, Pack(in[0]) | (Pack(in[1]) << 16));
    in += 2;
    out += 4;
  }
}

// 0x..RRGGBB as the word whose low three bytes in memory are red, green, blue.
inline uint64_t RgbBytes(uint32_t c) { return __builtin_bswap32(c) >> 8; }

// Four pixels per step: their twelve bytes as one 64-bit and one 32-bit store.
void ConvertBand24(const uint32_t* __restrict in, uint8_t* __restrict out) {
  for (int n = kBandPixels / 4; n > 0; --n) {
    const uint64_t a = RgbBytes(in[0]), b = RgbBytes(in[1]);
    const uint64_t c = RgbBytes(in[2]), d = RgbBytes(in[3]);
    Store64(out, a | (b << 24) | (c << 48));
    Store32(out + 8, static_cast<uint32_t>((c >> 16) | (d << 8)));
    in += 4;
    out += 12;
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
