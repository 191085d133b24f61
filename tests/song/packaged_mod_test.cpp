// The MODs shipped by Debian (tecnoballz-data, ri-li-data) through demo-play against
// openmpt123: every song loads and meets the thresholds of reference_metrics.h, their voices
// at ProTracker's exact periods (and the XM file among them at FastTracker 2's exact
// frequencies), so that voices that beat together beat alike.
#include <gtest/gtest.h>

#include "tests/song/reference_metrics.h"

TEST(PackagedMods, PlayLikeOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  std::vector<std::string> paths;
  std::string skipped;
  for (const char* package : {"tecnoballz-data", "ri-li-data"}) {
    const PackagedSongs songs = packagedSongs(package, ".mod");
    paths.insert(paths.end(), songs.paths.begin(), songs.paths.end());
    if (!songs.skip.empty()) skipped += songs.skip + "; ";
  }
  if (paths.empty()) GTEST_SKIP() << skipped;
  if (!skipped.empty()) std::printf("not compared: %s\n", skipped.c_str());
  for (const std::string& path : paths) {
    const ReferenceComparison r = CompareWithReference(path, 30);
    std::printf("%s: %s\n", path.c_str(), r.summary().c_str());
    ASSERT_TRUE(r.error.empty()) << path << ": " << r.error;
    EXPECT_TRUE(r.meets()) << path << ": " << r.summary();
  }
}
