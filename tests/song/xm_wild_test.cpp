// XM files as trackers in the wild write them: versions 1.02 and 1.03, instrument and
// sample headers of other sizes, ModPlug's packed and stereo samples, instruments of more
// than 16 samples. Each reads as the song it holds, and plays as openmpt123 plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "player/mxm_format.h"
#include "tests/song/reference_metrics.h"
#include "tests/song/xm_layout.h"
#include "tools/files/file_io.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

// Songs equal in everything the player hears.
void expectSameSong(const Song& a, const Song& b, const std::string& what) {
  EXPECT_EQ(a.channels, b.channels) << what;
  EXPECT_EQ(a.orders, b.orders) << what;
  EXPECT_EQ(a.speed, b.speed) << what;
  EXPECT_EQ(a.tempo, b.tempo) << what;
  ASSERT_EQ(a.patterns.size(), b.patterns.size()) << what;
  for (size_t p = 0; p < a.patterns.size(); ++p) {
    EXPECT_EQ(a.patterns[p].rows, b.patterns[p].rows) << what << ", pattern " << p;
    EXPECT_TRUE(a.patterns[p].cells == b.patterns[p].cells) << what << ", pattern " << p;
  }
  ASSERT_EQ(a.instruments.size(), b.instruments.size()) << what;
  for (size_t i = 0; i < a.instruments.size(); ++i)
    EXPECT_TRUE(a.instruments[i] == b.instruments[i]) << what << ", instrument " << i + 1;
}

// A two-channel song at `speed` with one empty pattern of `rows` rows and, for each sample, an
// instrument of that sample alone (no envelopes).
Song plainSong(uint8_t speed, uint32_t rows, std::vector<SongSample> samples) {
  Song s;
  initSong(s, true);
  s.channels = 2;
  s.speed = speed;
  for (SongSample& sample : samples) {
    SongInstrument ins;
    ins.samples.push_back(std::move(sample));
    ins.volume.value[0] = 64;
    ins.panning.value[0] = 32;
    s.instruments.push_back(std::move(ins));
  }
  SongPattern pat;
  pat.rows = rows;
  pat.cells.assign(size_t{rows} * 2, SongCell{});
  s.patterns.push_back(pat);
  s.orders = {0};
  return s;
}

// Writes the file, checks that openmpt123 plays it as we do.
void expectReferenceAgrees(const std::vector<uint8_t>& file, const std::string& name) {
  const std::string path = scratchDir() + "/" + name;
  ASSERT_EQ("", writeWholeFile(path, file));
  const ReferenceComparison r = CompareWithReference(path);
  if (!r.skip.empty()) return;
  std::printf("%s: %s\n", name.c_str(), r.summary().c_str());
  EXPECT_TRUE(r.meets()) << name << ": " << r.summary();
}

}  // namespace

TEST(XmInTheWild, OlderVersionsAndOtherHeaderSizesReadAsTheSameSong) {
  const std::vector<uint8_t> plain = xmOf(effectsSong(true));
  Song expected;
  ASSERT_EQ("", readXmClean(plain, expected));
  // openmpt123 reads every sample header as 40 bytes whatever the field says, so only the
  // versions are compared with it; ours takes the field where the file bears it out.
  struct Case {
    const char* name;
    uint16_t version;
    uint32_t instrumentHeader, sampleHeader, sampleField;  // 0 = as written (263, 40)
  };
  const Case cases[] = {
      {"v103.xm", 0x0103, 0, 0, 0},
      {"v102.xm", 0x0102, 0, 0, 0},
      {"big-headers.xm", 0x0104, 300, 44, 44},    // room a later writer might use
      {"ft2-243.xm", 0x0104, 243, 40, 40},        // the header without its reserved tail
      {"small-headers.xm", 0x0104, 241, 30, 30},  // up to the fade-out; sample names cut
      {"v102-small.xm", 0x0102, 241, 18, 18},     // sample headers without names at all
      {"v103-big.xm", 0x0103, 280, 48, 48},
      {"field-lies.xm", 0x0104, 263, 40, 60},  // 40-byte headers, the field says 60
      {"field-zero.xm", 0x0103, 263, 40, 0},
  };
  for (const Case& c : cases) {
    XmParts parts = splitXm(plain);
    if (c.instrumentHeader) {
      for (auto& ins : parts.instruments) {
        resizeInstrumentHeaders(ins, c.instrumentHeader, c.sampleHeader);
        set32(ins.header, 29, c.sampleField);
      }
    }
    const std::vector<uint8_t> file = joinXm(parts, c.version);
    Song song;
    ASSERT_EQ("", readXmClean(file, song)) << c.name;
    expectSameSong(expected, song, c.name);
    if (!c.instrumentHeader) expectReferenceAgrees(file, c.name);
  }
}

