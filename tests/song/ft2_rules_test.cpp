// FastTracker 2's playing rules as the XM reader switches them on: for each rule a small XM
// that shows it, played by demo-play and by openmpt123 (a black box), which must agree, and
// played in process with that rule switched off, which must not.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "player/loader.h"
#include "player/mxm_format.h"
#include "player/sequencer.h"
#include "tests/song/reference_metrics.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

constexpr uint8_t C3 = 37, C4 = 49, E4 = 53, G4 = 56, C5 = 61, C6 = 73, OFF = kNoteKeyOff;

SongInstrument instrument(SongSample sample, uint16_t fadeOut = 0) {
  SongInstrument ins;
  ins.samples.push_back(std::move(sample));
  ins.volume.value[0] = 64;
  ins.panning.value[0] = 32;
  ins.fadeOut = fadeOut;
  return ins;
}

SongSample saw(uint8_t volume = 64, int16_t pitchOffset = 0) {
  SongSample s = loopedSaw(32);
  s.volume = volume;
  s.pitchOffset = pitchOffset;
  return s;
}

// A quiet sine, for the rules that change only a pitch (heard beside a beat); a period of
// `length` values puts C-4 at 8,363 / length Hz.
SongSample sine(int16_t pitchOffset = 0, uint32_t length = 32) {
  SongSample s = loopedSine16(length, false);
  s.volume = 24;
  s.pitchOffset = pitchOffset;
  return s;
}

// A volume envelope that falls from 64 to 32 over 4 ticks, holds there while the key is
// down, and then falls to 0 over 12 ticks.
SongInstrument sustained(uint16_t fadeOut) {
  SongInstrument ins = instrument(saw(), fadeOut);
  SongEnvelope& e = ins.volume;
  e.lastPoint = 2;
  e.sustainPoint = 1;
  e.duration[0] = 4;
  e.duration[1] = 12;
  e.value[0] = 64;
  e.value[1] = 32;
  e.value[2] = 0;
  return ins;
}

// The cycle of cells (row, cell) on channel 0, played `repeats` times in one pattern of
// `cycle` rows each time round. For the rules that change only a pitch, a `beat` channel
// beside it strikes a noise burst every third row, so that the loudness has a shape.
Song ruleSong(std::vector<SongInstrument> instruments, uint32_t cycle,
              const std::vector<std::pair<uint32_t, SongCell>>& cells, bool beat = false,
              uint32_t repeats = 4) {
  Song s;
  initSong(s, true);
  s.channels = beat ? 2 : 1;
  s.instruments = std::move(instruments);
  const uint8_t noise = static_cast<uint8_t>(s.instruments.size() + 1);
  if (beat) s.instruments.push_back(instrument(noiseBurst(4000)));
  SongPattern pat;
  pat.rows = cycle * repeats;
  pat.cells.assign(size_t{pat.rows} * s.channels, SongCell{});
  for (uint32_t k = 0; k < repeats; ++k) {
    for (const auto& [row, c] : cells) pat.cells[(k * cycle + row) * s.channels] = c;
  }
  for (uint32_t row = 0; beat && row < pat.rows; row += 3) pat.cells[row * 2 + 1] = cell(C4, noise);
  s.patterns.push_back(pat);
  s.orders = {0};
  return s;
}

// A one-shot rising ramp of 8,000 values: where it starts shows in its level.
SongSample ramp() {
  SongSample s;
  s.end = 8000;
  for (uint32_t i = 0; i < s.end; ++i) s.values.push_back(static_cast<int16_t>(i * 250 / s.end - 125));
  return s;
}

struct RuleCase {
  const char* name;
  PlayRules rule;
  Song song;
};

