// Loader, start and stop, wave tables and pitch arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/pitch.h"
#include "tests/player/module_builder.h"

namespace {

// The pointer looks into the vector's own storage, so it must not be kept across a resize.
MxmHeader* h(std::vector<uint8_t>& image) { return reinterpret_cast<MxmHeader*>(image.data()); }

// The sample loops over all its 64 values, so the note keeps sounding through the three empty
// rows.
ModuleBuilder oneNoteModule() {
  ModuleBuilder b;
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(64), kSampleLoop, 0, 64));
  b.patterns.push_back({{{Note(0, 49, 1)}, {}, {}, {}}});
  return b;
}

TEST(WaveTables, KnownValues) {
  int8_t t[4][256];
  buildWaveTables(t);
  struct Case {
    int table, index, value;
  };
  // Table 0 is a sine of height 64, so index 32 gives 64 * sin(45 degrees), rounded to 45. Table 1
  // climbs to 64 at index 128 and jumps to -63, table 2 switches between 64 and -64, and table 3
  // mirrors table 1 at the points checked.
  const Case cases[] = {{0, 0, 0},     {0, 32, 45},   {0, 64, 64}, {0, 96, 45},
                        {0, 128, 0},   {0, 192, -64}, {1, 1, 1},   {1, 128, 64},
                        {1, 129, -63}, {1, 255, 0},   {2, 0, -64}, {2, 1, 64},
                        {2, 128, 64},  {2, 129, -64}, {3, 1, -1},  {3, 129, 63}};
  for (const Case& c : cases)
    EXPECT_EQ(t[c.table][c.index], c.value) << c.table << "[" << c.index << "]";
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(t[0][i], static_cast<int>(std::nearbyint(64 * std::sin(2 * M_PI * i / 256)))) << i;
  }
}

TEST(Pitch, TablesFollowTheirRules) {
  // The tables step by 1, 16, 256 and 4096 units, one for each hex digit of a pitch, where 3072
  // units halve the value. The third is therefore k / 12 and the fourth 4 * k / 3. Adding 0.5
  // before floor rounds to nearest.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(kPitchT0[k], std::floor(32768 * std::exp2(-k / 3072.0) + 0.5)) << k;
    EXPECT_EQ(kPitchT1[k], std::floor(32768 * std::exp2(-16 * k / 3072.0) + 0.5)) << k;
    EXPECT_EQ(kPitchT2[k], std::floor(32768 * std::exp2(-k / 12.0) + 0.5)) << k;
    EXPECT_EQ(kPitchT3[k], std::floor(11131415 * std::exp2(-4 * k / 3.0) + 0.5)) << k;
  }
}

TEST(Pitch, ExpPitchAndSteps) {
  EXPECT_EQ(expPitch(0), 6848u);
  EXPECT_EQ(expPitch(-3072), 13696u);
  EXPECT_EQ(expPitch(3072), 3424u);
  TestPlayer linear(oneNoteModule(), false);
  // Higher notes have lower pitch values: 12 semitones up is -3072, which doubles the step from
  // 194 to 388.
  EXPECT_EQ(notePitch(linear.p(), 49, 0), 0);
  EXPECT_EQ(notePitch(linear.p(), 61, 0), -3072);
  EXPECT_EQ(stepFromPeriod(linear.p(), 0), 194);
  EXPECT_EQ(stepFromPeriod(linear.p(), -3072), 388);
  ModuleBuilder pb = oneNoteModule();
  pb.flags = 0;
  TestPlayer period(pb, false);
  EXPECT_EQ(notePitch(period.p(), 61, 0), 3424);
  // Period mode reaches the same step by division: 1329006 / 3424 is 388 after truncation.
  EXPECT_EQ(stepFromPeriod(period.p(), 3424), 388);
  EXPECT_EQ(stepFromPeriod(period.p(), 99), 98);  // below 100 the period is the step, bit 0 cleared
  EXPECT_EQ(stepFromPeriod(period.p(), 0), 0);
  EXPECT_EQ(stepFromPeriod(period.p(), -1), 0);  // unsigned: 4294967295 is a huge period
  EXPECT_EQ(stepFromPeriod(period.p(), -1040), 0);
  EXPECT_EQ(stepFromPeriod(period.p(), INT32_MIN), 0);
}

