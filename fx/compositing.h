// Whole-buffer compositing on 640 x 280 byte buffers (pitch 640), saturating 8-bit:
// cross-fades, additive and subtractive stamping, the credits stamp and the border clear.
#pragma once
#include <cstdint>

// target = (a * (256 - w) + b * w) >> 8 per pixel, w clamped to 0..256 (256 = all B).
// The target may be A or B itself.
void CrossfadeBuffers(int32_t weight, const uint8_t* a, const uint8_t* b, uint8_t* target);
// target = min(255, target + image) for every pixel.
void AddImage(uint8_t* target, const uint8_t* image);
// target = max(0, target - logo) on rows 90..199 only; other rows stay as they are.
void SubtractLogo(uint8_t* target, const uint8_t* logo);
// Adds the 350-wide credits picture (197 rows) onto columns 290..639, rows 41..237.
void AddCreditsPicture(uint8_t* target);
// Zeroes rows 0 and 279 and columns 0 and 639.
void ClearCanvasBorder(uint8_t* target);
