// PNG files written whole or not at all.
#pragma once
#include <cstdint>
#include <string>

// Writes an 8-bit RGB picture to `path` as output_file.h writes (a regular file through a
// hidden name beside it, renamed into place only when complete). False with a one-line
// reason in `error`.
bool WritePng(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height,
              std::string* error);
