// The shared picture types: the 8-bit Canvas layout, the colour table and FrameImage.
// PaletteTable is written only by the palette operations and read only by ExpandCanvas.
#pragma once
#include <cstdint>

constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 280;
constexpr int kCanvasBytes = kCanvasWidth * kCanvasHeight;  // 179,200
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kBandTop = 100;  // Canvas row y lands on screen row kBandTop + y

// 256 entries 0x00RRGGBB.
extern uint32_t PaletteTable[256];

// Expands the 640 x 280 Canvas through PaletteTable into rows 100..379 of the
// 640 x 480 FrameImage; the other rows are never written.
void ExpandCanvas(uint32_t* frameImage, const uint8_t* canvas);
