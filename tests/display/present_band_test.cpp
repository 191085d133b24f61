// The band loops of PresentCanvas: the wide forms against the plain ones. Built natively
// and, for the browser's loops, into WebAssembly (tests/web), so it needs only the display.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "display/frame.h"
#include "display/present_band.h"

// Random canvases and colours (random top bytes too), the band at an even and at an odd
// address, and guard bytes after it that neither form may touch. A depth without a wide
// loop in this build or on this processor has nothing to compare.
TEST(PresentBand, WideLoopsEqualThePlainOnesOnRandomCanvases) {
  std::mt19937 rng(2024);
  constexpr size_t kGuard = 64;
  std::vector<uint8_t> canvas(kCanvasBytes);
  for (int depth : {15, 16, 24, 32}) {
    const size_t bandBytes = static_cast<size_t>(kCanvasBytes) * (depth == 24 ? 3 : depth == 32 ? 4 : 2);
    for (size_t offset : {0, 1}) {
      for (auto& v : canvas) v = static_cast<uint8_t>(rng());
      for (uint32_t& entry : PaletteTable) entry = rng();
      std::vector<uint8_t> plain(offset + bandBytes + kGuard, 0x5A), wide(plain);
      ConvertCanvasPlain(depth, canvas.data(), plain.data() + offset);
      if (!ConvertCanvasWide(depth, canvas.data(), wide.data() + offset)) {
        const bool untouched = wide == plain;
        ASSERT_EQ(untouched, true) << "depth " << depth << ": no wide loop, yet something was written";
        break;
      }
      for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(wide[i], plain[i]) << "depth " << depth << " offset " << offset << " byte " << i;
      }
      for (size_t i = offset + bandBytes; i < plain.size(); ++i) ASSERT_EQ(plain[i], 0x5A) << depth << " " << i;
    }
  }
}
