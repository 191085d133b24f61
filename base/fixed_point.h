// The fixed-point formats of the show, each named once, and float-to-integer rounding.
// Every float-to-integer conversion goes through RoundToInt: nearest, ties to even,
// saturating at the int32 range (NaN gives 0) instead of undefined behaviour.
#pragma once
#include <cmath>
#include <cstdint>

// 16.16 in int32: coordinates, texture positions and steps of the drawing loops.
constexpr int kFracBits16_16 = 16;
constexpr int32_t kFixedOne = 1 << kFracBits16_16;  // 1.0 in 16.16
// 32.32 in int64: the player's voice positions (signed whole part, 32-bit fraction).
constexpr int kFracBits32_32 = 32;

// Adding and subtracting 1.5 * 2^52 leaves a double with no fraction bits, so the sum is
// rounded by the FPU in its default mode: nearest, ties to even. Exact for |value| < 2^51,
// which covers the whole int32 range; much cheaper than std::nearbyint, which it equals.
constexpr double kRoundingBias = 6755399441055744.0;

// Nearest integer, ties to even.
inline int32_t RoundToInt(double value) {
  if (!(value > -2147483648.5 && value < 2147483647.5)) {
    if (value != value) return 0;
    return value > 0 ? INT32_MAX : INT32_MIN;
  }
  return static_cast<int32_t>((value + kRoundingBias) - kRoundingBias);
}

// Same for single precision: the float converts to double exactly, so the result is the
// float value rounded.
inline int32_t RoundToInt(float value) { return RoundToInt(static_cast<double>(value)); }

// Nearest 64-bit integer, ties to even, saturating; for start-up sums that may pass int32.
inline int64_t RoundToInt64(double value) {
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) {
    if (value != value) return 0;
    return value > 0 ? INT64_MAX : INT64_MIN;
  }
  return static_cast<int64_t>(std::nearbyint(value));
}

// Integer value to 16.16, wrapping like the shift it stands for.
inline int32_t ToFixed(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) << kFracBits16_16);
}
// Integer part of a 16.16 value (arithmetic shift: rounds toward minus infinity).
inline int32_t FixedToInt(int32_t value_16_16) { return value_16_16 >> kFracBits16_16; }
