// demo-play and demo-xm with S3M files: malformed ones refused (exit code 2, one line, no
// output), one cut short played with one warning, and the XM that demo-xm writes playing as
// the S3M does.
#include <gtest/gtest.h>

#include <functional>

#include "tests/song/s3m_builder.h"
#include "tests/song/test_song.h"
#include "tests/song/xm_layout.h"
#include "tools/files/file_io.h"
#include "song/song_render.h"

namespace {

size_t lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(S3mTools, MalformedS3mExitsWithCodeTwoAndWritesNothing) {
  const std::vector<uint8_t> good = writeS3mFile(s3mEffectsSpec());
  const size_t orders = good[0x20] | good[0x21] << 8;
  const size_t burst =
      (good[0x64 + orders] | good[0x65 + orders] << 8) * 16;  // the third (one-shot) sample's header
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* says;
  };
  const Case cases[] = {
      {"cut before the signature", [](auto& b) { b.resize(0x2E); }, "not a module this program reads"},
      {"cut in the header", [](auto& b) { b.resize(0x50); }, "inside the S3M header"},
      {"cut in the order list", [](auto& b) { b.resize(0x62); }, "order list and tables"},
      {"129 samples", [](auto& b) { set16(b, 0x22, 129); }, "129 samples"},
      {"257 patterns", [](auto& b) { set16(b, 0x24, 257); }, "257 patterns"},
      {"no enabled channel", [](auto& b) { std::fill(b.begin() + 0x40, b.begin() + 0x60, 0x80); },
       "enabled sample channel"},
      {"an order list that plays nothing", [](auto& b) { b[0x60] = kS3mOrderEnd; }, "plays no pattern"},
      {"a one-shot sample of 2^24 values", [&](auto& b) { set16(b, burst + 0x12, 0x100); },
       "sample 3: the samples need more room"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.spoil(bad);
    const std::string in = writeScratch("bad.s3m", bad);
    const std::string wav = scratchDir() + "/bad.wav", xm = scratchDir() + "/bad.xm";
    std::string err;
    EXPECT_EQ(2, runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "'", err)) << c.what;
    EXPECT_NE(std::string::npos, err.find(c.says)) << c.what << ": " << err;
    EXPECT_EQ(1u, lines(err)) << c.what << ": " << err;
    EXPECT_FALSE(fileExists(wav)) << c.what;
    EXPECT_EQ(2, runTool(binary("demo-xm") + " '" + in + "' '" + xm + "'", err)) << c.what;
    EXPECT_EQ(1u, lines(err)) << c.what << ": " << err;
    EXPECT_FALSE(fileExists(xm)) << c.what;
  }
}

TEST(S3mTools, FileCutShortPlaysWhatIsThereWithOneWarning) {
  S3mSpec spec = s3mEffectsSpec();
  const std::vector<uint8_t> good = writeS3mFile(spec);
  const std::string full = writeScratch("full.s3m", good);
  ModuleImage whole;
  ASSERT_EQ("", loadModuleFile(full.c_str(), whole));
  // Cut inside the last sample's data (the burst), and inside the last pattern, which the
  // data of the two other samples (64 and 256 bytes) follow.
  const uint32_t burst = static_cast<uint32_t>(spec.samples[2].values.size());
  for (const size_t cut : {good.size() - burst / 2, good.size() - burst - 256 - 64 - 20}) {
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string in = writeScratch("short.s3m", shortFile);
    const std::string wav = scratchDir() + "/short.wav";
    std::remove(wav.c_str());
    std::string err;
    ASSERT_EQ(0, runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "'", err)) << err;
    EXPECT_EQ(1u, lines(err)) << err;
    EXPECT_NE(std::string::npos, err.find("demo-play: warning: the file ends early")) << err;
    EXPECT_TRUE(fileExists(wav));
    ModuleImage cutShort;
    ASSERT_EQ("", loadModuleFile(in.c_str(), cutShort));
    // What the file still holds is kept; the rest is silence.
    const SongSample &a = whole.song.instruments[2].samples[0], &b = cutShort.song.instruments[2].samples[0];
    ASSERT_EQ(a.values.size(), b.values.size());
    const size_t kept = cut > good.size() - burst ? burst - (good.size() - cut) : 0;
    EXPECT_TRUE(
        std::equal(a.values.begin(), a.values.begin() + static_cast<std::ptrdiff_t>(kept), b.values.begin()));
    EXPECT_TRUE(std::all_of(b.values.begin() + static_cast<std::ptrdiff_t>(kept), b.values.end(),
                            [](int16_t v) { return v == 0; }));
  }
}

TEST(S3mTools, DemoXmWritesAnXmThatPlaysAsTheS3mDoes) {
  const std::string s3m = writeScratch("effects.s3m", writeS3mFile(s3mEffectsSpec()));
  const std::string xm = scratchDir() + "/effects.xm";
  std::string err;
  ASSERT_EQ(0, runTool(binary("demo-xm") + " '" + s3m + "' '" + xm + "'", err)) << err;
  ModuleImage fromS3m, fromXm;
  ASSERT_EQ("", loadModuleFile(s3m.c_str(), fromS3m));
  ASSERT_EQ("", loadModuleFile(xm.c_str(), fromXm));
  const SongLength length = measureSong(fromS3m, 0, 600 * kRenderRate);
  ASSERT_TRUE(length.looped);
  EXPECT_EQ(length.frames, measureSong(fromXm, 0, 600 * kRenderRate).frames);
  // The trackers' rules are the readers' (XM cannot say that the notes play at Scream
  // Tracker's periods; the XM reader sets FastTracker 2's): without them both play alike.
  EXPECT_TRUE(hasRule(fromS3m.rules, kRuleScreamPeriods));
  fromS3m.rules = fromXm.rules = kRulesNone;
  EXPECT_TRUE(renderSong(fromS3m, 0, length.frames) == renderSong(fromXm, 0, length.frames));
}

// An export that our own reader would refuse is not written: an S3M sample of over 8 MiB
// that two channels play at different pannings becomes two XM instruments, past the 16 MiB
// the reader takes. One line, exit code 2, no file; demo-play plays the S3M itself.
TEST(S3mTools, DemoXmWritesOnlyWhatItsReaderTakes) {
  S3mSpec spec;
  S3mSampleSpec big;
  big.values.resize(size_t{8400000});
  for (size_t i = 0; i < big.values.size(); ++i) big.values[i] = static_cast<int16_t>(int(i % 200) - 100);
  spec.samples = {big};
  spec.orders = {0};
  // Pannings set by S8x, which XM cannot keep across notes: each becomes an instrument.
  spec.at(0, 0, 0) = S3mCell{s3mNote(4, 0), 1, kS3mNoVolume, s3mCommand('S'), 0x82};
  spec.at(0, 0, 1) = S3mCell{s3mNote(4, 0), 1, kS3mNoVolume, s3mCommand('S'), 0x8D};
  const std::string in = writeScratch("big.s3m", writeS3mFile(spec));
  const std::string xm = scratchDir() + "/big.xm", wav = scratchDir() + "/big.wav";
  std::string err;
  EXPECT_EQ(2, runTool(binary("demo-xm") + " '" + in + "' '" + xm + "'", err));
  EXPECT_EQ(1u, lines(err)) << err;
  EXPECT_NE(std::string::npos, err.find("16 MiB")) << err;
  EXPECT_FALSE(fileExists(xm));
  EXPECT_EQ(0, runTool(binary("demo-play") + " '" + in + "' --seconds 0.1 --wav '" + wav + "'", err)) << err;
}
