// Effect and volume-column commands, tick by tick over one row at speed 6.
#include <gtest/gtest.h>

#include "tests/player/module_builder.h"

namespace {

// Row 0 starts the note at a volume and sets the global volume; row 1 carries the entry
// under test. Per tick of row 1: the tick volume and whether the sample was asked to restart.
struct RowTrace {
  std::vector<int> volumes;
  std::vector<int> restarts;
  std::vector<int> periods;
};

RowTrace traceRow(uint8_t volume, TestEntry entry, uint8_t globalVolume = 64) {
  ModuleBuilder b;
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(64), kSampleLoop, 0, 64));
  b.patterns.push_back(
      {{{Note(0, 49, 1).vol(static_cast<uint8_t>(kVolumeSet + volume)).fx(kEffectGlobalVolume, globalVolume)}, {entry}}});
  TestPlayer t(b);
  t.tick(6);
  RowTrace trace;
  for (int i = 0; i < 6; ++i) {
    t.ch().restartRequest = kNoRestart;
    t.tick();
    trace.volumes.push_back(t.ch().mixVolume / 2);  // the volume chain doubles at full levels
    trace.restarts.push_back(t.ch().restartRequest == 0);
    trace.periods.push_back(t.ch().tickPeriod);
  }
  return trace;
}

