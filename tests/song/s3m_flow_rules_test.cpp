// Scream Tracker 3's pattern loop, its tone portamento with a new instrument, and the
// effect memories of files Schism Tracker writes, one small S3M file a rule: each plays as
// openmpt123 plays it, and each parts from it with its rule switched off.
//
// The loop files play a note on every row at a volume of its own, neighbouring rows far
// apart, so that the rows each player plays can be read back from its levels. Scream
// Tracker 3.01 and 3.21 files (told apart by the tracker version) loop alike in the
// reference, in every case here and in the others tried (nested and repeated loops, loops
// after breaks, loops on a pattern's last rows); both are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "tests/song/rule_check.h"
#include "tests/song/s3m_builder.h"

namespace {

constexpr uint32_t kRows = 8;

S3mCell command(char letter, uint8_t info) {
  S3mCell c;
  c.command = s3mCommand(letter);
  c.info = info;
  return c;
}

// Three patterns of kRows rows (a break on the last, in channel 3) at speed 3; channel 0
// plays a looped saw on every row at the row's volume. Version: the tracker version field.
S3mSpec rowsSpec(uint16_t version) {
  S3mSpec s;
  s.speed = 3;
  s.version = version;
  s.samples.push_back(s3mSaw(64));
  for (uint32_t p = 0; p < 3; ++p) {
    for (uint32_t r = 0; r < kRows; ++r) {
      S3mCell& c = s.at(p, r, 0);
      c.note = s3mNote(4, 0);
      c.instrument = 1;
      c.volume = rowVolume(p * kRows + r);
    }
    s.at(p, kRows - 1, 3) = command('C', 0);
    s.orders.push_back(static_cast<uint8_t>(p));
  }
  return s;
}

// A command put into pattern 0 of the rows song.
struct Put {
  uint32_t row, channel;
  char letter;
  uint8_t info;
};

struct LoopCase {
  const char* name;
  PlayRules rule;
  uint16_t version;
  std::vector<Put> puts;
};

// The loops: SB0 / SBx in channels 1 and 2, breaks and jumps beside them.
const LoopCase kLoops[] = {
    // SB0 and SB1 in channel 1 loop rows 1..3; SB1 in channel 2 on row 5 then goes back
    // to row 4, the row after that loop: one loop for every channel.
    {"one loop for the song, 3.01",
     kRuleSt3SongLoop,
     0x1301,
     {{1, 1, 'S', 0xB0}, {3, 1, 'S', 0xB1}, {5, 2, 'S', 0xB1}}},
    {"one loop for the song, 3.21",
     kRuleSt3SongLoop,
     0x1320,
     {{1, 1, 'S', 0xB0}, {3, 1, 'S', 0xB1}, {5, 2, 'S', 0xB1}}},
    // SB1 in channel 1 and C05 in channel 2 on row 3: the loop first, then the break.
    {"loop before a break in a later channel",
     kRuleSt3LoopBeforeBreak,
     0x1320,
     {{1, 1, 'S', 0xB0}, {3, 1, 'S', 0xB1}, {3, 2, 'C', 0x05}}},
    // SB1 in channel 1 and B02 in channel 2: the loop first, then the jump.
    {"loop before a jump in a later channel",
     kRuleSt3LoopBeforeBreak,
     0x1301,
     {{1, 1, 'S', 0xB0}, {3, 1, 'S', 0xB1}, {3, 2, 'B', 2}}},
    // SB1 in channel 1 jumps, SB2 in channel 2 then ends the shared loop: on to the next
    // pattern's first row.
    {"a loop ending where another jumps",
     kRuleSt3LoopBeforeBreak,
     0x1320,
     {{1, 1, 'S', 0xB0}, {3, 1, 'S', 0xB1}, {3, 2, 'S', 0xB2}}},
};

// The reader sets the rule; the song agrees with the reference, and parts from it with the
// rule off.
void expectRuleDecides(const RuleCheck& r, PlayRules rule) {
  ASSERT_EQ("", r.skip + r.error);
  std::printf("on:  %s\noff: %s\n", r.on.summary().c_str(), r.off.summary().c_str());
  EXPECT_EQ(rule, r.readerRules & rule);
  EXPECT_TRUE(r.meetsOn()) << r.on.summary();
  EXPECT_FALSE(r.meetsOff()) << r.off.summary();
}

}  // namespace

TEST(S3mFlowRules, LoopsPlayTheReferencesRows) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  for (const LoopCase& c : kLoops) {
    S3mSpec spec = rowsSpec(c.version);
    for (const Put& put : c.puts) spec.at(0, put.row, put.channel) = command(put.letter, put.info);
    RuleModule m(std::string("flow-") + std::to_string(&c - kLoops) + ".s3m", writeS3mFile(spec), c.rule);
    m.rowVolumes = rowVolumes();
    const RuleCheck r = checkRule(m);
    ASSERT_EQ("", r.skip + r.error) << c.name;
    std::printf(
        "%s\n  on:  %s\n  off: %s\n  rows openmpt123 %s\n  rows ours       %s\n  rows rule off   %s\n",
        c.name, r.on.summary().c_str(), r.off.summary().c_str(), r.rowsTheirs.c_str(), r.rowsOn.c_str(),
        r.rowsOff.c_str());
    EXPECT_EQ(c.rule, r.readerRules & c.rule) << c.name << ": the S3M reader sets the rule";
    EXPECT_TRUE(r.meetsOn()) << c.name << ": " << r.on.summary();
    EXPECT_EQ(r.rowsTheirs, r.rowsOn) << c.name;
    EXPECT_NE(r.rowsTheirs, r.rowsOff) << c.name << ": the same rows with the rule off";
    EXPECT_FALSE(r.meetsOff()) << c.name << ": agrees with the rule off too: " << r.off.summary();
  }
}

