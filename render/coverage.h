// Coverage masks: one bit per canvas pixel, set where a pass of opaque drawing has written.
// Drawing copied triangles in reverse order under a mask, leaving covered pixels alone,
// gives the pixels of drawing them in order without one, and skips the hidden spans.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "display/frame.h"

constexpr int32_t kCoverageWordBits = 64;
constexpr int32_t kCoverageWords = kCanvasWidth / kCoverageWordBits;  // per row
static_assert(kCanvasWidth % kCoverageWordBits == 0);

// Bit x % 64 of word x / 64 of row y stands for pixel (x, y).
struct CoverageMask {
  uint64_t rows[kCanvasHeight][kCoverageWords];
};

inline void ClearCoverage(CoverageMask& mask) { std::memset(&mask, 0, sizeof mask); }

// above[y]: how many of the rows above row y have every column covered. Drawing under a
// mask only adds coverage, so a count taken before it may miss rows filled since, but
// never counts a row that is not full.
struct FullRowCount {
  int16_t above[kCanvasHeight + 1];
};

inline void CountFullRows(const CoverageMask& mask, FullRowCount& count) {
  count.above[0] = 0;
  for (int32_t y = 0; y < kCanvasHeight; ++y) {
    uint64_t all = ~uint64_t{0};
    for (int32_t w = 0; w < kCoverageWords; ++w) all &= mask.rows[y][w];
    count.above[y + 1] = static_cast<int16_t>(count.above[y] + (all == ~uint64_t{0}));
  }
}

// True when rows top..bottom (top <= bottom) were all full when counted.
inline bool RowsFull(const FullRowCount& count, int32_t top, int32_t bottom) {
  return count.above[bottom + 1] - count.above[top] == bottom - top + 1;
}

inline bool IsCovered(const CoverageMask& mask, int32_t x, int32_t y) {
  return (mask.rows[y][x / kCoverageWordBits] >> (x % kCoverageWordBits)) & 1;
}

// Sets the bits of columns a..b (0 <= a <= b < kCanvasWidth) of one row.
inline void CoverColumns(uint64_t* row, int32_t a, int32_t b) {
  const int32_t wa = a / kCoverageWordBits, wb = b / kCoverageWordBits;
  const uint64_t fromA = ~uint64_t{0} << (a % kCoverageWordBits);
  const uint64_t toB = ~uint64_t{0} >> (kCoverageWordBits - 1 - b % kCoverageWordBits);
  if (wa == wb) {
    row[wa] |= fromA & toB;
    return;
  }
  row[wa] |= fromA;
  for (int32_t w = wa + 1; w < wb; ++w) row[w] = ~uint64_t{0};
  row[wb] |= toB;
}

// The first column from x on whose bit is clear (set when `clear` is false), or a value
// past `b` when there is none up to b.
inline int32_t NextColumnWithBit(const uint64_t* row, int32_t x, int32_t b, bool clear) {
  while (x <= b) {
    const uint64_t word = clear ? ~row[x / kCoverageWordBits] : row[x / kCoverageWordBits];
    const uint64_t ahead = word >> (x % kCoverageWordBits);
    if (ahead != 0) return x + std::countr_zero(ahead);
    x = (x | (kCoverageWordBits - 1)) + 1;
  }
  return x;
}

// Calls run(s, e) for each maximal run s..e of clear bits within columns a..b, left to right.
// `firstClear` is NextColumnWithBit(row, a, b, true) when the caller has it already.
template <typename Run>
inline void ForEachUncoveredRun(const uint64_t* row, int32_t a, int32_t b, Run run,
                                int32_t firstClear = -1) {
  for (int32_t x = firstClear >= 0 ? firstClear : NextColumnWithBit(row, a, b, true); x <= b;) {
    const int32_t end = NextColumnWithBit(row, x, b, false);
    run(x, (end <= b ? end : b + 1) - 1);
    if (end > b) return;
    x = NextColumnWithBit(row, end, b, true);
  }
}
