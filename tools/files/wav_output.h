// WAV files of 44,100 Hz 16-bit stereo PCM through the tools' one output path.
#pragma once

#include <cstdint>
#include <string>

#include "tools/files/output_file.h"

constexpr uint32_t kWavRate = 44100;
constexpr uint32_t kWavHeaderBytes = 44;
// Most frames a WAV file can hold: its sizes are 32-bit.
constexpr uint64_t kWavMaxFrames = (uint64_t{0xFFFFFFFF} - 36) / 4;

// Opens `out` for `path` and writes the header of exactly `frames` frames; the caller
// writes them (left, right, ... as 16-bit little-endian values) and commits. Empty on
// success, else one line.
std::string openWavOutput(OutputFile& out, const std::string& path, uint64_t frames);
