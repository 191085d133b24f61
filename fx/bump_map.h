// 2D bump mapping: lights a 640 x 280 height field with a moving spot by looking up the
// glow image (map 1) at the field's slope plus the scaled-down pixel position.
#pragma once
#include <cstdint>

// Writes rows 1..278, columns 1..638 of target; the outer rows and columns are untouched.
// heightField and target are different 640 x 280 buffers.

// Dark spot on white: 255 - map1 at the lit texel, 255 where the texel leaves the map.
// On flat ground the light centre falls on pixel (318 + 2 offsetA, 126 + 2 offsetB).
void BumpMapInverse(int32_t offsetA, int32_t offsetB, const uint8_t* heightField,
                    uint8_t* target);

// Emboss: map1 at the lit texel (slope halved by an arithmetic shift), 0 outside the map.
// On flat ground the light centre falls on pixel (252 + 4 offsetA, 124 + 4 offsetB).
void BumpMapDirect(int32_t offsetA, int32_t offsetB, const uint8_t* heightField,
                   uint8_t* target);

// BumpMapDirect followed by CrossfadeBuffers(weight, under, target, target), in one pass:
// every pixel becomes (under * (256 - w) + p * w) >> 8 with p the bump-mapped pixel (the
// target's own pixel on the outer rows and columns). under differs from both other buffers.
void BumpMapDirectOver(int32_t offsetA, int32_t offsetB, const uint8_t* heightField, int32_t weight,
                       const uint8_t* under, uint8_t* target);
