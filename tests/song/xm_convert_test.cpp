// The converters in process: XM bytes as the format lays them out, songs through XM and
// MXM and back, the effect and tuning mappings, and the show's song through XM.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "data/embedded_data.h"
#include "player/mxm_format.h"
#include "tests/song/test_song.h"
#include "tests/song/xm_layout.h"
#include "tools/files/file_io.h"
#include "song/mxm.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | uint32_t{u16(b, at + 2)} << 16; }

void expectSameSong(const Song& a, const Song& b) {
  EXPECT_EQ(a.channels, b.channels);
  EXPECT_EQ(a.orders, b.orders);
  EXPECT_EQ(a.restartOrder, b.restartOrder);
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_EQ(a.tempo, b.tempo);
  EXPECT_EQ(a.linear, b.linear);
  ASSERT_EQ(a.patterns.size(), b.patterns.size());
  for (size_t p = 0; p < a.patterns.size(); ++p) {
    EXPECT_EQ(a.patterns[p].rows, b.patterns[p].rows) << "pattern " << p;
    EXPECT_TRUE(a.patterns[p].cells == b.patterns[p].cells) << "pattern " << p;
  }
  ASSERT_EQ(a.instruments.size(), b.instruments.size());
  for (size_t i = 0; i < a.instruments.size(); ++i) {
    const SongInstrument &x = a.instruments[i], &y = b.instruments[i];
    EXPECT_EQ(0, std::memcmp(x.sampleMap, y.sampleMap, 96)) << "instrument " << i + 1;
    EXPECT_EQ(x.fadeOut, y.fadeOut);
    EXPECT_EQ(x.vibratoWaveform, y.vibratoWaveform);
    EXPECT_EQ(x.vibratoSweep, y.vibratoSweep);
    EXPECT_EQ(x.vibratoDepth, y.vibratoDepth);
    EXPECT_EQ(x.vibratoRate, y.vibratoRate);
    EXPECT_TRUE(x.volume == y.volume) << "instrument " << i + 1 << " volume envelope";
    EXPECT_TRUE(x.panning == y.panning) << "instrument " << i + 1 << " panning envelope";
    ASSERT_EQ(x.samples.size(), y.samples.size());
    for (size_t s = 0; s < x.samples.size(); ++s) {
      const SongSample &u = x.samples[s], &v = y.samples[s];
      EXPECT_EQ(u.loopStart, v.loopStart);
      EXPECT_EQ(u.end, v.end);
      EXPECT_EQ(u.type, v.type);
      EXPECT_EQ(u.volume, v.volume);
      EXPECT_EQ(u.panning, v.panning);
      EXPECT_EQ(u.pitchOffset, v.pitchOffset);
      EXPECT_EQ(u.values, v.values) << "instrument " << i + 1 << " sample " << s;
    }
  }
}

