// ModPlug's 4-bit ADPCM samples decoded: a wrapping 8-bit sum of table steps.
#include "song/adpcm.h"

#include <algorithm>

void decodeAdpcm(const uint8_t* data, size_t have, uint32_t values, std::vector<int16_t>& out) {
  out.assign(values, 0);
  const size_t n = std::min<size_t>(values, adpcmValuesHeld(have));
  const uint8_t* codes = data + kAdpcmTableBytes;
  uint8_t sum = 0;  // unsigned, so that the wrap is defined
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = codes[i / 2];
    sum = static_cast<uint8_t>(sum + data[(i & 1) ? b >> 4 : b & 15]);
    out[i] = static_cast<int8_t>(sum);
  }
}
