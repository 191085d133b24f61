// S3M songs against openmpt123: the tests' effects song and the packaged song of gweled,
// played by demo-play --wav and by the reference.
//
// The effects song is compared channel by channel (the other channels' notes, instruments
// and volumes taken out, their commands kept, so that the song runs the same course) and
// as a whole: in the mix its held tones on different pitches beat against each other, and
// they beat as the reference's only at Scream Tracker's own periods (with equal-tempered
// notes the mix falls to 0.94 in loudness). One rule of ours decides an onset
// on purpose: on channel 0 a note cut is a step in the output, as the player ramps no
// volume, and that reads as an onset where the reference has none (one of nine).
#include <gtest/gtest.h>

#include "tests/song/reference_metrics.h"
#include "tests/song/s3m_builder.h"
#include "tools/files/file_io.h"
#include "song/module_load.h"

TEST(S3mReference, EffectsSongAgreesWithOpenmptChannelByChannel) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const double onsets[4] = {0.85, kOnsetThreshold, kOnsetThreshold, kOnsetThreshold};
  for (uint32_t channel = 0; channel < 4; ++channel) {
    S3mSpec spec = s3mEffectsSpec();
    for (std::vector<S3mCell>& pattern : spec.patterns) {
      for (size_t i = 0; i < pattern.size(); ++i) {
        if (i % kS3mChannels == channel) continue;
        pattern[i].note = kS3mNoNote;
        pattern[i].instrument = 0;
        pattern[i].volume = kS3mNoVolume;
      }
    }
    const std::string path = scratchDir() + "/effects-" + std::to_string(channel) + ".s3m";
    ASSERT_EQ("", writeWholeFile(path, writeS3mFile(spec)));
    const ReferenceComparison r = CompareWithReference(path);
    std::printf("effects song, channel %u: %s\n", channel, r.summary().c_str());
    ASSERT_EQ("", r.skip + r.error);
    EXPECT_GE(r.envelope, kEnvelopeThreshold) << "channel " << channel;
    EXPECT_GE(r.spectrum, kSpectrumThreshold) << "channel " << channel;
    EXPECT_GE(r.onsets, onsets[channel]) << "channel " << channel;
  }
  const std::string path = scratchDir() + "/effects.s3m";
  ASSERT_EQ("", writeWholeFile(path, writeS3mFile(s3mEffectsSpec())));
  const ReferenceComparison mix = CompareWithReference(path);
  std::printf("effects song: %s\n", mix.summary().c_str());
  EXPECT_GE(mix.envelope, kEnvelopeThreshold);
  EXPECT_GE(mix.spectrum, kSpectrumThreshold);
  // The held tones beat as the reference's only with Scream Tracker's own periods.
  const ReferenceComparison equalTempered = CompareWithReference(path, 30, kRuleScreamPeriods);
  std::printf("effects song, equal-tempered: %s\n", equalTempered.summary().c_str());
  EXPECT_LT(equalTempered.envelope, kEnvelopeThreshold);
}

TEST(S3mReference, PackagedSongAgreesWithOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const PackagedSongs songs = packagedSongs("gweled", ".s3m");
  if (songs.paths.empty()) GTEST_SKIP() << songs.skip;
  for (const std::string& path : songs.paths) {
    const ReferenceComparison r = CompareWithReference(path, 30);
    std::printf("%s: %s\n", path.c_str(), r.summary().c_str());
    EXPECT_TRUE(r.meets()) << path << ": " << r.summary();
  }
}
