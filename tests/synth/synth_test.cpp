// Synthesiser: window and matrix set-up, group decoding, output conversion, and what the
// start-up run writes into the module image.
#include "synth/synth.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

#include <cmath>
#include <vector>

namespace {

// Builds streams: a block count, then group records of three masks and code bytes.
struct StreamBuilder {
  // The finished stream. Tests that call synthReadGroup directly skip its first four bytes, since
  // that function starts at a group's masks.
  std::vector<uint8_t> bytes;
  // The count is not checked against the groups added later, which lets a test announce more
  // blocks than it supplies.
  explicit StreamBuilder(uint32_t blocks) { U32(blocks); }
  // Low byte first: 0x80000001 becomes 01 00 00 80.
  StreamBuilder& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  // The codes go in as given; the caller must supply as many bytes as the masks and the group's
  // length call for.
  StreamBuilder& Group(uint32_t m1, uint32_t m2, uint32_t m3, std::vector<uint8_t> codes) {
    U32(m1).U32(m2).U32(m3);
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    return *this;
  }
};

// Shared by the tests that work on a state directly. It carries history and group values over, so
// each of them calls synthInit first.
SynthState gState;

TEST(SynthInit, WindowPeaksAtCentreAndFlipsSignOnBit6) {
  synthInit(gState);
  const float* w = gState.window;
  EXPECT_NEAR(w[256], 1.145f, 0.001f);
  for (int n = 0; n < 512; ++n) EXPECT_LE(std::fabs(w[n]), w[256]) << n;
  // With the flip undone the window is smooth and symmetric about n = 256.
  auto unflipped = [&](int n) { return (n & 64) ? -w[n] : w[n]; };
  // Starts at 1 because n = 0 would have its mirror at 512, one past the window's end.
  for (int n = 1; n < 512; ++n) {
    EXPECT_LT(std::fabs(unflipped(n) - unflipped(n - 1)), 0.03f) << n;
    EXPECT_NEAR(unflipped(n), unflipped(512 - n), 1e-5f) << n;
  }
  EXPECT_LT(w[255], -1.14f);  // 255 has bit 6 set
  for (int i = 0; i < 512; ++i) EXPECT_EQ(gState.history[i], 0.0f);
}

// The entries fit cos((2k + 1)(n - 16) * pi / 64). Column 16 has angle 0 and so is 1 in each band;
// column 48 is an odd multiple of pi / 2 and so is 0. Row 1, column 0 is cos(-3 * pi / 4), about
// -0.707.
TEST(SynthInit, CosineMatrixRowsAreCentredOnSixteen) {
  synthInit(gState);
  for (int k = 0; k < kSynthBands; ++k) {
    EXPECT_EQ(gState.cosine[k][16], 1.0f) << k;
    for (int d = 1; d <= 16; ++d)
      EXPECT_NEAR(gState.cosine[k][16 + d], gState.cosine[k][16 - d], 1e-5f) << k << " " << d;
    EXPECT_NEAR(gState.cosine[k][48], 0.0f, 1e-5f) << k;
  }
  EXPECT_NEAR(gState.cosine[1][0], std::cos(3 * -16 * M_PI / 64), 1e-6);
}

struct CodeCase {
  const char* what;
  uint32_t m1, m2, m3;
  // Packed from the top bit down, with the unused low bits of the last byte left zero.
  std::vector<uint8_t> codes;  // for band 0, g = 3
  float expected[3];
};

// A code is a signed number that decodes to (code + 0.5) * 2^shift. With 4 bits and shift 4, 0xB
// is -5 and gives -4.5 * 16 = -72; with 2 bits and shift 2, 01 gives 1.5 * 4 = 6. The half step
// means no code decodes to zero, so a silent band needs all three of its mask bits clear.
TEST(SynthReadGroup, DecodesCodesMostSignificantBitFirst) {
  const CodeCase cases[] = {
      {"4-bit shift 4: 1011 = -5", 1, 1, 0, {0xB7, 0x80}, {-72.0f, 120.0f, -120.0f}},
      {"4-bit shift 4 with mask 3 set", 1, 1, 1, {0x0F, 0x00}, {8.0f, -8.0f, 8.0f}},
      {"4-bit shift 3", 1, 0, 1, {0x7F, 0x10}, {60.0f, -4.0f, 12.0f}},
      {"4-bit shift 2", 0, 1, 1, {0x08, 0x30}, {2.0f, -30.0f, 14.0f}},
      {"2-bit shift 2", 1, 0, 0, {0x1B}, {2.0f, 6.0f, -6.0f}},
      {"2-bit shift 1", 0, 1, 0, {0xE4}, {-1.0f, -3.0f, 3.0f}},
      {"2-bit shift 0: 01 = 1.5", 0, 0, 1, {0x60}, {1.5f, -1.5f, 0.5f}},
  };
  for (const CodeCase& c : cases) {
    synthInit(gState);
    StreamBuilder s(0);
    s.Group(c.m1, c.m2, c.m3, c.codes);
    const size_t used = synthReadGroup(gState, s.bytes.data() + 4, s.bytes.size() - 4, 3);
    // Twelve bytes of masks, then the codes: three of 4 bits fill 12 bits and take two bytes,
    // three of 2 bits take one.
    EXPECT_EQ(used, 12 + c.codes.size()) << c.what;
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(gState.groupValues[j][0], c.expected[j]) << c.what << " block " << j;
      for (int k = 1; k < kSynthBands; ++k) ASSERT_EQ(gState.groupValues[j][k], 0.0f) << c.what;
    }
  }
}