TEST(Commands, VolumeShapesPerTick) {
  struct Case {
    const char* what;
    uint8_t volume;
    TestEntry entry;
    std::vector<int> volumes;
  };
  const Case cases[] = {
      {"slide 0x53 ignores the low nibble",
       10,
       Cell(0).fx(kEffectVolumeSlide, 0x53),
       {10, 15, 20, 25, 30, 35}},
      {"slide down 2", 10, Cell(0).fx(kEffectVolumeSlide, 0x02), {10, 8, 6, 4, 2, 0}},
      {"tremor 0x21", 64, Cell(0).fx(kEffectTremor, 0x21), {64, 64, 64, 64, 0, 0}},
      {"tremolo at 64 stays", 64, Cell(0).fx(kEffectTremolo, 0x4F), {64, 64, 64, 64, 64, 64}},
      {"tremolo rises", 32, Cell(0).fx(kEffectTremolo, 0x48), {32, 32, 44, 54, 61, 64}},
      {"note cut 0 never cuts", 40, Cell(0).fx(kEffectNoteCut, 0), {40, 40, 40, 40, 40, 40}},
      {"note cut 2", 40, Cell(0).fx(kEffectNoteCut, 2), {40, 40, 0, 0, 0, 0}},
      {"multi-retrigger volume -2", 40, Cell(0).fx(kEffectMultiRetrigger, 0x21), {40, 38, 38, 36, 36, 34}},
      {"multi-retrigger volume x2", 20, Cell(0).fx(kEffectMultiRetrigger, 0xF2), {20, 20, 40, 40, 40, 64}},
      {"fine slide up", 60, Cell(0).fx(kEffectFineVolumeUp, 9), {64, 64, 64, 64, 64, 64}},
      {"volume column slide up", 10, Cell(0).vol(0x73), {10, 13, 16, 19, 22, 25}},
      {"volume column fine down", 10, Cell(0).vol(0x84), {6, 6, 6, 6, 6, 6}},
      {"global volume 32", 64, Cell(0).fx(kEffectGlobalVolume, 32), {32, 32, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) EXPECT_EQ(traceRow(c.volume, c.entry).volumes, c.volumes) << c.what;
}

// At channel volume 64 the tick volume is the global volume.
TEST(Commands, GlobalVolumeSlidesStopAtBothEnds) {
  struct Case {
    const char* what;
    uint8_t globalVolume, slide;
    std::vector<int> volumes;
  };
  const Case cases[] = {
      {"up 3 from 60", 60, 0x30, {60, 63, 64, 64, 64, 64}},
      {"up 15 from 64", 64, 0xF0, {64, 64, 64, 64, 64, 64}},
      {"down 4 from 10", 10, 0x04, {10, 6, 2, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(traceRow(64, Cell(0).fx(kEffectGlobalVolumeSlide, c.slide), c.globalVolume).volumes, c.volumes) << c.what;
}

TEST(Commands, RestartTicks) {
  struct Case {
    const char* what;
    TestEntry entry;
    std::vector<int> restarts;
  };
  const Case cases[] = {
      {"multi-retrigger interval 1", Cell(0).fx(kEffectMultiRetrigger, 0x01), {0, 1, 0, 1, 0, 1}},
      {"multi-retrigger interval 0", Cell(0).fx(kEffectMultiRetrigger, 0x10), {1, 1, 1, 1, 1, 1}},
      {"retrigger 1", Cell(0).fx(kEffectRetrigger, 1), {1, 1, 1, 1, 1, 1}},
      {"retrigger 3", Cell(0).fx(kEffectRetrigger, 3), {1, 0, 0, 1, 0, 0}},
      {"note delay 3", Note(0, 61, 1).fx(kEffectNoteDelay, 3), {0, 0, 0, 1, 0, 0}},
      {"note delay 0", Note(0, 61, 1).fx(kEffectNoteDelay, 0), {1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(traceRow(40, c.entry).restarts, c.restarts) << c.what;
}

TEST(Commands, NoteDelayKeepsTheVolume) {
  const RowTrace delayed = traceRow(32, Note(0, 61, 1).fx(kEffectNoteDelay, 3));
  EXPECT_EQ(delayed.periods, (std::vector<int>{0, 0, 0, -3072, -3072, -3072}));
  EXPECT_EQ(delayed.volumes, (std::vector<int>{32, 32, 32, 32, 32, 32}));
  const RowTrace atOnce = traceRow(32, Note(0, 61, 1).fx(kEffectNoteDelay, 0));
  EXPECT_EQ(atOnce.periods[0], -3072);
  EXPECT_EQ(atOnce.volumes[0], 64);
}

TEST(Commands, PitchPerTick) {
  struct Case {
    const char* what;
    TestEntry entry;
    std::vector<int> periods;
  };
  const Case cases[] = {
      {"arpeggio 0x37", Cell(0).fx(kEffectArpeggio, 0x37), {0, -768, -1792, 0, -768, -1792}},
      {"portamento up 2", Cell(0).fx(kEffectPortamentoUp, 2), {0, -32, -64, -96, -128, -160}},
      {"portamento down 0xFF", Cell(0).fx(kEffectPortamentoDown, 0xFF), {0, 4080, 8160, 12240, 16320, 20400}},
      {"fine portamento up", Cell(0).fx(kEffectFinePortamentoUp, 3), {-48, -48, -48, -48, -48, -48}},
      {"extra-fine down", Cell(0).fx(kEffectExtraFinePortamento, 0x23), {12, 12, 12, 12, 12, 12}},
      {"vibrato 0x48", Cell(0).fx(kEffectVibrato, 0x48), {0, 0, 48, 96, 144, 180}},
      {"tone portamento with glissando off",
       Note(0, 50, 0).fx(kEffectTonePortamento, 0x03),
       {0, -48, -96, -144, -192, -240}},
  };
  for (const Case& c : cases) EXPECT_EQ(traceRow(40, c.entry).periods, c.periods) << c.what;
}

// Period mode, a lowest pitch value below zero: portamento up pushes the tick period below 0.
// The period then compares unsigned, as a huge period, so the voice stops moving.
TEST(Commands, PeriodSlidBelowZeroHoldsTheVoiceStill) {
  ModuleBuilder b;
  b.flags = 0;
  b.lowestPitch = -2000;
  std::vector<uint8_t> data = sawtooth(64);
  data[0] = 100;  // the value a voice at rest sounds
  b.instruments.push_back(ModuleBuilder::simpleInstrument(data, kSampleLoop, 0, 64));
  b.patterns.push_back(
      {{{Note(0, 95, 1)}, {Cell(0).fx(kEffectPortamentoUp, 0x5F)}, {Cell(0).fx(kEffectPortamentoUp, 0x5F)}}});
  TestPlayer t(b);
  t.tick(6);
  std::vector<int> periods, steps;
  for (int i = 0; i < 4; ++i) {
    t.tick();
    periods.push_back(t.ch().tickPeriod);
    steps.push_back(t.ch().step_6_10);
  }
  // Note 95 is period 480 (step 1329006 / 480); each later tick slides by 0x5F * 16 = 1520.
  EXPECT_EQ(periods, (std::vector<int>{480, -1040, -2000, -2000}));
  EXPECT_EQ(steps, (std::vector<int>{2768, 0, 0, 0}));

  // The last two ticks of row 1 and the six of row 2, at step 0: the voice stays on the
  // sample's first value.
  const std::vector<int32_t> out = t.render(8 * 882);
  EXPECT_EQ(t.ch().position_32_32, 0);
  EXPECT_EQ(t.ch().step_6_10, 0);
  EXPECT_NE(out[0], 0);
  for (size_t i = 2; i < out.size(); ++i) ASSERT_EQ(out[i], out[i % 2]) << "value " << i;
}

}  // namespace
