// MOD files laid out byte by byte for the tests and the fuzz seeds: a title, 15 or 31 sample
// headers, orders, a tag, patterns of 64 rows and the sample data, as ProTracker saves them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ModSampleSpec {
  std::vector<int8_t> data;  // an even number of bytes
  uint8_t volume = 64;
  uint8_t finetune = 0;     // the stored nibble: 0..7 up, 8..15 down (-8..-1)
  uint32_t loopStart = 0;   // bytes, a multiple of 2 (as stored: words)
  uint32_t loopLength = 2;  // bytes; 2 = no loop
  bool adpcm = false;       // stored as ModPlug's "ADPCM" packing (the header counts `data`)
};

struct ModCellSpec {
  uint16_t period = 0;  // Amiga period, 0 = no note
  uint8_t sample = 0;   // 1-based, 0 = none
  uint8_t effect = 0, parameter = 0;
};

struct ModSpec {
  std::string title = "test";
  // Empty: a 15-sample Soundtracker file (no tag). "MTN\0" or "IT10": an Ice Tracker file,
  // its four-channel patterns stored as tracks (each distinct channel column once).
  std::string tag = "M.K.";
  uint32_t channels = 4;  // channels of each stored pattern
  std::vector<ModSampleSpec> samples;
  std::vector<uint8_t> orders{0};  // the song's orders; the other slots of 128 stay 0
  uint8_t restart = 127;
  std::vector<std::vector<ModCellSpec>> patterns;  // 64 x channels cells each, row by row
  // Puts a cell into pattern p (growing the pattern list as needed).
  void set(uint32_t p, uint32_t row, uint32_t channel, ModCellSpec cell);
};

// A looping sawtooth of `length` bytes that starts with the zero word ProTracker expects.
ModSampleSpec modSaw(uint32_t length, uint32_t loopStart, uint32_t loopLength);

std::vector<uint8_t> modFile(const ModSpec& spec);
// The tracks of an Ice Tracker file in the order modFile stores them: for each order, the
// four track numbers its channels play.
std::vector<std::vector<uint8_t>> iceTracks(const ModSpec& spec,
                                            std::vector<std::vector<ModCellSpec>>& tracks);

// A four-channel song over two patterns with every ProTracker effect, for seeds and tests.
ModSpec modEffectsSong();
