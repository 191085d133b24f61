// Readers of the MOD family beside ProTracker's own layout: Ice Tracker's track-based files,
// 15-sample Soundtracker files told by their size, 8 channels under
// a 4-channel tag; each read, refused or cut short, and played against openmpt123.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/song/mod_builder.h"
#include "tests/song/reference_metrics.h"
#include "tests/song/test_song.h"
#include "tools/files/file_io.h"
#include "song/mod.h"
#include "song/module_load.h"
#include "song/song_render.h"

namespace {

Song readOk(const std::vector<uint8_t>& file) {
  Song song;
  std::vector<std::string> warnings;
  EXPECT_EQ("", readMod(file.data(), file.size(), song, warnings));
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings[0]);
  return song;
}

void expectSameMusic(const Song& a, const Song& b) {
  ASSERT_EQ(a.channels, b.channels);
  ASSERT_EQ(a.orders.size(), b.orders.size());
  for (size_t i = 0; i < a.orders.size(); ++i) {
    const SongPattern& x = a.patterns[a.orders[i]];
    const SongPattern& y = b.patterns[b.orders[i]];
    EXPECT_EQ(x.cells, y.cells) << "order " << i;
  }
  ASSERT_EQ(a.instruments.size(), b.instruments.size());
  for (size_t i = 0; i < a.instruments.size(); ++i)
    EXPECT_EQ(a.instruments[i], b.instruments[i]) << "instrument " << i;
}

ReferenceComparison compared(const std::string& name, const std::vector<uint8_t>& file, double seconds = 10) {
  const std::string path = writeScratch(name, file);
  const ReferenceComparison r = CompareWithReference(path, seconds);
  std::printf("%s: %s\n", name.c_str(), r.summary().c_str());
  return r;
}

// A tune on four channels: notes of two looping samples every few rows, a volume set, a
// slide and an arpeggio, over two patterns (the second played twice).
ModSpec tune() {
  ModSpec m;
  m.samples = {modSaw(512, 0, 512), modSaw(2048, 1024, 1024)};
  m.samples[1].volume = 48;
  m.orders = {0, 1, 1};
  const uint16_t periods[8] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (uint32_t p = 0; p < 2; ++p) {
    for (uint32_t row = 0; row < 64; row += 4) {
      const uint32_t ch = (row / 4) % 4;
      ModCellSpec c{periods[(row / 4 + p * 3) % 8], static_cast<uint8_t>(1 + ch % 2), 0, 0};
      if (row % 16 == 8) c.effect = 0xC, c.parameter = 0x20;
      if (row % 32 == 12) c.effect = 0xA, c.parameter = 0x02;
      if (row % 32 == 28) c.effect = 0x0, c.parameter = 0x37;
      m.set(p, row, ch, c);
    }
  }
  return m;
}

}  // namespace

TEST(ModFamily, NotesPlayAtProTrackersPeriods) {
  // The tune's chords beat as openmpt123's do only with each voice at its exact period
  // (finetuned samples included); equal-tempered notes at rounded steps drift apart.
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  ModSpec m = tune();
  m.samples[1].finetune = 13;
  const std::string path = writeScratch("tune.mod", modFile(m));
  const ReferenceComparison r = CompareWithReference(path, 10);
  std::printf("tune.mod: %s\n", r.summary().c_str());
  ASSERT_EQ("", r.skip + r.error);
  EXPECT_GE(r.envelope, kEnvelopeThreshold);
  EXPECT_GE(r.spectrum, kSpectrumThreshold);
  const ReferenceComparison off = CompareWithReference(path, 10, kRuleAmigaPeriods);
  std::printf("tune.mod, equal-tempered: %s\n", off.summary().c_str());
  EXPECT_LT(off.envelope, kEnvelopeThreshold);
}

