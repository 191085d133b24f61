// Palette operations: the only writers of PaletteTable. A stored palette is 768 bytes of
// red, green, blue triples; entry i becomes red << 16 | green << 8 | blue. Weights and
// levels are clamped to 0..256 and products shifted right by 8 (truncating).
#pragma once
#include <cstdint>

// PaletteTable = palette.
void LoadPalette(const uint8_t* palette);
// PaletteTable = palette with every component c as (c * level) >> 8.
void DimPalette(int32_t level, const uint8_t* palette);
// PaletteTable = (a * w + b * (256 - w)) >> 8 per component: weight 256 gives all of A.
void CrossfadePalettes(int32_t weight, const uint8_t* a, const uint8_t* b);
