// Sample synthesiser: turns the stored parameter stream into the module's 8-bit sample data
// by 32-band subband synthesis, once at start-up, before the player gets the module image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "synth/synth_filter.h"

constexpr size_t kSynthImageOffset = 30439;  // where the samples go in the module image

// The synthesiser's whole state: precomputed window and cosine matrix, the output history
// (higher index = older), and the decoded values S[j][k] of the current group.

enum class SynthResult {
  ok,
  streamTooShort,  // the stream ends before its block count's group records do
  imageTooSmall,   // the output would not fit behind the stored module
  noMemory,        // the temporary buffer could not be had
};

// Decodes one group record of g blocks (1..16) from the `available` bytes at `stream` into
// groupValues[0..g-1]. Returns the bytes consumed, or 0 (values untouched) when the record
// does not fit in `available`.
size_t synthReadGroup(SynthState& state, const uint8_t* stream, size_t available, int g);

// A history value as an output byte: nearest integer (ties to even), limited to -128..127.
int8_t synthSampleOf(float h);

// Output values a stream of `blocks` blocks places in the image: blocks x 32 - 480, or 0.
size_t synthOutputSize(uint32_t blocks);

// The stream's block count, or false when the stream cannot even hold that many group
// records' masks (a cheap check made before anything is sized for the count).
bool synthBlockCount(const uint8_t* stream, size_t streamSize, uint32_t& blocks);

// Runs the whole synthesis of the stream (`streamSize` bytes) and copies its output, after
// the first 480 values, to `image` at offset 30,439. Nothing but those bytes is written, and
// nothing at all unless the result is ok (the image then keeps its silent samples).
// The temporary buffer comes from the page allocator and goes back before the return.
// `consumed`, when given, receives the stream bytes read on success.
SynthResult synthGenerate(const uint8_t* stream, size_t streamSize, uint8_t* image,
                          size_t imageSize, size_t* consumed = nullptr);
