// ExpandCanvas: every Canvas byte through PaletteTable onto rows 100..379, in order.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame.h"

namespace {
// Expands canvases of known indices into a zeroed frame, then compares the band with PaletteTable
// and the rows above and below it with zero. Both tests call FillDistinctPalette first, so a wrong
// index shows up as a wrong colour.
std::vector<uint32_t> Expand(const std::vector<uint8_t>& canvas) {
  std::vector<uint32_t> frame(kScreenWidth * kScreenHeight, 0);
  ExpandCanvas(frame.data(), canvas.data());
  return frame;
}

void FillDistinctPalette() {
  // The multiplier is odd, so the 256 entries stay distinct under the 24-bit mask. None is zero
  // either (index 0 gives 0x102030), which tells a written pixel from an untouched one.
  for (uint32_t i = 0; i < 256; ++i) PaletteTable[i] = (i * 0x010307u + 0x00102030u) & 0xFFFFFFu;
}

void ExpectBordersZero(const std::vector<uint32_t>& frame) {
  for (int i = 0; i < kBandTop * kScreenWidth; ++i) ASSERT_EQ(frame[i], 0u) << i;
  for (int i = (kBandTop + kCanvasHeight) * kScreenWidth; i < kScreenWidth * kScreenHeight; ++i) {
    ASSERT_EQ(frame[i], 0u) << i;
  }
}
}  // namespace

TEST(ExpandCanvas, OneIndexFillsTheBandWithItsEntryAndLeavesTheBordersZero) {
  FillDistinctPalette();
  for (int k : {0, 1, 200, 255}) {
    const auto frame = Expand(std::vector<uint8_t>(kCanvasBytes, static_cast<uint8_t>(k)));
    for (int i = kBandTop * kScreenWidth; i < (kBandTop + kCanvasHeight) * kScreenWidth; ++i) {
      ASSERT_EQ(frame[i], PaletteTable[k]) << "index " << k << " pixel " << i;
    }
    ExpectBordersZero(frame);
  }
}

TEST(ExpandCanvas, EachByteOfAFourPixelStepKeepsItsPlace) {
  FillDistinctPalette();
  std::vector<uint8_t> canvas(kCanvasBytes);
  // Neighbours differ by 7, and the row term stops every second row from repeating: rows 0, 1 and
  // 2 begin with 0, 129 and 2.
  for (int i = 0; i < kCanvasBytes; ++i) canvas[i] = static_cast<uint8_t>((i * 7 + i / 640) % 256);
  const auto frame = Expand(canvas);
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = 0; x < kCanvasWidth; ++x) {
      ASSERT_EQ(frame[(kBandTop + y) * kScreenWidth + x], PaletteTable[canvas[y * kCanvasWidth + x]])
          << "row " << y << " column " << x;
    }
  }
  ExpectBordersZero(frame);
}