TEST(XmInTheWild, PackedAndStereoSamplesReadAsTheirValues) {
  const std::vector<uint8_t> plain = xmOf(effectsSong(true));
  Song original;
  ASSERT_EQ("", readXmClean(plain, original));

  // The noise burst (instrument 3, 8-bit) packed: it reads as what the packing holds.
  XmParts packed = splitXm(plain);
  const std::vector<int8_t> decoded = packSample(packed.instruments[2], 0);
  Song song;
  ASSERT_EQ("", readXmClean(joinXm(packed, 0x0104), song));
  Song expected = original;
  SongSample& noise = expected.instruments[2].samples[0];
  ASSERT_EQ(noise.end, decoded.size());
  noise.values.assign(decoded.begin(), decoded.end());
  expectSameSong(expected, song, "packed noise");
  size_t differing = 0;
  for (size_t i = 0; i < decoded.size(); ++i)
    differing += decoded[i] != original.instruments[2].samples[0].values[i];
  EXPECT_GT(differing, 0u) << "the packing should not be lossless on noise";
  expectReferenceAgrees(joinXm(packed, 0x0104), "packed.xm");

  // Stereo samples (8-bit saw, 16-bit sine): the two channels mixed, (left + right) >> 1.
  struct Case {
    size_t instrument;
    int offset;
    int mixedOffset;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 20, 10}, Case{1, 0, 0}, Case{1, -300, -150}}) {
    XmParts stereo = splitXm(plain);
    makeStereo(stereo.instruments[c.instrument], 0, c.offset);
    ASSERT_EQ("", readXmClean(joinXm(stereo, 0x0104), song));
    expected = original;
    for (int16_t& v : expected.instruments[c.instrument].samples[0].values)
      v = static_cast<int16_t>(v + c.mixedOffset);
    expectSameSong(
        expected, song,
        "stereo instrument " + std::to_string(c.instrument + 1) + " offset " + std::to_string(c.offset));
    if (c.offset == 0) expectReferenceAgrees(joinXm(stereo, 0x0104), "stereo.xm");
  }
}

// Twenty instruments of one sample each (noise bursts of different lengths), and the same
// twenty samples in one instrument, a group of notes to each: the kit plays the song of
// twenty instruments sample for sample, in our player and in openmpt123 alike.
TEST(XmInTheWild, InstrumentsOfMoreThan16SamplesPlayEveryOne) {
  auto groupOf = [](uint32_t note) { return (note - 1) * 20 / 96; };
  auto noteOfGroup = [](uint32_t g) { return static_cast<uint8_t>(1 + g * 96 / 20 + 1); };
  auto songOf = [&](bool kit) {
    std::vector<SongSample> bursts;
    for (uint32_t i = 0; i < 20; ++i) bursts.push_back(noiseBurst(1200 + 40 * i));
    Song s = plainSong(3, 64, bursts);
    std::vector<SongCell>& cells = s.patterns[0].cells;
    for (uint32_t g = 0; g < 20; ++g) cells[g * 2 * 2] = cell(noteOfGroup(g), kit ? 1 : 1 + g);
    if (kit) {
      cells[41 * 2] = cell(noteOfGroup(3), 0);              // no instrument, copy 1 after copy 2 ...
      cells[43 * 2] = cell(noteOfGroup(18), 0);             // ... then copy 2 again: both switched
      cells[45 * 2] = cell(0, 1, 0x20);                     // instrument alone, volume 16
      cells[47 * 2] = cell(noteOfGroup(5), 0, 0, 0x03, 8);  // tone portamento: the copy stays
      cells[50 * 2 + 1] = cell(noteOfGroup(19), 1);
    }
    return xmOf(s);
  };
  XmParts parts = splitXm(songOf(true));
  mergeInstruments(parts);
  const std::vector<uint8_t> file = joinXm(parts, 0x0104), twenty = songOf(false);

  Song song, separate;
  std::vector<std::string> warnings;
  ASSERT_EQ("", readXm(file.data(), file.size(), song, warnings));
  ASSERT_EQ("", readXmClean(twenty, separate));
  ASSERT_EQ(2u, song.instruments.size());
  EXPECT_EQ(16u, song.instruments[0].samples.size());
  EXPECT_EQ(4u, song.instruments[1].samples.size());
  ASSERT_EQ(1u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find("2 notes without an instrument")) << warnings[0];
  // Every note plays the sample the file's map names for it.
  uint32_t current = 0;
  for (uint32_t r = 0; r < 64; ++r) {
    const SongCell& c = song.patterns[0].cells[r * 2];
    if (c.instrument) current = c.instrument;
    if (!c.note || c.effect == kEffectTonePortamento) continue;
    ASSERT_GE(current, 1u);
    const SongInstrument& ins = song.instruments[current - 1];
    ASSERT_LT(ins.sampleMap[c.note - 1], ins.samples.size()) << "row " << r;
    EXPECT_EQ(noiseBurst(1200 + 40 * groupOf(c.note)).values, ins.samples[ins.sampleMap[c.note - 1]].values)
        << "row " << r;
  }
  EXPECT_EQ(0x20, song.patterns[0].cells[45 * 2].volume);
  EXPECT_EQ(2, song.patterns[0].cells[45 * 2].instrument);  // the copy the channel plays
  EXPECT_EQ(0, song.patterns[0].cells[47 * 2].instrument);
  EXPECT_EQ(2, song.patterns[0].cells[50 * 2 + 1].instrument);

  // The first 40 rows, where both songs have the same notes, sound the same.
  const uint64_t frames = 40 * 3 * 882;
  EXPECT_TRUE(renderSong(imageOf(song), 0, frames) == renderSong(imageOf(separate), 0, frames));
  if (!referencePlayerMissing().empty()) return;
  const std::string a = scratchDir() + "/kit.xm", b = scratchDir() + "/twenty.xm";
  ASSERT_EQ("", writeWholeFile(a, file));
  ASSERT_EQ("", writeWholeFile(b, twenty));
  Wav x, y;
  ASSERT_EQ("", referenceRender(a, 2.4, x));
  ASSERT_EQ("", referenceRender(b, 2.4, y));
  ASSERT_GE(x.samples.size(), 2 * frames);
  ASSERT_GE(y.samples.size(), 2 * frames);
  EXPECT_TRUE(std::equal(x.samples.begin(), x.samples.begin() + 2 * frames, y.samples.begin()))
      << "openmpt123 plays the kit otherwise than the twenty instruments";
}

