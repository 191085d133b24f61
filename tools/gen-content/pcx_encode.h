// ZSoft PCX version 5 (8 bits per pixel, one plane, run-length coded, 256-colour palette
// after the marker byte 12) and the brightness-ramp palettes stored with the pictures.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

using Palette = std::array<uint8_t, 768>;  // red, green, blue per entry

// Encodes a picture of `height` lines of `lineBytes` bytes each, of which the first
// `width` are visible. Runs never cross a line.
std::vector<uint8_t> EncodePcx(int width, int height, int lineBytes, const std::vector<uint8_t>& pixels,
                               const Palette& palette);

struct PcxImage {
  int width = 0, height = 0, lineBytes = 0;
  std::vector<uint8_t> pixels;  // height * lineBytes
  Palette palette{};
};

// Decodes what EncodePcx writes; false on a malformed or truncated file.
bool DecodePcxFile(const std::vector<uint8_t>& file, PcxImage& image);

// EncodePcx, then decodes the result and fails the tool unless it gives back the same
// sizes, pixels and palette.
std::vector<uint8_t> EncodePcxVerified(int width, int height, int lineBytes, const std::vector<uint8_t>& pixels,
                                       const Palette& palette);

// A brightness ramp: entry 0 black, entry 255 white, straight lines through the given
// colours at entries 64, 128 and 192, so every component rises monotonically.
Palette MakeRamp(const std::array<uint8_t, 3>& at64, const std::array<uint8_t, 3>& at128,
                 const std::array<uint8_t, 3>& at192);

// The three ramps of the show: cool blue, warm brown and faint green.
Palette BackdropRamp();
Palette LogoRamp();
Palette FontRamp();
