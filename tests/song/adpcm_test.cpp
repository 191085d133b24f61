// ModPlug's 4-bit ADPCM samples: the decoder itself, and packed samples in MOD and S3M files
// read as the values they hold and played against openmpt123.
#include <gtest/gtest.h>

#include "song/adpcm.h"
#include "song/mod.h"
#include "song/s3m.h"
#include "tests/song/mod_builder.h"
#include "tests/song/reference_metrics.h"
#include "tests/song/s3m_builder.h"
#include "tests/song/test_song.h"
#include "tools/files/file_io.h"

namespace {

std::vector<int8_t> saw(uint32_t length) {
  std::vector<int8_t> v(length);
  for (uint32_t i = 0; i < length; ++i) v[i] = static_cast<int8_t>((i % 64) * 4 - 128);
  return v;
}

}  // namespace

TEST(Adpcm, DecodesTableStepsLowNibbleFirstAndCutDataAsSilence) {
  // Steps 0, +1, +2, +4, -1 ... ; codes 0x21 0x43 0x08: +1 +2, +4 +8... low nibble first.
  std::vector<uint8_t> packed = {0, 1, 2, 4, 8, 16, 32, 64, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xD0, 0xC0};
  packed.insert(packed.end(), {0x21, 0x43, 0x77, 0x77});
  std::vector<int16_t> out;
  decodeAdpcm(packed.data(), packed.size(), 8, out);
  // 1, 3, 7, 15, then +64 x 4 wrapping as a signed byte: 79, 143 -> -113, -49, 15.
  EXPECT_EQ((std::vector<int16_t>{1, 3, 7, 15, 79, -113, -49, 15}), out);
  decodeAdpcm(packed.data(), packed.size() - 1, 8, out);  // the last byte missing
  EXPECT_EQ((std::vector<int16_t>{1, 3, 7, 15, 79, -113, 0, 0}), out);
  decodeAdpcm(packed.data(), 10, 8, out);  // the table cut short: nothing held
  EXPECT_EQ(std::vector<int16_t>(8, 0), out);
  EXPECT_EQ(16u + 4u, adpcmBytes(7));
  EXPECT_EQ(16u + 4u, adpcmBytes(8));
}

