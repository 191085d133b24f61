// FastTracker 2's pattern flow, tremor and volume bytes, and ModPlug's stereo samples, one
// small XM file a rule: each plays as openmpt123 plays it, and each parts from it with its
// rule switched off.
//
// The loop files play a note on every row at a volume of its own, neighbouring rows far
// apart, so that the loudness envelope follows the order in which rows are played, and the
// rows each player plays can be read back from its levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "player/effect_codes.h"
#include "tests/song/rule_check.h"
#include "tests/song/test_song.h"
#include "tests/song/xm_layout.h"

namespace {

constexpr uint32_t kRows = 8;

// `patterns` patterns of kRows rows over `channels` channels; channel 0 plays instrument 1
// (a looped saw) on every row at the row's volume (rowVolume).
Song rowsSong(uint32_t patterns, uint32_t channels, uint8_t speed) {
  Song s;
  initSong(s, true);
  s.channels = channels;
  s.speed = speed;
  SongInstrument ins;
  ins.samples.push_back(loopedSaw(64));
  ins.volume.value[0] = 64;
  ins.panning.value[0] = 32;
  s.instruments.push_back(ins);
  for (uint32_t p = 0; p < patterns; ++p) {
    SongPattern pat;
    pat.rows = kRows;
    pat.cells.assign(size_t{kRows} * channels, SongCell{});
    for (uint32_t r = 0; r < kRows; ++r)
      pat.cells[size_t{r} * channels] =
          cell(49, 1, static_cast<uint8_t>(kVolumeSet + rowVolume(p * kRows + r)));
    s.patterns.push_back(pat);
    s.orders.push_back(static_cast<uint8_t>(p));
  }
  return s;
}

// An effect put into a cell of the rows song (its note kept).
struct Put {
  uint32_t pattern, row, channel;
  uint8_t effect, parameter;
};

// The rows song over two channels at speed 3 with the effects put into it.
Song flowSong(uint32_t patterns, const std::vector<Put>& puts) {
  Song song = rowsSong(patterns, 2, 3);
  for (const Put& put : puts) {
    SongCell& at = song.patterns[put.pattern].cells[size_t{put.row} * song.channels + put.channel];
    at.effect = put.effect;
    at.parameter = put.parameter;
  }
  return song;
}

struct FlowCase {
  const char* name;
  PlayRules rule;  // 0: followed without a switch
  uint32_t patterns;
  std::vector<Put> puts;
};

const FlowCase kFlows[] = {
    // E60 on row 2 of the first pattern is still the start row of E61 in the second, and
    // the third pattern then starts at row 2.
    {"loop start kept across patterns",
     kRuleFt2LoopMemory,
     3,
     {{0, 2, 1, kEffectPatternLoop, 0}, {1, 4, 1, kEffectPatternLoop, 1}}},
    // A loop done inside a pattern (rows 1..3 three times): the next pattern starts at row 1.
    {"next pattern at the loop's row",
     kRuleFt2LoopMemory,
     3,
     {{0, 1, 1, kEffectPatternLoop, 0}, {0, 3, 1, kEffectPatternLoop, 2}}},
    // E61 (start row 1) and D05 on row 3: the break goes to the next pattern, row 5.
    {"loop then break on one row",
     kRuleFt2LoopWithBreak,
     3,
     {{0, 1, 0, kEffectPatternLoop, 0},
      {0, 3, 0, kEffectPatternLoop, 1},
      {0, 3, 1, kEffectPatternBreak, 0x05}}},
    // B02 then E61 (channel 1's start row 0) on row 3: order 2, row 0.
    {"jump then loop on one row",
     kRuleFt2LoopWithBreak,
     3,
     {{0, 3, 0, kEffectPositionJump, 2}, {0, 3, 1, kEffectPatternLoop, 1}}},
    // Break and jump together, in both channel orders; C00 sets volume 0 and D00 breaks
    // to row 0, neither with a memory of an earlier parameter.
    {"break and jump together, C00 and D00",
     0,
     4,
     {{0, 2, 0, kEffectPositionJump, 2},
      {0, 2, 1, kEffectPatternBreak, 0x03},
      {2, 5, 0, kEffectPatternBreak, 0x02},
      {2, 5, 1, kEffectPositionJump, 3},
      {3, 1, 0, kEffectSetVolume, 0x20},
      {3, 3, 0, kEffectSetVolume, 0},
      {3, 4, 1, kEffectPatternBreak, 0x21},
      {3, 6, 1, kEffectPatternBreak, 0}}},
};

// One channel at speed 6, the cells of its first rows (12 rows in all).
struct TickCase {
  const char* name;
  PlayRules rule;
  std::vector<SongCell> rows;
};

const SongCell kEmpty{};
SongCell tremor(uint8_t note, uint8_t instrument, uint8_t parameter) {
  return cell(note, instrument, 0, kEffectTremor, parameter);
}

const TickCase kTickCases[] = {
    // T21 on three rows: three ticks on, two off, counted on the ticks after each row's
    // first; the off phase it ends in holds over the empty rows, until the instrument
    // number on row 8.
    {"tremor's off phase holds",
     kRuleFt2Tremor,
     {tremor(49, 1, 0x21), tremor(0, 0, 0x21), tremor(0, 0, 0x21), kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
      cell(0, 1)}},
    // T11 runs on across rows, a new parameter, an empty row and a delayed note without an
    // instrument (ED2); an instrument number alone starts it afresh.
    {"tremor runs on, an instrument resets it",
     kRuleFt2Tremor,
     {tremor(49, 1, 0x11), tremor(0, 0, 0), tremor(0, 0, 0x11), kEmpty, tremor(0, 0, 0),
      cell(49, 0, 0, kEffectNoteDelay, 2), tremor(0, 0, 0), tremor(0, 1, 0), tremor(0, 0, 0), cell(0, 1)}},
    // A note delay (ED3) and then tremor: the delayed note starts the count like any
    // note with an instrument.
    {"tremor after a note delay",
     kRuleFt2Tremor,
     {cell(49, 1, 0, kEffectNoteDelay, 3), tremor(0, 0, 0x21), tremor(0, 0, 0x21), kEmpty,
      cell(49, 1, 0, kEffectNoteDelay, 2), tremor(0, 0, 0x12), tremor(0, 0, 0x12), kEmpty, cell(0, 1)}},
    // Reading a row's event: volume bytes 0x51..0x5F are no command (0x50 sets 64), on a
    // row of their own and beside a note without an instrument.
    {"volume bytes above 0x50",
     kRuleFt2VolumeBytesAbove64,
     {cell(49, 1, kVolumeSet + 8), cell(0, 0, 0x55), cell(49, 0, 0x5F), cell(0, 0, kVolumeSet + 8),
      cell(0, 0, 0x50), cell(0, 0, kVolumeSet + 8), cell(0, 0, 0x51)}},
};

}  // namespace

