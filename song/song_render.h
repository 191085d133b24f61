// The song through the show's own player offline: its length up to the first loop, and
// its samples (same mixer, same clipping as the sound stream) into memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/player_state.h"
#include "song/module_load.h"

constexpr uint32_t kRenderRate = 44100;

struct SongLength {
  uint64_t frames = 0;  // from the start to the first row played a second time
  bool looped = false;  // false: the song ran to `limit` frames without looping
};

// Plays the song from `order` on a player of its own (the image is copied) until it loops:
// a row is played again not because of a pattern loop, or the song goes from its last
// order back to an earlier one.
SongLength measureSong(const ModuleImage& module, uint32_t order, uint64_t limit);

// Runs the song like measureSong, calling `onRow` after each row has been read and run,
// with the frame on which that row starts.
SongLength walkSong(const ModuleImage& module, uint32_t order, uint64_t limit,
                    const std::function<void(const PlayerState&, uint64_t frame)>& onRow);

// For a song whose notes keep the channel panning (which XM cannot say): plays it from
// order 0 and gives each note with an instrument that would otherwise change the panning a
// set-panning effect holding the kept value (or, when its effect column is taken, a copy of
// its instrument panned there), then clears the flag. Notes reached with different
// pannings, or left without a free instrument number, are counted in `lossy`.
// Empty on success, else one line.
std::string settleKeptPanning(Song& song, uint64_t limit, std::vector<std::string>& lossy);

// Renders `frames` stereo frames from `order`, handing 16-bit interleaved blocks to `sink`
// (return false there to stop). The image is copied; the module itself is unchanged.
void renderSong(const ModuleImage& module, uint32_t order, uint64_t frames,
                const std::function<bool(const int16_t* pcm, uint32_t frames)>& sink);
std::vector<int16_t> renderSong(const ModuleImage& module, uint32_t order, uint64_t frames);
