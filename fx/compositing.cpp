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

// The passes work in blocks through a local copy, so that the compiler can use vector
// instructions without knowing whether the target overlaps a source (it may be one).
constexpr int kBlock = 64;
static_assert(kCanvasBytes % kBlock == 0 && (kLogoFirstRow * kCanvasWidth) % kBlock == 0 &&
              (kLogoEndRow * kCanvasWidth) % kBlock == 0);

template <class Op>
inline void Blocks(uint8_t* target, const uint8_t* other, int begin, int end, Op op) {
  for (int i = begin; i < end; i += kBlock) {
    uint8_t block[kBlock], with[kBlock];
    std::memcpy(block, target + i, kBlock);
    std::memcpy(with, other + i, kBlock);
    for (int k = 0; k < kBlock; ++k) block[k] = op(block[k], with[k]);
    std::memcpy(target + i, block, kBlock);
  }
}

}  // namespace

void CrossfadeBuffers(int32_t weight, const uint8_t* a, const uint8_t* b, uint8_t* target) {
  const uint16_t w = static_cast<uint16_t>(std::clamp(weight, 0, 256));
  const uint16_t v = static_cast<uint16_t>(256 - w);
  // Each pixel is read from both sources before it is written, so target may alias either.
  // a * (256 - w) + b * w never exceeds 255 * 256: 16 bits hold it.
  for (int i = 0; i < kCanvasBytes; i += kBlock) {
    uint8_t first[kBlock], second[kBlock], mixed[kBlock];
    std::memcpy(first, a + i, kBlock);
    std::memcpy(second, b + i, kBlock);
    for (int k = 0; k < kBlock; ++k)
      mixed[k] = static_cast<uint8_t>(static_cast<uint16_t>(first[k] * v + second[k] * w) >> 8);
    std::memcpy(target + i, mixed, kBlock);
  }
}

void AddImage(uint8_t* target, const uint8_t* image) {
  Blocks(target, image, 0, kCanvasBytes, AddSat);
}

void SubtractLogo(uint8_t* target, const uint8_t* logo) {
  Blocks(target, logo, kLogoFirstRow * kCanvasWidth, kLogoEndRow * kCanvasWidth, SubSat);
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