TEST(XmFlowRules, LoopsBreaksAndJumpsPlayTheReferencesRows) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  for (const FlowCase& c : kFlows) {
    RuleModule m(std::string("flow-") + std::to_string(&c - kFlows) + ".xm",
                 xmOf(flowSong(c.patterns, c.puts)), c.rule);
    m.rowVolumes = rowVolumes();
    const RuleCheck r = checkRule(m);
    ASSERT_EQ("", r.skip + r.error) << c.name;
    std::printf(
        "%s\n  on:  %s\n  off: %s\n  rows openmpt123 %s\n  rows ours       %s\n  rows rule off   %s\n",
        c.name, r.on.summary().c_str(), r.off.summary().c_str(), r.rowsTheirs.c_str(), r.rowsOn.c_str(),
        r.rowsOff.c_str());
    EXPECT_EQ(c.rule, r.readerRules & c.rule) << c.name << ": the XM reader sets the rule";
    EXPECT_TRUE(r.meetsOn()) << c.name << ": " << r.on.summary();
    EXPECT_EQ(r.rowsTheirs, r.rowsOn) << c.name;
    if (c.rule) {
      EXPECT_NE(r.rowsTheirs, r.rowsOff) << c.name << ": the same rows with the rule off";
      EXPECT_FALSE(r.meetsOff()) << c.name << ": agrees with the rule off too: " << r.off.summary();
    }
  }
}

