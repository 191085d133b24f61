// Decoder for the stored pictures: run-length coded 8-bit PCX with a trailing palette.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kPcxHeaderBytes = 128;

// The runs of a PCX picture from file[at] up to file[end]: a byte b >= 192 repeats the
// next byte b - 192 times, any other byte is one pixel. Stops once `pixelCount` pixels are
// written (a run that would pass the count is cut there, and `cut` says so) or the bytes
// end (a run byte with no value after it writes nothing). `next` is where reading stopped.
struct PcxRuns {
  size_t next;
  int32_t written;
  bool cut;
};
PcxRuns DecodePcxRuns(const uint8_t* file, size_t at, size_t end, uint8_t* pixels, int32_t pixelCount);

// Skips the 128-byte header, decodes runs (a byte b >= 192 repeats the next byte b - 192
// times, any other byte is one pixel) until `pixelCount` pixels are written (a run that
// would pass the count is cut there), skips the marker byte that follows and copies the
// next 768 bytes into `palette`. Never reads past `size` bytes of `file`: a truncated file
// leaves the pixels and palette bytes it does not reach as they were.
void DecodePcx(const uint8_t* file, size_t size, uint8_t* pixels, uint8_t* palette,
               int32_t pixelCount);
