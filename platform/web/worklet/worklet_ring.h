// Inside the audio worklet's backend: how its render callback plays the stream ring.
#pragma once
#include <cstdint>

// Copies the next `frames` frames of the ring from the play position into `out` (16-bit
// stereo, left first) and moves the play position on; silence while no stream plays.
void PlayWorkletRing(int16_t* out, uint32_t frames);
