// memset and memcpy for the freestanding loaders: the compiler may turn their loops into
// calls of these, and there is no C library to provide them. Include in one file a program.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" void* memset(void* target, int value, size_t bytes) {
  auto* p = static_cast<volatile uint8_t*>(target);
  while (bytes-- > 0) *p++ = static_cast<uint8_t>(value);
  return target;
}
extern "C" void* memcpy(void* target, const void* source, size_t bytes) {
  auto* p = static_cast<volatile uint8_t*>(target);
  const auto* q = static_cast<const uint8_t*>(source);
  while (bytes-- > 0) *p++ = *q++;
  return target;
}
