// Amiga MOD files (Soundtracker, ProTracker, NoiseTracker and their multi-channel kin) to
// songs in the player's period mode.
//
// Layout: a 20-byte title, 15 or 31 sample headers of 30 bytes (name, length, finetune,
// volume, loop start and loop length, big-endian 16-bit counts of 2-byte words), the song
// length, a restart byte, 128 orders, a 4-byte tag naming the channel count (absent in
// 15-sample files), patterns of 64 rows of 4-byte cells, then the signed 8-bit samples
// (or ModPlug's ADPCM packing, marked "ADPCM"). Ice Tracker files ("MTN\0" or "IT10" at
// offset 1464) have a track count and 128 x 4 track numbers in place of the restart byte and
// orders, and tracks of 64 one-channel rows in place of the patterns. Mod's Grave writes 8
// channels under "M.K.": a file that only 8 channels add up to is read so.
//
// Pitch: a song period is 16 Amiga periods, so ProTracker's period slides (1xx, 2xx, 3xx,
// E1x, E2x) move it by the file's own amounts; ProTracker's C-2 (period 428) is the
// player's note 49. The song plays by ProTracker's periods (kRuleAmigaPeriods): each note
// at its period of the tracker's table for the sample's finetune (pitch offset = finetune
// x 32), each voice at the Amiga clock over its period. Slides stop at ProTracker's limits
// 113 and 856 (widened to the song's own lowest and highest notes, whose pitch the
// player's clamp would otherwise bend). An instrument number alone on a row selects that
// instrument for the notes after it (kRuleLoneInstrumentSelects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"

// Channel pannings: LRRL, each side at 64 of 255 from the centre (half separation).
constexpr uint8_t kModPanLeft = 64;
constexpr uint8_t kModPanRight = 191;

// True when the bytes carry a MOD channel tag at offset 1080 or an Ice Tracker tag at 1464,
// or are a 15-sample Soundtracker file: exactly as long as its header, played patterns and
// samples, or else with printable names, sane sample headers and orders, and patterns that
// fit.
bool looksLikeMod(const uint8_t* bytes, size_t size);

// Reads a MOD file into a song the player can hold (checkSong holds). A file that ends
// inside its sample data still plays: what is there is kept, the rest is silence, and a
// line in `warnings` says so. Empty on success, else one line naming what is malformed.
std::string readMod(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings);

// The song effect and parameter of a MOD effect, by ProTracker's rules; false
// when the player has nothing to do for it (the entry stays without an effect).
bool songEffectOfMod(uint8_t modEffect, uint8_t modParameter, uint8_t& effect, uint8_t& parameter);
