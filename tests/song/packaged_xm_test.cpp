// The XM songs Debian's ri-li-data ships (MadTracker 2 files of 26 and 32 channels with
// 16-bit samples, swing speeds and key-offs), against openmpt123 over 30 s.
//
// Heard without care, the second song seems to play differently the longer it runs: the
// reference makes every tick a whole number of frames (1,020 at 108 BPM against our 1,020.83)
// and runs ahead by a tick about every 25 s. The harness renders it at a rate where the
// song's ticks are whole frames (reference_metrics.h); then both songs agree to 0.99.
#include <gtest/gtest.h>

#include "tests/song/reference_metrics.h"

TEST(PackagedXm, RiLiSongsAgreeWithOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const PackagedSongs songs = packagedSongs("ri-li-data", ".xm");
  if (!songs.skip.empty()) GTEST_SKIP() << songs.skip;
  EXPECT_EQ(2u, songs.paths.size());
  for (const std::string& path : songs.paths) {
    const ReferenceComparison r = CompareWithReference(path);
    std::printf("%s: %s\n", path.c_str(), r.summary().c_str());
    EXPECT_TRUE(r.meets()) << path << ": " << r.summary();
  }
}
