// MXM module images to songs and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"

// Reads an MXM image of `size` bytes (not changed; delta-coded sample data is decoded in a
// copy) and checks everything the player would follow: records and sample data inside the
// image, patterns well formed, envelopes walkable. Empty on success, else one line.
std::string readMxm(const uint8_t* image, size_t size, Song& song);

// Lays the song out as an MXM image: header, instruments, patterns, then one plain (not
// delta-coded) data block per sample, each followed by the two values interpolation reads
// past its end. Empty on success, else one line (checkSong, or an image over 16 MiB).
std::string writeMxm(const Song& song, std::vector<uint8_t>& image);