TEST(XmFlowRules, TremorAndVolumeBytesSoundOnTheReferencesTicks) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  for (const TickCase& c : kTickCases) {
    Song song = rowsSong(1, 1, 6);
    song.patterns[0].rows = 12;
    song.patterns[0].cells = c.rows;
    song.patterns[0].cells.resize(12);
    const RuleCheck r = checkRule(
        RuleModule(std::string("ticks-") + std::to_string(&c - kTickCases) + ".xm", xmOf(song), c.rule));
    ASSERT_EQ("", r.skip + r.error) << c.name;
    std::printf(
        "%s\n  on:  %s\n  off: %s\n  ticks openmpt123 %s\n  ticks ours       %s\n  ticks rule off   %s\n",
        c.name, r.on.summary().c_str(), r.off.summary().c_str(), r.ticksTheirs.c_str(), r.ticksOn.c_str(),
        r.ticksOff.c_str());
    EXPECT_EQ(c.rule, r.readerRules & c.rule) << c.name << ": the XM reader sets the rule";
    EXPECT_TRUE(r.meetsOn()) << c.name << ": " << r.on.summary();
    EXPECT_EQ(r.ticksTheirs, r.ticksOn) << c.name;
    EXPECT_NE(r.ticksTheirs, r.ticksOff) << c.name << ": the same ticks with the rule off";
  }
}

// ModPlug's stereo samples: a sine on the left channel, a saw of four times its frequency on
// the right. Channel 0 plays the sample panned hard left, channel 1 from row 8 hard right:
// openmpt123 hears the sine alone, then the sine and the saw; with the rule off the mix of
// the two channels plays on each side.
TEST(XmFlowRules, StereoSamplesPlayEachChannelOnItsSide) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  Song song = rowsSong(1, 2, 6);
  song.patterns[0].rows = 16;
  song.patterns[0].cells.assign(32, SongCell{});
  song.patterns[0].cells[0] = cell(49, 1, 0, kEffectSetPanning, 0);
  song.patterns[0].cells[8 * 2 + 1] = cell(49, 1, 0, kEffectSetPanning, 255);
  XmParts parts = splitXm(xmOf(song));
  XmParts::Instrument& ins = parts.instruments[0];
  std::vector<uint8_t>& h = ins.sampleHeaders[0];
  std::vector<uint8_t> data;
  for (int side = 0; side < 2; ++side) {
    int previous = 0;
    for (int i = 0; i < 64; ++i) {
      const int v =
          side == 0 ? static_cast<int>(std::lround(100 * std::sin(2 * M_PI * i / 64))) : (i % 16) * 12 - 90;
      data.push_back(static_cast<uint8_t>(v - previous));
      previous = v;
    }
  }
  ins.data[0] = data;
  set32(h, 0, 128);  // length, loop start and loop length count both channels
  set32(h, 4, 0);
  set32(h, 8, 128);
  h[14] = 0x21;  // forward loop, stereo
  const RuleCheck r = checkRule(RuleModule("stereo.xm", joinXm(parts, 0x0104), kRuleStereoSamples));
  ASSERT_EQ("", r.skip + r.error);
  std::printf("on:  %s\noff: %s\n", r.on.summary().c_str(), r.off.summary().c_str());
  EXPECT_EQ(kRuleStereoSamples, r.readerRules & kRuleStereoSamples);
  EXPECT_TRUE(r.meetsOn()) << r.on.summary();
  EXPECT_FALSE(r.meetsOff()) << r.off.summary();
}

