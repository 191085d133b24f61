// Shade bars: seeding and drawing the moving half-brightness columns.
#include "fx/shade_bars.h"

#include <cmath>

#include "base/exact_trig.h"
#include "display/frame.h"
#include "render/demo_time.h"
#include "base/fixed_point.h"
#include "render/random.h"

// Seeding fills the bars once from NextRandom; each draw only reads them and works out positions
// from DemoTime, so no motion is carried from frame to frame.
ShadeBarState ShadeBars;

void SeedShadeBars() {
  for (ShadeBar& bar : ShadeBars.bars) {
    bar.phase = static_cast<float>(NextRandom());
    bar.period = static_cast<float>(NextRandom() % 3000 + 500);
    bar.width = NextRandom() % 8 + 1;
  }
}

void HalveColumn(int32_t column, uint8_t* buffer) {
  if (column < 0 || column >= kCanvasWidth) return;
  uint8_t* p = buffer + column;
  for (int y = 0; y < kCanvasHeight; ++y, p += kCanvasWidth) *p = static_cast<uint8_t>(*p >> 1);
}

void DrawShadeBars(uint8_t* target) {
  for (const ShadeBar& bar : ShadeBars.bars) {
    // Double precision throughout: (T + phase) / period with the float fields widened.
    double angle = (DemoTime + static_cast<double>(bar.phase)) / static_cast<double>(bar.period);
    // A sine of 1 gives x0 = 640, wholly off the image; at x0 = 636 a bar of width 8 darkens just
    // columns 636..639.
    int32_t x0 = RoundToInt(320.0 + 320.0 * ExactSin(angle));
    for (int32_t k = 0; k < bar.width; ++k) HalveColumn(x0 + k, target);
  }
}