std::vector<RuleCase> ruleCases() {
  const SongInstrument plain = instrument(saw()), quiet = instrument(saw(24));
  std::vector<RuleCase> cases;
  // The volume column waits for the delayed note; an instrument number gives the note its
  // sample's volume on that tick; no instrument keeps the channel's.
  cases.push_back({"note delay: the volume column and the defaults", kRuleFt2NoteDelay,
                   ruleSong({plain, quiet}, 12,
                            {{0, cell(C4, 1, 0x50)},
                             {2, cell(C4, 2, 0, kEffectNoteDelay, 3)},
                             {4, cell(C4, 1, 0x18, kEffectNoteDelay, 4)},
                             {6, cell(C4, 1)},
                             {8, cell(C4, 0, 0x20, kEffectNoteDelay, 3)},
                             {10, cell(C4, 2, 0x50, kEffectNoteDelay, 2)}})});
  // A delay without a note plays the last note again on its tick, after a key-off too (an
  // envelope with sustain starts over), with its volume column only then; a number alone
  // takes the new instrument's envelope and the playing sample's volume.
  cases.push_back({"note delay: note memory, envelopes on and off, sustain", kRuleFt2NoteDelay,
                   ruleSong({sustained(0x400), plain}, 12,
                            {{0, cell(C4, 1)},
                             {1, cell(OFF, 0)},
                             {3, cell(0, 0, 0, kEffectNoteDelay, 3)},
                             {5, cell(OFF, 0)},
                             {6, cell(C4, 2, 0x20)},
                             {8, cell(0, 0, 0x18, kEffectNoteDelay, 4)},
                             {9, cell(0, 0, 0x50, kEffectNoteDelay, 4)},
                             {10, cell(0, 1, 0, kEffectNoteDelay, 3)},
                             {11, cell(0, 0, 0x18, kEffectNoteDelay, 4)}})});
  // K00 beside a note: the key is released and the note does not play.
  cases.push_back({"key-off K00 beside a note, and Kxx", kRuleFt2KeyOffWithNote,
                   ruleSong({instrument(sine())}, 12,
                            {{0, cell(C4, 1)},
                             {2, cell(0, 0, 0, kEffectKeyOff, 0)},
                             {4, cell(C5, 1, 0, kEffectKeyOff, 0)},
                             {6, cell(C3, 1)},
                             {7, cell(0, 0, 0, kEffectKeyOff, 3)},
                             {8, cell(C5, 1, 0, kEffectKeyOff, 0)}})});
  // Instrument 9 lies beyond the song's two, instrument 2 has no samples: a note with
  // either is silent, and so are the notes after it without a number.
  {
    SongInstrument empty = plain;
    empty.samples.clear();
    cases.push_back({"an instrument number that names no instrument", kRuleFt2EmptyInstrument,
                     ruleSong({plain, empty}, 16,
                              {{0, cell(C4, 1)},
                               {2, cell(E4, 9)},
                               {4, cell(C4, 1)},
                               {6, cell(0, 2)},
                               {8, cell(G4, 0)},
                               {10, cell(C4, 1)},
                               {12, cell(C5, 2)}})});
  }
  // After a key-off, a number alone brings the note back to its sustain level.
  cases.push_back({"an instrument number alone after note-off, fade-out and sustain",
                   kRuleFt2InstrumentRekeys,
                   ruleSong({sustained(0x800)}, 12, {{0, cell(C4, 1)}, {2, cell(OFF, 0)}, {6, cell(0, 1)}})});
  // With a relative note of +24, B-7 (1-based 95 + 24 = 119) plays and C-8 (96 + 24 = 120)
  // does not; neither does a tone portamento's target there. The sine's long period keeps
  // those notes below 500 Hz.
  const SongInstrument high = instrument(sine(24 * 256, 1024));
  cases.push_back({"notes outside the playable range", kRuleFt2NoteRange,
                   ruleSong({high}, 16,
                            {{0, cell(C6, 1)},
                             {2, cell(96, 1)},
                             {4, cell(95, 1)},
                             {6, cell(C5, 0)},
                             {8, cell(96, 0)},
                             {12, cell(C6, 1)},
                             {14, cell(96, 1)}},
                            true)});
  // After a key-off, a note outside the range with an instrument number still presses the
  // key again: the envelope and the fade-out start over on the note that was playing.
  {
    SongInstrument fading = sustained(0x400);
    fading.samples[0] = sine(24 * 256, 1024);
    cases.push_back(
        {"a note outside the range, and its fade-out", kRuleFt2NoteRange,
         ruleSong({fading}, 16, {{0, cell(C5, 1)}, {2, cell(OFF, 0)}, {6, cell(96, 1)}, {10, cell(OFF, 0)}},
                  true)});
  }
  cases.push_back({"tone portamento towards a note outside the range", kRuleFt2NoteRange,
                   ruleSong({high}, 16,
                            {{0, cell(C5, 1)},
                             {2, cell(96, 0, 0, kEffectTonePortamento, 0x40)},
                             {6, cell(90, 0, 0, kEffectTonePortamento, 0x40)},
                             {10, cell(96, 0, 0, kEffectTonePortamento, 0x40)}},
                            true)});
  // A new note leaves the target: 3xx without a note slides back to the last one given.
  cases.push_back({"tone portamento: the target outlives new notes", kRuleFt2PortamentoTargetKept,
                   ruleSong({high}, 16,
                            {{0, cell(C4, 1)},
                             {2, cell(C6, 0, 0, kEffectTonePortamento, 0x40)},
                             {6, cell(C5, 1)},
                             {8, cell(0, 0, 0, kEffectTonePortamento, 0x40)},
                             {12, cell(C6 + 12, 1)},
                             {13, cell(0, 0, 0, kEffectTonePortamento, 0x20)}},
                            true)});
  // 9xx without a note sets the memory that the next 900 uses.
  cases.push_back({"sample offset memory", kRuleFt2OffsetMemory,
                   ruleSong({instrument(ramp())}, 16,
                            {{0, cell(C4, 1, 0, kEffectSampleOffset, 0x10)},
                             {2, cell(C4, 1, 0, kEffectSampleOffset, 0)},
                             {4, cell(0, 0, 0, kEffectSampleOffset, 0x08)},
                             {6, cell(C4, 1, 0, kEffectSampleOffset, 0)},
                             {8, cell(C4, 1)},
                             {10, cell(0, 0, 0, kEffectSampleOffset, 0x18)},
                             {12, cell(C4, 1, 0, kEffectSampleOffset, 0)}})});
  // Volume column F2 beside 301: two slides a tick at F2's speed, not 301's.
  cases.push_back({"double tone portamento", kRuleFt2VolumePortamentoSpeed,
                   ruleSong({instrument(sine())}, 16,
                            {{0, cell(C3, 1)},
                             {1, cell(C6, 0, kVolumeTonePortamento | 2, kEffectTonePortamento, 0x01)},
                             {2, cell(0, 0, kVolumeTonePortamento, kEffectTonePortamento, 0)},
                             {3, cell(0, 0, kVolumeTonePortamento, kEffectTonePortamento, 0)},
                             {8, cell(C6, 1)},
                             {9, cell(C3, 0, kVolumeTonePortamento | 1, kEffectTonePortamento, 0x02)},
                             {10, cell(0, 0, kVolumeTonePortamento, kEffectTonePortamento, 0)}},
                            true)});
  return cases;
}