// A hand-laid XM file: 2 channels, one pattern of 2 rows, one instrument with one 8-bit
// forward-looping sample of 4 values, a 3-point volume envelope with sustain and loop.
std::vector<uint8_t> handMadeXm() {
  std::vector<uint8_t> f;
  auto u8 = [&](uint32_t v) { f.push_back(static_cast<uint8_t>(v)); };
  auto w16 = [&](uint32_t v) {
    u8(v);
    u8(v >> 8);
  };
  auto w32 = [&](uint32_t v) {
    w16(v);
    w16(v >> 16);
  };
  auto text = [&](const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < std::strlen(s) ? s[i] : 0);
  };
  text("Extended Module: ", 17);
  text("hand made", 20);
  u8(0x1A);
  text("by hand", 20);
  w16(0x0104);
  w32(276);
  w16(2);
  w16(1);
  w16(2);
  w16(1);
  w16(1);  // orders, restart, channels, patterns, instruments
  w16(0);  // Amiga frequencies
  w16(5);
  w16(140);  // speed, BPM
  u8(0);
  u8(0);
  for (int i = 2; i < 256; ++i) u8(0);
  // Pattern: row 0 = C-4 instrument 1 volume 0x30, effect E (EC2: note cut at tick 2)
  // unpacked; channel 1 empty; row 1 = key-off on channel 0, effect 0x0F 0x03 on ch. 1.
  w32(9);
  u8(0);
  w16(2);
  const std::vector<uint8_t> cells = {49, 1, 0x30, 0x0E, 0xC2, 0x80, 0x81, 97, 0x98, 0x0F, 0x03};
  w16(static_cast<uint32_t>(cells.size()));
  f.insert(f.end(), cells.begin(), cells.end());
  // Instrument.
  const size_t start = f.size();
  w32(263);
  text("inst", 22);
  u8(0);
  w16(1);
  w32(40);
  for (int n = 0; n < 96; ++n) u8(0);
  const uint16_t env[12][2] = {{0, 10}, {5, 64}, {20, 32}};
  for (auto& p : env) {
    w16(p[0]);
    w16(p[1]);
  }
  for (int i = 0; i < 12; ++i) {
    w16(i ? 0 : 0);
    w16(32);
  }  // panning points (off)
  u8(3);
  u8(1);  // point counts
  u8(1);
  u8(1);
  u8(2);  // volume sustain, loop start, loop end
  u8(0);
  u8(0);
  u8(0);
  u8(1 | 2 | 4);
  u8(0);  // volume on with sustain and loop; panning off
  u8(1);
  u8(3);
  u8(7);
  u8(9);  // auto-vibrato square, sweep 3, depth 7, rate 9
  w16(0x123);
  while (f.size() < start + 263) u8(0);
  w32(4);
  w32(1);
  w32(3);  // length, loop start, loop length (bytes)
  u8(40);
  u8(static_cast<uint8_t>(-6));
  u8(1);
  u8(200);
  u8(static_cast<uint8_t>(-3));
  u8(0);
  text("s", 22);
  for (int8_t d : {5, 3, -2, -10}) u8(static_cast<uint8_t>(d));  // values 5, 8, 6, -4
  return f;
}

}  // namespace

TEST(XmReader, ReadsAHandLaidFileFieldByField) {
  const std::vector<uint8_t> f = handMadeXm();
  Song s;
  ASSERT_EQ("", readXmClean(f, s));
  EXPECT_EQ("hand made", s.name);
  EXPECT_EQ(2u, s.channels);
  EXPECT_EQ((std::vector<uint8_t>{0, 0}), s.orders);
  EXPECT_EQ(1u, s.restartOrder);
  EXPECT_FALSE(s.linear);
  EXPECT_EQ(5, s.speed);
  EXPECT_EQ(140, s.tempo);
  ASSERT_EQ(1u, s.patterns.size());
  ASSERT_EQ(2u, s.patterns[0].rows);
  const std::vector<SongCell>& c = s.patterns[0].cells;
  EXPECT_TRUE(c[0] == cell(49, 1, 0x30, kEffectNoteCut, 2));  // EC2 is the note cut, code 0x30
  EXPECT_TRUE(c[1].empty());
  EXPECT_TRUE(c[2] == cell(97, 0, 0, 0, 0));
  EXPECT_TRUE(c[3] == cell(0, 0, 0, kEffectSpeedTempo, 0x03));
  ASSERT_EQ(1u, s.instruments.size());
  const SongInstrument& ins = s.instruments[0];
  EXPECT_EQ(2, ins.volume.lastPoint);
  EXPECT_EQ(5, ins.volume.duration[0]);
  EXPECT_EQ(15, ins.volume.duration[1]);
  EXPECT_EQ(0, ins.volume.duration[2]);
  EXPECT_EQ(10, ins.volume.value[0]);
  EXPECT_EQ(32, ins.volume.value[2]);
  EXPECT_EQ(1, ins.volume.sustainPoint);
  EXPECT_EQ(1, ins.volume.loopStart);
  EXPECT_EQ(2, ins.volume.loopEnd);
  EXPECT_EQ(0, ins.panning.lastPoint);
  EXPECT_EQ(32, ins.panning.value[0]);
  EXPECT_EQ(2, ins.vibratoWaveform);  // XM square is the player's wave table 2
  EXPECT_EQ(3, ins.vibratoSweep);
  EXPECT_EQ(7, ins.vibratoDepth);
  EXPECT_EQ(9, ins.vibratoRate);
  EXPECT_EQ(0x123, ins.fadeOut);
  ASSERT_EQ(1u, ins.samples.size());
  const SongSample& smp = ins.samples[0];
  EXPECT_EQ(kSampleLoop, smp.type);
  EXPECT_EQ(1u, smp.loopStart);
  EXPECT_EQ(4u, smp.end);
  EXPECT_EQ(40, smp.volume);
  EXPECT_EQ(200, smp.panning);
  EXPECT_EQ(-3 * 256 - 12, smp.pitchOffset);
  EXPECT_EQ((std::vector<int16_t>{5, 8, 6, -4}), smp.values);
}

