// Box blurs over 640 x 280 byte buffers with one window rule: output i is the mean of the
// 2r inputs i-r+1 .. i+r, out-of-line indices reading the nearest end pixel, scaled by
// f = 65536 / (2r) and shifted right by 16. The cost per pixel does not depend on r, and
// the start of a line takes time proportional to the line even for r in the thousands.
// Source and target are always different buffers.
#pragma once
#include <cstdint>

// Blurs one 640-pixel line into `out` (a different line), radius r >= 1.
void BlurLine(int32_t radius, const uint8_t* in, uint8_t* out);

// Horizontal blur of every row; radius < 1 copies the source unchanged.
void BlurRows(int32_t radius, const uint8_t* source, uint8_t* target);
// Vertical blur of every column; radius < 1 copies the source unchanged.
void BlurColumns(int32_t radius, const uint8_t* source, uint8_t* target);
// Horizontal blur whose radius changes per row with two travelling waves driven by
// DemoTime; the radius is at least 1 on every row, so the image is always softened.
void WobbleBlur(int32_t amplitude, const uint8_t* source, uint8_t* target);
