// System services on Win32: zero-filled pages from VirtualAlloc and diagnostics on the
// debugger output (the tick counter is ticks.cpp, which a test build replaces).
#include <windows.h>

#include "platform/debug_output.h"
#include "platform/memory.h"

void DebugOutput(const char* message) { OutputDebugStringA(message); }

void* AllocatePages(size_t bytes) {
  // Committed pages come zero-filled.
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreePages(void* block, size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}
