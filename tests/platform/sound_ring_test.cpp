// The stream ring's span split, as both sound backends lock it.
#include <gtest/gtest.h>

#include "platform/sound_ring.h"

TEST(SplitRingSpan, SplitsAtTheRingsEndAndRejectsWhatLiesOutside) {
  static uint8_t ring[kSoundRingBytes];
  struct Case {
    uint32_t offset, bytes;
    bool ok;
    long start1;  // region offsets in the ring, -1 for none
    uint32_t size1;
    long start2;
    uint32_t size2;
  };
  const Case cases[] = {
      {0, 65536, true, 0, 65536, -1, 0},     // the whole ring in one region
      {0, 0, true, -1, 0, -1, 0},            // an empty span
      {1000, 3528, true, 1000, 3528, -1, 0},
      {65000, 536, true, 65000, 536, -1, 0}, // ends exactly at the ring's end
      {65000, 1000, true, 65000, 536, 0, 464},
      {65532, 65536, true, 65532, 4, 0, 65532},
      {65536, 4, false, -1, 0, -1, 0},
      {0, 65540, false, -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SoundLockedSpan span{ring, 99, ring, 99};
    EXPECT_EQ(SplitRingSpan(ring, c.offset, c.bytes, &span), c.ok) << c.offset << "+" << c.bytes;
    EXPECT_EQ(span.region1, c.start1 < 0 ? nullptr : ring + c.start1) << c.offset << "+" << c.bytes;
    EXPECT_EQ(span.size1, c.size1) << c.offset << "+" << c.bytes;
    EXPECT_EQ(span.region2, c.start2 < 0 ? nullptr : ring + c.start2) << c.offset << "+" << c.bytes;
    EXPECT_EQ(span.size2, c.size2) << c.offset << "+" << c.bytes;
  }
}
