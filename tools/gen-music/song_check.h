// Listening by numbers: renders the show's song with the player and measures what a
// listener would hear (clipping, loudness, note onsets).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The show's module image: 1 MiB, the stored module at 0, the synthesised samples behind it.
// Empty when a file cannot be read.
std::vector<uint8_t> LoadShowImage(const std::string& modulePath, const std::string& streamPath);

// Mixed sums (left, right interleaved) of the first `frames` frames of the song from order 0.
std::vector<int32_t> RenderSongSums(std::vector<uint8_t>& image, uint32_t frames);

// Onset times in milliseconds of song position, found by the rise of short-time energy of
// the high-passed mono signal against its recent past.
std::vector<double> DetectOnsets(const std::vector<int32_t>& sums);

// The onset nearest to `ms`, or a huge value when there is none.
double NearestOnsetDistance(const std::vector<double>& onsets, double ms);

struct LevelFigures {
  double clippedFraction;  // frames with a sum beyond +-32,500 on either side
  double rmsDbfs;          // after clipping, both channels
};
LevelFigures MeasureLevels(const std::vector<int32_t>& sums, size_t firstFrame, size_t endFrame);

// Writes sums clipped as the sound thread does to a 16-bit stereo WAV.
bool WriteWav(const std::string& path, const std::vector<int32_t>& sums);
