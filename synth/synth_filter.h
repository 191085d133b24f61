// The synthesiser's filter bank: the 512-tap window, the 32 x 64 cosine matrix and the
// history that each block of 32 band values is added into.
#pragma once
#include <cstdint>

constexpr int kSynthBands = 32;          // subbands, and output values per block
constexpr int kSynthGroupBlocks = 16;    // blocks per group record
constexpr int kSynthWindowLength = 512;  // window taps = history length
constexpr int kSynthDiscarded = 480;     // leading output values dropped (filter delay)

struct SynthState {
  float window[kSynthWindowLength];
  float cosine[kSynthBands][64];
  float history[kSynthWindowLength];
  float groupValues[kSynthGroupBlocks][kSynthBands];
};

// Builds the window and cosine matrix and clears the history.
void synthInit(SynthState& state);

// Adds one block's contribution (32 band values) to the history.
void synthRenderBlock(SynthState& state, const float* values);
