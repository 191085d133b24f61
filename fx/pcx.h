// Decoder for the stored pictures: run-length coded 8-bit PCX with a trailing palette.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kPcxHeaderBytes = 128;

// Skips the 128-byte header, decodes runs (a byte b >= 192 repeats the next byte b - 192
// times, any other byte is one pixel) until `pixelCount` pixels are written (a run that
// would pass the count is cut there), skips the marker byte that follows and copies the
// next 768 bytes into `palette`. Never reads past `size` bytes of `file`: a truncated file
// leaves the pixels and palette bytes it does not reach as they were.
void DecodePcx(const uint8_t* file, size_t size, uint8_t* pixels, uint8_t* palette,
               int32_t pixelCount);
