// System services of the show: monotonic millisecond ticks, diagnostics on standard
// error, zero-filled pages from mmap.
#include <sys/mman.h>

#include <cstdio>
#include <ctime>

#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/ticks.h"

uint32_t TickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Truncated to 32 bits: the counter wraps like any tick counter.
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void DebugOutput(const char* message) { std::fprintf(stderr, "%s\n", message); }

void* AllocatePages(size_t bytes) {
  // Anonymous mappings come zero-filled.
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void FreePages(void* block, size_t bytes) {
  if (block) munmap(block, bytes);
}