ReferenceComparison withoutRule(const std::vector<uint8_t>& xm, const std::string& name, PlayRules rule,
                                const Wav& theirs, double seconds) {
  ModuleImage m;
  EXPECT_EQ("", loadModuleBytes(xm, name, m));
  m.rules &= ~rule;
  const Wav ours = wavOf(renderSong(m, 0, static_cast<uint64_t>(seconds * kRenderRate)), kRenderRate);
  return compareRenders(ours, theirs, seconds, 2.5 / m.song.tempo);
}

bool agrees(const ReferenceComparison& r) {
  return r.envelope >= kEnvelopeThreshold && r.spectrum >= kSpectrumThreshold;
}

}  // namespace

TEST(FastTracker2Rules, EachRuleAgreesWithOpenmptAndNotWithoutItsSwitch) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  int n = 0;
  for (const RuleCase& c : ruleCases()) {
    const std::string name = "ft2-rule-" + std::to_string(++n) + ".xm";
    const std::vector<uint8_t> xm = xmOf(c.song);
    const std::string path = writeScratch(name, xm);
    ModuleImage image;
    ASSERT_EQ("", loadModuleBytes(xm, name, image)) << c.name;
    ASSERT_TRUE(image.rules & c.rule) << c.name << ": the XM reader sets the rule";
    const double seconds = static_cast<double>(measureSong(image, 0, 60 * kRenderRate).frames) / kRenderRate;
    const ReferenceComparison on = CompareWithReference(path, seconds);
    ASSERT_EQ("", on.skip + on.error) << c.name;
    Wav theirs;
    ASSERT_EQ("", referenceRender(path, seconds, theirs, image.song.tempo)) << c.name;
    const ReferenceComparison off = withoutRule(xm, name, c.rule, theirs, seconds);
    std::printf("%-58s on: %s\n%-58s off: %s\n", c.name, on.summary().c_str(), "", off.summary().c_str());
    EXPECT_TRUE(agrees(on)) << c.name << ": " << on.summary();
    EXPECT_FALSE(agrees(off)) << c.name << " (switched off): " << off.summary();
  }
}

