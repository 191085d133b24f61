// System services in the browser: performance.now as the tick counter, diagnostics on the
// console, zero-filled blocks from the wasm heap (a fixed size, taken once at start-up).
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/ticks.h"

namespace {
constexpr size_t kPageBytes = 65536;  // the wasm page
}

uint32_t TickCount() {
  // Milliseconds since the page's time origin, truncated to 32 bits like any tick counter.
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

EM_JS(void, WebDebugLine, (const char* message), { console.debug(UTF8ToString(message)); });

void DebugOutput(const char* message) { WebDebugLine(message); }

void* AllocatePages(size_t bytes) {
  const size_t rounded = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
  void* block = rounded >= bytes ? std::aligned_alloc(kPageBytes, rounded) : nullptr;
  if (block) std::memset(block, 0, rounded);  // the heap reuses what was freed
  return block;
}

void FreePages(void* block, size_t) { std::free(block); }
