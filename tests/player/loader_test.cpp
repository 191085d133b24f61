// Loader, start and stop, wave tables and pitch arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/pitch.h"
#include "tests/player/module_builder.h"

namespace {

// Exercises module loading, wave tables, pitch arithmetic and song start and stop on small modules
// built in memory. Some tests damage or inspect the raw image through the header at its front,
// then hand the same bytes to loadModule. Others use TestPlayer, which owns both image and state;
// passing false loads the module without starting it, which is enough for pitch functions that
// read only flags and rules. The header pointer aims into the vector's storage, so it must be
// fetched again after a resize.
MxmHeader* h(std::vector<uint8_t>& image) { return reinterpret_cast<MxmHeader*>(image.data()); }

// Four rows with one note on the first. The 64-value loop keeps the voice sounding however long a
// test renders, and note 49 is the pitch reference: 0 in linear mode.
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
  // The chosen indices sit where each table turns or jumps. Table 1 climbs half a unit per index
  // to 64 at 128, then drops to -63; table 3 has the opposite sign at the points tested. Table 2
  // changes sign between 0 and 1 and again between 128 and 129, so index 0 belongs to the negative
  // half.
  const Case cases[] = {{0, 0, 0},     {0, 32, 45},   {0, 64, 64}, {0, 96, 45},
                        {0, 128, 0},   {0, 192, -64}, {1, 1, 1},   {1, 128, 64},
                        {1, 129, -63}, {1, 255, 0},   {2, 0, -64}, {2, 1, 64},
                        {2, 128, 64},  {2, 129, -64}, {3, 1, -1},  {3, 129, 63}};
  for (const Case& c : cases)
    EXPECT_EQ(t[c.table][c.index], c.value) << c.table << "[" << c.index << "]";
  for (int i = 0; i < 256; ++i) {
    // Rounds to nearest: at index 32, 64 * sin(45 degrees) is 45.25 and gives 45.
    EXPECT_EQ(t[0][i], static_cast<int>(std::nearbyint(64 * std::sin(2 * M_PI * i / 256)))) << i;
  }
}

TEST(Pitch, TablesFollowTheirRules) {
  // One step of k is worth 1, 16, 256 and 4096 units of 1/3072 octave in the four tables, like the
  // four hex digits of a pitch. For example k = 1 in kPitchT2 is 256 / 3072, one semitone. The
  // first three are fractions scaled to 32768, while the last also carries the overall scale of
  // 11131415.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(kPitchT0[k], std::floor(32768 * std::exp2(-k / 3072.0) + 0.5)) << k;
    EXPECT_EQ(kPitchT1[k], std::floor(32768 * std::exp2(-16 * k / 3072.0) + 0.5)) << k;
    EXPECT_EQ(kPitchT2[k], std::floor(32768 * std::exp2(-k / 12.0) + 0.5)) << k;
    EXPECT_EQ(kPitchT3[k], std::floor(11131415 * std::exp2(-4 * k / 3.0) + 0.5)) << k;
  }
}

