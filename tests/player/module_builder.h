// Builds small MXM modules in memory for the player tests, and steps a player over them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/effect_codes.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "song/mxm_encode.h"

// An entry as the MXM encoder writes it, with setters for the optional groups.
struct TestEntry : MxmEntry {
  TestEntry& vol(uint8_t v) {
    hasVolume = true;
    volume = v;
    return *this;
  }
  TestEntry& fx(uint8_t e, uint8_t p) {
    hasEffect = true;
    effect = e;
    parameter = p;
    return *this;
  }
};
// An entry with a note and an instrument byte; Cell(ch) is an entry with nothing (an empty cell).
inline TestEntry Note(uint8_t channel, uint8_t note, uint8_t instrument) {
  TestEntry e;
  e.channel = channel;
  e.hasNote = true;
  e.note = note;
  e.instrument = instrument;
  return e;
}
inline TestEntry Cell(uint8_t channel) {
  TestEntry e;
  e.channel = channel;
  return e;
}

struct TestSample {
  uint32_t loopStart = 0, end = 0;
  uint8_t type = 0, volume = 64, panning = 128;
  int16_t pitchOffset = 0;
  std::vector<uint8_t> data;  // raw bytes (16-bit values little-endian)
  int dataBlock = -1;         // -1 = its own block; otherwise share this block number
};

struct TestEnvelope {
  uint8_t lastPoint = 0, sustainPoint = 0xFF, loopStart = 0, loopEnd = 0xFF;
  std::vector<std::pair<uint16_t, uint16_t>> points{{0, 64}};  // (duration, value)
};

struct TestInstrument {
  std::vector<TestSample> samples;
  uint8_t sampleMap[96] = {};
  uint16_t fadeOut = 0;
  uint8_t vibratoWaveform = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  TestEnvelope volume;
  TestEnvelope panning{0, 0xFF, 0, 0xFF, {{0, 32}}};
};

using TestRow = std::vector<TestEntry>;
struct TestPattern {
  std::vector<TestRow> rows;
};

struct ModuleBuilder {
  uint32_t channels = 1, restartOrder = 0;
  uint8_t speed = 6, tempo = 125;
  uint16_t flags = kMxmFlagLinear;
  int32_t lowestPitch = -30000, highestPitch = 30000;
  uint8_t panning = 128;
  std::vector<uint8_t> orders{0};
  std::vector<TestPattern> patterns;
  std::vector<TestInstrument> instruments;
  uint32_t sample8Length = 0, sample16Length = 0;  // for delta-coded data

  // One 8-bit instrument playing `data` once (or looping), every note on sample 0.
  static TestInstrument simpleInstrument(std::vector<uint8_t> data, uint8_t type = 0,
                                         uint32_t loopStart = 0, uint32_t end = 0);
  std::vector<uint8_t> build() const;
};

// A loaded player over a built module, stepped by tick or by frame.
struct TestPlayer {
  std::vector<uint8_t> image;
  std::unique_ptr<PlayerState> state = std::make_unique<PlayerState>();

  explicit TestPlayer(const ModuleBuilder& b, bool start = true);
  PlayerState& p() { return *state; }
  ChannelState& ch(uint32_t c = 0) { return state->channels[c]; }
  void tick(int n = 1) {
    while (n-- > 0) processTick(*state);
  }
  // Renders `frames` frames in requests of `chunk` frames.
  std::vector<int32_t> render(uint32_t frames, uint32_t chunk = 1024);
};

// Four channels of notes, slides, vibrato, loops and retriggers over a few rows.
ModuleBuilder busyModule();

// A looping 8-bit sawtooth of 64 values, loud enough to hear in every mix.
std::vector<uint8_t> sawtooth(size_t values);
