// atan, sin and cos rounded to float: the polynomials stay within a few units of the
// correctly rounded values, the guard refuses doubles near a float rounding boundary, and
// the batches give exactly the floats of ExactAtan, ExactSin and ExactCos, boundary cases
// included.
#include "render/float_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "base/exact_trig.h"

namespace {

// Units in the last place between two finite doubles of the same sign.
int64_t UlpsApart(double a, double b) {
  int64_t ia, ib;
  std::memcpy(&ia, &a, 8);
  std::memcpy(&ib, &b, 8);
  return ia > ib ? ia - ib : ib - ia;
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Arguments over many magnitudes, both signs.
double WideArgument(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> exponent(-30.0, 30.0);
  const double magnitude = std::exp2(exponent(rng));
  return rng() % 2 ? magnitude : -magnitude;
}

TEST(FloatTrig, PolynomialsStayWithinAFewUnitsOfTheRoundedValues) {
  std::mt19937_64 rng(19);
  std::uniform_real_distribution<double> angle(-1000.0, 1000.0), near(-0.01, 0.01);
  int64_t worstAtan = 0, worstSin = 0, worstCos = 0;
  int refused = 0;
  for (int i = 0; i < 400000; ++i) {
    const double x = WideArgument(rng);
    worstAtan = std::max(worstAtan, UlpsApart(NearAtan(x), ExactAtan(x)));
    // Anywhere in the range, and close to multiples of pi/2, where the reduction is hardest.
    const double theta = i % 2 ? angle(rng) : (static_cast<int>(rng() % 1301) - 650) * 1.5707963267948966 + near(rng);
    double s, c;
    if (!NearSinCos(theta, s, c)) {
      ++refused;
      continue;
    }
    worstSin = std::max(worstSin, UlpsApart(s, ExactSin(theta)));
    worstCos = std::max(worstCos, UlpsApart(c, ExactCos(theta)));
  }
  EXPECT_LE(worstAtan, 2);
  EXPECT_LE(worstSin, 2);
  EXPECT_LE(worstCos, 2);
  EXPECT_LT(refused, 100);  // only within 2^-20 of a multiple of pi/2

  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(NearAtan(inf), ExactAtan(inf));
  EXPECT_EQ(NearAtan(-inf), ExactAtan(-inf));
  EXPECT_TRUE(std::signbit(NearAtan(-0.0)));
  EXPECT_TRUE(std::isnan(NearAtan(std::nan(""))));
  double s, c;
  for (double refusedAt : {0.0, 3.141592653589793, 1e-7, 1024.0, -2500.0, inf, std::nan("")})
    EXPECT_FALSE(NearSinCos(refusedAt, s, c)) << refusedAt;
}

TEST(FloatTrig, SureFloatRefusesDoublesNearAFloatRoundingBoundary) {
  const float f = 0.7f;
  const double next = std::nextafter(f, 1.0f);
  const double midpoint = (static_cast<double>(f) + next) / 2;  // exact in double
  const double ulp = std::nextafter(midpoint, 1.0) - midpoint;
  const struct {
    const char* what;
    double y;
    bool sure;
  } cases[] = {
      {"a float itself", f, true},
      {"on the midpoint", midpoint, false},
      {"100 units below it", midpoint - 100 * ulp, false},
      {"100 units above it", midpoint + 100 * ulp, false},
      {"2^20 units below it", midpoint - 1048576 * ulp, true},
      {"2^20 units above it", midpoint + 1048576 * ulp, true},
      {"zero", 0.0, true},
      {"minus zero", -0.0, true},
      {"negative midpoint", -midpoint, false},
      {"NaN", std::nan(""), false},
  };
  for (const auto& c : cases) {
    float rounded = 12345.0f;
    EXPECT_EQ(SureFloat(c.y, rounded), c.sure) << c.what;
    if (c.sure) {
      EXPECT_EQ(Bits(rounded), Bits(static_cast<float>(c.y))) << c.what;
    }
  }
}

TEST(FloatTrig, BatchesGiveTheExactFloats) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> angle(-8.0, 8.0);
  std::uniform_real_distribution<float> radius(0.0f, 3000.0f);
  constexpr int n = 100000;
  std::vector<double> x(n), theta(n);
  std::vector<float> r(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i % 3 ? WideArgument(rng) : 0.0;
    r[i] = i % 5 ? radius(rng) : -radius(rng);
    theta[i] = angle(rng);
  }
  x[1] = -0.0, x[2] = std::numeric_limits<double>::infinity();
  theta[3] = 0.0, theta[4] = 1.5707963267948966, theta[5] = -3.141592653589793, r[6] = 0.0f;
  // Products that land on a float rounding boundary: cos(theta) = the midpoint above 0.7f
  // (times r = 1), so that the exact value's rounding decides.
  const double midpoint = (static_cast<double>(0.7f) + std::nextafter(0.7f, 1.0f)) / 2;
  for (int i = 7; i < 20; ++i) {
    r[i] = 1.0f;
    theta[i] = std::acos(midpoint) + (i - 13) * 1e-17;
  }
  std::vector<float> atanOut(n), sinOut(n), cosOut(n);
  AtanToFloat(x.data(), atanOut.data(), n);
  ScaledSinCosToFloat(r.data(), theta.data(), sinOut.data(), cosOut.data(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(Bits(atanOut[i]), Bits(static_cast<float>(ExactAtan(x[i])))) << x[i];
    ASSERT_EQ(Bits(sinOut[i]), Bits(static_cast<float>(r[i] * ExactSin(theta[i])))) << theta[i];
    ASSERT_EQ(Bits(cosOut[i]), Bits(static_cast<float>(r[i] * ExactCos(theta[i])))) << theta[i];
  }
}

}  // namespace
