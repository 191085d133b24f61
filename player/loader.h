// Loading a module image into the player state, and the start and stop state changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/player_state.h"

// Zeroes the state and, if the image is a usable module, fills it in place: header copy,
// offsets to pointers, one-time delta decoding, wave tables. False = nothing loaded (silent).
// The image must stay allocated and unchanged until the player is done with it.
bool loadModule(PlayerState& p, uint8_t* image, size_t size);

// Delta-coded sample data decoded in place into running sums: all 8-bit data, then all
// 16-bit data, each sum starting from 0. `clamp` (the loader's rule) decodes what lies
// inside the image and leaves the rest; `refuse` changes nothing and returns false when
// the data runs past the image end.
enum class DeltaBounds { clamp, refuse };
bool decodeSampleDeltas(uint8_t* image, size_t size, const MxmHeader& h, DeltaBounds bounds);

// Sets the trackers' rules the song is played by (play_rules.h); ignored while playing.
void setRules(PlayerState& p, PlayRules rules);

// Prepares the song at an order and raises the playing flag last (release); ignored while
// playing or when nothing is loaded.
void startSong(PlayerState& p, uint32_t order);

// Clears the playing flag; position and channels stay. Ignored while stopped.
void stopSong(PlayerState& p);

// The four 256-entry wave tables: sine, ramp up, square, ramp down.
void buildWaveTables(int8_t tables[4][256]);

// The song position (order, row) for progress displays; safe to read from any thread.
struct SongPosition {
  uint32_t order;
  uint32_t row;
};
inline SongPosition songPosition(const PlayerState& p) {
  const uint64_t v = p.publishedPosition.load(std::memory_order_relaxed);
  return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)};
}
inline void publishPosition(PlayerState& p) {
  p.publishedPosition.store(uint64_t{p.currentOrder} << 32 | p.currentRow,
                            std::memory_order_relaxed);
}
