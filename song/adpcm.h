// ModPlug's 4-bit ADPCM sample packing, as XM, MOD and S3M files carry it: a table of 16
// signed 8-bit steps, then two step indices a byte (low nibble first), summed from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kAdpcmTableBytes = 16;

// Bytes that `values` packed values take: the table and one byte per two values.
inline size_t adpcmBytes(uint32_t values) { return kAdpcmTableBytes + (size_t{values} + 1) / 2; }

// Values that `have` stored bytes hold (0 when the table itself is cut short).
inline size_t adpcmValuesHeld(size_t have) {
  return have >= kAdpcmTableBytes ? (have - kAdpcmTableBytes) * 2 : 0;
}

// Decodes the first min(values, adpcmValuesHeld(have)) values of the packed data into
// out[0..]; out is sized to `values`, values past the stored bytes are 0 (silence). The
// running sum wraps as a signed byte.
void decodeAdpcm(const uint8_t* data, size_t have, uint32_t values, std::vector<int16_t>& out);