TEST(IceTracker, ReadsTracksAsTheSamePatterns) {
  for (const char* tag : {"MTN", "IT10"}) {
    SCOPED_TRACE(tag);
    ModSpec m = modEffectsSong();
    const Song plain = readOk(modFile(m));
    m.tag = std::string(tag, 4);
    const std::vector<uint8_t> file = modFile(m);
    ASSERT_TRUE(looksLikeMod(file.data(), file.size()));
    expectSameMusic(plain, readOk(file));
  }
}

TEST(IceTracker, CutOrOddFilesReadWhatTheyHoldOrAreRefused) {
  ModSpec m = tune();
  m.tag = "IT10";
  const std::vector<uint8_t> file = modFile(m);
  std::vector<std::vector<ModCellSpec>> tracks;
  iceTracks(m, tracks);
  const size_t tracksEnd = 1468 + tracks.size() * 256;
  struct Case {
    const char* what;
    size_t keep;
    const char* error;  // empty: read, with `warns` warnings
    size_t warns;
  };
  const Case cases[] = {
      {"cut inside the samples", file.size() - 300, "", 1},
      {"cut before the samples", tracksEnd, "file ends before its sample data: nothing would sound", 0},
      {"cut inside the tracks", tracksEnd - 100,
       "file ends inside the tracks (7 of 8 stored), before any sample data", 0},
      {"cut inside the track table", 1200,
       "not a MOD file (no channel tag at offset 1080 and no 15-sample layout)", 0},
  };
  ASSERT_EQ(8u, tracks.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> cut(file.begin(), file.begin() + c.keep);
    Song song;
    std::vector<std::string> warnings;
    EXPECT_EQ(c.error, readMod(cut.data(), cut.size(), song, warnings));
    EXPECT_EQ(c.warns, warnings.size());
  }
  // An order naming a track past the stored ones plays that channel silent.
  std::vector<uint8_t> odd = file;
  odd[952 + 4 * 1 + 2] = 200;
  const Song song = readOk(odd);
  const SongPattern& p = song.patterns[song.orders[1]];
  for (uint32_t row = 0; row < 64; ++row) EXPECT_TRUE(p.cells[row * 4 + 2].empty()) << row;
}

TEST(IceTracker, PlaysLikeOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  ModSpec m = tune();
  m.tag = "IT10";
  const ReferenceComparison r = compared("ice.mod", modFile(m));
  ASSERT_EQ("", r.skip + r.error);
  EXPECT_GE(r.envelope, kEnvelopeThreshold);
  EXPECT_GE(r.spectrum, kSpectrumThreshold);
}

namespace {

// The tune as a 15-sample Soundtracker file whose title and sample names hold control and
// junk bytes, and whose order slots after the song hold stale pattern numbers.
std::vector<uint8_t> junkSoundtracker() {
  ModSpec m = tune();
  m.tag = "";
  // Soundtracker's usual tempo byte (125 BPM): others give fractional tempos, which the
  // player rounds to whole beats per minute.
  m.restart = 0x78;
  std::vector<uint8_t> file = modFile(m);
  file[19] = 0x0D;                             // after the title
  file[20 + 10] = 0x00, file[20 + 11] = 0x0D;  // NUL then CR in sample 1's name
  file[20 + 30 + 3] = 0x10;
  file[20 + 2 * 30 + 0] = 0x16;
  file[20 + 3 * 30 + 21] = 0xFF;
  const size_t orders = 20 + 15 * 30 + 2;
  for (size_t slot = m.orders.size(); slot < 128; slot += 7) file[orders + slot] = 63;
  return file;
}

}  // namespace

