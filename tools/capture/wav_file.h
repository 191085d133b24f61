// WAV files of 44,100 Hz 16-bit stereo PCM, written whole or not at all.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr uint32_t kWavHeaderBytes = 44;
// Most frames a WAV file can hold: its sizes are 32-bit.
constexpr int64_t kWavMaxFrames = (int64_t{0xFFFFFFFF} - 36) / 4;

struct WavFile {
  std::string path;      // the finished file
  std::string partial;   // where it is written until complete
  std::FILE* file = nullptr;
  int64_t framesDeclared = 0;
  int64_t framesWritten = 0;
};

// A hidden name in the folder of `path` for a file being written: "dir/.name.partial".
std::string PartialName(const std::string& path);

// Creates the partial file and writes the header for exactly `frames` frames
// (0..kWavMaxFrames). False with a one-line reason in `error`.
bool OpenWav(WavFile& wav, const std::string& path, int64_t frames, std::string* error);
// Appends `frames` frames of interleaved left, right values.
bool WriteWavFrames(WavFile& wav, const int16_t* samples, uint32_t frames, std::string* error);
// Closes the file and renames it into place; only when every declared frame was written.
// On any failure the partial file is removed.
bool FinishWav(WavFile& wav, std::string* error);
// Closes and removes the partial file (after a failure elsewhere).
void AbandonWav(WavFile& wav);
