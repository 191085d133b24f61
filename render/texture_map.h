// The map bank: five 256 x 256 byte images addressed by two 8-bit coordinates
// (byte for column u, row v at v * 256 + u), so no reader can leave a map.
#pragma once
#include <cstdint>

constexpr int kTextureMapSize = 256 * 256;
constexpr int kTextureMapCount = 5;

using TextureMap = uint8_t[kTextureMapSize];
