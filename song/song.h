// A tracker song in memory, between the MXM module image and the XM file: the one model
// both converters read and write. Effect codes and volume bytes are the MXM ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/effect_codes.h"
#include "player/play_rules.h"

// One pattern cell; 0 in a field means nothing there. An effect 0 with parameter 0 is no
// effect; codes 0x24..0x33 are the extended commands (parameter 0..15).
struct SongCell {
  uint8_t note = 0;        // 1..96, 97 = key-off
  uint8_t instrument = 0;  // 1-based
  uint8_t volume = 0;      // volume-column byte, 0x10 and up
  uint8_t effect = 0;
  uint8_t parameter = 0;
  bool empty() const { return note == 0 && instrument == 0 && volume == 0 && effect == 0 && parameter == 0; }
  bool operator==(const SongCell&) const = default;
};

struct SongPattern {
  uint32_t rows = 64;
  std::vector<SongCell> cells;  // rows x channel count, row by row
};

// The walk of an envelope: points as (duration to the next point, value 0..64).
struct SongEnvelope {
  uint8_t lastPoint = 0;
  uint8_t sustainPoint = 0xFF;  // 0xFF = none
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0xFF;  // 0xFF = no loop
  uint16_t duration[12] = {};
  uint16_t value[12] = {};
  bool operator==(const SongEnvelope&) const = default;
};

struct SongSample {
  uint32_t loopStart = 0;
  uint32_t end = 0;  // loop end when looping, else the length
  uint8_t type = 0;  // MXM sample type bits: 16-bit, loop, ping-pong
  uint8_t volume = 64;
  uint8_t panning = 128;
  int16_t pitchOffset = 0;  // relative note x 256 + fine tune, 1/256 semitone
  // The stored values: at least `end`; a looping sample may carry the values after its
  // loop end that interpolation reads. 8-bit samples hold -128..127.
  std::vector<int16_t> values;
  bool operator==(const SongSample&) const = default;
};

struct SongInstrument {
  uint8_t sampleMap[96] = {};
  uint16_t fadeOut = 0;
  uint8_t vibratoWaveform = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  SongEnvelope volume;
  SongEnvelope panning;
  std::vector<SongSample> samples;
  bool operator==(const SongInstrument&) const = default;
};

// A stereo sample's two channels (ModPlug's stereo samples in XM files): the sample itself
// (`sample` of instrument `instrument`, both 0-based) holds their mix, which plays without
// kRuleStereoSamples; `left` and `right` are as long as its values.
struct SongStereo {
  uint32_t instrument = 0, sample = 0;
  std::vector<int16_t> left, right;
  bool operator==(const SongStereo&) const = default;
};

struct Song {
  std::string name;
  uint32_t channels = 1;
  std::vector<uint8_t> orders;
  uint32_t restartOrder = 0;
  uint8_t speed = 6, tempo = 125;
  bool linear = true;
  bool keepPanning = false;  // an instrument does not set the sample's panning
  // The trackers' rules the song is played by (play_rules.h), set by its format's reader.
  // An MXM image does not carry them: the module's loader hands them to the player.
  PlayRules rules = kRulesNone;
  int32_t lowestPitch = 0, highestPitch = 0;
  uint8_t channelPanning[32] = {};
  std::vector<SongPattern> patterns;  // indexed by pattern number
  std::vector<SongInstrument> instruments;
  std::vector<SongStereo> stereoSamples;  // in instrument and sample order
};

// Limits of the player (and of the XM format, which shares them).
constexpr uint32_t kSongMaxChannels = 32;
constexpr uint32_t kSongMaxInstruments = 128;
constexpr uint32_t kSongMaxSamples = 16;  // per instrument
constexpr uint32_t kSongMaxSampleBlocks = 2048;
constexpr uint32_t kSongMaxPatterns = 256;
constexpr uint32_t kSongMaxOrders = 256;
constexpr size_t kSongMaxImageBytes = size_t{16} << 20;

// Pitch clamps given to songs from formats that have none, in the song's pitch mode.
int32_t defaultLowestPitch(bool linear);
int32_t defaultHighestPitch(bool linear);

// An empty song of the given size with default settings (centre panning, pitch clamps).
void initSong(Song& song, bool linear);

// Checks that the song is one the player can hold and play safely. Empty = fine, else one
// line saying what is wrong.
std::string checkSong(const Song& song);

// printf-style formatting of one message line.
std::string formatLine(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// True for the effect codes that have an action in the player; the others do nothing and
// are dropped from songs, so that equal songs compare equal.
bool effectActs(uint8_t code);
