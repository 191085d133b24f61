// The MOD reader: the format's variants, sample headers and cells as ProTracker reads them,
// its effect rules as the player's commands, played tick by tick, and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "player/mxm_format.h"
#include "player/pitch.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "tests/song/mod_builder.h"
#include "tests/song/test_song.h"
#include "song/mod.h"
#include "song/mxm.h"

namespace {

// ProTracker's slide limits and its C-2 in song periods (16 Amiga periods, tuned).
const int32_t kC1 = 856 * 16;
const int32_t kB3 = 113 * 16;
const int32_t kC2 = 428 * 16;

Song readOk(const std::vector<uint8_t>& file) {
  Song song;
  std::vector<std::string> warnings;
  const std::string e = readMod(file.data(), file.size(), song, warnings);
  EXPECT_EQ("", e);
  EXPECT_TRUE(warnings.empty());
  return song;
}

ModSpec oneSampleSong() {
  ModSpec m;
  m.samples = {modSaw(2048, 0, 2048), modSaw(512, 0, 2)};
  m.samples[1].volume = 20;
  m.set(0, 0, 0, {});
  return m;
}

// The song played tick by tick on a player of its own; `each` sees the state after every tick.
struct Ticks {
  std::vector<uint8_t> image;
  std::unique_ptr<PlayerState> state = std::make_unique<PlayerState>();
  explicit Ticks(const Song& song) {
    EXPECT_EQ("", writeMxm(song, image));
    image.resize(image.size() + kImageSlack, 0);
    loadModule(*state, image.data(), image.size());
    setRules(*state, song.rules);
    startSong(*state, 0);
  }
  const ChannelState& tick(uint32_t channel = 0) {
    processTick(*state);
    return state->channels[channel];
  }
};

}  // namespace

