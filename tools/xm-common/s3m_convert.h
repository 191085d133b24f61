// The S3M reader's two halves: the file as read (cells as Scream Tracker stores them) and
// its conversion into the song's patterns with Scream Tracker's effect memory and rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xm-common/song.h"

constexpr uint32_t kS3mRows = 64;
constexpr uint32_t kS3mChannels = 32;
constexpr uint8_t kS3mNoNote = 255, kS3mNoteCut = 254, kS3mNoVolume = 255;
constexpr uint8_t kS3mOrderEnd = 255, kS3mOrderMarker = 254;

struct S3mCell {
    uint8_t note = kS3mNoNote;  // octave << 4 | semitone, 254 = note cut
    uint8_t instrument = 0;     // 1-based, 0 = none
    uint8_t volume = kS3mNoVolume;
    uint8_t command = 0;  // 1 = A .. 26 = Z, 0 = none
    uint8_t info = 0;
};

struct S3mSource {
    std::vector<uint8_t> orders;                // as stored, markers and end included
    std::vector<std::vector<S3mCell>> patterns;  // 64 rows x 32 channels each
    uint8_t songChannel[kS3mChannels];          // song channel of each S3M channel, 0xFF = not played
    std::vector<uint8_t> sampleVolume;          // default volume of each instrument number - 1
    uint8_t globalVolume = 64;
    uint8_t masterVolume = 64;                  // 16..127; the tracker's output level is global volume x master / 64
    bool fastVolumeSlides = false;              // slides act on a row's first tick as well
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
