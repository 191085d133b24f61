// sin, cos and atan of our own: the correctly rounded double on a table computed at high
// precision (arguments where the C library here errs among them), the special arguments,
// and the fast path against the series alone.
#include "base/exact_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Comparing representations tells -0.0 from 0.0, which == calls equal; for other finite values it
// demands the very same double, with no tolerance.
uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// Unscoped, so failure messages print it as a number: 0 for sin, 1 for cos, 2 for atan.
enum Function { kSin, kCos, kAtan };

// The last branch takes whatever is neither kSin nor kCos, so a new enumerator needs its own test
// here or it would run ExactAtan.
double Apply(Function f, double x) {
  return f == kSin ? ExactSin(x) : f == kCos ? ExactCos(x) : ExactAtan(x);
}

// The exact value rounded to nearest (300-bit arithmetic). The first six of each function
// are arguments where glibc 2.36 on x86-64 returns the other neighbour; then random
// arguments over the ranges and magnitudes, and the doubles nearest to multiples of pi/2
// (for sin and cos), where the reduction cancels most.
const struct {
  Function f;
  // Hexadecimal literals give the argument and the expected result bit for bit, with no decimal
  // conversion between. The multiples of pi/2 show why that matters: the double nearest to pi is
  // slightly below pi, so its sine is about 1.22e-16 and not 0. A reduction that held pi/2 as a
  // single double would return 0 there.
  double x, rounded;
} kRounded[] = {
    {kSin, -0x1.c6a29fee844d8p-2, -0x1.b7d87be171f5dp-2},
    {kSin, -0x1.cf4c72ccc1433p+1, 0x1.d6fa914de6c87p-2},
    {kSin, 0x1.5a09269a453c0p-3, 0x1.586441fb14fc7p-3},
    {kSin, 0x1.5e90e02e27dc0p-2, 0x1.57c20e4c82c8dp-2},
    {kSin, 0x1.7cfb4364bff1ep+1, 0x1.50bde0b9233cfp-3},
    {kSin, 0x1.ab54d17d70beap+1, -0x1.90b7ac234a5e7p-3},
    {kSin, 0x1.eb4c1cc0142a2p+15, -0x1.6ddbd331ffdf7p-1},
    {kSin, 0x1.5c8437bb9985ep+1, 0x1.a06e7ce699c67p-2},
    {kSin, 0x1.dcb7f434bdc58p+6, -0x1.98a3390c2a504p-3},
    {kSin, -0x1.356f6b1ed2172p+8, -0x1.fff71bb8e6c58p-1},
    {kSin, 0x1.67cf5d4da966ap+19, -0x1.bdeacddcb5173p-1},
    {kSin, 0x1.55e1b7edc5990p+16, -0x1.6afbdc0474826p-4},
    {kSin, -0x1.858236c6e1b27p+8, 0x1.8ff1b065332c6p-5},
    {kSin, -0x1.25eaa7e035018p+6, 0x1.e142f83cafe41p-1},
    {kSin, 0x1.4d13883abef3ep+8, 0x1.142c35c2ac3dep-4},
    {kSin, -0x1.4c6af268b9d4bp+19, -0x1.a8820f8ff1d05p-1},
    {kSin, -0x1.71e6f430e7cb8p+1, -0x1.fe1e91d1e7cf3p-3},
    {kSin, -0x1.6c8d311de5794p+19, -0x1.c87cf91d31292p-1},
    {kSin, 0x1.e3ac62ef8a30cp+1, -0x1.3092fc3999ebep-1},
    {kSin, -0x1.2984441cfae1cp+1, -0x1.7561ea426243bp-1},
    {kSin, 0x1.921fb54442d18p+0, 0x1.0000000000000p+0},
    {kSin, 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},
    {kSin, 0x1.2d97c7f3321d2p+2, -0x1.0000000000000p+0},
    {kSin, 0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52},
    {kSin, 0x1.5fdbbe9bba775p+3, -0x1.0000000000000p+0},
    {kSin, 0x1.3a28c59d5433bp+7, 0x1.1b19140c0c0d5p-50},
    {kSin, 0x1.88b2f704a940ap+10, 0x1.2c3beb21e1e21p-44},
    {kSin, 0x1.921fb54442d18p+16, -0x1.1a62633145c07p-38},
    {kSin, 0x1.7f7ec53a8d491p+20, -0x1.eacd7c60e9693p-34},
    {kCos, 0x1.5d0576b45e1d4p+0, 0x1.a5c7b8d1ad86dp-3},
    {kCos, 0x1.c34190afd1980p-3, 0x1.f39f19c5fe605p-1},
    {kCos, -0x1.c2fb1990be8ecp+0, -0x1.847cd55df9593p-3},
    {kCos, -0x1.ca85c09d186a8p-2, 0x1.cd85e9d33d069p-1},
    {kCos, 0x1.b304e38ad497cp+0, -0x1.067034457baf3p-3},
    {kCos, 0x1.70b5e22618894p+0, 0x1.0a8c77f81f871p-3},
    {kCos, 0x1.701a07b63dfaep+8, -0x1.b85e6c18a0b0bp-1},
    {kCos, 0x1.29ed1c40a600ap+8, -0x1.bb05d7f93d00bp-1},
    {kCos, 0x1.e451757299141p+24, 0x1.e60979a22337cp-1},
    {kCos, -0x1.fd54836bce077p+7, -0x1.f630e189ec98bp-1},
    {kCos, 0x1.75405f048277ap+8, -0x1.a720968889a59p-1},
    {kCos, -0x1.88fd8d131fdccp+18, -0x1.fd170401b6057p-1},
    {kCos, 0x1.f28fb13dac6a1p-19, 0x1.fffffffff0d43p-1},
    {kCos, -0x1.79e6a13af8d8cp+7, 0x1.cbef39fd5a899p-1},
    {kCos, 0x1.1a03464e6ee05p+17, -0x1.f6b8521bc0a07p-1},
    {kCos, 0x1.8921395b1a328p-1, 0x1.70579e5ff136ap-1},
    {kCos, -0x1.aae46d506d959p-11, 0x1.fffff4e08bebcp-1},
    {kCos, 0x1.85d24995014b8p+10, 0x1.f85da8e74168fp-2},
    {kCos, -0x1.e0cf2f17e0980p+3, -0x1.8d41686b8fe73p-1},
    {kCos, -0x1.626635aa61bedp+8, -0x1.a65d8edcf3e97p-1},
    {kCos, 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},
    {kCos, 0x1.921fb54442d18p+1, -0x1.0000000000000p+0},
    {kCos, 0x1.2d97c7f3321d2p+2, -0x1.a79394c9e8a0ap-53},
    {kCos, 0x1.921fb54442d18p+2, 0x1.0000000000000p+0},
    {kCos, 0x1.5fdbbe9bba775p+3, -0x1.ee2c2d963a10cp-52},
    {kCos, 0x1.3a28c59d5433bp+7, 0x1.0000000000000p+0},
    {kCos, 0x1.88b2f704a940ap+10, 0x1.0000000000000p+0},
    {kCos, 0x1.921fb54442d18p+16, 0x1.0000000000000p+0},
    {kCos, 0x1.7f7ec53a8d491p+20, 0x1.0000000000000p+0},
    {kAtan, 0x1.cda015313ee7cp+1, 0x1.4ce1279f91dd0p+0},
    {kAtan, 0x1.f95f2e5ed60e2p+1, 0x1.529eb2f2eae2ep+0},
    {kAtan, -0x1.c7a84c43e9b06p+0, -0x1.0f15561ebff15p+0},
    {kAtan, -0x1.3f18cf2102560p-4, -0x1.3e7426128b942p-4},
    {kAtan, -0x1.7b11a75900598p-2, -0x1.6b0d1da0fda4fp-2},
    {kAtan, 0x1.ce7236110fcd0p-2, 0x1.b25edac7d6865p-2},
    {kAtan, 0x1.cc0073dff9488p+1, 0x1.4ca59cac7facap+0},
    {kAtan, 0x1.f76e09b95e955p-27, 0x1.f76e09b95e954p-27},
    {kAtan, -0x1.055bc3179d298p+18, -0x1.921f76942ba39p+0},
    {kAtan, -0x1.827ae7d026c50p-2, -0x1.718dc3ae4468fp-2},
    {kAtan, 0x1.8be1b70e126b8p+6, 0x1.8f898d90b938bp+0},
    {kAtan, -0x1.30c897046d25ep+8, -0x1.9148af2270be2p+0},
    {kAtan, 0x1.57b968d1f3066p+8, 0x1.91610b4d63366p+0},
    {kAtan, -0x1.2ff117ede0ffep+18, -0x1.921f7f5c90ae9p+0},
    {kAtan, 0x1.d7f94747229b2p+14, 0x1.921d89d88e0f2p+0},
    {kAtan, 0x1.6fabb77f2e078p-1, 0x1.3edc64537cb85p-1},
    {kAtan, 0x1.f849d69564938p-26, 0x1.f849d69564935p-26},
    {kAtan, -0x1.2a835454629d4p+1, -0x1.2a6c81acef6d5p+0},
    {kAtan, -0x1.480f468bf390bp-9, -0x1.480f19a6e41bep-9},
    {kAtan, -0x1.801a0550648b4p+0, -0x1.f740bfad02c33p-1},
    {kAtan, 0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
    {kAtan, -0x1.0000000000000p+0, -0x1.921fb54442d18p-1},
    {kAtan, 0x1.0000000000000p-4, 0x1.ff55bb72cfdeap-5},
    {kAtan, 0x1.fe00000000000p+3, 0x1.82150768b1a7ep+0},
    {kAtan, 0x1.2a05f20000000p+33, 0x1.921fb543d4de0p+0},
    {kAtan, -0x1.550f7dca70000p+51, -0x1.921fb54442d17p+0},
};

TEST(ExactTrig, ResultsAreTheExactValuesRounded) {
  // EXPECT rather than ASSERT lets the loop go on, so one run lists every row that differs, with
  // its argument printed exactly.
  for (const auto& c : kRounded)
    EXPECT_EQ(Bits(Apply(c.f, c.x)), Bits(c.rounded)) << c.f << " " << std::hexfloat << c.x;
}

TEST(ExactTrig, SpecialArguments) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double halfPi = 0x1.921fb54442d18p+0;
  // The small and large arguments sit where the true value rounds to a simple one. cos(2^-28) is
  // about 1 - 2^-57, nearer to 1 than to the next double below. atan(2^60) is about 2^-60 short of
  // pi/2, far less than the spacing of doubles there. For sin and cos, magnitude 2^27 is expected
  // to give NaN, just as infinity does.
  const struct {
    Function f;
    double x, result;  // NaN: any NaN
  } cases[] = {
      {kSin, 0.0, 0.0},          {kSin, -0.0, -0.0},       {kSin, 0x1p-30, 0x1p-30},
      {kSin, -0x1p-1000, -0x1p-1000}, {kCos, 0.0, 1.0},    {kCos, -0x1p-28, 1.0},
      {kSin, inf, nan},          {kCos, -inf, nan},        {kSin, nan, nan},
      {kCos, 0x1p27, nan},       {kSin, -0x1p27, nan},     {kAtan, 0.0, 0.0},
      {kAtan, -0.0, -0.0},       {kAtan, 0x1p-40, 0x1p-40}, {kAtan, inf, halfPi},
      {kAtan, -inf, -halfPi},    {kAtan, 0x1p60, halfPi},  {kAtan, -1e300, -halfPi},
      {kAtan, nan, nan},
  };
  for (const auto& c : cases) {
    const double y = Apply(c.f, c.x);
    // A NaN in the result column is a marker, not a value to match: NaNs can differ in sign and
    // payload, so comparing bits would tie the test to one of them.
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(y)) << c.f << " " << c.x;
    } else {
      EXPECT_EQ(Bits(y), Bits(c.result)) << c.f << " " << c.x;
    }
  }
}

