// Start-up memory of the rendering core: zero-filled blocks that live until exit.
// Only start-up code calls it; nothing here is ever freed.
#pragma once
#include <cstddef>

// `bytes` zero bytes, 16-byte aligned; null when no memory is left (or bytes is 0).
void* AllocStartupMemory(size_t bytes);
