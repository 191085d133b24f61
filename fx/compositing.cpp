// Whole-buffer compositing: cross-fade, add, subtract, credits stamp, border clear.
#include "fx/compositing.h"

#include <algorithm>
#include <cstring>

#include "display/frame.h"
#include "fx/scene_state.h"

namespace {

constexpr int kLogoFirstRow = 90;
constexpr int kLogoEndRow = 200;   // exclusive
constexpr int kCreditsLeft = 290;
constexpr int kCreditsTop = 41;

inline uint8_t AddSat(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(a + b, 255)); }
inline uint8_t SubSat(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(a - b, 0)); }

}  // namespace

void CrossfadeBuffers(int32_t weight, const uint8_t* a, const uint8_t* b, uint8_t* target) {
  const uint32_t w = static_cast<uint32_t>(std::clamp(weight, 0, 256));
  const uint32_t v = 256 - w;
  // Each pixel is read from both sources before it is written, so target may alias either.
  for (int i = 0; i < kCanvasBytes; ++i)
    target[i] = static_cast<uint8_t>((a[i] * v + b[i] * w) >> 8);
}

void AddImage(uint8_t* target, const uint8_t* image) {
  for (int i = 0; i < kCanvasBytes; ++i) target[i] = AddSat(target[i], image[i]);
}

void SubtractLogo(uint8_t* target, const uint8_t* logo) {
  for (int i = kLogoFirstRow * kCanvasWidth; i < kLogoEndRow * kCanvasWidth; ++i)
    target[i] = SubSat(target[i], logo[i]);
}

void AddCreditsPicture(uint8_t* target) {
  const uint8_t* picture = Scene.creditsPicture;
  for (int r = 0; r < kCreditsRows; ++r) {
    uint8_t* row = target + (kCreditsTop + r) * kCanvasWidth + kCreditsLeft;
    const uint8_t* src = picture + r * kCreditsRowWidth;
    for (int c = 0; c < kCreditsRowWidth; ++c) row[c] = AddSat(row[c], src[c]);
  }
}

void ClearCanvasBorder(uint8_t* target) {
  std::memset(target, 0, kCanvasWidth);
  std::memset(target + (kCanvasHeight - 1) * kCanvasWidth, 0, kCanvasWidth);
  for (int y = 1; y < kCanvasHeight - 1; ++y) {
    target[y * kCanvasWidth] = 0;
    target[y * kCanvasWidth + kCanvasWidth - 1] = 0;
  }
}
