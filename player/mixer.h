// The mixer: ticks interleaved with voice mixing, 44,100 stereo frames of s32 sums a second.
#pragma once

#include <cstdint>

#include "player/player_state.h"

constexpr uint32_t kOutputRate = 44100;

// Frames per tick at a tempo, unsigned 24.8: 110250 / tempo.
inline uint32_t tickLength_24_8(uint32_t tempo) { return 1411200000u / (50u * tempo); }

// Fills count frames (left, right) at out, running processTick on the frame where each tick
// falls. Silence, with the song held, while the playing flag is clear.
void renderFrames(PlayerState& p, int32_t* out, uint32_t count);

// Mixes all 32 channel records into n frames at out, with no tick inside.
void mixVoices(PlayerState& p, int32_t* out, uint32_t n);
