// The nine 8-bit instruments behind the stored module, as designed before encoding: their
// layout in the synthesised sample area and the design of each data block.
#pragma once
#include <cstddef>
#include <vector>

struct InstrumentLayout {
  const char* name;
  int length;   // sample values the module plays
  bool looped;  // a single-cycle waveform played as a loop
};

constexpr int kInstrumentCount = 9;
// In data-block order; each block is followed by a quieter tail to a whole number of blocks.
constexpr InstrumentLayout kInstrumentLayout[kInstrumentCount] = {
    {"bass", 84, true},   {"snare", 1576, false}, {"kick", 2328, false},
    {"bell", 5166, false}, {"openhat", 1033, false}, {"closedhat", 733, false},
    {"clap", 1866, false}, {"lead", 84, true},     {"pad", 84, true},
};

// Bytes a data block occupies: ceil((length + 480) / 32) x 32.
constexpr int InstrumentBlockBytes(int length) { return (length + 480 + 31) / 32 * 32; }

// The designed values of instrument i's whole block (values, then tail), in -127..127.
std::vector<float> DesignInstrument(int i);

// The nine designed blocks one after another (17,408 values), rounded to whole values.
std::vector<float> DesignAllInstruments();