TEST(ExactTrig, FastPathEqualsTheSeries) {
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> unit(-4.0, 4.0), wide(-2000.0, 2000.0), tiny(-1000.0, 1000.0);
  for (int i = 0; i < 2000000; ++i) {
    double x;
    // Four kinds of argument take turns, 500,000 of each. The first two cover a few quarter turns
    // around zero and about 1,273 quarter turns either way.
    switch (i % 4) {
      case 0: x = unit(rng); break;
      case 1: x = wide(rng); break;
      // Spreads arguments evenly over magnitudes instead of values: the top 53 random bits make a
      // factor between 1 and 2, and the exponent runs from -27 to 26. These arguments are positive
      // only.
      case 2: x = std::ldexp(1.0 + static_cast<double>(rng() >> 11) * 0x1p-53, static_cast<int>(rng() % 54) - 27); break;
      default:  // close to a multiple of pi/2, up to 2^20 of them
        // The remainder becomes signed before 1,000,000 is taken off, since the generator's
        // unsigned type would wrap; the multiples run from -1,000,000 to 999,999. The added offset
        // is at most 1000 x 2^-40, about 9.1e-10. Near the largest multiples doubles are 2^-32
        // apart, so it still moves x by up to about four steps and varies how closely the
        // reduction cancels.
        x = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) * 0x1.921fb54442d18p+0 +
            tiny(rng) * 0x1p-40;
    }
    // Stops at the first mismatch, since a systematic difference could otherwise be reported up to
    // two million times. The message gives x in hexadecimal, ready to be added to kRounded as an
    // exact argument. Both functions are checked for each x because near a multiple of pi/2 one
    // result is close to zero while the other is close to 1 or -1.
    ASSERT_EQ(Bits(ExactSin(x)), Bits(SeriesSin(x))) << std::hexfloat << x;
    ASSERT_EQ(Bits(ExactCos(x)), Bits(SeriesCos(x))) << std::hexfloat << x;
  }
}

}  // namespace