namespace {

// A volume envelope falling from 64 to 0 over 24 ticks, without sustain.
SongInstrument decaying() {
  SongInstrument ins = instrument(saw());
  SongEnvelope& e = ins.volume;
  e.lastPoint = 1;
  e.duration[0] = 24;
  e.value[0] = 64;
  e.value[1] = 0;
  return ins;
}

std::vector<std::pair<const char*, Song>> plainCases() {
  const SongInstrument plain = instrument(saw());
  return {
      {"volume fade-out, note-off with fade-out and with sustain",
       ruleSong({sustained(0x100), sustained(0xFFF), decaying(), plain}, 32,
                {{0, cell(C4, 1)},
                 {4, cell(OFF, 0)},
                 {8, cell(C4, 2)},
                 {10, cell(OFF, 0)},
                 {12, cell(C4, 3)},
                 {13, cell(OFF, 0)},
                 {16, cell(C4, 4)},
                 {18, cell(OFF, 0)},
                 {20, cell(C4, 1)},
                 {21, cell(0, 0, 0, kEffectKeyOff, 3)}})},
      {"envelope reset by a new note",
       ruleSong({decaying()}, 16,
                {{0, cell(C4, 1)}, {2, cell(C5, 0)}, {4, cell(C4, 1)}, {6, cell(0, 1)}, {10, cell(C3, 0)}})},
      {"portamento without resetting the envelope",
       ruleSong({decaying()}, 16,
                {{0, cell(C4, 1)},
                 {2, cell(C5, 0, 0, kEffectTonePortamento, 0x20)},
                 {6, cell(C4, 1)},
                 {8, cell(C3, 1, 0, kEffectTonePortamento, 0x20)}})},
      {"fade-out of a new instrument", ruleSong({sustained(0x800), sustained(0x100)}, 32,
                                                {{0, cell(C4, 1)},
                                                 {2, cell(C4, 2)},
                                                 {4, cell(OFF, 0)},
                                                 {16, cell(C4, 1)},
                                                 {18, cell(0, 2)},
                                                 {20, cell(OFF, 0)}})},
  };
}

}  // namespace

// Rules of FastTracker 2 in which our plain player already does as the tracker does: no
// switch, held to openmpt123 all the same.
TEST(FastTracker2Rules, RulesThePlainPlayerFollowsAgreeWithOpenmpt) {
  if (const std::string skip = referencePlayerMissing(); !skip.empty()) GTEST_SKIP() << skip;
  int n = 0;
  for (const auto& [name, song] : plainCases()) {
    const std::string file = "ft2-plain-" + std::to_string(++n) + ".xm";
    const std::vector<uint8_t> xm = xmOf(song);
    const std::string path = writeScratch(file, xm);
    ModuleImage image;
    ASSERT_EQ("", loadModuleBytes(xm, file, image)) << name;
    const double seconds = static_cast<double>(measureSong(image, 0, 60 * kRenderRate).frames) / kRenderRate;
    const ReferenceComparison r = CompareWithReference(path, seconds);
    ASSERT_EQ("", r.skip + r.error) << name;
    std::printf("%-58s %s\n", name, r.summary().c_str());
    EXPECT_TRUE(agrees(r)) << name << ": " << r.summary();
  }
}

// Tick by tick, as the XM reader's rules play it: a delayed note with an instrument starts at
// its sample's volume (40) on the delay's tick, and its volume column waits for it; one as
// long as the row never plays; one without an instrument keeps the channel's volume.
TEST(FastTracker2Rules, DelayedNotesTakeTheirEntryOnTheDelaysTick) {
  Song s = ruleSong({instrument(saw(40))}, 6,
                    {{0, cell(C4, 1, 0, kEffectNoteDelay, 3)},
                     {1, cell(0, 0, 0, kEffectSetVolume, 20)},
                     {2, cell(C5, 1, 0, kEffectNoteDelay, 4)},
                     {3, cell(C4, 1, 0x30, kEffectNoteDelay, 1)},
                     {4, cell(C4, 0, 0, kEffectNoteDelay, 2)},
                     {5, cell(0, 0, 0x18, kEffectNoteDelay, 2)}},
                    false, 1);
  s.speed = 4;
  ModuleImage image;
  ASSERT_EQ("", loadModuleBytes(xmOf(s), "delays.xm", image));
  ASSERT_EQ(kRulesFastTracker2, image.rules & kRulesFastTracker2);
  auto state = std::make_unique<PlayerState>();
  PlayerState& p = *state;
  ASSERT_TRUE(loadModule(p, image.bytes.data(), image.size));
  setRules(p, image.rules);
  startSong(p, 0);
  // Channel volume on each tick of the six rows; the starts of the voice (position reset).
  const std::vector<int> expected = {0,  0,  0,  40, 20, 20, 20, 20, 20, 20, 20, 20,
                                     20, 32, 32, 32, 32, 32, 32, 32, 32, 32, 8,  8};
  const std::string starts = "...S.........S....S...S.";
  std::vector<int> volumes;
  std::string restarts;
  p.channels[0].restartRequest = kNoRestart;
  for (size_t t = 0; t < expected.size(); ++t) {
    processTick(p);
    volumes.push_back(p.channels[0].channelVolume);
    restarts += p.channels[0].restartRequest == 0 ? 'S' : '.';
    p.channels[0].restartRequest = kNoRestart;  // as the mixer takes it
  }
  EXPECT_EQ(expected, volumes);
  EXPECT_EQ(starts, restarts);
}
