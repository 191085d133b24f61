// The two glow stamps of the text overlay: a strip, sharp or row-blurred, added to or
// subtracted from the target together with an offset shadow of the opposite sign.
#include <algorithm>

#include "display/frame.h"
#include "fx/blur.h"
#include "fx/scene_state.h"
#include "fx/text_overlay.h"

namespace {

constexpr int kLastTopRow = 234;  // the strip's 45 rows end on row 278 at the lowest
constexpr int kShadowOffset = 2 * kCanvasWidth + 2;  // two rows down, two columns right

inline uint8_t AddSat(uint8_t a, int32_t v) { return static_cast<uint8_t>(std::min(a + v, 255)); }
inline uint8_t SubSat(uint8_t a, int32_t v) { return static_cast<uint8_t>(std::max(a - v, 0)); }

// Stamps the strip rows in memory order, so the shadow of an earlier pixel is seen by the
// later main write at the same position. Values at or below `threshold` are skipped.
template <bool kLight>
void StampStrip(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target) {
  row = std::clamp(row, 0, kLastTopRow);
  const int32_t threshold = radius < 1 ? 1 : 0;
  uint8_t blurred[kCanvasWidth];
  for (int32_t j = 0; j < kTextStripRows; ++j) {
    const uint8_t* line = strip + j * kCanvasWidth;
    // Only columns that can get a nonzero value are visited; writing 0 changes nothing.
    int32_t first = 0, last = kCanvasWidth - 1;
    while (first < kCanvasWidth && line[first] == 0) ++first;
    if (first == kCanvasWidth) continue;
    while (line[last] == 0) --last;
    int32_t begin = first, end = last + 1;
    if (radius >= 1) {
      // Output c sees input columns c - r + 1 .. c + r.
      BlurLine(radius, line, blurred);
      line = blurred;
      begin = std::max(0, first - radius);
      end = radius >= kCanvasWidth ? kCanvasWidth : std::min(kCanvasWidth, last + radius);
    }
    const int32_t base = (row + j) * kCanvasWidth;
    const int32_t shadowEnd = std::min(kCanvasWidth, kCanvasBytes - kShadowOffset - base);
    uint8_t* out = target + base;
    uint8_t* shadow = out + kShadowOffset;
    for (int32_t c = begin; c < end; ++c) {
      int32_t v = line[c];
      if (v <= threshold) continue;
      bool hasShadow = c < shadowEnd;
      if (kLight) {
        out[c] = AddSat(out[c], v);
        if (hasShadow) shadow[c] = SubSat(shadow[c], v);
      } else {
        out[c] = SubSat(out[c], v);
        if (hasShadow) shadow[c] = AddSat(shadow[c], v);
      }
    }
  }
}

}  // namespace

void GlowTextLight(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target) {
  StampStrip<true>(radius, row, strip, target);
}

void GlowTextDark(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target) {
  StampStrip<false>(radius, row, strip, target);
}

