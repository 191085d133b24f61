// Maps 1 to 4: glow, rings, outer ring and soft disc, from the rounded distance to (127, 127).
#include "render/radial_maps.h"

#include <cmath>
#include <cstdint>

#include "base/exact_trig.h"
#include "base/fixed_point.h"

namespace {

constexpr int kCentre = 127;

uint8_t CosineLevel(int32_t d) {
  return static_cast<uint8_t>(RoundToInt(127.0 - 127.0 * ExactCos(0.05 * d)));
}

}  // namespace

void BuildRadialMaps(TextureMap* bank) {
  uint8_t* glow = bank[1];
  uint8_t* rings = bank[2];
  uint8_t* outerRing = bank[3];
  uint8_t* disc = bank[4];
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const double x = u - kCentre, y = v - kCentre;
      int32_t d = RoundToInt(255.0 - 2.0 * std::sqrt(x * x + y * y));
      if (d < 0) d = 0;
      const int32_t d2 = d < 127 ? d : 127;
      const int32_t d3 = d2 < 63 ? d2 : 63;
      const int i = v * 256 + u;
      glow[i] = static_cast<uint8_t>(d * d * d / 65536);  // d >= 0, so this is the floor
      rings[i] = CosineLevel(d);
      outerRing[i] = CosineLevel(d2);
      disc[i] = CosineLevel(d3);
    }
  }
}
