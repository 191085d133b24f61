// The frame's memory floor: fill the Canvas per pixel, copy it into FrameImage with the
// bars cleared, timed as the frames are.
#include "hosts/memory_floor.h"

#include <cstring>
#include <vector>

#include "display/frame.h"
#include "hosts/frame_stats.h"
#include "hosts/show_startup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Times a minimal frame, filling the 8-bit canvas and widening it into the 32-bit frame image, as
// a baseline for what memory alone costs. FloorMeter borrows both buffers, sets their contents
// aside, times repeated passes and puts the contents back, so the picture survives a measurement.
// Costs append across Measure calls, and MedianUs summarises them.
void FloorPass(uint8_t* canvas, uint32_t* frameImage, uint32_t seed) {
  // Pixel (x, y) gets x + y + seed, worked out as wide as the machine allows and written
  // once: the floor is what memory costs.
  for (int y = 0; y < kCanvasHeight; ++y) {
    uint8_t* row = canvas + y * kCanvasWidth;
    const uint32_t base = static_cast<uint32_t>(y) + seed;
    int x = 0;
#if defined(__SSE2__)
    // Byte lanes wrap modulo 256, which matches the narrowing cast in the scalar loop.
    __m128i value = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                 _mm_set1_epi8(static_cast<char>(base)));
    for (; x < kCanvasWidth; x += 16, value = _mm_add_epi8(value, _mm_set1_epi8(16)))
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), value);
#endif
    for (; x < kCanvasWidth; ++x) row[x] = static_cast<uint8_t>(base + static_cast<uint32_t>(x));
  }
  constexpr size_t kBarPixels = static_cast<size_t>(kBandTop) * kScreenWidth;
  constexpr int kBandEnd = (kBandTop + kCanvasHeight) * kScreenWidth;
  std::memset(frameImage, 0, kBarPixels * 4);
  std::memset(frameImage + kBandEnd, 0, (kScreenWidth * kScreenHeight - kBandEnd) * 4);
  uint32_t* band = frameImage + kBandTop * kScreenWidth;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // The canvas's 179,200 bytes are a multiple of 16, so the last step ends exactly at its end.
  for (; i < kCanvasBytes; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(canvas + i));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    // Two rounds of interleaving with zero turn 16 bytes into 16 32-bit values, in pixel order
    // across the four stores.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(band + i), _mm_unpacklo_epi16(lo, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(band + i + 4), _mm_unpackhi_epi16(lo, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(band + i + 8), _mm_unpacklo_epi16(hi, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(band + i + 12), _mm_unpackhi_epi16(hi, zero));
  }
#endif
  for (; i < kCanvasBytes; ++i) band[i] = canvas[i];
}

FloorMeter::FloorMeter(uint8_t* canvas, uint32_t* frameImage)
    : canvas_(canvas),
      frameImage_(frameImage),
      savedCanvas_(kCanvasBytes),
      savedFrame_(static_cast<size_t>(kScreenWidth) * kScreenHeight) {}

void FloorMeter::Measure(int repeats) {
  std::memcpy(savedCanvas_.data(), canvas_, savedCanvas_.size());
  std::memcpy(savedFrame_.data(), frameImage_, savedFrame_.size() * 4);
  for (int i = 0; i < repeats; ++i) {
    const double start = ThreadCpuMicros();
    // The seed is the number of costs so far, so successive passes write different values.
    FloorPass(canvas_, frameImage_, static_cast<uint32_t>(costs_.size()));
    // The clock is read before push_back runs, so growing the vector is not timed.
    costs_.push_back(ThreadCpuMicros() - start);
  }
  std::memcpy(canvas_, savedCanvas_.data(), savedCanvas_.size());
  std::memcpy(frameImage_, savedFrame_.data(), savedFrame_.size() * 4);
}

double FloorMeter::MedianUs() const { return Summarise(costs_).medianUs; }