TEST(Pitch, ExpPitchAndSteps) {
  EXPECT_EQ(expPitch(0), 6848u);
  // Pitch counts downwards: 3072 units less is an octave higher and doubles the result, from 6848
  // to 13696.
  EXPECT_EQ(expPitch(-3072), 13696u);
  EXPECT_EQ(expPitch(3072), 3424u);
  TestPlayer linear(oneNoteModule(), false);
  EXPECT_EQ(notePitch(linear.p(), 49, 0), 0);
  EXPECT_EQ(notePitch(linear.p(), 61, 0), -3072);
  // Steps are 6.10 fixed point, so 194 / 1024 moves about 0.19 sample values per output frame.
  EXPECT_EQ(stepFromPeriod(linear.p(), 0), 194);
  EXPECT_EQ(stepFromPeriod(linear.p(), -3072), 388);
  ModuleBuilder pb = oneNoteModule();
  // Without kMxmFlagLinear, notePitch returns a period instead of a linear pitch. An octave then
  // halves it, so note 61 gives 3424, and the step of 388 matches the linear result for the same
  // note.
  pb.flags = 0;
  TestPlayer period(pb, false);
  EXPECT_EQ(notePitch(period.p(), 61, 0), 3424);
  EXPECT_EQ(stepFromPeriod(period.p(), 3424), 388);
  EXPECT_EQ(stepFromPeriod(period.p(), 99), 98);  // below 100 the period is the step, bit 0 cleared
  // A zero period must give a zero step, not a division by zero.
  EXPECT_EQ(stepFromPeriod(period.p(), 0), 0);
  EXPECT_EQ(stepFromPeriod(period.p(), -1), 0);  // unsigned: 4294967295 is a huge period
  EXPECT_EQ(stepFromPeriod(period.p(), -1040), 0);
  // Read as unsigned this is 2147483648, still so large that the step comes out as 0.
  EXPECT_EQ(stepFromPeriod(period.p(), INT32_MIN), 0);
}

TEST(Pitch, ProTrackersPeriodsAsOpenmptPlaysThem) {
  // Quarter Amiga periods of C-1..B-3 for each finetune nibble, measured from openmpt123's
  // renders of one held note each (frequency from zero crossings over 2 s).
  static const uint16_t kMeasured[16][36] = {
      {3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812, 1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 904, 856, 808, 760, 720, 680, 640, 604, 572, 540, 508, 480, 453},
      {3400, 3208, 3028, 2860, 2696, 2548, 2404, 2268, 2140, 2020, 1908, 1800, 1700, 1604, 1514, 1430, 1348, 1274, 1202, 1134, 1070, 1010, 954, 900, 850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 452},
      {3376, 3184, 3008, 2836, 2680, 2528, 2388, 2252, 2128, 2008, 1896, 1788, 1688, 1592, 1504, 1418, 1340, 1264, 1194, 1126, 1064, 1004, 948, 894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 452},
      {3352, 3164, 2984, 2816, 2660, 2512, 2368, 2236, 2112, 1992, 1880, 1776, 1676, 1582, 1492, 1408, 1330, 1256, 1184, 1118, 1056, 996, 940, 888, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 452},
      {3328, 3140, 2964, 2796, 2640, 2492, 2352, 2220, 2096, 1980, 1868, 1764, 1664, 1570, 1482, 1398, 1320, 1246, 1176, 1110, 1048, 990, 934, 882, 832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 452},
      {3304, 3116, 2944, 2776, 2620, 2476, 2336, 2204, 2080, 1964, 1852, 1748, 1652, 1558, 1472, 1388, 1310, 1238, 1168, 1102, 1040, 982, 926, 874, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 452},
      {3280, 3096, 2920, 2756, 2604, 2456, 2320, 2188, 2064, 1948, 1840, 1736, 1640, 1548, 1460, 1378, 1302, 1228, 1160, 1094, 1032, 974, 920, 868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 452},
      {3256, 3072, 2900, 2736, 2584, 2440, 2300, 2172, 2052, 1936, 1828, 1724, 1628, 1536, 1450, 1368, 1292, 1220, 1150, 1086, 1026, 968, 914, 862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 452},
      {3628, 3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1814, 1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480},
      {3600, 3400, 3208, 3028, 2860, 2700, 2544, 2404, 2268, 2140, 2020, 1908, 1800, 1700, 1604, 1514, 1430, 1350, 1272, 1202, 1134, 1070, 1010, 954, 900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477},
      {3576, 3376, 3184, 3008, 2836, 2680, 2528, 2388, 2252, 2128, 2008, 1896, 1788, 1688, 1592, 1504, 1418, 1340, 1264, 1194, 1126, 1064, 1004, 948, 894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474},
      {3548, 3352, 3164, 2984, 2816, 2660, 2512, 2368, 2236, 2112, 1992, 1880, 1774, 1676, 1582, 1492, 1408, 1330, 1256, 1184, 1118, 1056, 996, 940, 887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470},
      {3524, 3328, 3140, 2964, 2796, 2640, 2492, 2352, 2220, 2096, 1976, 1868, 1762, 1664, 1570, 1482, 1398, 1320, 1246, 1176, 1110, 1048, 988, 934, 881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467},
      {3500, 3304, 3116, 2944, 2776, 2620, 2476, 2336, 2204, 2080, 1964, 1852, 1750, 1652, 1558, 1472, 1388, 1310, 1238, 1168, 1102, 1040, 982, 926, 875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463},
      {3472, 3280, 3096, 2920, 2756, 2604, 2456, 2320, 2188, 2064, 1948, 1840, 1736, 1640, 1548, 1460, 1378, 1302, 1228, 1160, 1094, 1032, 974, 920, 868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460},
      {3448, 3256, 3072, 2900, 2736, 2584, 2440, 2300, 2172, 2052, 1936, 1828, 1724, 1628, 1536, 1450, 1368, 1292, 1220, 1150, 1086, 1026, 968, 914, 862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457},
  };
  for (uint32_t finetune = 0; finetune < 16; ++finetune) {
    // The nibble is a signed 4-bit number, so 8 to 15 mean -8 to -1. Each unit is 32 pitch units,
    // an eighth of a semitone. Finetune 8 therefore gives -256, a full semitone down, which is why
    // the second entry of its row equals the first entry of row 0, 3424.
    const int16_t offset = static_cast<int16_t>(((finetune & 8) ? int(finetune) - 16 : int(finetune)) * 32);
    for (uint32_t n = 0; n < 36; ++n)
      EXPECT_EQ(kMeasured[finetune][n] * 4, amigaNotePeriod(37 + n, offset)) << finetune << " " << n;
  }
  // Outside the three octaves: the nearest octave doubled or halved.
  EXPECT_EQ(1712 * 16, amigaNotePeriod(25, 0));
  // Note 61 has period 856 / 4 = 214, so the octave above it has 107. The factor 16 is the number
  // of song period units in one Amiga period.
  EXPECT_EQ(107 * 16, amigaNotePeriod(73, 0));
}

