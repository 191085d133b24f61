// The mixer's 32-bit sums clipped into 16-bit output, the same for the stream and offline.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t kPcmLimit = 32500;  // output samples are clipped to +-kPcmLimit

// Offline: a PlayerState of the caller's own (it is large; keep it static or on the heap),
// loadModule, setRules, startSong, then renderFrames in requests of any size and convertToPcm. The
// samples equal those the streaming thread writes for the same song.
int16_t clipSample(int32_t sum);
void convertToPcm(const int32_t* mix, int16_t* out, size_t values);