// Row 8 slides (G) towards D-5 with instrument 2, a quieter sine tuned an octave up: the
// sine of instrument 1 plays on, towards D-5 as instrument 2 tunes it, at instrument 2's
// volume; so do the notes without an instrument after it, until instrument 1 is named again.
// (Sines: the partials of a sharper wave part at the players' pitches, 1.7 cents apart.)
TEST(S3mFlowRules, ToneportamentoTakesTheNewInstrumentsTuningOnly) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  S3mSpec s;
  s.speed = 3;
  s.samples = {s3mSine(64, 100), s3mSine(64, 40)};
  s.samples[1].c2spd = 16726;
  s.samples[1].volume = 32;
  struct Row {
    uint32_t row;
    uint8_t semitone, instrument;
    char letter;
  };
  for (const Row& r : {Row{0, 0, 1, 0}, Row{8, 2, 2, 'G'}, Row{20, 4, 0, 'G'}, Row{28, 0, 0, 0},
                       Row{36, 0, 1, 0}, Row{44, 2, 2, 'G'}, Row{56, 0, 0, 0}}) {
    S3mCell& c = s.at(0, r.row, 0);
    c.note = s3mNote(5, r.semitone);
    c.instrument = r.instrument;
    if (r.letter) {
      c.command = s3mCommand(r.letter);
      c.info = 0xFF;
    }
  }
  s.at(0, 63, 3) = command('C', 0);
  s.orders = {0};
  const RuleCheck r =
      checkRule(RuleModule("portamento-tuning.s3m", writeS3mFile(s), kRuleSt3PortamentoTuning));
  expectRuleDecides(r, kRuleSt3PortamentoTuning);
}

// Schism Tracker's files (tracker id 4 in the version field) keep a memory per effect, as
// Impulse Tracker does: D, K and L share one, E and F one, J, R and the others their own,
// where Scream Tracker shares one among them all. Each song sets a parameter with the
// first command and gives the second a parameter 0; the same song marked as written by
// Scream Tracker 3.20 plays, as our reader reads it, as the reference does not play the
// Schism file.
TEST(S3mFlowRules, SchismFilesKeepAMemoryPerEffect) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  struct Memories {
    const char* name;
    char first;
    uint8_t info;
    char second, third;
  };
  const Memories cases[] = {{"D then E00", 'D', 0x08, 'E', 'E'},
                            {"H then K00", 'H', 0x48, 'K', 'K'},
                            {"R then J00", 'R', 0x44, 'J', 'J'}};
  for (const Memories& c : cases) {
    // The commands on rows 0 to 2, then the volume column set on rows 4, 8 and 12.
    auto file = [&](uint16_t version) {
      S3mSpec s;
      s.version = version;
      s.samples = {s3mSaw(64)};
      S3mCell& note = s.at(0, 0, 0);
      note.note = s3mNote(4, 0);
      note.instrument = 1;
      note.command = s3mCommand(c.first);
      note.info = c.info;
      s.at(0, 1, 0) = command(c.second, 0);
      s.at(0, 2, 0) = command(c.third, 0);
      s.at(0, 4, 0).volume = 64;
      s.at(0, 8, 0).volume = 16;
      s.at(0, 12, 0).volume = 40;
      s.at(0, 15, 3) = command('C', 0);
      s.orders = {0};
      return writeS3mFile(s);
    };
    RuleModule m(std::string("schism-") + c.first + c.second + ".s3m", file(0x4100));
    m.offFile = file(0x1320);
    const RuleCheck r = checkRule(m);
    ASSERT_EQ("", r.skip + r.error) << c.name;
    std::printf("%s\n  on:  %s\n  as ST3.20: %s\n", c.name, r.on.summary().c_str(), r.off.summary().c_str());
    EXPECT_TRUE(r.meetsOn()) << c.name << ": " << r.on.summary();
    EXPECT_FALSE(r.meetsOff()) << c.name << ": read as Scream Tracker's, it agrees too: " << r.off.summary();
  }
}

// A stereo sample (a sine on the left, a saw of four times its frequency on the right) in
// channel 0, panned left, and from row 8 in channel 1, panned right: each side plays its own
// channel, as in the reference; with the rule off the mix plays on both.
TEST(S3mFlowRules, StereoSamplesPlayEachChannelOnItsSide) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  S3mSpec s;
  S3mSampleSpec stereo = s3mSine(64, 100);
  stereo.stereo = true;
  for (int i = 0; i < 64; ++i) stereo.right.push_back(static_cast<int16_t>((i % 16) * 12 - 90));
  s.samples = {stereo};
  for (uint32_t channel : {0u, 1u}) {
    S3mCell& c = s.at(0, channel * 8, channel);
    c.note = s3mNote(4, 0);
    c.instrument = 1;
  }
  s.at(0, 15, 3) = command('C', 0);
  s.orders = {0};
  const RuleCheck r = checkRule(RuleModule("stereo.s3m", writeS3mFile(s), kRuleStereoSamples));
  expectRuleDecides(r, kRuleStereoSamples);
}