TEST(Pitch, ScreamTrackersPeriodsAndExactIncrements) {
  // floor(8363 x 16 x period0 / (C2SPD << octave)), at least 64, 4 song periods to one.
  EXPECT_EQ(1712 * 4, screamNotePeriod(49, 0));   // C-4 at 8363
  EXPECT_EQ(1140 * 4, screamNotePeriod(56, 0));   // G-4
  // The truncation happens before the scaling by 4: 1140 / 8 = 142.5 becomes 142 and gives 568,
  // where scaling first would give 570.
  EXPECT_EQ(142 * 4, screamNotePeriod(92, 0));    // G-7: 142.5 truncated
  EXPECT_EQ(113 * 4, screamNotePeriod(96, 0));    // B-7: 113.375
  EXPECT_EQ(856 * 4, screamNotePeriod(49, 3072)); // C2SPD 16726: an octave up
  // One period-mode player serves both clocks below. The rules field selects the clock, so it has
  // to be assigned before each group of exactIncrement_32_32 checks.
  ModuleBuilder pb = oneNoteModule();
  pb.flags = 0;
  TestPlayer period(pb, false);
  // ProTracker's C-2 at the PAL clock: 3,546,895 / 428 Hz over 44,100 Hz, in 32.32.
  period.p().rules = kRuleAmigaPeriods;
  // 428 * 16 is the period in song units. The rate is about 8287 Hz, or 0.188 sample values per
  // frame.
  EXPECT_EQ(static_cast<uint64_t>(3546895.0 / 428 / 44100 * 4294967296.0), exactIncrement_32_32(period.p(), 428 * 16));
  EXPECT_EQ(0u, exactIncrement_32_32(period.p(), 0));
  EXPECT_EQ(0u, exactIncrement_32_32(period.p(), -5));
  // Period 1 would ask for about 1287 values per frame. The cap is one unit below 2^38, just under
  // 64 whole values, which is also the limit of a 6.10 step.
  EXPECT_EQ((uint64_t{1} << 38) - 1, exactIncrement_32_32(period.p(), 1));  // at most what the step holds
  // Scream Tracker's C-4 at 14,317,056 / 1712 Hz.
  period.p().rules = kRuleScreamPeriods;
  EXPECT_EQ(static_cast<uint64_t>(14317056.0 / 1712 / 44100 * 4294967296.0), exactIncrement_32_32(period.p(), 1712 * 4));
  // FastTracker 2's linear C-4 at 8363 Hz.
  TestPlayer linear(oneNoteModule(), false);
  linear.p().rules = kRuleExactFrequencies;
  // The exact ratio is 0.18964, while the 6.10 step of 194 stands for 0.18945, so the two paths
  // differ slightly in pitch.
  EXPECT_EQ(static_cast<uint64_t>(8363.0 / 44100 * 4294967296.0), exactIncrement_32_32(linear.p(), 0));
}