// demo-xm takes any file the reader takes: an old-version XM comes out as 1.04 holding the
// same song.
TEST(XmInTheWild, DemoXmWritesOldFilesAsVersion104) {
  const std::vector<uint8_t> plain = xmOf(effectsSong(true));
  Song expected;
  ASSERT_EQ("", readXmClean(plain, expected));
  XmParts parts = splitXm(plain);
  packSample(parts.instruments[2], 0);
  const std::string in = scratchDir() + "/old.xm", out = scratchDir() + "/new.xm";
  ASSERT_EQ("", writeWholeFile(in, joinXm(parts, 0x0102)));
  ASSERT_EQ(0, run(binary("demo-xm") + " '" + in + "' '" + out + "' >/dev/null 2>&1"));
  std::vector<uint8_t> written;
  ASSERT_EQ("", readWholeFile(out.c_str(), 1 << 24, written));
  EXPECT_EQ(0x04, written[58]);
  Song fromOld, fromNew;
  ASSERT_EQ("", readXmClean(joinXm(parts, 0x0102), fromOld));
  ASSERT_EQ("", readXmClean(written, fromNew));
  expectSameSong(fromOld, fromNew, "demo-xm");
}

// The forms the fuzz target is seeded with all read: cleanly, or the cut one with its warning.
TEST(XmInTheWild, EveryWildFormReads) {
  for (const auto& [name, bytes] : wildForms(xmOf(effectsSong(true)))) {
    Song song;
    std::vector<std::string> warnings;
    EXPECT_EQ("", readXm(bytes.data(), bytes.size(), song, warnings)) << name;
    EXPECT_EQ(std::string(name) == "cut.xm" ? 1u : 0u, warnings.size()) << name;
    EXPECT_EQ(std::string(name) == "one-instrument.xm" ? 2u : 4u, song.instruments.size())
        << name;  // 20 samples: 16 + 4
  }
}

