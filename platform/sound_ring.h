// Shared by the sound backends: splits a span of the stream ring into its two regions.
#pragma once
#include <cstdint>

#include "platform/sound_device.h"

// Fills *span for `bytes` bytes of `ring` from `offset`, wrapping at the ring's end.
// False (and an empty span) when offset or bytes are out of range.
bool SplitRingSpan(uint8_t* ring, uint32_t offset, uint32_t bytes, SoundLockedSpan* span);