TEST(ModReader, TagsNameTheChannelCountAndTheLayout) {
  struct Case {
    const char* tag;
    uint32_t storedChannels, channels;
  };
  const Case cases[] = {{"M.K.", 4, 4}, {"M!K!", 4, 4},   {"FLT4", 4, 4},   {"4CHN", 4, 4},   {"6CHN", 6, 6},
                        {"8CHN", 8, 8}, {"12CH", 12, 12}, {"16CN", 16, 16}, {"32CH", 32, 32}, {"OCTA", 8, 8},
                        {"CD81", 8, 8}, {"CD61", 6, 6},   {"FA08", 8, 8},   {"NSMS", 4, 4},   {"TDZ3", 3, 3},
                        {"FLT8", 4, 8}, {"", 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ModSpec m = oneSampleSong();
    m.tag = c.tag;
    m.channels = c.storedChannels;
    m.patterns.clear();
    m.set(0, 5, c.storedChannels - 1, {428, 1, 0xC, 0x20});
    if (c.channels == 8 && c.storedChannels == 4) m.set(1, 6, 3, {214, 1, 0, 0});
    const std::vector<uint8_t> file = modFile(m);
    ASSERT_TRUE(looksLikeMod(file.data(), file.size()));
    const Song song = readOk(file);
    EXPECT_EQ(c.channels, song.channels);
    EXPECT_EQ(c.tag[0] ? 31u : 15u, song.instruments.size());
    ASSERT_EQ(1u, song.patterns.size());
    const SongCell& last = song.patterns[0].cells[5 * c.channels + c.storedChannels - 1];
    EXPECT_EQ(SongCell({49, 1, 0, 0x0C, 0x20}), last);
    // FLT8: the second stored pattern of a pair holds channels 4 to 7.
    if (c.channels == 8 && c.storedChannels == 4) {
      EXPECT_EQ(61, song.patterns[0].cells[6 * 8 + 7].note);
    }
  }
  // FLT8's orders name stored patterns: 0 and 2 are the pairs (0, 1) and (2, 3).
  ModSpec flt8 = oneSampleSong();
  flt8.tag = "FLT8";
  flt8.orders = {2, 0};
  flt8.set(3, 0, 0, {});
  EXPECT_EQ(std::vector<uint8_t>({1, 0}), readOk(modFile(flt8)).orders);

  // Without a tag only what looks like a Soundtracker file throughout is taken for one.
  std::vector<uint8_t> text(4000, 'a');
  EXPECT_FALSE(looksLikeMod(text.data(), text.size()));
  ModSpec bad = oneSampleSong();
  bad.tag = "";
  std::vector<uint8_t> file = modFile(bad);
  file[20 + 25] = 65;  // a volume above 64
  EXPECT_FALSE(looksLikeMod(file.data(), file.size()));
}

TEST(ModReader, SampleHeadersPlayAsProTrackerPlaysThem) {
  struct Case {
    const char* what;
    uint32_t length, loopStart, loopLength;
    uint8_t finetune, volume;
    uint8_t type;
    uint32_t songLoopStart, end;
    int32_t pitchOffset;
    uint8_t songVolume;
  };
  const Case cases[] = {
      {"one-shot", 100, 0, 2, 0, 64, 0, 0, 100, 0, 64},
      {"loop after a one-shot part, nothing after it plays", 100, 20, 60, 7, 30, kSampleLoop, 20, 80, 224,
       30},
      {"loop of one word is none", 100, 40, 2, 8, 64, 0, 0, 100, -256, 64},
      {"loop of no length is none", 100, 40, 0, 15, 64, 0, 0, 100, -32, 64},
      {"loop past the end stops there", 100, 80, 40, 1, 64, kSampleLoop, 80, 100, 32, 64},
      {"loop starting past the end is none", 100, 120, 20, 0, 90, 0, 0, 100, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModSpec m;
    m.samples = {modSaw(c.length, c.loopStart, c.loopLength)};
    m.samples[0].finetune = c.finetune;
    m.samples[0].volume = c.volume;
    m.set(0, 0, 0, {});
    const Song song = readOk(modFile(m));
    const SongSample& s = song.instruments[0].samples.at(0);
    EXPECT_EQ(c.type, s.type);
    EXPECT_EQ(c.songLoopStart, s.loopStart);
    EXPECT_EQ(c.end, s.end);
    EXPECT_EQ(c.pitchOffset, s.pitchOffset);
    EXPECT_EQ(c.songVolume, s.volume);
    ASSERT_EQ(c.end, s.values.size());
    EXPECT_EQ(static_cast<int16_t>(m.samples[0].data[c.end - 1]), s.values.back());
  }
  // Soundtracker counts the loop start in bytes and plays a looping sample's loop alone.
  ModSpec st;
  st.tag = "";
  st.samples = {modSaw(100, 2 * 60, 40)};  // the builder stores 60: 60 bytes in
  st.set(0, 0, 0, {});
  const Song song = readOk(modFile(st));
  const SongSample& s = song.instruments[0].samples.at(0);
  EXPECT_EQ(kSampleLoop, s.type);
  EXPECT_EQ(0u, s.loopStart);
  EXPECT_EQ(40u, s.end);
  ASSERT_EQ(40u, s.values.size());
  EXPECT_EQ(static_cast<int16_t>(st.samples[0].data[60]), s.values[0]);
  EXPECT_EQ(static_cast<int16_t>(st.samples[0].data[99]), s.values[39]);
  // Empty sample slots are instruments with one empty sample: a note on one silences.
  EXPECT_EQ(0u, song.instruments[3].samples.at(0).end);
}

// Soundtracker files: the tempo byte is a timer setting, and a file whose only effects are
// 1xy and 2xy is Ultimate Soundtracker's, with its arpeggio and pitch bend.
TEST(ModReader, SoundtrackerTempoAndEffects) {
  const struct {
    uint8_t byte, tempo;
  } tempos[] = {{0x78, 125}, {0, 125}, {0x50, 91}, {0x20, 70}, {0xA0, 182}, {0xC8, 255}, {0xF0, 125}};
  for (const auto& t : tempos) {
    ModSpec m = oneSampleSong();
    m.tag = "";
    m.restart = t.byte;
    EXPECT_EQ(t.tempo, readOk(modFile(m)).tempo) << int(t.byte);
  }
  const struct {
    uint8_t effect, parameter;
    SongCell ultimate, later;  // the cell alone, and beside a C20 elsewhere
  } cases[] = {
      {0x1, 0x37, {49, 1, 0, 0x00, 0x37}, {49, 1, 0, 0x01, 0x37}},
      {0x2, 0x30, {49, 1, 0, 0x02, 0x03}, {49, 1, 0, 0x02, 0x30}},
      {0x2, 0x03, {49, 1, 0, 0x01, 0x03}, {49, 1, 0, 0x02, 0x03}},
      {0x2, 0x32, {49, 1, 0, 0x01, 0x02}, {49, 1, 0, 0x02, 0x32}},
  };
  for (const auto& c : cases) {
    ModSpec m = oneSampleSong();
    m.tag = "";
    m.set(0, 0, 0, {428, 1, c.effect, c.parameter});
    EXPECT_EQ(c.ultimate, readOk(modFile(m)).patterns[0].cells[0]) << int(c.parameter);
    m.set(0, 9, 3, {0, 0, 0xC, 0x20});
    EXPECT_EQ(c.later, readOk(modFile(m)).patterns[0].cells[0]) << int(c.parameter);
  }
}

TEST(ModReader, CellsAndSongSettings) {
  ModSpec m = oneSampleSong();
  m.samples[1].finetune = 0;
  const struct {
    uint16_t period;
    uint8_t note;
  } periods[] = {{856, 37}, {428, 49}, {214, 61}, {113, 72}, {1712, 25},
                 {57, 84},  {0, 0},    {453, 48}, {445, 48}, {436, 49}};
  for (uint32_t i = 0; i < std::size(periods); ++i) m.set(0, i, 1, {periods[i].period, 2, 0, 0});
  m.set(0, 20, 2, {428, 17, 0, 0});  // sample numbers above 15 use the high nibble of byte 0
  m.samples.resize(17, modSaw(64, 0, 2));
  m.orders = {0, 1, 0};
  m.restart = 1;
  m.set(1, 0, 0, {});
  const Song song = readOk(modFile(m));
  for (uint32_t i = 0; i < std::size(periods); ++i)
    EXPECT_EQ(periods[i].note, song.patterns[0].cells[i * 4 + 1].note);
  EXPECT_EQ(17, song.patterns[0].cells[20 * 4 + 2].instrument);
  EXPECT_FALSE(song.linear);
  EXPECT_TRUE(song.keepPanning);
  EXPECT_EQ(1u, song.restartOrder);
  EXPECT_EQ(6, song.speed);
  EXPECT_EQ(125, song.tempo);
  const uint8_t lrrl[8] = {kModPanLeft, kModPanRight, kModPanRight, kModPanLeft,
                           kModPanLeft, kModPanRight, kModPanRight, kModPanLeft};
  EXPECT_EQ(0, std::memcmp(lrrl, song.channelPanning, 8));
  // Notes from 1712 to 57 reach past ProTracker's slide limits, which widen to them.
  EXPECT_GT(song.highestPitch, kC1);
  EXPECT_LT(song.lowestPitch, kB3);

  // Within ProTracker's range the limits are its own; the restart byte 127 restarts at 0.
  ModSpec plain = oneSampleSong();
  plain.set(0, 0, 0, {856, 1, 0, 0});
  plain.set(0, 1, 0, {113, 1, 0, 0});
  const Song p = readOk(modFile(plain));
  EXPECT_EQ(kC1, p.highestPitch);
  EXPECT_EQ(kB3, p.lowestPitch);
  EXPECT_EQ(0u, p.restartOrder);
}

TEST(ModReader, EffectsFollowProTrackerRules) {
  struct Case {
    uint8_t modEffect, modParameter;
    bool acts;
    uint8_t effect, parameter;
  };
  const Case cases[] = {
      {0x0, 0x00, false, 0, 0},      {0x0, 0x37, true, 0x00, 0x37},  // arpeggio
      {0x1, 0x00, false, 0, 0},      {0x1, 0x05, true, 0x01, 0x05},  // no slide memory in ProTracker
      {0x2, 0x00, false, 0, 0},      {0x2, 0xFF, true, 0x02, 0xFF},
      {0x3, 0x00, true, 0x03, 0x00}, {0x3, 0x10, true, 0x03, 0x10},  // tone portamento keeps its speed
      {0x4, 0x48, true, 0x04, 0x88}, {0x4, 0xA3, true, 0x04, 0xF3},
      {0x4, 0x05, true, 0x04, 0x05},                                 // speed doubled
      {0x5, 0x00, true, 0x03, 0x00}, {0x5, 0x02, true, 0x05, 0x02},  // 500: no volume slide
      {0x6, 0x00, true, 0x04, 0x00}, {0x6, 0x20, true, 0x06, 0x20},
      {0x7, 0x84, true, 0x07, 0x84}, {0x8, 0x40, true, 0x08, 0x40},
      {0x9, 0x00, true, 0x09, 0x00}, {0xA, 0x00, false, 0, 0},
      {0xA, 0x0F, true, 0x0A, 0x0F}, {0xB, 0x02, true, 0x0B, 0x02},
      {0xC, 0x50, true, 0x0C, 0x50}, {0xD, 0x12, true, 0x0D, 0x12},
      {0xE, 0x01, false, 0, 0},                                   // filter
      {0xE, 0x10, false, 0, 0},      {0xE, 0x13, true, 0x25, 3},  // fine slides: no memory
      {0xE, 0x20, false, 0, 0},      {0xE, 0x2F, true, 0x26, 15},
      {0xE, 0x57, false, 0, 0},  // finetune: the reader tunes the note's instrument
      {0xE, 0x31, true, 0x27, 1},    {0xE, 0x42, true, 0x28, 2},   // glissando, vibrato waveform
      {0xE, 0x60, true, 0x2A, 0},    {0xE, 0x63, true, 0x2A, 3},   // pattern loop
      {0xE, 0x71, true, 0x2B, 1},    {0xE, 0x8C, true, 0x2C, 12},  // tremolo waveform, panning
      {0xE, 0x90, false, 0, 0},      {0xE, 0x93, true, 0x2D, 3},   // retrigger
      {0xE, 0xA0, false, 0, 0},      {0xE, 0xA4, true, 0x2E, 4},   // fine volume: no memory
      {0xE, 0xB0, false, 0, 0},      {0xE, 0xB2, true, 0x2F, 2},
      {0xE, 0xC0, true, 0x0C, 0},    {0xE, 0xC3, true, 0x30, 3},  // EC0 cuts at once
      {0xE, 0xD0, true, 0x31, 0},    {0xE, 0xD2, true, 0x31, 2},  // note delay
      {0xE, 0xE4, true, 0x32, 4},    {0xE, 0xF5, false, 0, 0},    // pattern delay, invert loop
      {0xF, 0x00, false, 0, 0},      {0xF, 0x1F, true, 0x0F, 0x1F},
      {0xF, 0x20, true, 0x0F, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(formatLine("%X%02X", c.modEffect, c.modParameter));
    uint8_t e = 0xFF, p = 0xFF;
    ASSERT_EQ(c.acts, songEffectOfMod(c.modEffect, c.modParameter, e, p));
    if (c.acts) {
      EXPECT_EQ(c.effect, e);
      EXPECT_EQ(c.parameter, p);
      EXPECT_TRUE(effectActs(e));
    }
  }
}

// ProTracker sets an instrument's volume whenever its number appears; the player only when
// a note starts on it, so the other cases carry the volume in the volume column.
TEST(ModReader, InstrumentNumbersSetTheirVolumeWhereverTheyAppear) {
  ModSpec m = oneSampleSong();
  m.set(0, 0, 0, {428, 1, 0, 0});       // a note starts: nothing to add
  m.set(0, 1, 0, {0, 2, 0, 0});         // a number alone
  m.set(0, 2, 0, {214, 2, 0x3, 0x08});  // with a tone portamento
  m.set(0, 3, 0, {214, 2, 0xE, 0xD3});  // with a delayed note
  m.set(0, 4, 0, {214, 2, 0xE, 0xD0});  // a delay of 0 starts at once
  const Song song = readOk(modFile(m));
  const uint8_t expected[] = {0, 0x10 + 20, 0x10 + 20, 0x10 + 20, 0};
  for (uint32_t row = 0; row < 5; ++row)
    EXPECT_EQ(expected[row], song.patterns[0].cells[row * 4].volume) << row;

  // Played: the number alone switches to instrument 2's volume, 20, on its row.
  Ticks t(song);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(64, t.tick().channelVolume);
  EXPECT_EQ(20, t.tick().channelVolume);
}

// E5x: the note on its row plays with that finetune, and so do the channel's notes without
// an instrument number after it: a copy of the instrument, tuned so, carries both.
TEST(ModReader, FinetuneCommandPlaysATunedCopyOfTheInstrument) {
  ModSpec m = oneSampleSong();
  m.set(0, 0, 0, {428, 1, 0xE, 0x57});
  m.set(0, 1, 1, {428, 1, 0xE, 0x57});  // the same copy
  m.set(0, 2, 2, {428, 2, 0xE, 0x5F});  // a copy of instrument 2
  m.set(0, 3, 3, {428, 1, 0xE, 0x50});  // its own finetune: no copy
  m.set(0, 4, 0, {0, 1, 0xE, 0x53});    // no note: nothing to tune
  const Song song = readOk(modFile(m));
  ASSERT_EQ(33u, song.instruments.size());
  EXPECT_EQ(32, song.patterns[0].cells[0].instrument);
  EXPECT_EQ(32, song.patterns[0].cells[5].instrument);
  EXPECT_EQ(33, song.patterns[0].cells[10].instrument);
  EXPECT_EQ(1, song.patterns[0].cells[15].instrument);
  EXPECT_EQ(1, song.patterns[0].cells[16].instrument);
  EXPECT_EQ(7 * 32, song.instruments[31].samples[0].pitchOffset);
  EXPECT_EQ(-32, song.instruments[32].samples[0].pitchOffset);
  EXPECT_EQ(song.instruments[0].samples[0].values, song.instruments[31].samples[0].values);
  EXPECT_EQ(0, song.patterns[0].cells[0].effect);
}

TEST(ModPlayback, SlidesMemoriesAndLimitsAreProTrackers) {
  // 1xx slides by xx Amiga periods per later tick; 100 does nothing (no memory).
  ModSpec m = oneSampleSong();
  m.set(0, 0, 0, {428, 1, 0x1, 0x04});
  m.set(0, 1, 0, {0, 0, 0x1, 0x00});
  m.set(0, 2, 0, {0, 0, 0x2, 0xFF});  // down to C-1 and no further
  m.set(0, 3, 0, {0, 0, 0x2, 0xFF});
  m.set(0, 4, 0, {0, 0, 0x1, 0xFF});  // up to B-3 and no further
  m.set(0, 5, 0, {0, 0, 0x1, 0xFF});
  m.set(0, 6, 0, {0, 0, 0x1, 0xFF});
  m.set(0, 7, 0, {0, 0, 0xE, 0x10});  // E10: no memory either
  m.set(0, 8, 0, {0, 0, 0xE, 0x22});  // fine slide down by 2
  Ticks t(readOk(modFile(m)));
  const int32_t c2 = t.tick().period;
  EXPECT_EQ(kC2, c2);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(c2 - i * 4 * 16, t.tick().period);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c2 - 20 * 16, t.tick().period) << "no memory: row 1 holds";
  for (int i = 0; i < 12; ++i) t.tick();
  EXPECT_EQ(kC1, t.state->channels[0].period);
  for (int i = 0; i < 18; ++i) t.tick();
  EXPECT_EQ(kB3, t.state->channels[0].period);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kB3, t.tick().period);
  EXPECT_EQ(kB3 + 32, t.tick().period);

  // A note below C-1 (a negative finetune) keeps its pitch: the limits widen to it.
  ModSpec low = oneSampleSong();
  low.samples[0].finetune = 8;  // -8/8 semitone
  low.set(0, 0, 0, {856, 1, 0, 0});
  Ticks l(readOk(modFile(low)));
  const ChannelState& ch = l.tick();
  EXPECT_EQ(907 * 16, ch.period);
  EXPECT_EQ(907 * 16, ch.tickPeriod);
}

TEST(ModPlayback, NotesAndArpeggiosAtProTrackersPeriods) {
  // Each tick's period (16 to an Amiga period): the table's notes for the finetune, the
  // arpeggio's too (C-2 0x37: C-2, D#-2, G-2), where the equal-tempered ratio misses them.
  struct Case {
    uint8_t finetune;
    int32_t periods[3];
  };
  for (const Case& c : {Case{0, {428 * 16, 360 * 16, 285 * 16}}, Case{1, {425 * 16, 5720, 4536}},
                        Case{15, {431 * 16, 5800, 4600}}}) {
    SCOPED_TRACE(c.finetune);
    ModSpec m = oneSampleSong();
    m.samples[0].finetune = c.finetune;
    m.set(0, 0, 0, {428, 1, 0x0, 0x37});
    const Song song = readOk(modFile(m));
    ASSERT_TRUE(hasRule(song.rules, kRuleAmigaPeriods));
    Ticks t(song);
    for (int tick = 0; tick < 6; ++tick) EXPECT_EQ(c.periods[tick % 3], t.tick().tickPeriod) << tick;
    Song plain = song;
    plain.rules = kRulesNone;
    Ticks equalTempered(plain);
    equalTempered.tick();
    EXPECT_NE(c.periods[1], equalTempered.tick().tickPeriod);
  }
}

TEST(ModPlayback, VibratoRunsAtProTrackersSpeed) {
  // 4xy: the position (64 to a cycle) advances by x on each later tick, and the depth y
  // moves the period by up to 2y Amiga periods.
  ModSpec m = oneSampleSong();
  m.set(0, 0, 0, {428, 1, 0x4, 0x48});
  m.set(0, 1, 0, {0, 0, 0x4, 0x00});
  Ticks t(readOk(modFile(m)));
  int32_t top = 0;
  for (uint8_t tick = 0; tick < 12; ++tick) {
    const ChannelState& ch = t.tick();
    const int laterTicks = tick - (tick >= 6 ? 1 : 0);  // ticks 0 and 6 read a row
    EXPECT_EQ(4 * 4 * laterTicks, ch.vibratoPosition) << int(tick);
    top = std::max(top, ch.tickPeriod - ch.period);
  }
  EXPECT_EQ(8 * 2 * 16, top);
}

TEST(ModPlayback, CutsDelaysOffsetsAndRetriggers) {
  ModSpec m = oneSampleSong();
  m.set(0, 0, 0, {428, 1, 0xE, 0xC0});  // EC0: silent from the row's first tick
  m.set(0, 1, 0, {428, 1, 0x9, 0x02});  // offset 2 x 256
  m.set(0, 2, 0, {428, 1, 0x9, 0x00});  // 900: the same offset again
  m.set(0, 3, 0, {428, 2, 0xE, 0xD3});  // the new volume at once, the note on tick 3
  Ticks t(readOk(modFile(m)));
  EXPECT_EQ(0, t.tick().tickVolume);
  for (int i = 1; i < 6; ++i) t.tick();
  EXPECT_EQ(512u, t.tick().restartRequest);
  for (int i = 1; i < 6; ++i) t.tick();
  EXPECT_EQ(512u, t.tick().restartRequest);
  for (int i = 1; i < 6; ++i) t.tick();
  ChannelState before = t.tick();
  EXPECT_EQ(20, before.channelVolume);
  EXPECT_EQ(512u, before.restartRequest) << "the old note plays on";
  t.tick();
  t.tick();
  EXPECT_EQ(0u, t.tick().restartRequest) << "the delayed note starts on tick 3";
}

// Bxx and Dxx on one row act in channel order, as in ProTracker: a jump before a break goes
// to the break's row (BCD), a break before a jump to row 0.
TEST(ModPlayback, JumpAndBreakOnOneRow) {
  const struct {
    uint8_t first, firstParameter, second, secondParameter;
    uint32_t order, row;
  } cases[] = {
      {0xB, 2, 0xD, 0x12, 2, 12},
      {0xD, 0x12, 0xB, 2, 2, 0},
      {0xD, 0x12, 0xD, 0x05, 1, 5},
      {0xD, 0x70, 0, 0, 1, 0},  // row 70 is past the pattern: its start
  };
  for (const auto& c : cases) {
    ModSpec m = oneSampleSong();
    m.orders = {0, 0, 0};
    m.set(0, 0, 0, {0, 0, c.first, c.firstParameter});
    m.set(0, 0, 1, {0, 0, c.second, c.secondParameter});
    Ticks t(readOk(modFile(m)));
    for (int i = 0; i < 7; ++i) t.tick();
    EXPECT_EQ(c.order, t.state->currentOrder) << int(c.first) << " " << int(c.firstParameter);
    EXPECT_EQ(c.row, t.state->currentRow) << int(c.first) << " " << int(c.firstParameter);
  }
}

TEST(ModReader, RefusesMalformedFilesAndKeepsWhatACutFileHolds) {
  ModSpec m = oneSampleSong();
  m.set(0, 0, 0, {428, 1, 0, 0});
  const std::vector<uint8_t> whole = modFile(m);
  const size_t samplesAt = whole.size() - 2048 - 512;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string error;
  };
  std::vector<Case> cases = {
      {"cut in the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 1082), "not a MOD file"},
      {"cut in the patterns", std::vector<uint8_t>(whole.begin(), whole.begin() + 1500),
       "file ends inside the patterns"},
      {"cut before the samples", std::vector<uint8_t>(whole.begin(), whole.begin() + samplesAt),
       "file ends before its sample data"},
  };
  std::vector<uint8_t> wide = whole;
  std::memcpy(wide.data() + 1080, "33CH", 4);
  cases.push_back({"33 channels", wide, "33 channels"});
  std::vector<uint8_t> empty = whole;
  empty[950] = 0;
  cases.push_back({"no orders", empty, "song length 0"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song song;
    std::vector<std::string> warnings;
    const std::string e = readMod(c.file.data(), c.file.size(), song, warnings);
    EXPECT_NE(std::string::npos, e.find(c.error)) << e;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(std::string::npos, e.find('\n'));
  }
  // An unplayed order slot naming pattern 9 does not make a cut file's patterns missing.
  std::vector<uint8_t> stray(whole.begin(), whole.begin() + samplesAt + 100);
  stray[952 + 127] = 9;
  Song strayed;
  std::vector<std::string> strayWarnings;
  EXPECT_EQ("", readMod(stray.data(), stray.size(), strayed, strayWarnings));
  EXPECT_EQ(1u, strayed.patterns.size());
  EXPECT_EQ(1u, strayWarnings.size());

  // Cut inside sample 1: its first values are kept, the rest of both samples is silence.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + samplesAt + 1000);
  Song song;
  std::vector<std::string> warnings;
  ASSERT_EQ("", readMod(cut.data(), cut.size(), song, warnings));
  EXPECT_EQ(
      std::vector<std::string>{
          "file ends inside the data of sample 1: 1560 bytes of sample data missing, played "
          "as silence"},
      warnings);
  const SongSample& first = song.instruments[0].samples[0];
  ASSERT_EQ(2048u, first.values.size());
  EXPECT_EQ(static_cast<int8_t>(whole[samplesAt + 999]), first.values[999]);
  EXPECT_EQ(0, first.values[1000]);
  EXPECT_EQ(std::vector<int16_t>(512, 0), song.instruments[1].samples[0].values);
}
