// Splitting of a stream-ring span into the part up to the ring's end and the wrapped rest.
#include "platform/sound_ring.h"

bool SplitRingSpan(uint8_t* ring, uint32_t offset, uint32_t bytes, SoundLockedSpan* span) {
  *span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  if (offset >= kSoundRingBytes || bytes > kSoundRingBytes) return false;
  const uint32_t first = bytes < kSoundRingBytes - offset ? bytes : kSoundRingBytes - offset;
  if (first > 0) {
    span->region1 = ring + offset;
    span->size1 = first;
  }
  if (bytes > first) {
    span->region2 = ring;
    span->size2 = bytes - first;
  }
  return true;
}
