// The radial maps 1 to 4.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/radial_maps.h"

namespace {

std::vector<uint8_t> Row127Samples(const uint8_t* map) {
  std::vector<uint8_t> out;
  // Steps of 8 from the centre column 127 to column 255 give 17 samples, the length of each
  // expected row.
  for (int u = 127; u <= 255; u += 8) out.push_back(map[127 * 256 + u]);
  return out;
}

class RadialMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The non-zero fill exposes skipped bytes: a zero expected in maps 1 to 4 must really have
    // been written, and map 0 must keep 0x55.
    std::memset(bank, 0x55, sizeof(bank));
    BuildRadialMaps(bank);
  }
  TextureMap bank[kTextureMapCount];
};

TEST_F(RadialMaps, Row127FromTheCentreToTheRightEdge) {
  // The empty first entry lets the map number serve directly as the index.
  const std::vector<uint8_t> expected[] = {
      {},
      {253, 208, 169, 135, 106, 81, 61, 44, 31, 20, 13, 7, 3, 1, 0, 0, 0},
      {2, 23, 107, 203, 253, 226, 139, 45, 0, 33, 122, 215, 254, 216, 124, 34, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 33, 122, 215, 254, 216, 124, 34, 0},
      {254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 216, 124, 34, 0},
  };
  for (int m = 1; m <= 4; ++m) EXPECT_EQ(Row127Samples(bank[m]), expected[m]) << "map " << m;
}

TEST_F(RadialMaps, OffTheAxesTheDistanceIsRoundedNotTruncated) {
  struct Case {
    int u, v, map, value;
  };
  // The d values equal 255 minus twice the distance from (127, 127). For (130, 130) the distance
  // is 4.243, so d = 246.51, which rounds to 247 where truncation would give 246.
  const Case cases[] = {
      {130, 130, 1, 229},  // d = round(246.51) = 247
      {200, 60, 2, 249},   // d = round(56.83) = 57
      {200, 60, 3, 249},
      {200, 60, 4, 249},
      {100, 140, 2, 247},  // d = round(195.07) = 195
      {100, 140, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bank[c.map][c.v * 256 + c.u], c.value) << c.u << "," << c.v << " map " << c.map;
}

TEST_F(RadialMaps, CornersSymmetryRangeAndMapZeroUntouched) {
  for (int m = 1; m <= 4; ++m) {
    SCOPED_TRACE(m);
    const uint8_t* map = bank[m];
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[255], 0);
    EXPECT_EQ(map[255 * 256], 0);
    EXPECT_EQ(map[255 * 256 + 255], 0);
    // The maps mirror about 127, so u pairs with 254 - u. Row and column 255 have no partner (254
    // - 255 = -1) and must stay out of the loops.
    for (int v = 0; v < 255; ++v)
      for (int u = 0; u < 255; ++u) {
        const uint8_t t = map[v * 256 + u];
        ASSERT_LE(t, 254);
        ASSERT_EQ(t, map[v * 256 + (254 - u)]) << u << "," << v;
        ASSERT_EQ(t, map[(254 - v) * 256 + u]) << u << "," << v;
        // Swapping u and v must change nothing, as the value depends on distance alone.
        ASSERT_EQ(t, map[u * 256 + v]) << u << "," << v;
      }
  }
  for (int i = 0; i < kTextureMapSize; ++i) ASSERT_EQ(bank[0][i], 0x55) << i;
}

}  // namespace
