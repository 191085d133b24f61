// Float-to-integer rounding and 16.16 fixed-point helpers shared by the whole show.
// Every float-to-integer conversion goes through RoundToInt: nearest, ties to even,
// saturating at the int32 range (NaN gives 0) instead of undefined behaviour.
#pragma once
#include <cmath>
#include <cstdint>

constexpr int kFracBits = 16;                   // 16.16 fixed point
constexpr int32_t kFixedOne = 1 << kFracBits;   // 1.0 in 16.16

// Nearest integer, ties to even (std::nearbyint under the default rounding mode).
inline int32_t RoundToInt(double value) {
  if (!(value == value)) return 0;
  const double r = std::nearbyint(value);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Same for single precision; the rounding happens on the float value itself.
inline int32_t RoundToInt(float value) {
  if (!(value == value)) return 0;
  const float r = std::nearbyint(value);
  if (r >= 2147483648.0f) return INT32_MAX;
  if (r <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Wrap-around 32-bit arithmetic, done in unsigned so overflow is defined.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Integer value to 16.16, wrapping like the shift it stands for.
inline int32_t ToFixed(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) << kFracBits);
}
// Integer part of a 16.16 value (arithmetic shift: rounds toward minus infinity).
inline int32_t FixedToInt(int32_t value_16_16) { return value_16_16 >> kFracBits; }
