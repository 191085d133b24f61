// Inner mixing loops over one span of a voice that reaches no boundary inside the span.
#pragma once

#include <cstdint>

struct MixSpan {
  int32_t* out;        // frames of (left, right) sums to add to
  const void* data;    // signed 8-bit or 16-bit sample values
  uint32_t readable;   // values readable from data
  uint64_t pos_32_32;  // position of the first frame; advanced over the span
  uint64_t increment_32_32;
  uint32_t frames;
  uint32_t leftGain, rightGain;
};

// Mixes span.frames frames: per frame v = s0 + (((s1 - s0) * f) >> 16), then
// sum += (v * gain) >> 16 on both sides, all products 32-bit and wrapping.
void mixSpan8(MixSpan& span);
void mixSpan16(MixSpan& span);