// Not followed: FastTracker 2 keeps a loop's start row once the loop is done, so that a later
// E6x in the pattern without a new E60 jumps back over the finished loop's E6x, which starts
// it again: E60 on row 1, E61 on row 2, E62 on row 5 never leave the pattern in the tracker.
// openmpt123 leaves for the next pattern's first row after the E62's first jump (its guard
// against endless loops, which was not pinned down black-box). Ours starts a loop after a
// finished one at the row after it, so the song goes on: this test names the difference
// and fails once either player changes.
TEST(XmFlowRules, ALoopOverAFinishedLoopIsNotFollowed) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const Song song = flowSong(
      3,
      {{0, 1, 1, kEffectPatternLoop, 0}, {0, 2, 1, kEffectPatternLoop, 1}, {0, 5, 1, kEffectPatternLoop, 2}});
  RuleModule m("loop-over-loop.xm", xmOf(song), kRuleFt2LoopMemory);
  m.rowVolumes = rowVolumes();
  const RuleCheck r = checkRule(m);
  ASSERT_EQ("", r.skip + r.error);
  std::printf("rows openmpt123 %s\nrows ours       %s\n", r.rowsTheirs.c_str(), r.rowsOn.c_str());
  EXPECT_EQ(r.rowsTheirs.substr(0, 16), r.rowsOn.substr(0, 16));  // 0 1 2 1 2 3 4 5 alike
  EXPECT_NE(r.rowsTheirs, r.rowsOn);
}

namespace {

// Not followed, as there is nothing to follow: an XM sample has no backwards play. ModPlug
// writes its "play backwards" as X9F, and openmpt123 plays an XM's X9F forwards under any
// tracker name; so does ours, which drops the command. A fading one-shot sample shows the
// direction: played backwards, its loudness would rise instead of fall.
TEST(XmFlowRules, ReverseSamplePlayIsNoXmCommand) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  Song song = rowsSong(1, 1, 6);
  SongSample& fading = song.instruments[0].samples[0];
  fading.type = 0;
  fading.loopStart = 0;
  fading.end = 40000;
  fading.values.resize(fading.end);
  for (uint32_t i = 0; i < fading.end; ++i)
    fading.values[i] = static_cast<int16_t>((static_cast<int32_t>(i % 50) * 4 - 100) *
                                            static_cast<int32_t>(fading.end - i) / 40000);
  song.patterns[0].cells.assign(kRows, SongCell{});
  song.patterns[0].cells[0] = cell(37, 1, 0, kEffectExtraFinePortamento, 0x1F);
  std::vector<uint8_t> xm = xmOf(song);
  // The writer's X1F (extra-fine portamento up) made ModPlug's X9F.
  const uint8_t extraFine = 33;
  size_t found = 0;
  for (size_t i = 0; i + 1 < xm.size(); ++i) {
    if (xm[i] == extraFine && xm[i + 1] == 0x1F) {
      xm[i + 1] = 0x9F;
      ++found;
    }
  }
  ASSERT_EQ(1u, found);
  // The same sample reversed stands for a backwards play: the comparison tells the two apart.
  Song reversed = song;
  std::vector<int16_t>& v = reversed.instruments[0].samples[0].values;
  std::reverse(v.begin(), v.end());
  RuleModule m("backwards.xm", xm);
  m.offFile = xmOf(reversed);
  m.seconds = 1;
  const RuleCheck r = checkRule(m);
  ASSERT_EQ("", r.skip + r.error);
  std::printf("ours: %s\nplayed backwards: %s\n", r.on.summary().c_str(), r.off.summary().c_str());
  EXPECT_TRUE(r.meetsOn()) << r.on.summary();
  EXPECT_FALSE(r.meetsOff()) << r.off.summary();
}

}  // namespace
