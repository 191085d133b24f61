// The additive-lag pseudo-random source; every sum and difference wraps modulo 2^32.
#include "render/random.h"

namespace {

constexpr RandomState kSeed = {{9u, 786321u, 9823672u, 12734231u, 405384185u, 2597827576u,
                                3651945243u, 1237250339u}};

}  // namespace

RandomState Random = kSeed;

int32_t NextRandom() {
  uint32_t* s = Random.s;
  const uint32_t s4 = s[4], s5 = s[5], s6 = s[6], s7 = s[7];
  s[0] += s4;
  s[1] += s5;
  s[2] += s6;
  s[3] += s7;
  s[4] = s4 + s5;
  s[5] = s5 - s6;
  s[6] = s6 + s7;
  // This reads the s[4] just written, not the saved s4, so the word becomes s7 - s4 - s5; the
  // order of these lines matters.
  s[7] = s7 - s[4];
  // Masking to 15 bits before the cast keeps the result non-negative.
  return static_cast<int32_t>((s[0] + s[1] - s[2] + s[3]) & 0x7FFFu);
}

void ResetRandom() { Random = kSeed; }
