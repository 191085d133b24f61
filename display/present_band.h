// The Canvas-to-back-buffer conversion inside PresentCanvas, in its plain and its wide
// form, so that tests and benchmarks can hold them against each other. Both write the band
// only (640 x 280 pixels at the depth's size, from `out` on) and read PaletteTable.
#pragma once
#include <cstdint>

// The 24-bit loop's tables. An eight-pixel step writes 24 bytes as three 64-bit words:
// pixels 0, 1 and the low two bytes of 2; the high byte of 2, 3, 4 and the low byte of 5;
// the rest of 5, 6 and 7. Each colour's 24-bit word is kept shifted to each of those ten
// places (`at`), so that a step is one read of the Canvas, ten look-ups, seven ors and three
// stores. The ten tables (20 KB) cost about 40,000 instructions to build and the colours
// change on few frames: they are rebuilt only when PaletteTable differs from `builtFrom`.
struct RgbPlaces {
  static constexpr int kShift[10] = {0, 24, 48, -16, 8, 32, 56, -8, 16, 40};  // < 0: right
  uint64_t at[10][256];
  uint32_t builtFrom[256];
  bool built;
};
extern RgbPlaces PresentRgbPlaces;

// The plain loops at 15, 16, 24 or 32 bits per pixel; any other depth as 32.
void ConvertCanvasPlain(int32_t depth, const uint8_t* canvas, uint8_t* out);
// The wide loops where this build and this processor have one for the depth: true, with the
// same bytes as ConvertCanvasPlain. False, with nothing written, where there is none.
bool ConvertCanvasWide(int32_t depth, const uint8_t* canvas, uint8_t* out);
