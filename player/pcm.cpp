// Clipping of the mixer's sums into 16-bit output, shared by the stream and the offline tools.
#include "player/pcm.h"

int16_t clipSample(int32_t sum) {
  return static_cast<int16_t>(sum < -kPcmLimit ? -kPcmLimit : sum > kPcmLimit ? kPcmLimit : sum);
}

void convertToPcm(const int32_t* mix, int16_t* out, size_t values) {
  for (size_t i = 0; i < values; ++i) out[i] = clipSample(mix[i]);
}