// An instrument header cut short after its note map: the fields it lacks read as zero
// (envelopes off, no auto-vibrato, no fade-out); the samples still follow it.
TEST(XmReader, ShortInstrumentHeaderLeavesMissingFieldsZero) {
  std::vector<uint8_t> f = handMadeXm();
  const size_t start = 60 + 276 + 9 + 11;
  f.erase(f.begin() + start + 129, f.begin() + start + 263);
  f[start] = 129;
  f[start + 1] = 0;
  Song s;
  ASSERT_EQ("", readXmClean(f, s));
  const SongInstrument& ins = s.instruments[0];
  EXPECT_EQ(0, ins.volume.lastPoint);
  EXPECT_EQ(64, ins.volume.value[0]);
  EXPECT_EQ(0, ins.fadeOut);
  EXPECT_EQ(0, ins.vibratoDepth);
  EXPECT_EQ((std::vector<int16_t>{5, 8, 6, -4}), ins.samples[0].values);
}

// XM envelopes (absolute positions, flags) to the player's walk of durations.
TEST(XmReader, EnvelopeForms) {
  struct Point {
    uint16_t x, y;
  };
  struct Case {
    const char* what;
    bool panning;
    std::vector<Point> points;
    uint8_t flags, sustain, loopStart, loopEnd;
    SongEnvelope expected;
  };
  auto env = [](uint8_t last, std::vector<uint16_t> durations, std::vector<uint16_t> values,
                uint8_t sustain = 0xFF, uint8_t loopStart = 0, uint8_t loopEnd = 0xFF) {
    SongEnvelope e;
    e.lastPoint = last;
    for (size_t i = 0; i < durations.size(); ++i) e.duration[i] = durations[i];
    for (size_t i = 0; i < values.size(); ++i) e.value[i] = values[i];
    e.sustainPoint = sustain;
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
    return e;
  };
  const Case cases[] = {
      {"volume off", false, {{0, 10}, {5, 20}}, 0, 0, 0, 0, env(0, {}, {64})},
      {"panning off", true, {{0, 10}, {5, 20}}, 0, 0, 0, 0, env(0, {}, {32})},
      {"one volume point: held, so key-off fades", false, {{0, 40}}, 1, 0, 0, 0, env(1, {1}, {40, 40})},
      {"sustain and loop",
       false,
       {{0, 0}, {4, 64}, {10, 30}},
       7,
       1,
       0,
       2,
       env(2, {4, 6}, {0, 64, 30}, 1, 0, 2)},
      {"sustain past the last point", false, {{0, 0}, {4, 64}}, 3, 5, 0, 0, env(1, {4}, {0, 64})},
      {"loop start after its end", false, {{0, 0}, {4, 64}, {8, 2}}, 5, 0, 2, 1, env(2, {4, 4}, {0, 64, 2})},
      {"positions not rising", false, {{0, 0}, {9, 64}, {3, 2}}, 1, 0, 0, 0, env(2, {9, 1}, {0, 64, 2})},
      {"panning step over 255 ticks", true, {{0, 0}, {400, 64}}, 1, 0, 0, 0, env(1, {255}, {0, 64})},
      {"value over 64", false, {{0, 99}, {2, 10}}, 1, 0, 0, 0, env(1, {2}, {64, 10})},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = handMadeXm();
    const size_t ins = 60 + 276 + 9 + 11;
    const size_t points = ins + (c.panning ? 177 : 129);
    for (size_t i = 0; i < c.points.size(); ++i) {
      f[points + 4 * i] = static_cast<uint8_t>(c.points[i].x);
      f[points + 4 * i + 1] = static_cast<uint8_t>(c.points[i].x >> 8);
      f[points + 4 * i + 2] = static_cast<uint8_t>(c.points[i].y);
      f[points + 4 * i + 3] = 0;
    }
    f[ins + 225 + (c.panning ? 1 : 0)] = static_cast<uint8_t>(c.points.size());
    f[ins + (c.panning ? 230 : 227)] = c.sustain;
    f[ins + (c.panning ? 231 : 228)] = c.loopStart;
    f[ins + (c.panning ? 232 : 229)] = c.loopEnd;
    f[ins + (c.panning ? 234 : 233)] = c.flags;
    Song s;
    ASSERT_EQ("", readXmClean(f, s)) << c.what;
    const SongEnvelope& got = c.panning ? s.instruments[0].panning : s.instruments[0].volume;
    EXPECT_TRUE(got == c.expected) << c.what << ": last point " << int(got.lastPoint) << " sustain "
                                   << int(got.sustainPoint) << " loop " << int(got.loopStart) << ".."
                                   << int(got.loopEnd) << " first duration " << got.duration[0];
  }
}

