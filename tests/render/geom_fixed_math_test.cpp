// Rounding to nearest with ties to even, with saturation, against std::nearbyint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/fixed_point.h"

namespace {

TEST(RoundToInt, TiesToEvenAndSaturation) {
  struct Case {
    double value;
    int32_t rounded;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 0.49999999999999994 is the double just below 0.5: adding 0.5 to it gives exactly 1.0, so
  // rounding by floor(x + 0.5) would return 1 here instead of 0.
  const Case cases[] = {
      {0.5, 0},          {1.5, 2},          {2.5, 2},         {-0.5, 0},
      {-1.5, -2},        {-2.5, -2},        {0.49999999999999994, 0},
      {2.5000000001, 3}, {-7.4999, -7},     {312.5, 312},     {-312.5, -312},
      {2147483647.4, INT32_MAX},           {2147483647.5, INT32_MAX},
      {-2147483648.5, INT32_MIN},          {-2147483648.4, INT32_MIN},
      {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {inf, INT32_MAX}, {-inf, INT32_MIN}, {nan, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt(c.value), c.rounded) << c.value;
    // The float overload is checked only where the value survives the trip through float.
    // 2.5000000001 becomes 2.5f, which rounds to 2, not 3; NaN never equals itself, so it is
    // skipped too.
    if (static_cast<double>(static_cast<float>(c.value)) == c.value) {
      EXPECT_EQ(RoundToInt(static_cast<float>(c.value)), c.rounded) << c.value;
    }
  }
  EXPECT_EQ(RoundToInt64(6e9 + 0.5), 6000000000);
  EXPECT_EQ(RoundToInt64(-1e30), INT64_MIN);
}

TEST(RoundToInt, EqualsNearbyintOnHalvesAndRandomValues) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> wide(-3e9, 3e9);
  for (int i = 0; i < 200000; ++i) {
    // Odd rounds reach past both int32 ends to exercise saturation; even ones are exact halves
    // within about 3 million of zero.
    const double d = i % 2 ? wide(rng) : std::floor(wide(rng) / 1000) + 0.5;
    const double r = std::nearbyint(d);
    // Clamped before the cast, since converting an out-of-range double to int32_t is undefined.
    const int32_t expected =
        r > 2147483647.0 ? INT32_MAX : r < -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
    ASSERT_EQ(RoundToInt(d), expected) << d;
    // Dividing by 1024 keeps the magnitude below 3 million, so the expected value needs no clamp.
    const float f = static_cast<float>(d / 1024);
    ASSERT_EQ(RoundToInt(f), static_cast<int32_t>(std::nearbyint(f))) << f;
  }
}

}  // namespace
