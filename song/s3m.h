// The S3M (Scream Tracker 3) file format to songs.
//
// Layout: a 96-byte header ("SCRM" at 0x2C; counts, flags, tracker version, sample format,
// global volume, speed, tempo, master volume with the stereo bit, the default-panning
// marker, 32 channel settings), the order list, paragraph pointers (offset / 16) to the
// sample headers and the patterns, and an optional table of 32 channel pannings. Sample
// headers are 80 bytes (type, data pointer, length, loop, volume, packing, flags, C2SPD);
// patterns are 64 packed rows of (channel | what) bytes and the fields they announce.
//
// Pitch: S3M notes play at C2SPD x 2^(semitones from C-4 / 12), and its slides move
// periods. The song uses the player's period mode, each sample's C2SPD becoming a pitch
// offset against 8,363 Hz, so that slides, vibrato and tone portamento move the same
// periods Scream Tracker moves (one S3M period step is four of the player's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/xm-common/song.h"

// Reads an S3M file of `size` bytes into a song the player can hold (checkSong holds).
// Empty on success, else one line naming what is malformed. What the player cannot play
// the way Scream Tracker does, and a file that ends early (what is missing plays as
// silence), add one line per kind to `warnings`.
std::string readS3m(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings);
