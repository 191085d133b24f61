// The fixed-seed pseudo-random source.
#include <gtest/gtest.h>

#include "render/random.h"

namespace {

TEST(NextRandom, SequenceAndStateFromTheSeed) {
  ResetRandom();
  EXPECT_EQ(NextRandom(), 30450);
  const uint32_t state[8] = {405384194u, 2598613897u, 3661768915u, 1249984570u,
                             3003211761u, 3240849629u, 594228286u,  2529005874u};
  for (int w = 0; w < 8; ++w) EXPECT_EQ(Random.s[w], state[w]) << "s" << w;
  const int32_t next[] = {9396, 11541, 24276, 19035, 18976, 13412, 18106};
  for (int32_t value : next) EXPECT_EQ(NextRandom(), value);

  // Many draws later the values still stay in range, and a reset starts over.
  for (int i = 0; i < 100000; ++i) {
    const int32_t r = NextRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
  ResetRandom();
  EXPECT_EQ(NextRandom(), 30450);
  EXPECT_EQ(NextRandom(), 9396);
}

}  // namespace
