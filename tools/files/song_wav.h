// A song rendered through the show's player into a WAV file that appears whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "song/song_render.h"

// The same into a 16-bit stereo 44,100 Hz WAV file, written as output_file.h writes (a
// stop signal abandons it). Empty on success, else one line.
std::string renderWav(const ModuleImage& module, uint32_t order, uint64_t frames, const std::string& path);
