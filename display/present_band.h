// The Canvas-to-back-buffer conversion inside PresentCanvas, in its plain and its wide
// form, so that tests and benchmarks can hold them against each other. Both write the band
// only (640 x 280 pixels at the depth's size, from `out` on) and read PaletteTable.
#pragma once
#include <cstdint>

// The plain loops at 15, 16, 24 or 32 bits per pixel; any other depth as 32.
void ConvertCanvasPlain(int32_t depth, const uint8_t* canvas, uint8_t* out);
// The wide loops where this build and this processor have one for the depth: true, with the
// same bytes as ConvertCanvasPlain. False, with nothing written, where there is none.
bool ConvertCanvasWide(int32_t depth, const uint8_t* canvas, uint8_t* out);
