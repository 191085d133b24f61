// The XM (FastTracker 2 extended module, version 1.04) file format to songs and back.
//
// Layout: a 60-byte fixed part ("Extended Module: ", name, 0x1A, tracker, version), the
// header (size field, counts, flags, speed, BPM, 256 orders), patterns (9-byte header and
// packed cells), instruments (header with note map, envelopes as absolute tick positions,
// auto-vibrato and fade-out; 40-byte sample headers; delta-coded sample data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "song/song.h"

// Reads an XM file of `size` bytes (versions 1.02 to 1.04) into a song the player can hold
// (checkSong holds). A file that ends early keeps what it holds whole and plays the rest
// as silence, with one warning. Empty on success, else one line naming what is malformed
// or beyond the player's limits.
std::string readXm(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings);

// Writes the song as an XM file. Song details XM cannot hold exactly are kept as close
// as the format allows and each is described by one line in `lossy`. Empty on success,
// else one line (for example a pattern longer than 256 rows).
std::string writeXm(const Song& song, std::vector<uint8_t>& file, std::vector<std::string>& lossy);

// XM effect and parameter of a song cell's effect, or false when XM has no equivalent.
bool xmEffectOf(uint8_t effect, uint8_t parameter, uint8_t& xmEffect, uint8_t& xmParameter);
// Song effect code and parameter of an XM effect (0x0E x y: the extended commands), or
// false when the player has no such command.
bool songEffectOf(uint8_t xmEffect, uint8_t xmParameter, uint8_t& effect, uint8_t& parameter);

// Calls `visit` for each cell of the song in the order it plays, following the orders (each
// pattern's cells on every playing, `first` on its first), with the cell's channel and the
// speed in force on its row (set-speed effects followed; jumps and breaks are not).
void followOrders(
    Song& song,
    const std::function<void(SongCell& cell, uint32_t channel, uint32_t speed, bool first)>& visit);

// FastTracker 2 plays an arpeggio's note itself on the row's first tick and, on tick t after
// it, offset (speed - t) mod 3 of (0, x, y); our player plays offset (counter + t) mod 3,
// its counter running on every arpeggio tick from the note's start. Where the speed is a
// multiple of 3 and the counter starts the row at 0, the two are the same with x and y
// swapped: this swaps them in such cells (the reader and the writer both, so the two
// players sound alike and a song comes back from XM unchanged). Elsewhere the orders differ
// in some ticks and the cells are left as they are.
void swapTrackerArpeggios(Song& song);

// XM auto-vibrato types (sine, square, ramp down, ramp up) to the player's wave tables
// (sine, ramp up, square, ramp down) and back.
uint8_t waveTableOfXmVibrato(uint8_t xmType);
uint8_t xmVibratoOfWaveTable(uint8_t table);

// Pitch offset (1/256 semitone) to XM relative note and fine tune (1/128 semitone), the
// fine tune rounded to nearest, ties to even; and back.
void xmTuningOf(int16_t pitchOffset, int8_t& relativeNote, int8_t& fineTune);
int16_t pitchOffsetOf(int8_t relativeNote, int8_t fineTune);
