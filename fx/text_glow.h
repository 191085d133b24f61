// Stamping the text strip onto a scene buffer with its hard shadow or its under-glow.
#pragma once
#include <cstdint>

// Stamp the 640 x 45 strip onto a 640 x 280 target with its top at `row` (clamped to
// 0..234), each pixel p with a shadow at p + 1282 (dropped past the buffer's end). Radius
// below 1: sharp, strip values of 1 or less ignored. Otherwise each strip row is first box
// blurred by the window rule with that radius, with no threshold. Light: the text brightens
// and its shadow darkens; dark: the text darkens and its glow brightens.
void GlowTextLight(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target);
void GlowTextDark(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target);
