// The S3M (Scream Tracker 3) file format to songs.
//
// Layout: a 96-byte header ("SCRM" at 0x2C; counts, flags, tracker version, sample format,
// global volume, speed, tempo, master volume with the stereo bit, the default-panning
// marker, 32 channel settings), the order list, paragraph pointers (offset / 16) to the
// sample headers and the patterns, and an optional table of 32 channel pannings. Sample
// headers are 80 bytes (type, data pointer, length, loop, volume, packing, flags, C2SPD);
// patterns are 64 packed rows of (channel | what) bytes and the fields they announce.
//
// Pitch: S3M notes play at C2SPD x 2^(semitones from C-4 / 12), as Scream Tracker's own
// truncating period law has it (kRuleScreamPeriods), and its slides move periods. The song
// uses the player's period mode, each sample's C2SPD becoming a pitch offset against 8,363
// Hz, so that slides, vibrato and tone portamento move the same periods Scream Tracker moves
// (one S3M period step is four of the player's). Samples of packing 4 are ModPlug's ADPCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"

// Reads an S3M file of `size` bytes into a song the player can hold (checkSong holds).
// Empty on success, else one line naming what is malformed. What the player cannot play
// the way Scream Tracker does, and a file that ends early (what is missing plays as
// silence), add one line per kind to `warnings`.
std::string readS3m(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings);

// The reader's two halves: the file as read (cells as Scream Tracker stores them) and its
// conversion into the song's patterns with Scream Tracker's effect memory and rules.

constexpr uint32_t kS3mRows = 64;
constexpr uint32_t kS3mChannels = 32;
constexpr uint8_t kS3mNoNote = 255, kS3mNoteCut = 254, kS3mNoVolume = 255;
constexpr uint8_t kS3mOrderEnd = 255, kS3mOrderMarker = 254;
constexpr uint16_t kSchismTracker = 4;  // the tracker id, the top four bits of the version field

struct S3mCell {
  uint8_t note = kS3mNoNote;  // octave << 4 | semitone, 254 = note cut
  uint8_t instrument = 0;     // 1-based, 0 = none
  uint8_t volume = kS3mNoVolume;
  uint8_t command = 0;  // 1 = A .. 26 = Z, 0 = none
  uint8_t info = 0;
};

struct S3mSource {
  std::vector<uint8_t> orders;                 // as stored, markers and end included
  std::vector<std::vector<S3mCell>> patterns;  // 64 rows x 32 channels each
  uint8_t songChannel[kS3mChannels];           // song channel of each S3M channel, 0xFF = not played
  std::vector<uint8_t> sampleVolume;           // default volume of each instrument number - 1
  uint8_t globalVolume = 64;
  uint8_t masterVolume = 64;      // 16..127; the tracker's output level is global volume x master / 64
  bool fastVolumeSlides = false;  // slides act on a row's first tick as well
  // Each command keeps its own parameter memory (D, K and L one, E and F one), where Scream
  // Tracker shares one among D E F I J K L Q R S: files written by Schism Tracker.
  bool separateMemories = false;
};

// One line per kind of thing said, in the order first said.
class Warnings {
 public:
  explicit Warnings(std::vector<std::string>& lines) : lines_(lines) {}
  void add(const std::string& line);

 private:
  std::vector<std::string>& lines_;
};

// Fills the song's orders and patterns from the source (the song's channel count already
// set). Empty on success, else one line.
std::string convertS3mPatterns(const S3mSource& in, Song& song, Warnings& warnings);
