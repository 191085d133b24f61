// Trackers' rules that the readers switch on, each shown by a small module played by our
// player and by openmpt123, and each failing with its rule switched off.
#include <gtest/gtest.h>

#include <cmath>

#include "player/effect_codes.h"
#include "player/mxm_format.h"
#include "player/play_rules.h"
#include "song/module_load.h"
#include "song/song_render.h"
#include "tests/song/mod_builder.h"
#include "tests/song/reference_metrics.h"
#include "tests/song/test_song.h"
#include "tools/files/file_io.h"

namespace {

// A one-channel XM song of 64 rows at speed 6 with the cells given, over two instruments:
// a looping sawtooth and the same sawtooth played once, 2,000 values each.
Song xmSong(const std::vector<std::pair<uint32_t, SongCell>>& cells) {
  Song s;
  initSong(s, true);
  s.channels = 1;
  for (bool loops : {true, false}) {
    SongInstrument ins;
    ins.volume.value[0] = 64;
    ins.panning.value[0] = 32;
    SongSample saw = loopedSaw(2000);
    if (!loops) saw.type = 0;
    ins.samples.push_back(saw);
    s.instruments.push_back(ins);
  }
  SongPattern p;
  p.cells.assign(64, SongCell{});
  for (const auto& [row, c] : cells) p.cells[row] = c;
  s.patterns.push_back(p);
  s.orders = {0};
  return s;
}

// RMS of the mono mix in each span of `rows` rows (speed 6, tempo 125: 0.12 s a row).
std::vector<double> levels(const Wav& w, uint32_t rows, uint32_t spans) {
  std::vector<double> out;
  const size_t span = static_cast<size_t>(0.12 * rows * w.rate);
  for (uint32_t k = 0; k < spans; ++k) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = k * span; f < (k + 1) * span && 2 * f + 1 < w.samples.size(); ++f, ++n) {
      const double m = w.samples[2 * f] + w.samples[2 * f + 1];
      sum += m * m;
    }
    out.push_back(n ? std::sqrt(sum / n) : 0);
  }
  return out;
}

