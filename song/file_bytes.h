// Little-endian reads from a module file in memory, with the bounds test every reader makes
// before it reads.
#pragma once

#include <cstddef>
#include <cstdint>

struct Bytes {
  const uint8_t* data;
  size_t size;
  bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint8_t u8(size_t at) const { return data[at]; }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
  uint32_t u32(size_t at) const { return u16(at) | uint32_t{u16(at + 2)} << 16; }
};
