// The parameter stream: group record decoding and the start-up run that fills the image.
#include "synth/synth.h"

#include <cstring>

#include "platform/memory.h"
#include "base/fixed_point.h"

namespace {

// synthGenerate resets this through synthInit at the start of each run, so no history carries
// over; being shared, it allows only one run at a time.
SynthState gSynth;  // the synthesiser's one process-wide record

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct BandClass {
  int bits;   // 0 = silent
  int shift;  // value scale 2^shift
};

// First matching line of the class table, from the band's bits in masks 1, 2 and 3.
BandClass ClassOf(bool m1, bool m2, bool m3) {
  // The order decides: a band set in all three masks stops here with 4 bits and shift 4, and the
  // single-mask lines are reached only when no pair matches.
  if (m1 && m2) return {4, 4};
  if (m1 && m3) return {4, 3};
  if (m2 && m3) return {4, 2};
  if (m1) return {2, 2};
  if (m2) return {2, 1};
  if (m3) return {2, 0};
  return {0, 0};
}

}  // namespace

int8_t synthSampleOf(float h) {
  const int32_t v = RoundToInt(h);
  return static_cast<int8_t>(v < -128 ? -128 : (v > 127 ? 127 : v));
}

size_t synthReadGroup(SynthState& state, const uint8_t* stream, size_t available, int g) {
  if (g < 1 || g > kSynthGroupBlocks || available < 12) return 0;
  const uint32_t m1 = ReadU32(stream), m2 = ReadU32(stream + 4), m3 = ReadU32(stream + 8);
  size_t need = 12;
  // Adds up the record's size before any value is written, so a record that does not fit leaves
  // the state untouched. Each band is padded to whole bytes: with g = 3, 2-bit codes take 6 bits,
  // so 1 byte.
  for (int k = 0; k < kSynthBands; ++k) {
    const BandClass c = ClassOf(m1 >> k & 1, m2 >> k & 1, m3 >> k & 1);
    need += (size_t(g) * c.bits + 7) / 8;
  }
  if (need > available) return 0;
  const uint8_t* p = stream + 12;
  for (int k = 0; k < kSynthBands; ++k) {
    const BandClass c = ClassOf(m1 >> k & 1, m2 >> k & 1, m3 >> k & 1);
    if (c.bits == 0) {
      for (int j = 0; j < g; ++j) state.groupValues[j][k] = 0.0f;
      continue;
    }
    // Codes most significant bit first; the band starts on a fresh byte.
    const int levels = 1 << c.bits;
    for (int j = 0; j < g; ++j) {
      const int bit = j * c.bits;
      // Widths 2 and 4 divide 8, so a code never straddles two bytes. For j = 5 with 2-bit codes,
      // bit is 10: byte 1, shifted right by 8 - 2 - 2 = 4.
      const int raw = (p[bit >> 3] >> (8 - c.bits - (bit & 7))) & (levels - 1);
      // Two's complement: the 4-bit code 13 becomes -3, and with shift 4 the value is -2.5 x 16 =
      // -40.
      const int q = raw >= levels / 2 ? raw - levels : raw;
      // (q + 1/2) x 2^shift, exact in single precision.
      state.groupValues[j][k] = static_cast<float>(((q * 256 + 128) << c.shift) / 256.0);
    }
    p += (g * c.bits + 7) / 8;
  }
  return need;
}

size_t synthOutputSize(uint32_t blocks) {
  const size_t total = size_t(blocks) * kSynthBands;
  return total > size_t(kSynthDiscarded) ? total - kSynthDiscarded : 0;
}

bool synthBlockCount(const uint8_t* stream, size_t streamSize, uint32_t& blocks) {
  if (streamSize < 4) return false;
  blocks = ReadU32(stream);
  // Every group record holds at least its three masks.
  const size_t groups = (size_t(blocks) + kSynthGroupBlocks - 1) / kSynthGroupBlocks;
  // Dividing the stream size avoids a product that could overflow. 17 blocks make 2 groups, so at
  // least 4 + 24 bytes.
  return groups <= (streamSize - 4) / 12;
}

SynthResult synthGenerate(const uint8_t* stream, size_t streamSize, uint8_t* image,
                          size_t imageSize, size_t* consumed) {
  uint32_t blocks = 0;
  if (!synthBlockCount(stream, streamSize, blocks)) return SynthResult::streamTooShort;
  const size_t outSize = synthOutputSize(blocks);
  if (imageSize < kSynthImageOffset || imageSize - kSynthImageOffset < outSize)
    return SynthResult::imageTooSmall;

  const size_t bufferSize = size_t(blocks) * kSynthBands + 1;  // never an empty request
  auto* buffer = static_cast<int8_t*>(AllocatePages(bufferSize));
  if (!buffer) return SynthResult::noMemory;

  SynthState& s = gSynth;
  synthInit(s);
  size_t pos = 4;
  int8_t* out = buffer;
  for (uint32_t b = 0; b < blocks; ++b) {
    if (b % kSynthGroupBlocks == 0) {
      const int g = int(blocks - b < uint32_t(kSynthGroupBlocks) ? blocks - b : kSynthGroupBlocks);
      const size_t used = synthReadGroup(s, stream + pos, streamSize - pos, g);
      if (used == 0) {
        FreePages(buffer, bufferSize);
        return SynthResult::streamTooShort;
      }
      pos += used;
    }
    synthRenderBlock(s, s.groupValues[b % kSynthGroupBlocks]);
    // The top 32 history entries are final after 16 renders; index 511 is the oldest, so it goes
    // out first.
    for (int m = 0; m < kSynthBands; ++m) *out++ = synthSampleOf(s.history[kSynthWindowLength - 1 - m]);
    std::memmove(s.history + kSynthBands, s.history,
                 (kSynthWindowLength - kSynthBands) * sizeof(float));
    // The freed entries must start at zero because synthRenderBlock adds to what is there.
    std::memset(s.history, 0, kSynthBands * sizeof(float));
  }
  // Copied only once every group has decoded, so an early exit leaves the image as it was.
  if (outSize) std::memcpy(image + kSynthImageOffset, buffer + kSynthDiscarded, outSize);
  FreePages(buffer, bufferSize);
  if (consumed) *consumed = pos;
  return SynthResult::ok;
}