TEST(XmWriter, LaysOutHeaderPatternAndSampleAsTheFormatDoes) {
  const std::vector<uint8_t> f = handMadeXm();
  Song s;
  ASSERT_EQ("", readXmClean(f, s));
  std::vector<uint8_t> out;
  std::vector<std::string> lossy;
  ASSERT_EQ("", writeXm(s, out, lossy));
  EXPECT_EQ(0, std::memcmp(out.data(), "Extended Module: hand made", 26));
  EXPECT_EQ(0x1A, out[37]);
  EXPECT_EQ(0x0104, u16(out, 58));
  EXPECT_EQ(276u, u32(out, 60));
  EXPECT_EQ(0, u16(out, 74));  // Amiga frequencies
  // The pattern: same packed bytes as laid by hand (full cell unpacked, 0x80 empty).
  const size_t pattern = 60 + 276;
  EXPECT_EQ(9u, u32(out, pattern));
  EXPECT_EQ(2, u16(out, pattern + 5));
  const std::vector<uint8_t> cells = {49, 1, 0x30, 0x0E, 0xC2, 0x80, 0x81, 97, 0x98, 0x0F, 0x03};
  ASSERT_EQ(cells.size(), u16(out, pattern + 7));
  EXPECT_TRUE(std::equal(cells.begin(), cells.end(), out.begin() + pattern + 9));
  // The instrument's envelope as absolute positions and its delta-coded sample.
  const size_t ins = pattern + 9 + cells.size();
  EXPECT_EQ(263u, u32(out, ins));
  EXPECT_EQ(5, u16(out, ins + 129 + 4));
  EXPECT_EQ(20, u16(out, ins + 129 + 8));
  EXPECT_EQ(7, out[ins + 233]);
  EXPECT_EQ(1, out[ins + 235]);
  const size_t sample = ins + 263;
  EXPECT_EQ(4u, u32(out, sample));
  EXPECT_EQ(1u, u32(out, sample + 4));
  EXPECT_EQ(3u, u32(out, sample + 8));
  EXPECT_EQ(static_cast<uint8_t>(-6), out[sample + 13]);
  EXPECT_EQ(1, out[sample + 14]);
  EXPECT_EQ(static_cast<uint8_t>(-3), out[sample + 16]);
  EXPECT_EQ((std::vector<uint8_t>{5, 3, 0xFE, 0xF6}),
            std::vector<uint8_t>(out.begin() + sample + 40, out.end()));
  EXPECT_TRUE(lossy.empty());
}

// XM counts a sample's length and loop in bytes: twice the values for a 16-bit sample.
TEST(XmWriter, SampleLengthAndLoopAreInBytes) {
  struct Case {
    const char* what;
    SongSample sample;
    uint32_t bytesPerValue;
  };
  const Case cases[] = {
      {"8-bit forward", loopedSaw(40), 1},
      {"16-bit forward", loopedSine16(40, false), 2},
      {"16-bit ping-pong", loopedSine16(40, true), 2},
  };
  for (Case c : cases) {
    c.sample.loopStart = 12;  // loop 12 .. 40 of 42 stored values
    Song song = notesSong(3);
    song.instruments[0].samples = {c.sample};
    const std::vector<uint8_t> xm = xmOf(song);
    const XmParts parts = splitXm(xm);
    const std::vector<uint8_t>& header = parts.instruments[0].sampleHeaders[0];
    EXPECT_EQ(42 * c.bytesPerValue, get32(header, 0)) << c.what;
    EXPECT_EQ(12 * c.bytesPerValue, get32(header, 4)) << c.what;
    EXPECT_EQ(28 * c.bytesPerValue, get32(header, 8)) << c.what;
    Song back;
    ASSERT_EQ("", readXmClean(xm, back)) << c.what;
    const SongSample& read = back.instruments[0].samples[0];
    EXPECT_EQ(12u, read.loopStart) << c.what;
    EXPECT_EQ(40u, read.end) << c.what;
    EXPECT_EQ(c.sample.type, read.type) << c.what;
  }
}