TEST(SynthReadGroup, CountsCodeBytesPerBandEachOnAFreshByte) {
  struct {
    uint32_t m1, m2, m3;
    int g;
    // Twelve mask bytes plus, for each coded band, its g codes rounded up to whole bytes. The
    // mixed case has two 2-bit bands at one byte each and a 4-bit band at two.
    size_t expected;
  } cases[] = {
      {1, 1, 0, 16, 12 + 8}, {0, 0, 1, 16, 12 + 4}, {1, 0, 1, 3, 12 + 2},
      {0, 1, 0, 3, 12 + 1},  {0, 0, 0, 16, 12},
      // bands 0 and 5 at 2 bits, band 31 at 4 bits, short group of 3
      {0x80000001u, 0x80000000u, 0x20u, 3, 12 + 1 + 1 + 2},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 16, 12 + 32 * 8},
  };
  for (const auto& c : cases) {
    // Sized for the largest case, all 32 bands at 4 bits for 16 blocks, which fills it to the last
    // byte.
    std::vector<uint8_t> rec(12 + 32 * 8, 0);
    for (int i = 0; i < 4; ++i) rec[i] = uint8_t(c.m1 >> 8 * i), rec[4 + i] = uint8_t(c.m2 >> 8 * i), rec[8 + i] = uint8_t(c.m3 >> 8 * i);
    synthInit(gState);
    EXPECT_EQ(synthReadGroup(gState, rec.data(), rec.size(), c.g), c.expected) << c.m1 << " g " << c.g;
    // One byte short of the record: refused.
    EXPECT_EQ(synthReadGroup(gState, rec.data(), c.expected - 1, c.g), 0u) << c.m1 << " g " << c.g;
  }
  // Two 2-bit bands of 3 blocks: the second band's codes start on the next byte.
  const std::vector<uint8_t> rec = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x6F, 0x40};
  synthInit(gState);
  ASSERT_EQ(synthReadGroup(gState, rec.data(), rec.size(), 3), rec.size());
  // 0x6F is 01 10 11 11, and its last pair is padding. Had the codes run on without a gap, band 1
  // would begin with that 11 and decode to -0.5 instead of 1.5.
  const float band0[3] = {1.5f, -1.5f, -0.5f}, band1[3] = {1.5f, 0.5f, 0.5f};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(gState.groupValues[j][0], band0[j]) << j;
    EXPECT_EQ(gState.groupValues[j][1], band1[j]) << j;
  }
}

