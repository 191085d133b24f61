// The headless backend's record and its system services: caller-set ticks, captured
// diagnostics, mmap pages with injectable failure.
#include "platform/headless/headless.h"

#include <sys/mman.h>

#include <new>

#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/ticks.h"

// Holds the one record that the headless calls read and write, with tick, message and page
// services on top.
HeadlessPlatform Headless;

void HeadlessReset() {
  // Rebuilt in place because its atomics rule out assignment; no other thread may use it
  // meanwhile.
  Headless.~HeadlessPlatform();
  new (&Headless) HeadlessPlatform();
}

uint32_t TickCount() {
  // Returns the value before the step: ticks 100 and step 16 give 100, then 116.
  return Headless.ticks.fetch_add(Headless.ticksStep.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
}

void DebugOutput(const char* message) { Headless.debugMessages.emplace_back(message); }

void* AllocatePages(size_t bytes) {
  if (Headless.failAllocation) return nullptr;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void FreePages(void* block, size_t bytes) {
  if (block) munmap(block, bytes);
}