TEST(Soundtracker, FifteenSampleFilesAreToldByTheirExactSize) {
  ModSpec clean = tune();
  clean.tag = "";
  clean.restart = 0x78;
  const Song expected = readOk(modFile(clean));
  const std::vector<uint8_t> junk = junkSoundtracker();
  ASSERT_TRUE(looksLikeMod(junk.data(), junk.size()));
  const Song song = readOk(junk);
  expectSameMusic(expected, song);
  EXPECT_EQ(2u, song.patterns.size()) << "only the played patterns are stored";

  // A byte more or less, and nothing tells such a file from other bytes.
  struct Case {
    const char* what;
    long change;
  };
  for (const Case& c :
       {Case{"a byte more", 1}, Case{"cut inside the samples", -100}, Case{"cut in the patterns", -3000}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = junk;
    file.resize(file.size() + c.change, 0);
    EXPECT_FALSE(looksLikeMod(file.data(), file.size()));
    Song refused;
    std::vector<std::string> warnings;
    EXPECT_NE("", readMod(file.data(), file.size(), refused, warnings));
  }
}

TEST(Soundtracker, JunkNamedFilePlaysLikeOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const ReferenceComparison r = compared("junk-names.mod", junkSoundtracker());
  ASSERT_EQ("", r.skip + r.error);
  EXPECT_GE(r.envelope, kEnvelopeThreshold);
  EXPECT_GE(r.spectrum, kSpectrumThreshold);
}

namespace {

// The tune on channels 0..3 and a second voice on 4..7, stored as 8 channels under "M.K.".
ModSpec eightUnderMk() {
  const ModSpec four = tune();
  ModSpec m = four;
  m.channels = 8;
  m.patterns.clear();
  for (uint32_t p = 0; p < four.patterns.size(); ++p) {
    for (uint32_t row = 0; row < 64; ++row) {
      for (uint32_t ch = 0; ch < 4; ++ch) {
        ModCellSpec c = four.patterns[p][row * 4 + ch];
        m.set(p, row, ch, c);
        if (c.period != 0 && row % 8 == 0) c.period = static_cast<uint16_t>(c.period / 2);
        if (row % 8 == 0) m.set(p, row, 4 + (ch + 1) % 4, c);
      }
    }
  }
  return m;
}

}  // namespace

TEST(ModReader, EightChannelsUnderMkWhereOnlyEightFitTheSize) {
  const ModSpec m = eightUnderMk();
  const std::vector<uint8_t> file = modFile(m);
  const Song song = readOk(file);
  ASSERT_EQ(8u, song.channels);
  ModSpec asTagged = m;
  asTagged.tag = "8CHN";
  expectSameMusic(readOk(modFile(asTagged)), song);
  // Cut short, neither count fits: the tag's 4 channels are read, the file ends early.
  std::vector<uint8_t> cut = file;
  cut.resize(cut.size() - 10);
  Song four;
  std::vector<std::string> warnings;
  ASSERT_EQ("", readMod(cut.data(), cut.size(), four, warnings));
  EXPECT_EQ(4u, four.channels);
  // A 4-channel file whose size 8 channels would also fit (by its stored patterns and
  // samples it is 4) stays 4.
  EXPECT_EQ(4u, readOk(modFile(tune())).channels);
}

TEST(ModReader, EightChannelsUnderMkPlayAsTheSongTaggedEight) {
  // openmpt123 reads this small file as 4 channels under its tag (what tells it a Mod's
  // Grave file could not be found from outside), so our render of it is held to the
  // reference's render of the same file tagged "8CHN".
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  ModSpec eight = eightUnderMk();
  eight.tag = "8CHN";
  Wav theirs;
  ASSERT_EQ("", referenceRender(writeScratch("eight-8chn.mod", modFile(eight)), 10, theirs, 125));
  ModuleImage module;
  ASSERT_EQ("", loadModuleBytes(modFile(eightUnderMk()), "eight-mk.mod", module));
  const Wav ours = wavOf(renderSong(module, 0, 10 * kRenderRate), kRenderRate);
  const ReferenceComparison r = compareRenders(ours, theirs, 10, 2.5 / 125);
  std::printf("eight-mk.mod against eight-8chn.mod: %s\n", r.summary().c_str());
  EXPECT_GE(r.envelope, kEnvelopeThreshold);
  EXPECT_GE(r.spectrum, kSpectrumThreshold);
}