TEST(XmMapping, EffectsVolumeCommandsAndTuning) {
  struct Case {
    uint8_t effect, parameter, xmEffect, xmParameter;
  };
  const Case cases[] = {
      {0x00, 0x37, 0x00, 0x37}, {0x0A, 0x0F, 0x0A, 0x0F}, {0x0D, 0x32, 0x0D, 0x32}, {0x0F, 0x1F, 0x0F, 0x1F},
      {0x14, 0x05, 0x14, 0x05}, {0x15, 0x10, 0x15, 0x10}, {0x19, 0x21, 0x19, 0x21}, {0x1B, 0x13, 0x1B, 0x13},
      {0x1D, 0x21, 0x1D, 0x21}, {0x21, 0x14, 0x21, 0x14}, {0x25, 3, 0x0E, 0x13},    {0x26, 4, 0x0E, 0x24},
      {0x27, 1, 0x0E, 0x31},    {0x28, 2, 0x0E, 0x42},    {0x2A, 2, 0x0E, 0x62},    {0x2B, 1, 0x0E, 0x71},
      {0x2C, 8, 0x0E, 0x88},    {0x2D, 3, 0x0E, 0x93},    {0x2E, 5, 0x0E, 0xA5},    {0x2F, 6, 0x0E, 0xB6},
      {0x30, 2, 0x0E, 0xC2},    {0x31, 3, 0x0E, 0xD3},    {0x32, 4, 0x0E, 0xE4},
  };
  for (const Case& c : cases) {
    uint8_t e = 0, p = 0;
    ASSERT_TRUE(xmEffectOf(c.effect, c.parameter, e, p)) << int(c.effect);
    EXPECT_EQ(c.xmEffect, e) << int(c.effect);
    EXPECT_EQ(c.xmParameter, p) << int(c.effect);
    ASSERT_TRUE(songEffectOf(c.xmEffect, c.xmParameter, e, p));
    EXPECT_EQ(c.effect, e);
    EXPECT_EQ(c.parameter, p);
  }
  // Codes without an action, and XM commands the player lacks, are not carried over.
  uint8_t e, p;
  for (uint8_t code : {0x0E, 0x12, 0x1C, 0x20, 0x22, 0x24, 0x29, 0x33, 0x34})
    EXPECT_FALSE(xmEffectOf(code, 1, e, p)) << int(code);
  for (uint8_t xm : {0x12, 0x16, 0x22, 0x23, 0x24}) EXPECT_FALSE(songEffectOf(xm, 1, e, p)) << int(xm);
  EXPECT_FALSE(songEffectOf(0x0E, 0x53, e, p));  // E5y (set fine tune)

  struct Tuning {
    int16_t pitchOffset;
    int8_t relative, fine;
  };
  const Tuning tunings[] = {{0, 0, 0},       {4286, 17, -33}, {-1029, -4, -2},
                            {-1027, -4, -2}, {-1025, -4, 0},  {127, 0, 64},
                            {-128, 0, -64},  {129, 1, -64},   {-12 * 256, -12, 0}};
  for (const Tuning& t : tunings) {
    int8_t r, f;
    xmTuningOf(t.pitchOffset, r, f);
    EXPECT_EQ(t.relative, r) << t.pitchOffset;
    EXPECT_EQ(t.fine, f) << t.pitchOffset;
  }
  for (uint8_t w = 0; w < 4; ++w) EXPECT_EQ(w, waveTableOfXmVibrato(xmVibratoOfWaveTable(w)));
}