// Frequency of the mono mix between two times, from its rising zero crossings (the
// sawtooth crosses once a cycle), each placed between frames by linear interpolation.
double frequency(const Wav& w, double from, double to) {
  std::vector<double> mono;
  for (size_t f = static_cast<size_t>(from * w.rate);
       f < static_cast<size_t>(to * w.rate) && 2 * f + 1 < w.samples.size(); ++f)
    mono.push_back(w.samples[2 * f] + w.samples[2 * f + 1]);
  double mean = 0;
  for (double v : mono) mean += v / mono.size();
  double first = -1, last = -1;
  size_t crossings = 0;
  for (size_t i = 1; i < mono.size(); ++i) {
    const double a = mono[i - 1] - mean, b = mono[i] - mean;
    if (a < 0 && b >= 0 && b - a < 0.5) {  // a rise, not the sawtooth's drop
      const double at = (i - 1) + (-a) / (b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * w.rate / (last - first) : 0;
}

}  // namespace

TEST(XmRules, VoicesRunAtFastTrackersExactFrequencies) {
  // One held note of a 32-value sawtooth loop at a time, its frequency measured in both
  // renders: the player's rounded step puts it up to 4% low, the exact frequency within
  // 0.02% of the reference's; notes across four octaves, in linear mode. (In period mode
  // the reference plays FastTracker 2's own period table, up to 0.25% above the player's
  // equal-tempered periods, which this rule does not change.)
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  Song song = xmSong({});
  song.instruments[0].samples[0] = loopedSaw(32);
  song.instruments[0].samples[0].pitchOffset = -256;  // a relative note of -1
  const uint8_t notes[4] = {25, 42, 58, 73};
  for (uint32_t k = 0; k < 4; ++k) song.patterns[0].cells[k * 16] = cell(notes[k], 1);
  const std::string path = writeScratch("pitch.xm", xmOf(song));
  Wav theirs;
  ASSERT_EQ("", referenceRender(path, 7.5, theirs, 125));
  for (const bool on : {true, false}) {
    ModuleImage module;
    ASSERT_EQ("", loadModuleFile(path.c_str(), module));
    if (!on) module.rules &= ~kRuleExactFrequencies;
    const Wav ours = wavOf(renderSong(module, 0, 7.5 * kRenderRate), kRenderRate);
    double worst = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      // The middle of each note's 16 rows (1.92 s), clear of its start.
      const double from = 1.92 * k + 0.3, to = 1.92 * (k + 1) - 0.1;
      const double a = frequency(ours, from, to), b = frequency(theirs, from, to);
      worst = std::max(worst, std::abs(a / b - 1));
      std::printf("rule %s, note %u: ours %.3f Hz, openmpt123 %.3f Hz\n", on ? "on" : "off", notes[k], a, b);
    }
    EXPECT_EQ(on, worst < 0.0002) << worst;
  }
}

TEST(XmRules, SampleOffsetPastTheEndIsSilent) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  const Song song = xmSong({{0, cell(49, 1, 0, kEffectSampleOffset, 0x10)},
                            {8, cell(49, 1)},
                            {16, cell(49, 2, 0, kEffectSampleOffset, 0x10)},
                            {24, cell(49, 2)},
                            {32, cell(49, 1, 0, kEffectSampleOffset, 0x07)},
                            {40, cell(49, 1, 0, kEffectSampleOffset, 0x08)}});
  const std::string path = writeScratch("offset.xm", xmOf(song));
  Wav theirs;
  ASSERT_EQ("", referenceRender(path, 6, theirs, 125));
  ModuleImage module;
  ASSERT_EQ("", loadModuleFile(path.c_str(), module));
  const std::vector<double> theirLevels = levels(theirs, 8, 6);
  for (const bool on : {true, false}) {
    ModuleImage module;
    ASSERT_EQ("", loadModuleFile(path.c_str(), module));
    ASSERT_TRUE(hasRule(module.rules, kRuleOffsetPastEndSilent));
    if (!on) module.rules &= ~kRuleOffsetPastEndSilent;
    const Wav render = wavOf(renderSong(module, 0, 6 * kRenderRate), kRenderRate);
    const std::vector<double> ours = levels(render, 8, 6);
    const ReferenceComparison r = compareRenders(render, theirs, 6, 2.5 / 125);
    std::printf("rule %s: %s\n", on ? "on" : "off", r.summary().c_str());
    if (on) {
      EXPECT_GE(r.envelope, kEnvelopeThreshold);
      EXPECT_GE(r.spectrum, kSpectrumThreshold);
    }
    // Silent where the reference is silent (offsets 0x1000 and 0x800 past 2,000 values,
    // looping or not), sounding where it sounds.
    bool same = true;
    for (size_t i = 0; i < ours.size(); ++i) {
      std::printf("rule %s, rows %zu..: ours %.4f, openmpt123 %.4f\n", on ? "on" : "off", 8 * i, ours[i],
                  theirLevels[i]);
      same = same && (ours[i] < 1e-4) == (theirLevels[i] < 1e-4);
    }
    EXPECT_EQ(on, same);
  }
}

TEST(ModRules, LoneInstrumentNumberPlaysTheNotesAfterItAtItsVolume) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  ModSpec m;
  m.samples = {modSaw(512, 0, 512), modSaw(1024, 0, 1024)};
  m.samples[1].volume = 40;
  // Channel 0: the number alone first, then notes without one; channel 1: a note with
  // sample 1, then sample 2's number alone, then notes without a number.
  m.set(0, 0, 0, {0, 1, 0, 0});
  m.set(0, 0, 1, {428, 1, 0, 0});
  for (uint32_t row = 4; row < 64; row += 8)
    m.set(0, row, 0, {row % 16 == 4 ? uint16_t(428) : uint16_t(320), 0, 0, 0});
  m.set(0, 16, 1, {0, 2, 0, 0});
  for (uint32_t row = 24; row < 64; row += 8) m.set(0, row, 1, {339, 0, 0, 0});
  m.set(0, 40, 0, {0, 2, 0, 0});
  const std::string path = writeScratch("lone-instrument.mod", modFile(m));
  for (const bool on : {true, false}) {
    const ReferenceComparison r = CompareWithReference(path, 7, on ? kRulesNone : kRuleLoneInstrumentSelects);
    std::printf("rule %s: %s\n", on ? "on" : "off", r.summary().c_str());
    ASSERT_EQ("", r.skip + r.error);
    EXPECT_EQ(on, r.envelope >= kEnvelopeThreshold && r.spectrum >= kSpectrumThreshold);
  }
}