// Rounding comes before limiting in effect: 127.5 goes to the even 128 and is then held at 127,
// while 126.5 goes down to 126. NaN has to give silence.
TEST(SynthSampleOf, RoundsTiesToEvenAndLimits) {
  const struct {
    float h;
    int expected;
  } cases[] = {{2.5f, 2},     {-2.5f, -2},   {3.5f, 4},     {0.5f, 0},     {-0.5f, 0},
               {1.4999f, 1},  {140.2f, 127}, {-300.0f, -128}, {127.5f, 127}, {-128.5f, -128},
               {126.5f, 126}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(synthSampleOf(c.h), c.expected) << c.h;
}

// Runs synthGenerate on an image prefilled with a marker byte.
struct GenerateRun {
  SynthResult result;
  std::vector<uint8_t> image;
  // Stays 0 unless synthGenerate fills it in.
  size_t consumed = 0;
};
// The fill byte is non-zero, so bytes left alone can be told from silence that was written.
GenerateRun Generate(const std::vector<uint8_t>& stream, size_t imageSize = 1 << 20, uint8_t fill = 0x5A) {
  GenerateRun r{SynthResult::ok, std::vector<uint8_t>(imageSize, fill)};
  r.result = synthGenerate(stream.data(), stream.size(), r.image.data(), r.image.size(), &r.consumed);
  return r;
}

// A stream of `blocks` blocks whose every group codes band 3 at 4 bits with loud codes.
std::vector<uint8_t> LoudStream(uint32_t blocks) {
  StreamBuilder s(blocks);
  // Groups hold 16 blocks except perhaps the last: 20 blocks make one group of 16 and one of 4,
  // with 8 and 2 code bytes.
  for (uint32_t b = 0; b < blocks; b += 16) {
    const uint32_t g = std::min<uint32_t>(16, blocks - b);
    // 0x7F holds the codes 7 and -1, which at shift 4 decode to 120 and -8.
    s.Group(1u << 3, 1u << 3, 0, std::vector<uint8_t>((g * 4 + 7) / 8, 0x7F));
  }
  return s.bytes;
}

TEST(SynthGenerate, WritesExactlyTheOutputBehindTheStoredModule) {
  for (uint32_t blocks : {15u, 16u, 20u, 33u, 544u}) {
    const std::vector<uint8_t> stream = LoudStream(blocks);
    const GenerateRun r = Generate(stream);
    ASSERT_EQ(r.result, SynthResult::ok) << blocks;
    EXPECT_EQ(r.consumed, stream.size()) << blocks;
    // The first 15 blocks, 480 samples, only fill the history and are not output, so 15 blocks
    // give a valid run of size 0 and 16 give 32 bytes.
    const size_t size = blocks * 32 - 480;
    EXPECT_EQ(synthOutputSize(blocks), size);
    size_t changed = 0;
    for (size_t i = 0; i < r.image.size(); ++i) {
      const bool inside = i >= kSynthImageOffset && i < kSynthImageOffset + size;
      if (!inside) ASSERT_EQ(r.image[i], 0x5A) << blocks << " at " << i;
      else changed += r.image[i] != 0x5A;
    }
    // Only half is asked for, because a sample can happen to equal the marker.
    EXPECT_GE(changed, size / 2) << blocks;
  }
  // 14 * 32 - 480 is negative and would wrap to a huge unsigned size; the result has to be 0.
  EXPECT_EQ(synthOutputSize(14), 0u);
}

TEST(SynthGenerate, SilentGroupsDecayToExactSilence) {
  // One loud group of all bands, then two groups with three zero masks.
  StreamBuilder s(48);
  std::vector<uint8_t> codes(32 * 8);
  // Wraps modulo 256, which spreads varied codes over the bands.
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i * 37 + 11);
  s.Group(0xFFFFFFFFu, 0xFFFFFFFFu, 0, codes);
  s.Group(0, 0, 0, {}).Group(0, 0, 0, {});
  const GenerateRun r = Generate(s.bytes);
  ASSERT_EQ(r.result, SynthResult::ok);
  EXPECT_EQ(r.consumed, s.bytes.size());
  // Takes b from 15 up, since block 15 is the first one output and lies at kSynthImageOffset;
  // block 16 starts 32 bytes on.
  auto block = [&](int b) { return &r.image[kSynthImageOffset + b * 32 - 480]; };
  int loudBlock16 = 0;
  for (int m = 0; m < 32; ++m) loudBlock16 += std::abs(int(int8_t(block(16)[m])));
  EXPECT_GT(loudBlock16, 0);  // the loud group's history still sounds
  // Block 15's contribution has aged out of the history after block 30.
  for (int b = 31; b < 48; ++b)
    for (int m = 0; m < 32; ++m) ASSERT_EQ(block(b)[m], 0) << b << " " << m;
}

