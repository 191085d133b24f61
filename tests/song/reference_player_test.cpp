// Our player against a mature one: songs written as XM files play under demo-play --wav and
// under openmpt123, and their note onsets and loudness envelopes must agree.
//
// Where the two differ by design, ours decides by its own rules: pitches come from the
// player's exponential tables (the reference note is 8,355 Hz against 8,363 Hz, 1.7 cents
// flat), interpolation is linear without volume ramping, and output is clipped at
// +-32,500. None of them moves an onset or changes the shape of the loudness envelope, so
// the test songs are held to the thresholds of the real songs (reference_metrics.h).
//
// A delayed note with an instrument is where the show's player and FastTracker 2 differ:
// the tracker starts it at the sample's volume on the delay's tick, ours keeps the channel
// volume. An XM file plays by the tracker's rules (the XM reader switches them on), so the
// test songs (which have such a note) meet the thresholds of the real songs.
//
// The show's song is 20 channels deep: each channel alone matches to a loudness correlation
// of 0.998 or better, but in the mix, voices on related pitches beat against each other at
// slightly different phases (the pitch tables again), which moves the linear loudness more
// than its level in dB; loudness is therefore compared as a level in dB.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/song/reference_metrics.h"
#include "tools/files/file_io.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

// The figures through the shared harness; ours are held to the loudness level in dB.
ReferenceComparison compare(const std::string& xm, double seconds) {
  const ReferenceComparison r = CompareWithReference(xm, seconds);
  EXPECT_EQ("", r.skip + r.error);
  return r;
}

std::string writeSongXm(const Song& song, const std::string& name) {
  std::vector<uint8_t> xm;
  std::vector<std::string> lossy;
  EXPECT_EQ("", writeXm(song, xm, lossy));
  const std::string path = scratchDir() + "/" + name;
  EXPECT_EQ("", writeWholeFile(path, xm));
  return path;
}

}  // namespace

TEST(ReferencePlayer, TestSongsAgreeWithOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  struct Case {
    const char* name;
    Song song;
  };
  const Case cases[] = {{"notes.xm", notesSong(3)},
                        {"effects-linear.xm", effectsSong(true)},
                        {"effects-amiga.xm", effectsSong(false)}};
  for (const Case& c : cases) {
    const std::string xm = writeSongXm(c.song, c.name);
    const ModuleImage image = imageOf(c.song);
    const double seconds = static_cast<double>(measureSong(image, 0, 600 * kRenderRate).frames) / kRenderRate;
    const ReferenceComparison a = compare(xm, seconds);
    std::printf("%s: %s\n", c.name, a.summary().c_str());
    EXPECT_TRUE(a.meets()) << c.name << ": " << a.summary();
  }
}

TEST(ReferencePlayer, ShowSongAgreesWithOpenmptOverAMinute) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  ModuleImage show;
  const std::string e = loadShowModule(show);
  if (!e.empty()) GTEST_SKIP() << e;
  std::vector<std::string> lossy;
  ASSERT_EQ("", settleKeptPanning(show.song, 600 * kRenderRate, lossy));  // as demo-xm does
  const std::string xm = writeSongXm(show.song, "show.xm");
  const ReferenceComparison a = compare(xm, 60);
  std::printf("show song: onsets %zu ours / %zu theirs, %.1f%% within one tick, envelope correlation %.3f\n",
              a.ourOnsets, a.theirOnsets, 100 * a.onsets, a.envelopeDb);
  EXPECT_GE(a.onsets, 0.9);
  EXPECT_GE(a.envelopeDb, 0.9);
}
