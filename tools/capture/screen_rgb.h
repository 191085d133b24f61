// The back buffer of a display depth turned back into 8-bit RGB rows for picture files.
#pragma once
#include <cstdint>

constexpr int kScreenRgbWidth = 640;
constexpr int kScreenRgbHeight = 480;

// Unpacks a 640 x 480 surface of `depth` bits per pixel (layouts of the display surface)
// into RGB triples, each pixel written as a `scale` x `scale` block: out holds
// 640 * scale * 480 * scale * 3 bytes. 5- and 6-bit components are widened by repeating
// their top bits, so white stays 255.
void ScreenToRgb(const uint8_t* surface, int32_t depth, int32_t scale, uint8_t* out);
