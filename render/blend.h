// Saturating 8-bit blends shared by the drawing loops; passed as template arguments so
// each loop is specialised once per mode.
#pragma once
#include <cstdint>

struct SaturatingAdd {
  static uint8_t Apply(uint8_t pixel, int32_t amount) {
    const int32_t sum = pixel + amount;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
};

struct SaturatingSub {
  static uint8_t Apply(uint8_t pixel, int32_t amount) {
    const int32_t diff = pixel - amount;
    return static_cast<uint8_t>(diff < 0 ? 0 : diff);
  }
};
