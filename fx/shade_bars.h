// Shade bars: 20 vertical bars, drawn once from NextRandom at set-up, that swing across
// the image and halve the pixels of the columns under them.
#pragma once
#include <cstdint>

constexpr int kShadeBarCount = 20;

struct ShadeBar {
  float phase;    // 0..32767 ms
  float period;   // 500..3499 ms per radian
  int32_t width;  // 1..8 columns
};

struct ShadeBarState {
  ShadeBar bars[kShadeBarCount];
};

extern ShadeBarState ShadeBars;

// Draws phase, period and width of bars 0..19 in order, three NextRandom draws per bar.
// Called once, last in the scene set-up.
void SeedShadeBars();
// Shifts every pixel of one column right by one bit; columns outside 0..639 are ignored.
void HalveColumn(int32_t column, uint8_t* buffer);
// For each bar, x0 = nearest(320 + 320 sin((DemoTime + phase) / period)), then halves
// columns x0 .. x0 + width - 1 of the target; overlapping bars darken several times.
void DrawShadeBars(uint8_t* target);
