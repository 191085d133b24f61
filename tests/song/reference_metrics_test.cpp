// The comparison figures themselves: alike renders pass, unlike ones fail, and a comparison
// that cannot run says why.
#include <gtest/gtest.h>

#include "tests/song/reference_metrics.h"
#include "tools/files/file_io.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

Wav renderOf(const Song& song, double seconds) {
  return wavOf(renderSong(imageOf(song), 0, static_cast<uint64_t>(seconds * kRenderRate)), kRenderRate);
}

// The same render shifted later by `frames` (silence in front).
Wav delayed(const Wav& w, size_t frames) {
  Wav d = w;
  d.samples.insert(d.samples.begin(), frames * w.channels, 0.0f);
  d.samples.resize(w.samples.size());
  return d;
}

}  // namespace

TEST(ReferenceMetrics, AlikeRendersMeetTheThresholdsAndUnlikeOnesDoNot) {
  const double seconds = 6, tick = 0.020;
  const Wav a = renderOf(effectsSong(true), seconds);
  const ReferenceComparison same = compareRenders(a, a, seconds, tick);
  EXPECT_NEAR(1.0, same.envelope, 1e-9);
  EXPECT_NEAR(1.0, same.spectrum, 1e-9);
  EXPECT_EQ(1.0, same.onsets);
  EXPECT_TRUE(same.meets()) << same.summary();

  // Half a tick late still counts as the same onsets; two ticks late does not.
  EXPECT_GE(compareRenders(a, delayed(a, 441), seconds, tick).onsets, kOnsetThreshold);
  EXPECT_LT(compareRenders(a, delayed(a, 4 * 441), seconds, tick).onsets, 0.5);

  // A song in the other pitch mode sounds at other pitches: the spectrum tells.
  const ReferenceComparison pitch = compareRenders(a, renderOf(effectsSong(false), seconds), seconds, tick);
  EXPECT_LT(pitch.spectrum, kSpectrumThreshold) << pitch.summary();

  // Notes every 3 rows against notes every 4: the envelope and the onsets tell.
  const ReferenceComparison rhythm =
      compareRenders(renderOf(notesSong(3), seconds), renderOf(notesSong(4), seconds), seconds, tick);
  EXPECT_LT(rhythm.envelope, kEnvelopeThreshold) << rhythm.summary();
  EXPECT_LT(rhythm.onsets, kOnsetThreshold) << rhythm.summary();
  EXPECT_FALSE(rhythm.meets());
}

TEST(ReferenceMetrics, AMissingFileOrPackageIsASkipWithItsReason) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const ReferenceComparison r = CompareWithReference(scratchDir() + "/no-such-song.xm");
  EXPECT_NE(std::string::npos, r.skip.find("no-such-song.xm does not exist")) << r.skip;
  EXPECT_FALSE(r.meets());
  const PackagedSongs none = packagedSongs("no-such-package", ".mod");
  EXPECT_TRUE(none.paths.empty());
  EXPECT_FALSE(none.skip.empty());
}

TEST(ReferenceMetrics, OurWrittenSongAgreesWithOpenmptThroughTheFile) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  std::vector<uint8_t> xm;
  std::vector<std::string> lossy;
  ASSERT_EQ("", writeXm(notesSong(3), xm, lossy));
  const std::string path = scratchDir() + "/notes.xm";
  ASSERT_EQ("", writeWholeFile(path, xm));
  const ReferenceComparison r = CompareWithReference(path);
  std::printf("notes.xm: %s\n", r.summary().c_str());
  EXPECT_TRUE(r.meets()) << r.summary();
}

TEST(ReferenceMetrics, ReferenceRatesGiveWholeFrameTicksOfTheExactLength) {
  for (uint32_t tempo : {32u, 108u, 125u, 135u, 137u, 255u}) {
    const uint32_t rate = referenceRate(tempo);
    EXPECT_EQ(0u, rate * 5 % (2 * tempo)) << tempo;
    EXPECT_LE(std::abs(static_cast<int>(rate) - 44100), static_cast<int>(tempo)) << tempo;
  }
  EXPECT_EQ(44100u, referenceRate(125));
  EXPECT_EQ(44118u, referenceRate(135));  // 817 frames a tick
  EXPECT_EQ(44100u, referenceRate(0));
}
