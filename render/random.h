// The single pseudo-random source of the show: eight 32-bit words from a fixed seed,
// never reseeded, so every run draws the same sequence. Main thread only.
#pragma once
#include <cstdint>

struct RandomState {
  uint32_t s[8];
};

extern RandomState Random;

// A value in 0..32767; advances the state.
int32_t NextRandom();

// Puts the state back to the fixed seed (the value it has at start).
void ResetRandom();
