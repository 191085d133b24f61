// The show's ten instruments: envelopes, fade-out, auto-vibrato and the sample headers
// that point at the synthesised data blocks.
#pragma once
#include <vector>

#include "tools/gen-music/module_builder.h"

// Instrument numbers as the patterns use them.
enum Instrument {
  kBass = 1, kSnare, kKick, kBell, kOpenHat, kClosedHat, kClap, kLead, kPad, kSpare,
};

constexpr uint32_t kSampleDataStart = 30438;  // also where the stored module ends
constexpr uint32_t kSampleDataBytes = 16929;  // the stored zero byte and the synthesised part

std::vector<BuilderInstrument> MakeInstruments();
