// Sequencer: row reading, tick timing, order changes, note triggering and envelopes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "player/pitch.h"
#include "tests/player/module_builder.h"

namespace {

TestInstrument loopInstrument() {
  return ModuleBuilder::simpleInstrument(sawtooth(64), kSampleLoop, 0, 64);
}

// Builds a module with one pattern and one instrument, which the cells call instrument 1. The
// default speed of 1 makes every tick a new row, so most tests count rows by counting ticks; the
// first tick plays row 0.
ModuleBuilder withRows(std::vector<TestRow> rows, uint32_t channels = 1, uint8_t speed = 1) {
  ModuleBuilder b;
  b.channels = channels;
  b.speed = speed;
  b.instruments.push_back(loopInstrument());
  b.patterns.push_back({std::move(rows)});
  return b;
}

// Row 0 mixes a skipped channel with cells that carry only some of their fields. If one of them
// were read with the wrong length, row 1's notes on channels 1 and 4 would land elsewhere or be
// lost.
TEST(Rows, EntriesOfEveryShapeKeepTheRowsAligned) {
  ModuleBuilder b = withRows(
      {
          {Note(0, 49, 1), Cell(2).vol(0x30), Cell(3).fx(kEffectSetVolume, 33), Cell(4), Note(5, 97, 0)},
          {Note(1, 61, 1), Note(4, 49, 1)},
      },
      6);
  TestPlayer t(b);
  // Set by hand so that the key-off on this channel has something to clear.
  t.ch(5).keyOn = 1;
  t.tick();
  EXPECT_EQ(t.ch(0).active, 1);
  EXPECT_EQ(t.ch(1).active, 0);  // skipped: no cell
  EXPECT_EQ(t.ch(2).channelVolume, 0x20);
  EXPECT_EQ(t.ch(2).active, 0);  // volume only: no note
  EXPECT_EQ(t.ch(3).channelVolume, 33);
  EXPECT_EQ(t.ch(3).lastNote, 0);  // effect only: no note
  EXPECT_EQ(t.ch(4).active, 0);    // an empty cell
  EXPECT_EQ(t.ch(5).keyOn, 0);     // note 97 is a key-off
  EXPECT_EQ(t.ch(5).lastNote, 0);
  t.tick();
  EXPECT_EQ(t.p().currentRow, 1u);
  EXPECT_EQ(t.ch(1).active, 1);
  // Note 49 has period 0 and each semitone up takes off 256, so note 61 is at -12 * 256 = -3072.
  EXPECT_EQ(t.ch(1).period, -3072);
  EXPECT_EQ(t.ch(4).active, 1);
}

// The column holds volume + 0x10, capped at 64: 0x4F gives 63, and 0x5F would give 79 but stops at
// 64. 0x0F lies below the range and ends at 64, the volume this note has without a volume byte.
TEST(Rows, VolumeColumnSetsVolume) {
  const std::pair<uint8_t, int> cases[] = {
      {0x10, 0}, {0x4F, 63}, {0x50, 64}, {0x5F, 64}, {0x0F, 64}};
  for (auto [byte, volume] : cases) {
    TestPlayer t(withRows({{Note(0, 49, 1).vol(byte)}}));
    t.tick();
    EXPECT_EQ(t.ch().channelVolume, volume) << std::hex << int(byte);
  }
}

// The slide takes 1 off on each tick of row 0 except its first, so ticks 1 to 5 bring 64 down to
// 59. The empty rows after it leave the volume alone.
TEST(Ticks, RowsAtSpeedSixAndSlidesBetween) {
  TestPlayer t(withRows({{Note(0, 49, 1).fx(kEffectVolumeSlide, 0x01)}, {}, {}}, 1, 6));
  std::vector<int> rowTicks;
  for (int i = 0; i < 13; ++i) {
    t.tick();
    if (t.p().newRow) rowTicks.push_back(i);
  }
  EXPECT_EQ(rowTicks, (std::vector<int>{0, 6, 12}));
  EXPECT_EQ(t.ch().channelVolume, 64 - 5);
}

// A delay of 2 plays the row three times, 3 * 6 = 18 ticks. Volume byte 0x61 slides down by 1 on
// all of them but the very first, hence 17: the first ticks of the repeats slide as well.
TEST(Ticks, PatternDelayHoldsTheRowEighteenTicks) {
  TestPlayer t(withRows({{Note(0, 49, 1).vol(0x61).fx(kEffectPatternDelay, 2)}, {Note(0, 61, 1)}}, 1, 6));
  for (int i = 0; i < 18; ++i) {
    t.tick();
    EXPECT_EQ(t.p().currentRow, 0u) << i;
  }
  EXPECT_EQ(t.ch().channelVolume, 64 - 17);
  t.tick();
  EXPECT_EQ(t.p().currentRow, 1u);
}

TEST(Orders, SongEndGoesToRestartOrderAndForgetsLoops) {
  ModuleBuilder b;
  b.speed = 1;
  b.instruments.push_back(loopInstrument());
  b.patterns.push_back({{{}, {}}});
  b.patterns.push_back({{{}, {Cell(0).fx(kEffectPatternLoop, 0)}}});
  b.orders = {0, 1};
  b.restartOrder = 1;
  TestPlayer t(b);
  // Four ticks at speed 1 play both rows of both orders, so the loop command on the last row has
  // just stored row 1.
  t.tick(4);
  EXPECT_EQ(t.p().currentOrder, 1u);
  EXPECT_EQ(t.ch().patternLoopRow, 1);
  // The restart order equals the order just played, so it is row 0 that shows the song went back.
  // The loop row must be cleared, or a later loop could return to a row marked in the previous
  // pass.
  t.tick();
  EXPECT_EQ(t.p().currentOrder, 1u);
  EXPECT_EQ(t.p().currentRow, 0u);
  EXPECT_EQ(t.ch().patternLoopRow, 0);
}

TEST(Orders, JumpsAndBreaks) {
  struct Case {
    const char* what;
    TestRow row;
    uint32_t order, row_;
  };
  // Channels are read in order, so the later command wins: a break after a jump keeps the jump's
  // order and sets the row, while a jump after a break puts the row back to 0. The break parameter
  // is read as two decimal digits, so 0x32 means row 32. Row 99 does not exist in a 64-row pattern
  // and becomes row 0.
  const Case cases[] = {
      {"jump then break", {Cell(0).fx(kEffectPositionJump, 2), Cell(1).fx(kEffectPatternBreak, 0x02)}, 2, 2},
      {"break then jump", {Cell(0).fx(kEffectPatternBreak, 0x02), Cell(1).fx(kEffectPositionJump, 2)}, 2, 0},
      {"break 0x32", {Cell(0).fx(kEffectPatternBreak, 0x32)}, 1, 32},
      {"break past the pattern", {Cell(0).fx(kEffectPatternBreak, 0x99)}, 1, 0},
      {"jump past the song", {Cell(0).fx(kEffectPositionJump, 9)}, 0, 0},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = 1;
    b.channels = 2;
    b.instruments.push_back(loopInstrument());
    TestPattern p0{{c.row, {}}};
    TestPattern p1{std::vector<TestRow>(64)};
    TestPattern p2{std::vector<TestRow>(4)};
    p2.rows[0] = {Cell(0).fx(kEffectSpeedTempo, 3)};  // marks pattern 2's top
    b.patterns = {p0, p1, p2};
    b.orders = {0, 1, 2};
    TestPlayer t(b);
    // The first tick plays the commands in row 0, the second lands on the row they chose.
    t.tick(2);
    EXPECT_EQ(t.p().currentOrder, c.order) << c.what;
    EXPECT_EQ(t.p().currentRow, c.row_) << c.what;
  }
}

// Parameter 0 marks row 1 as the loop start, and parameter 2 on row 3 goes back twice. Rows 1 to 3
// are thus heard three times before row 4 follows.
TEST(Orders, PatternLoopPlaysThreeTimes) {
  TestPlayer t(
      withRows({{}, {Cell(0).fx(kEffectPatternLoop, 0)}, {}, {Cell(0).fx(kEffectPatternLoop, 2)}, {}, {}}));
  std::vector<uint32_t> rows;
  for (int i = 0; i < 11; ++i) {
    t.tick();
    rows.push_back(t.p().currentRow);
  }
  EXPECT_EQ(rows, (std::vector<uint32_t>{0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4}));
}

// Parameters below 0x20 set the speed and those from 0x20 up set the tempo. Zero changes neither,
// leaving speed 1 and tempo 125.
TEST(Orders, SpeedAndTempo) {
  const std::tuple<uint8_t, uint8_t, uint32_t> cases[] = {
      {0x1F, 31, 125}, {0x20, 1, 32}, {0x00, 1, 125}};
  for (auto [param, speed, tempo] : cases) {
    TestPlayer t(withRows({{Cell(0).fx(kEffectSpeedTempo, param)}}));
    t.tick();
    EXPECT_EQ(t.p().speed, speed) << int(param);
    EXPECT_EQ(t.p().tempo, tempo) << int(param);
  }
}

TEST(Notes, TonePortamentoWithAndWithoutInstrument) {
  TestPlayer t(withRows({{Note(0, 49, 1).fx(kEffectSetVolume, 20)},
                         {Note(0, 61, 0).fx(kEffectTonePortamento, 0xFF)},
                         {Note(0, 61, 1).fx(kEffectTonePortamento, 0)}},
                        1, 2));
  t.tick(2);
  const void* data = t.ch().sampleData;
  // Cleared by hand, so that a restart requested by either portamento row would show. The lowered
  // fade level below serves the same end: only a reset can bring it back to full.
  t.ch().restartRequest = kNoRestart;
  t.ch().fadeLevel = 0x100;
  t.tick();  // row 1: only the target moves
  EXPECT_EQ(t.ch().portamentoTarget, -3072);
  EXPECT_EQ(t.ch().period, 0);
  EXPECT_EQ(t.ch().channelVolume, 20);
  EXPECT_EQ(t.ch().restartRequest, kNoRestart);
  t.tick();  // slides 4080 towards -3072, without passing it
  EXPECT_EQ(t.ch().period, -3072);
  t.tick();  // row 2: the instrument resets volume and fade, not the sample
  EXPECT_EQ(t.ch().channelVolume, 64);
  EXPECT_EQ(t.ch().fadeLevel, kFullFade);
  EXPECT_EQ(t.ch().sampleData, data);
  EXPECT_EQ(t.ch().restartRequest, kNoRestart);
}

TEST(Notes, MapEntryBeyondTheSamplesDoesNothing) {
  ModuleBuilder b = withRows({{Note(0, 49, 1)}});
  // The map is indexed from zero, so entry 48 belongs to note 49. Value 1 names a second sample,
  // which this instrument lacks, and the whole note is then dropped, instrument and volume
  // included.
  b.instruments[0].sampleMap[48] = 1;
  TestPlayer t(b);
  t.tick();
  EXPECT_EQ(t.ch().active, 0);
  EXPECT_EQ(t.ch().channelVolume, 0);
  EXPECT_EQ(t.ch().instrument, nullptr);
}

// Mix volume per tick through key-off, for a one-point and a two-point volume envelope.
TEST(Envelopes, KeyOff) {
  struct Case {
    const char* what;
    TestEnvelope envelope;
    std::vector<int> mixVolumes;
    uint16_t fadeAfter;
  };
  // An envelope lists its last point, sustain point, loop start and loop end, with 0xFF for none,
  // then its points as ticks to the next point and value. Key-off drops the fade to 0 at once for
  // the lone point. With two points the fade loses 0x1000 on each of two ticks, but the first of
  // these still mixes at 128, because the volume is taken before the fade steps.
  const Case cases[] = {
      {"one point", {0, 0xFF, 0, 0xFF, {{0, 64}}}, {128, 0, 0}, 0},
      {"sustained", {1, 0, 0, 0xFF, {{1, 64}, {0, 0}}}, {128, 128, 0}, 0x8000 - 2 * 0x1000},
  };
  for (const Case& c : cases) {
    ModuleBuilder b = withRows({{Note(0, 49, 1)}, {Note(0, 97, 0)}, {}, {}});
    b.instruments[0].volume = c.envelope;
    b.instruments[0].fadeOut = 0x1000;
    TestPlayer t(b);
    std::vector<int> volumes;
    for (int i = 0; i < 3; ++i) {
      t.tick();
      volumes.push_back(t.ch().mixVolume);
    }
    EXPECT_EQ(volumes, c.mixVolumes) << c.what;
    EXPECT_EQ(t.ch().fadeLevel, c.fadeAfter) << c.what;
  }
}

TEST(Envelopes, Loops) {
  struct Case {
    const char* what;
    TestEnvelope envelope;
    std::vector<int> mixVolumes;
  };
  // Mix volume is twice the envelope value here. A loop end at the last point does not loop: the
  // envelope holds there. With an earlier loop end, the tick on that point also counts as the
  // first tick of the loop start, so 64 is followed by 96 and the start's 128 is heard only once.
  // A point of zero duration still lasts one tick.
  const Case cases[] = {
      {"loop end at the last point",
       {2, 0xFF, 0, 2, {{2, 64}, {2, 32}, {0, 16}}},
       {128, 96, 64, 48, 32, 32, 32}},
      {"loop end before the last",
       {3, 0xFF, 0, 1, {{2, 64}, {2, 32}, {2, 0}, {0, 0}}},
       {128, 96, 64, 96, 64, 96, 64}},
      {"sustain holds", {1, 0, 0, 0xFF, {{4, 64}, {0, 0}}}, {128, 128, 128, 128, 128, 128, 128}},
      {"loop start beyond the points",
       {1, 0xFF, 7, 1, {{2, 64}, {0, 32}}},
       {128, 96, 64, 64, 64, 64, 64}},
      {"zero duration", {2, 0xFF, 0, 0xFF, {{0, 64}, {2, 32}, {0, 0}}}, {128, 64, 32, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b = withRows({{Note(0, 49, 1)}});
    // Keeps the song on its only row for the whole case, so the note is triggered once and nothing
    // restarts the envelope.
    b.speed = 200;
    b.instruments[0].volume = c.envelope;
    TestPlayer t(b);
    std::vector<int> volumes;
    for (size_t i = 0; i < c.mixVolumes.size(); ++i) {
      t.tick();
      volumes.push_back(t.ch().mixVolume);
    }
    EXPECT_EQ(volumes, c.mixVolumes) << c.what;
  }
}

// The envelope position command on row 1 (tick 0 of the row, speed 1), in an envelope
// sustained at point 0 (64 falling to 0 over 4 ticks): the walk holds on the sustain point's
// first tick only; a position inside its segment walks on.
TEST(Envelopes, PositionCommandHoldsOnlyOnTheSustainPoint) {
  struct Case {
    const char* what;
    uint8_t position;
    std::vector<int> mixVolumes;
  };
  // Position 2 is halfway down the 4-tick fall from 64: value 32 mixes at 64, then 16 at 32, then
  // 0. Position 9 lies past the end and takes the last point's value.
  const Case cases[] = {
      {"on the sustain point", 0, {128, 128, 128, 128, 128}},
      {"inside its segment", 2, {64, 32, 0, 0, 0}},
      {"past the last point", 9, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b = withRows({{Note(0, 49, 1)}, {Cell(0).fx(kEffectEnvelopePosition, c.position)}, {}, {}, {}, {}});
    b.instruments[0].volume = {1, 0, 0, 0xFF, {{4, 64}, {0, 0}}};
    TestPlayer t(b);
    // Plays the note on row 0; the volumes are recorded from the command's tick onwards.
    t.tick();
    std::vector<int> volumes;
    for (size_t i = 0; i < c.mixVolumes.size(); ++i) {
      t.tick();
      volumes.push_back(t.ch().mixVolume);
    }
    EXPECT_EQ(volumes, c.mixVolumes) << c.what;
  }
}

TEST(Envelopes, AutoVibratoSweepsAndClamps) {
  ModuleBuilder b = withRows({{Note(0, 49, 1)}});
  b.speed = 200;
  b.instruments[0].vibratoDepth = 16;  // a = wave value
  b.instruments[0].vibratoRate = 64;   // square: -64, 64, 64, -64
  b.instruments[0].vibratoWaveform = 2;
  b.instruments[0].vibratoSweep = 2;
  // Caps the period from above. Higher notes have smaller periods, so this bounds the low end of
  // the sound.
  b.highestPitch = 40;
  TestPlayer t(b);
  // The wave is subtracted from the note's period of 0, so its signs come out reversed: 64 at half
  // sweep gives -32 on the second tick.
  std::vector<int> periods;
  for (int i = 0; i < 4; ++i) {
    t.tick();
    periods.push_back(t.ch().tickPeriod);
  }
  // sweep 0/2, 1/2, then full; 64 above the top clamps to 40
  EXPECT_EQ(periods, (std::vector<int>{0, -32, -64, 40}));
}

}  // namespace

namespace {

// The parameter counts blocks of 256 samples, so 2 starts at 512. Zero reuses the last offset, but
// a note without the command starts at 0 despite that memory.
TEST(Notes, SampleOffsetAndItsMemory) {
  TestPlayer t(withRows({{Note(0, 49, 1).fx(kEffectSampleOffset, 2)},
                         {Note(0, 49, 1).fx(kEffectSampleOffset, 0)},
                         {Note(0, 49, 1)}}));
  const uint32_t expected[] = {512, 512, 0};
  for (uint32_t want : expected) {
    t.tick();
    EXPECT_EQ(t.ch().restartRequest, want);
  }
}

// Runs with both kinds of period, as the nearer note must be found in either. In the linear case
// the notes are 256 apart: after 96 the tick still sounds the old note, after 192 the new one.
TEST(Notes, GlissandoRoundsTheSlideToNotes) {
  for (const bool linear : {true, false}) {
    ModuleBuilder b = withRows(
        {{Note(0, 49, 1).fx(kEffectGlissando, 1)}, {Note(0, 50, 0).fx(kEffectTonePortamento, 0x06)}}, 1, 6);
    if (!linear) {
      b.flags = 0;
      b.highestPitch = 100000;
    }
    TestPlayer t(b);
    // Plays out row 0, whose glissando setting must last into the slide on row 1.
    t.tick(6);
    const int32_t from = notePitch(t.p(), 49, 0), to = notePitch(t.p(), 50, 0);
    std::vector<int32_t> periods, expected;
    for (int i = 0; i < 6; ++i) {
      t.tick();
      // At i = 0 nothing has moved yet, since a row's first tick does not slide.
      periods.push_back(t.ch().tickPeriod);
      // The slide moves 96 a tick towards the target; the tick period is the nearer note.
      const int32_t slid = from + (to < from ? -1 : 1) * std::min(96 * i, std::abs(to - from));
      expected.push_back(std::abs(slid - from) <= std::abs(slid - to) ? from : to);
    }
    EXPECT_EQ(periods, expected) << (linear ? "linear" : "period");
    // Only the sounding period is rounded; the channel's own period slides on underneath and stops
    // exactly at the target.
    EXPECT_EQ(t.ch().period, to);
  }
}

}  // namespace