TEST(Loader, DeltaDecodingOnceAndIn16BitFromZero) {
  ModuleBuilder b = oneNoteModule();
  b.instruments.clear();
  // These deltas sum to 5, 5 + 3 = 8 and 8 - 2 = 6.
  TestInstrument ins = ModuleBuilder::simpleInstrument({5, 3, 0xFE});
  TestSample wide;
  wide.type = kSample16Bit;
  wide.end = 2;
  wide.data = {0x10, 0x00, 0xFF, 0xFF};  // +16, -1
  ins.samples.push_back(wide);
  b.instruments.push_back(ins);
  b.flags |= kMxmFlagDeltaSamples;
  // Both lengths count values, not bytes: three 8-bit values, then two 16-bit values taking four
  // bytes.
  b.sample8Length = 3;
  b.sample16Length = 2;
  std::vector<uint8_t> image = b.build();
  const uint32_t start = reinterpret_cast<MxmHeader*>(image.data())->sampleDataStart;
  auto state = std::make_unique<PlayerState>();
  // The first load decodes inside the image and clears the flag there. If the flag stayed set, the
  // second load would sum the decoded values again and turn 5, 8, 6 into 5, 13, 19.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(loadModule(*state, image.data(), image.size()));
    // The 16-bit run gives 16 and 15 because its sum starts from zero. Carrying over the last
    // 8-bit value, 6, would make the first one 22.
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
  // Each entry spoils one property of an otherwise valid image, so a failure points to a single
  // check in the loader. The short image lacks just the last byte of the header.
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
    // Starting after a failed load must leave the player stopped.
    startSong(*state, 0);
    EXPECT_EQ(state->playing.load(), 0) << c.what;
    // Filled with 7 so that the test fails if renderFrames returns without writing the silence
    // itself.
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
  // A marker value that a restart would reset, used to show that the next startSong call does
  // nothing.
  t.p().channels[0].channelVolume = 11;
  startSong(t.p(), 0);  // while playing: nothing
  EXPECT_EQ(t.p().tickCounter, tick);
  EXPECT_EQ(t.ch().channelVolume, 11);

  stopSong(t.p());
  // The second stop must have no further effect.
  stopSong(t.p());
  const std::vector<int32_t> silent = t.render(3000);
  for (int32_t v : silent) ASSERT_EQ(v, 0);
  EXPECT_EQ(t.p().tickCounter, tick);  // the song does not move while stopped

  // Values that differ from the header's, so the checks after the start prove that speed and tempo
  // are reloaded from the module.
  t.p().speed = 3;
  t.p().tempo = 200;
  startSong(t.p(), 0);
  EXPECT_EQ(t.p().speed, 6);
  EXPECT_EQ(t.p().tempo, 125u);
  // This is speed - 1, the last tick of a row. The first processed tick therefore wraps and opens
  // row 0 of order 0, as checked below, and only then does the channel become active.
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