// The one thing XM says otherwise, a delayed note with an instrument starting at its sample's
// volume there, is named; the song comes back with FastTracker 2's rules to play it by.
TEST(XmRoundTrip, SongsComeBackFromXmAndMxmUnchanged) {
  for (const Song& song : {effectsSong(true), effectsSong(false), notesSong(3)}) {
    std::vector<uint8_t> xm;
    std::vector<std::string> lossy;
    ASSERT_EQ("", writeXm(song, xm, lossy));
    const bool delayed = song.channels == 4;
    ASSERT_EQ(delayed ? 1u : 0u, lossy.size());
    if (delayed) {
      EXPECT_NE(std::string::npos, lossy[0].find("1 delayed notes")) << lossy[0];
    }
    Song back;
    ASSERT_EQ("", readXmClean(xm, back));
    EXPECT_EQ(kRulesFastTracker2, back.rules & kRulesFastTracker2);
    const Song& expected = song;
    expectSameSong(expected, back);
    std::vector<uint8_t> image;
    ASSERT_EQ("", writeMxm(back, image));
    Song fromImage;
    ASSERT_EQ("", readMxm(image.data(), image.size(), fromImage));
    expectSameSong(expected, fromImage);
  }
}

TEST(XmRoundTrip, LossyDetailsAreNamed) {
  Song s = effectsSong(true);
  s.instruments[1].samples[0].pitchOffset = -1029;
  s.channelPanning[2] = 40;
  s.keepPanning = true;
  s.lowestPitch = -100;
  std::vector<uint8_t> xm;
  std::vector<std::string> lossy;
  ASSERT_EQ("", writeXm(s, xm, lossy));
  ASSERT_EQ(5u, lossy.size());
  Song back;
  ASSERT_EQ("", readXmClean(xm, back));
  EXPECT_EQ(-1028, back.instruments[1].samples[0].pitchOffset);
}