// A file cut inside its samples: the values it holds are kept; a sample that would play on
// into silence ends where its values end, a loop that starts among them keeps its silent
// rest, and an instrument whose header is gone has no samples.
TEST(XmInTheWild, FileCutInsideItsSamplesKeepsWhatItHolds) {
  const std::vector<uint8_t> plain = xmOf(effectsSong(true));
  Song whole;
  ASSERT_EQ("", readXmClean(plain, whole));
  const XmParts parts = splitXm(plain);
  size_t tail = 0;  // bytes of the last instrument (the looping pad)
  const XmParts::Instrument& pad = parts.instruments[3];
  tail += pad.header.size() + pad.sampleHeaders[0].size() + pad.data[0].size();
  const size_t noise = parts.instruments[2].data[0].size();
  struct Case {
    const char* what;
    size_t cut;
    uint32_t noiseEnd;
    bool pad;
    uint32_t padValues;
  };
  const Case cases[] = {
      {"inside the noise burst", plain.size() - tail - (noise - 1000), 1000, false, 0},
      {"inside the pad's loop", plain.size() - (pad.data[0].size() - 10), 3000, true, 10},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file(plain.begin(), plain.begin() + c.cut);
    Song song;
    std::vector<std::string> warnings;
    ASSERT_EQ("", readXm(file.data(), file.size(), song, warnings)) << c.what;
    ASSERT_EQ(1u, warnings.size()) << c.what;
    const SongSample& n = song.instruments[2].samples[0];
    EXPECT_EQ(c.noiseEnd, n.end) << c.what;
    EXPECT_EQ(0, n.type & (kSampleLoop | kSamplePingPong)) << c.what;
    const std::vector<int16_t>& original = whole.instruments[2].samples[0].values;
    EXPECT_TRUE(std::equal(n.values.begin(), n.values.begin() + c.noiseEnd, original.begin())) << c.what;
    ASSERT_EQ(c.pad ? 1u : 0u, song.instruments[3].samples.size()) << c.what;
    if (!c.pad) continue;
    const SongSample& p = song.instruments[3].samples[0];
    EXPECT_EQ(32u, p.end) << c.what;
    EXPECT_TRUE(p.type & kSampleLoop) << c.what;
    const std::vector<int16_t>& padOriginal = whole.instruments[3].samples[0].values;
    for (uint32_t i = 0; i < p.end; ++i)
      EXPECT_EQ(i < c.padValues ? padOriginal[i] : 0, p.values[i]) << c.what << ", value " << i;
  }
}

namespace {
// The pitch class heard on each tick of a render of a sine note arpeggiated by 0, 4 and 7
// semitones: '0', '4' or '7' by the zero crossings of the tick's middle part.
std::string arpeggioSteps(const Wav& w, uint32_t ticks) {
  std::string steps;
  for (uint32_t t = 0; t < ticks; ++t) {
    uint32_t crossings = 0;
    for (size_t i = t * 882 + 101; i < t * 882 + 800; ++i)
      crossings += (w.samples[2 * i - 2] < 0) != (w.samples[2 * i] < 0);
    steps += crossings < 36 ? '0' : crossings < 44 ? '4' : '7';
  }
  return steps;
}
}  // namespace

// FastTracker 2 plays an arpeggio's steps in the other order than our player where the
// speed is a multiple of 3; the reader swaps them there, and every tick then agrees with
// openmpt123. At other speeds the orders differ in some ticks and the cells stay.
TEST(XmInTheWild, ArpeggiosPlayInTheTrackersOrder) {
  for (uint8_t speed : {3, 5, 6}) {
    Song s = plainSong(speed, 8, {loopedSine16(64, false)});
    s.channels = 1;
    s.patterns[0].cells.assign(8, SongCell{});
    s.patterns[0].cells[0] = cell(85, 1, 0, kEffectArpeggio, 0x47);
    for (uint32_t r = 1; r < 4; ++r) s.patterns[0].cells[r] = cell(0, 0, 0, kEffectArpeggio, 0x47);
    const std::vector<uint8_t> file = xmOf(s);  // holds 0x74 where the speed swaps them
    Song song;
    ASSERT_EQ("", readXmClean(file, song));
    EXPECT_EQ(0x47, song.patterns[0].cells[0].parameter) << int(speed);
    if (!referencePlayerMissing().empty()) continue;
    const std::string path = scratchDir() + "/arpeggio.xm";
    ASSERT_EQ("", writeWholeFile(path, file));
    const uint32_t ticks = 4u * speed;  // the four rows of arpeggio, 882 frames a tick
    Wav theirs, ours;
    ASSERT_EQ("", referenceRender(path, ticks * 0.02 + 0.1, theirs));
    ours = wavOf(renderSong(imageOf(song), 0, (ticks + 2) * 882), kRenderRate);
    ASSERT_GE(theirs.samples.size(), size_t{2} * ticks * 882);
    if (speed % 3 == 0) {
      EXPECT_EQ(arpeggioSteps(theirs, ticks), arpeggioSteps(ours, ticks)) << int(speed);
    } else {
      EXPECT_NE(arpeggioSteps(theirs, ticks), arpeggioSteps(ours, ticks)) << int(speed);
    }
  }
}
