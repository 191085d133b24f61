// The headless backend's record and its system services: caller-set ticks, captured
// diagnostics, zero-filled pages (mmap, or VirtualAlloc on Windows) with injectable failure.
#include "platform/headless/headless.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <new>

#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/ticks.h"

// Serves ticks, diagnostics and pages from one process-wide record that callers set beforehand and
// read afterwards.
HeadlessPlatform Headless;

void HeadlessReset() {
  // Rebuilt in place, as the atomic members rule out plain assignment.
  Headless.~HeadlessPlatform();
  new (&Headless) HeadlessPlatform();
}

uint32_t TickCount() {
  // Returns the value before the step: from 100 with step 5, calls give 100, then 105.
  return Headless.ticks.fetch_add(Headless.ticksStep.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
}

void DebugOutput(const char* message) { Headless.debugMessages.emplace_back(message); }

void* AllocatePages(size_t bytes) {
  if (Headless.failAllocation) return nullptr;
#ifdef _WIN32
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
#else
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap signals failure with MAP_FAILED, not null.
  return block == MAP_FAILED ? nullptr : block;
#endif
}

void FreePages(void* block, [[maybe_unused]] size_t bytes) {
  if (!block) return;
#ifdef _WIN32
  // MEM_RELEASE demands size 0 and frees the whole reservation.
  VirtualFree(block, 0, MEM_RELEASE);
#else
  munmap(block, bytes);
#endif
}
