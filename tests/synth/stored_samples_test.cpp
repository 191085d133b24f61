// The stored parameter stream: its form, what it places in the module image, how closely
// the synthesised instruments follow their design, and that regenerating gives its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/embedded_data.h"
#include "synth/synth.h"
#include "tools/gen-samples/instrument_table.h"
#include "tools/gen-samples/instruments.h"

namespace {

// One mebibyte, with ample room behind the samples, so the tests can also check that the generator
// writes nothing past their end.
constexpr size_t kImageSize = 1 << 20;
// An end index into the whole image, not a count from kSynthImageOffset: byte 47366 is the last
// that may be non-zero.
constexpr size_t kMeaningful = 47367;

const EmbeddedFile& Stream() {
  const EmbeddedFile* f = FindEmbeddedFile("samples.sub");
  EXPECT_NE(f, nullptr);
  return *f;
}

// The image starts as zeros, so whatever synthGenerate leaves alone reads as silence; the tests of
// the image's edges depend on that.
std::vector<uint8_t> Synthesised() {
  std::vector<uint8_t> image(kImageSize, 0);
  EXPECT_EQ(synthGenerate(Stream().bytes, Stream().size, image.data(), image.size()), SynthResult::ok);
  return image;
}

// A file that cannot be opened reads as an empty vector, without an error.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

TEST(StoredSamples, StreamHas544BlocksIn34RecordsEndingAtItsLastByte) {
  const EmbeddedFile& f = Stream();
  ASSERT_EQ(f.size, 3148u);
  uint32_t blocks = 0;
  ASSERT_TRUE(synthBlockCount(f.bytes, f.size, blocks));
  EXPECT_EQ(blocks, 544u);
  static SynthState s;
  synthInit(s);
  // The block count takes the first four bytes, so the group records begin at 4. All 34 groups are
  // full: 34 * 16 = 544 blocks.
  size_t pos = 4;
  for (int group = 0; group < 34; ++group) {
    // A result of 0 means the record was refused. The check must stop the loop there, as the
    // position would no longer advance.
    const size_t used = synthReadGroup(s, f.bytes + pos, f.size - pos, 16);
    ASSERT_GT(used, 0u) << group;
    pos += used;
  }
  EXPECT_EQ(pos, f.size);
}

TEST(StoredSamples, ImageHolds47367MeaningfulBytes) {
  const std::vector<uint8_t> image = Synthesised();
  for (size_t i = 0; i < kSynthImageOffset; ++i) ASSERT_EQ(image[i], 0) << i;
  for (size_t i = kMeaningful; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
  // The last data block gets its first 97 bytes: the pad's 84 values and some tail.
  const InstrumentEntry& last = kInstrumentTable[kInstrumentCount - 1];
  EXPECT_EQ(kSynthImageOffset - 1 + last.blockOffset + 97, kMeaningful);
  // A few samples may cross zero, so 80 of the 97 is the bar. It shows that the last block ends in
  // sound and not in untouched image bytes.
  int nonZero = 0;
  for (size_t i = kMeaningful - 97; i < kMeaningful; ++i) nonZero += image[i] != 0;
  EXPECT_GT(nonZero, 80);
}

TEST(StoredSamples, InstrumentsMeetTheirTable) {
  const std::vector<uint8_t> image = Synthesised();
  const std::vector<float> design = DesignAllInstruments();
  // Data positions start one byte before the synthesised output, so position 0 reads a byte the
  // generator never writes. The cast restores the sign: 0xFF is -1, not 255.
  auto sample = [&](int p) { return double(int8_t(image[kSynthImageOffset - 1 + p])); };
  int offset = 0;
  for (int i = 0; i < kInstrumentCount; ++i) {
    const InstrumentEntry& e = kInstrumentTable[i];
    // Table, layout and running offset have to agree first, or the error below would compare a
    // design with another instrument's samples.
    ASSERT_EQ(e.length, kInstrumentLayout[i].length) << e.name;
    ASSERT_EQ(e.blockOffset, offset) << e.name;
    // Signal and error energy over the instrument's own length, without the rest of its block. An
    // error energy of a hundredth of the signal's gives 20 dB.
    double sig = 0, err = 0;
    for (int p = offset; p < offset + e.length; ++p) {
      sig += design[p] * design[p];
      err += (design[p] - sample(p)) * (design[p] - sample(p));
    }
    EXPECT_GE(10 * std::log10(sig / err), e.snrDb) << e.name;
    if (e.looped) {
      // Click-free: the value after the loop end, which continues the cycle, stands in for
      // the loop start within a few steps of 256.
      const double jump = std::fabs(sample(offset + e.loopEnd) - sample(offset + e.loopStart));
      EXPECT_LE(jump, e.wrapJump) << e.name;
      EXPECT_LE(e.wrapJump, 4) << e.name;
    }
    offset += InstrumentBlockBytes(e.length);
  }
  // 544 blocks of 32 samples, the stream's whole block count.
  EXPECT_EQ(offset, 17408);
}

// Runs the built generator and compares both its outputs byte for byte, so a change to the design
// needs the stream and the table committed again together.
TEST(StoredSamples, RegeneratingGivesTheCommittedBytes) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "gen_samples_" + std::to_string(::getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  const std::string cmd = std::string("'") + DEMO_BIN_DIR + "/gen-samples' '" + dir + "' --table '" +
                          dir + "/instrument_table.h' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadAll(dir + "/samples.sub"), ReadAll(std::string(DEMO_SOURCE_DIR) + "/data/samples.sub"));
  EXPECT_EQ(ReadAll(dir + "/instrument_table.h"),
            ReadAll(std::string(DEMO_SOURCE_DIR) + "/tools/gen-samples/instrument_table.h"));
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