TEST(MxmReader, RefusesImagesThePlayerWouldMisread) {
  std::vector<uint8_t> good;
  ASSERT_EQ("", writeMxm(effectsSong(true), good));
  MxmHeader h;
  std::memcpy(&h, good.data(), sizeof h);
  const uint32_t ins = h.instrumentOffsets[0], pat = h.patternOffsets[0];
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  const Case cases[] = {
      {"magic", [](auto& b) { b[0] = 'X'; }},
      {"33 channels", [&](auto& b) { put32(b, 0x0C, 33); }},
      {"no orders", [&](auto& b) { put32(b, 0x04, 0); }},
      {"restart past the end", [&](auto& b) { put32(b, 0x08, 4); }},
      {"instrument outside", [&](auto& b) { put32(b, 0x150, static_cast<uint32_t>(b.size() - 10)); }},
      {"17 samples", [&](auto& b) { put32(b, ins, 17); }},
      {"pattern outside", [&](auto& b) { put32(b, 0x350, static_cast<uint32_t>(b.size())); }},
      {"no rows", [&](auto& b) { put32(b, pat, 0); }},
      {"channel out of order", [&](auto& b) { b[pat + 4] = 0x23; }},
      {"envelope duration 0",
       [&](auto& b) {
         b[ins + 0x6E] = 0;
         b[ins + 0x6F] = 0;
       }},
      {"envelope of 13 points", [&](auto& b) { b[ins + 0x6A] = 12; }},
      {"sample past the end", [&](auto& b) { put32(b, ins + 0x104, 0x7FFFFFFF); }},
      {"loop start at the end", [&](auto& b) { put32(b, ins + 0x100, 64); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.spoil(bad);
    Song s;
    const std::string e = readMxm(bad.data(), bad.size(), s);
    EXPECT_FALSE(e.empty()) << c.what;
    EXPECT_EQ(std::string::npos, e.find('\n')) << c.what;
  }
  Song s;
  EXPECT_FALSE(readMxm(good.data(), good.size() - 3, s).empty()) << "truncated sample data";
}

// The show's song exported (as demo-xm does, kept pannings settled into set-panning
// effects) and read back renders what the original renders under the show's own rules, once
// the two details XM cannot hold are made equal in the original: pitch offsets on
// 1/128-semitone steps, and the value after a one-shot sample's end (read for interpolation)
// zero. (demo-play plays an XM by FastTracker 2's rules, at its exact frequencies and with a
// delayed note's volume column waiting for the note: the tracker rule tests hold that to
// openmpt123.)
TEST(XmRoundTrip, ShowSongThroughXmRendersTheOriginalSamples) {
  ModuleImage show;
  const std::string e = loadShowModule(show);
  if (!e.empty()) GTEST_SKIP() << e;
  std::vector<uint8_t> xm;
  std::vector<std::string> lossy;
  Song song = show.song;
  ASSERT_EQ("", settleKeptPanning(song, 600 * kRenderRate, lossy));
  ASSERT_EQ("", writeXm(song, xm, lossy));
  for (const std::string& note : lossy) std::printf("note: %s\n", note.c_str());
  ModuleImage exported;
  ASSERT_EQ("", loadModuleBytes(xm, "show.xm", exported));
  EXPECT_EQ(kRulesFastTracker2, exported.rules & kRulesFastTracker2);
  EXPECT_TRUE(hasRule(exported.rules, kRuleExactFrequencies));
  exported.rules = kRulesNone;
  const uint64_t frames = 60 * kRenderRate;
  const std::vector<int16_t> played = renderSong(exported, 0, frames);

  MxmHeader h;
  std::memcpy(&h, show.bytes.data(), sizeof h);
  for (uint32_t i = 0; i < h.instrumentCount; ++i) {
    const uint32_t at = h.instrumentOffsets[i];
    MxmInstrument ins;
    std::memcpy(&ins, show.bytes.data() + at, sizeof ins);
    for (uint32_t k = 0; k < ins.sampleCount; ++k) {
      MxmSampleHeader sh;
      uint8_t* raw = show.bytes.data() + at + sizeof ins + k * sizeof sh;
      std::memcpy(&sh, raw, sizeof sh);
      int8_t r, f;
      xmTuningOf(sh.pitchOffset, r, f);
      sh.pitchOffset = pitchOffsetOf(r, f);
      std::memcpy(raw, &sh, sizeof sh);
      if (!(sh.type & (kSampleLoop | kSamplePingPong)) && sh.end > 0) {  // (an empty one lies on the header)
        const size_t per = (sh.type & kSample16Bit) ? 2 : 1;
        std::memset(show.bytes.data() + h.sampleDataOffsets[sh.dataBlock] + sh.end * per, 0, 2 * per);
      }
    }
  }
  const std::vector<int16_t> original = renderSong(show, 0, frames);
  ASSERT_EQ(original.size(), played.size());
  size_t first = 0;
  while (first < original.size() && original[first] == played[first]) ++first;
  EXPECT_EQ(original.size(), first) << "first difference at frame " << first / 2;
}

// Kept channel panning, which XM cannot say, becomes set-panning effects or panned copies of
// instruments; the settled song renders as the original does.
TEST(XmRoundTrip, KeptPanningIsSettledIntoEffectsAndInstrumentCopies) {
  Song s = notesSong(16);
  s.keepPanning = true;
  std::vector<SongCell>& c = s.patterns[0].cells;        // 2 channels
  c[2 * 1 + 1] = cell(0, 0, 0, kEffectSetPanning, 40);   // row 1, channel 1: panning 40
  c[2 * 2 + 1] = cell(49, 1);                            // a note that keeps it (free effect column)
  c[2 * 3 + 1] = cell(52, 1, 0, kEffectArpeggio, 0x37);  // another, effect column taken
  c[2 * 5 + 1] = cell(52, 1, 0, kEffectNoteDelay, 2);    // a delayed one
  Song settled = s;
  std::vector<std::string> lossy;
  ASSERT_EQ("", settleKeptPanning(settled, 600 * kRenderRate, lossy));
  EXPECT_TRUE(lossy.empty());
  EXPECT_FALSE(settled.keepPanning);
  const std::vector<SongCell>& d = settled.patterns[0].cells;
  EXPECT_TRUE(d[2 * 2 + 1] == cell(49, 1, 0, kEffectSetPanning, 40));
  ASSERT_EQ(2u, settled.instruments.size());
  EXPECT_TRUE(d[2 * 3 + 1] == cell(52, 2, 0, kEffectArpeggio, 0x37));
  EXPECT_TRUE(d[2 * 5 + 1] == cell(52, 2, 0, kEffectNoteDelay, 2));
  EXPECT_EQ(40, settled.instruments[1].samples[0].panning);
  const uint64_t frames = 3 * kRenderRate;
  EXPECT_TRUE(renderSong(imageOf(s), 0, frames) == renderSong(imageOf(settled), 0, frames));
}