TEST(Adpcm, ModAndS3mSamplesReadAsTheirPackedValues) {
  const std::vector<int8_t> values = saw(1000);
  std::vector<int8_t> decoded;
  packAdpcm(values, decoded);
  const std::vector<int16_t> expected(decoded.begin(), decoded.end());
  {
    ModSpec m;
    ModSampleSpec plain = modSaw(1000, 0, 2);
    plain.data = values;
    m.samples = {plain, plain, modSaw(64, 0, 64)};
    m.samples[1].adpcm = true;
    m.set(0, 0, 0, {428, 2, 0, 0});
    const std::vector<uint8_t> file = modFile(m);
    Song song;
    std::vector<std::string> warnings;
    ASSERT_EQ("", readMod(file.data(), file.size(), song, warnings));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(expected, song.instruments[1].samples[0].values);
    // The sample after the packed one is found where the packed data ends.
    const std::vector<int8_t> after = modSaw(64, 0, 64).data;
    EXPECT_EQ(std::vector<int16_t>(after.begin(), after.end()), song.instruments[2].samples[0].values);
    // Cut inside the packed data: what is there plays, the rest is silence, said once.
    std::vector<uint8_t> cut = file;
    cut.resize(cut.size() - 64 - 200);
    warnings.clear();
    ASSERT_EQ("", readMod(cut.data(), cut.size(), song, warnings));
    ASSERT_EQ(1u, warnings.size());
    const std::vector<int16_t>& held = song.instruments[1].samples[0].values;
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + 600, expected.begin()));
    EXPECT_EQ(std::vector<int16_t>(400, 0), std::vector<int16_t>(held.begin() + 600, held.end()));
  }
  {
    S3mSpec s;
    s.orders = {0};
    S3mSampleSpec packed;
    packed.values.assign(values.begin(), values.end());
    packed.adpcm = true;
    s.samples = {packed};
    s.at(0, 0, 0) = S3mCell{s3mNote(4, 0), 1, kS3mNoVolume, 0, 0};
    const std::vector<uint8_t> file = writeS3mFile(s);
    Song song;
    std::vector<std::string> warnings;
    ASSERT_EQ("", readS3m(file.data(), file.size(), song, warnings));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    EXPECT_EQ(std::vector<int16_t>(expected.begin(), expected.begin() + 1000),
              song.instruments[0].samples[0].values);
    // Cut inside the packed data: the values held, then silence, said once.
    std::vector<uint8_t> cut(file.begin(), file.end() - 200);
    warnings.clear();
    ASSERT_EQ("", readS3m(cut.data(), cut.size(), song, warnings));
    ASSERT_EQ(1u, warnings.size());
    const std::vector<int16_t>& held = song.instruments[0].samples[0].values;
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + 600, expected.begin()));
    EXPECT_EQ(std::vector<int16_t>(400, 0), std::vector<int16_t>(held.begin() + 600, held.end()));
    // Another packing is not known: the sample is silent and a warning names it.
    std::vector<uint8_t> other = file;
    const size_t pointer = 0x60 + size_t{other[0x20]};  // the first sample's, after the orders
    const size_t header = static_cast<size_t>(other[pointer] | other[pointer + 1] << 8) * 16;
    ASSERT_EQ(4, other[header + 0x1E]);
    other[header + 0x1E] = 1;
    warnings.clear();
    ASSERT_EQ("", readS3m(other.data(), other.size(), song, warnings));
    EXPECT_EQ(std::vector<std::string>{"sample packing 1 is not known; those samples are silent"}, warnings);
    EXPECT_TRUE(song.instruments[0].samples[0].values.empty());
  }
}

TEST(Adpcm, PackedSamplesPlayLikeOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  ModSpec m;
  ModSampleSpec voice = modSaw(2048, 0, 2048);
  voice.data = saw(2048);
  voice.adpcm = true;
  m.samples = {voice, modSaw(512, 0, 512)};
  // Notes at changing volumes, each cut after four rows, so that the loudness has a shape.
  for (uint32_t row = 0; row < 64; row += 8) {
    m.set(0, row, 0, {row % 16 ? uint16_t(428) : uint16_t(320), 1, 0xC, static_cast<uint8_t>(16 + row)});
    m.set(0, row + 4, 0, {0, 0, 0xC, 0});
  }
  S3mSpec s;
  s.orders = {0};
  S3mSampleSpec packed;
  packed.values.assign(voice.data.begin(), voice.data.end());
  packed.loop = true;
  packed.loopEnd = 2048;
  packed.adpcm = true;
  s.samples = {packed};
  for (uint32_t row = 0; row < 64; row += 8) {
    s.at(0, row, 0) = S3mCell{s3mNote(4, row % 16 ? 0 : 7), 1, static_cast<uint8_t>(16 + row / 2), 0, 0};
    s.at(0, row + 4, 0) = S3mCell{kS3mNoteCut, 0, kS3mNoVolume, 0, 0};
  }
  for (const auto& [name, file] : {std::make_pair(std::string("adpcm.mod"), modFile(m)),
                                   std::make_pair(std::string("adpcm.s3m"), writeS3mFile(s))}) {
    const ReferenceComparison r = CompareWithReference(writeScratch(name, file), 8);
    std::printf("%s: %s\n", name.c_str(), r.summary().c_str());
    ASSERT_EQ("", r.skip + r.error);
    EXPECT_GE(r.envelope, kEnvelopeThreshold) << name;
    EXPECT_GE(r.spectrum, kSpectrumThreshold) << name;
  }
}