TEST(Loader, DeltaDecodingOnceAndIn16BitFromZero) {
  ModuleBuilder b = oneNoteModule();
  b.instruments.clear();
  TestInstrument ins = ModuleBuilder::simpleInstrument({5, 3, 0xFE});
  TestSample wide;
  wide.type = kSample16Bit;
  wide.end = 2;
  wide.data = {0x10, 0x00, 0xFF, 0xFF};  // +16, -1
  ins.samples.push_back(wide);
  b.instruments.push_back(ins);
  b.flags |= kMxmFlagDeltaSamples;
  // Lengths count values, not bytes: the two 16-bit values take four bytes.
  b.sample8Length = 3;
  b.sample16Length = 2;
  std::vector<uint8_t> image = b.build();
  const uint32_t start = reinterpret_cast<MxmHeader*>(image.data())->sampleDataStart;
  auto state = std::make_unique<PlayerState>();
  // The first load decodes inside the image and clears the flag there, so the second must leave
  // the data alone. Decoding again would turn 5, 8, 6 into 5, 13, 19.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(loadModule(*state, image.data(), image.size()));
    // The 8-bit sums wrap: 8 + 0xFE gives 6. The 16-bit sum starts again from zero, giving 16 and
    // then 15; carried over from the 6, it would begin at 22.
    const uint8_t expected[] = {5, 8, 6, 0x10, 0x00, 0x0F, 0x00};
    EXPECT_EQ(std::memcmp(image.data() + start, expected, sizeof expected), 0) << "load " << load;
    EXPECT_EQ(reinterpret_cast<MxmHeader*>(image.data())->flags & kMxmFlagDeltaSamples, 0);
  }
}

TEST(Loader, UnusableModulesStaySilent) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& v) { v[2] = 'X'; }},
      {"no channels", [](std::vector<uint8_t>& v) { h(v)->channelCount = 0; }},
      {"33 channels", [](std::vector<uint8_t>& v) { h(v)->channelCount = 33; }},
      {"no orders", [](std::vector<uint8_t>& v) { h(v)->orderCount = 0; }},
      {"tempo 0", [](std::vector<uint8_t>& v) { h(v)->initialTempo = 0; }},
      {"speed 0", [](std::vector<uint8_t>& v) { h(v)->initialSpeed = 0; }},
      {"short image", [](std::vector<uint8_t>& v) { v.resize(sizeof(MxmHeader) - 1); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = oneNoteModule().build();
    c.spoil(image);
    auto state = std::make_unique<PlayerState>();
    EXPECT_FALSE(loadModule(*state, image.data(), image.size())) << c.what;
    startSong(*state, 0);
    EXPECT_EQ(state->playing.load(), 0) << c.what;
    // The buffer starts at 7, so zeros prove that rendering writes silence instead of leaving the
    // memory untouched. 1000 frames are 2000 stereo values.
    std::vector<int32_t> out(2000, 7);
    renderFrames(*state, out.data(), 1000);
    for (int32_t v : out) ASSERT_EQ(v, 0) << c.what;
  }
}

TEST(Loader, StartAndStopOnlyChangeStateWhenTheyApply) {
  ModuleBuilder b = oneNoteModule();
  b.panning = 40;
  TestPlayer t(b);
  t.render(5000);
  const uint32_t tick = t.p().tickCounter;
  // A marker: a real restart sets this volume to 0, as checked further down, so 11 surviving shows
  // that the call did nothing.
  t.p().channels[0].channelVolume = 11;
  startSong(t.p(), 0);  // while playing: nothing
  EXPECT_EQ(t.p().tickCounter, tick);
  EXPECT_EQ(t.ch().channelVolume, 11);

  // The second stop checks that stopping a stopped song does no harm.
  stopSong(t.p());
  stopSong(t.p());
  const std::vector<int32_t> silent = t.render(3000);
  for (int32_t v : silent) ASSERT_EQ(v, 0);
  EXPECT_EQ(t.p().tickCounter, tick);  // the song does not move while stopped

  // Both differ from the module's values, so finding 6 and 125 afterwards shows that starting
  // reloads them.
  t.p().speed = 3;
  t.p().tempo = 200;
  startSong(t.p(), 0);
  EXPECT_EQ(t.p().speed, 6);
  EXPECT_EQ(t.p().tempo, 125u);
  // The counter stands on the last tick of a row at speed 6, so the next tick enters row 0 of
  // order 0 and triggers the note. Until then the channel is inactive.
  EXPECT_EQ(t.p().tickCounter, 5);
  EXPECT_EQ(t.ch().channelPanning, 40);
  EXPECT_EQ(t.ch().channelVolume, 0);
  EXPECT_EQ(t.ch().active, 0);
  t.tick();
  EXPECT_EQ(t.p().currentOrder, 0u);
  EXPECT_EQ(t.p().currentRow, 0u);
  EXPECT_EQ(t.ch().active, 1);
}

}  // namespace
