// Page allocator: zero-filled blocks taken once at start-up and kept until exit.
// Never called per frame or per audio chunk.
#pragma once
#include <cstddef>

// A block of at least `bytes` bytes, page aligned, every byte zero; null when the
// system has no memory to give.
void* AllocatePages(size_t bytes);
// Gives a block from AllocatePages back; `bytes` is the size it was taken with.
// Null is ignored.
void FreePages(void* block, size_t bytes);
