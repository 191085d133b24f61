// A bump arena over large zero-filled chunks; the chunks stay chained from one process-wide
// record, so they remain reachable (and alive) until the process ends.
#include "render/startup_memory.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kChunkBytes = 1 << 20;

struct Chunk {
  Chunk* next;
  size_t size;  // usable bytes after the header
  size_t used;
};

struct StartupArena {
  Chunk* chunks;  // most recent first
};

StartupArena Arena;

constexpr size_t kHeaderBytes = (sizeof(Chunk) + kAlign - 1) / kAlign * kAlign;

}  // namespace

void* AllocStartupMemory(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kHeaderBytes - kAlign) return nullptr;
  const size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
  Chunk* chunk = Arena.chunks;
  if (chunk == nullptr || chunk->size - chunk->used < rounded) {
    const size_t size = rounded > kChunkBytes ? rounded : kChunkBytes;
    chunk = static_cast<Chunk*>(std::calloc(1, kHeaderBytes + size));
    if (chunk == nullptr) return nullptr;
    chunk->size = size;
    chunk->next = Arena.chunks;
    Arena.chunks = chunk;
  }
  void* block = reinterpret_cast<uint8_t*>(chunk) + kHeaderBytes + chunk->used;
  chunk->used += rounded;
  return block;
}