TEST(SynthGenerate, RefusesWhatItCannotReadOrPlaceAndWritesNothing) {
  // Groups of 16, 16 and 8 blocks, giving 40 * 32 - 480 = 800 bytes of output.
  std::vector<uint8_t> full = LoudStream(40);
  const struct {
    const char* what;
    std::vector<uint8_t> stream;
    size_t imageSize;
    SynthResult expected;
  } cases[] = {
      {"empty stream", {}, 1 << 20, SynthResult::streamTooShort},
      {"three bytes", {1, 0, 0}, 1 << 20, SynthResult::streamTooShort},
      {"last group cut short", std::vector<uint8_t>(full.begin(), full.end() - 1), 1 << 20,
       SynthResult::streamTooShort},
      {"block count far beyond the stream", StreamBuilder(0xFFFFFFFFu).Group(0, 0, 0, {}).bytes,
       1 << 20, SynthResult::streamTooShort},
      {"no room behind the module", full, kSynthImageOffset + 40 * 32 - 481,
       SynthResult::imageTooSmall},
      {"image smaller than the module", full, 1000, SynthResult::imageTooSmall},
  };
  for (const auto& c : cases) {
    const GenerateRun r = Generate(c.stream, c.imageSize);
    EXPECT_EQ(r.result, c.expected) << c.what;
    // In the cut stream the first two groups are still valid, so a generator that wrote while it
    // decoded would leave traces here.
    for (size_t i = 0; i < r.image.size(); ++i) ASSERT_EQ(r.image[i], 0x5A) << c.what << " at " << i;
  }
  // With room for exactly 800 bytes it succeeds; the case above, one byte smaller, is refused.
  EXPECT_EQ(Generate(full, kSynthImageOffset + 40 * 32 - 480).result, SynthResult::ok);

  // Without the temporary buffer the image keeps its silent samples.
  Headless.failAllocation = true;
  const GenerateRun r = Generate(full);
  // The switch is global, so it is cleared before the checks and cannot make later runs fail.
  Headless.failAllocation = false;
  EXPECT_EQ(r.result, SynthResult::noMemory);
  for (size_t i = 0; i < r.image.size(); ++i) ASSERT_EQ(r.image[i], 0x5A) << "no memory at " << i;
}

TEST(SynthGenerate, RandomStreamsNeverReadPastTheirEnd) {
  // Random masks and codes, cut at random lengths; run under the sanitizers this catches
  // any read beyond the stream.
  uint32_t seed = 12345;
  // Wraps modulo 2^32. The fixed seed makes each run repeat the same trials.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 300; ++trial) {
    // At least four bytes, so the block count written below always fits.
    std::vector<uint8_t> stream(4 + next() % 2000);
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    for (uint8_t& b : stream) b = uint8_t(next() >> 24);
    // Kept under 80 so that some streams are long enough to decode to the end.
    const uint32_t blocks = next() % 80;
    for (int i = 0; i < 4; ++i) stream[i] = uint8_t(blocks >> 8 * i);
    const GenerateRun r = Generate(stream);
    if (r.result == SynthResult::ok) EXPECT_LE(r.consumed, stream.size()) << trial;
    else EXPECT_EQ(r.result, SynthResult::streamTooShort) << trial;
  }
}

TEST(SynthRenderBlock, SumsBandsIntoTheHistoryThroughTheWindow) {
  synthInit(gState);
  float values[kSynthBands] = {};
  values[2] = 3.0f;
  values[7] = -1.5f;
  synthRenderBlock(gState, values);
  for (int i = 0; i < 512; ++i) {
    // The cosine rows have 64 columns, so the 512 history entries go through them eight times:
    // entry 70 uses column 6.
    const int n = i % 64;
    const float v = float(3.0 * gState.cosine[2][n] + -1.5 * gState.cosine[7][n]);
    // An exact comparison: the sum is rounded to float before the window multiplies it, so another
    // order or precision in synthRenderBlock can fail here.
    ASSERT_EQ(gState.history[i], gState.window[i] * v) << i;
  }
  // A second block adds onto the first.
  synthRenderBlock(gState, values);
  for (int i = 0; i < 512; ++i) {
    const float v = float(3.0 * gState.cosine[2][i % 64] + -1.5 * gState.cosine[7][i % 64]);
    const float once = gState.window[i] * v;
    // Doubling a float is exact, so equality holds. It also shows that synthRenderBlock does not
    // shift the history itself, as both blocks land on the same entries.
    ASSERT_EQ(gState.history[i], once + once) << i;
  }
}

}  // namespace
