// Builds an MXM module image from song parameters, instruments and pattern cells, and pads
// its patterns with silent marker entries to an exact image size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "player/mxm_format.h"

// One cell of a pattern; a field below 0 is absent.
struct BuilderCell {
  int note = -1;        // 1..96, 97 = key-off (with instrument: both bytes present)
  int instrument = -1;  // 0..128, written together with the note
  int volume = -1;      // the whole volume byte
  int effect = -1;      // effect code, written together with the parameter
  int param = 0;
  bool Empty() const { return note < 0 && instrument < 0 && volume < 0 && effect < 0; }
};

struct BuilderPattern {
  int rows = 64;
  // cells[row][channel]
  std::vector<std::vector<BuilderCell>> cells;
};

struct BuilderSample {
  MxmSampleHeader header{};
  uint32_t dataOffset = 0;  // image offset of the data block, 0 = the module start
};

struct BuilderInstrument {
  MxmInstrument record{};  // sampleCount is set from samples
  std::vector<BuilderSample> samples;
};

struct ModuleSpec {
  uint32_t restartOrder = 0;
  uint32_t channelCount = 0;
  uint8_t speed = 6, tempo = 125;
  uint16_t flags = 0;
  uint32_t sampleDataStart = 0, sample8Length = 0, sample16Length = 0;
  int32_t lowestPitch = 0, highestPitch = 0;
  uint8_t panning[32] = {};
  std::vector<uint8_t> orders;
  std::vector<BuilderInstrument> instruments;
  std::vector<BuilderPattern> patterns;
  // Patterns that no order plays; padding goes into them.
  std::vector<int> paddingPatterns;
};

// The encoded size of one pattern (row count, entries and row terminators).
size_t EncodedPatternSize(const BuilderPattern& p, uint32_t channels);

// Writes the image: header, instruments with their sample headers, patterns. The patterns
// end exactly at `patternsEnd` (padding added to the padding patterns); one zero byte follows.
// Returns an empty image and sets `error` when the content does not fit.
std::vector<uint8_t> BuildModule(ModuleSpec spec, uint32_t patternsEnd, std::string& error);
