// Frame-by-frame mixing, written straight from the rules, to check the fast mixer against.
#include "tests/player/reference_mixer.h"

#include <cstring>

namespace {

// Settles a position that has passed the end and returns whether the voice still has a frame to
// play. It repeats because one step may span several loop lengths: with end 64 and otherBoundary
// 0, position 130 becomes 66, then 2. A sample without a loop goes inactive instead.
bool endRule(ChannelState& ch) {
  for (;;) {
    const bool backwards = ch.type & kSampleBackwards;
    const int32_t whole = static_cast<int32_t>(ch.position_32_32 >> 32);
    if (backwards ? whole >= static_cast<int32_t>(ch.end) : whole < static_cast<int32_t>(ch.end))
      return true;
    if (!(ch.type & (kSampleLoop | kSamplePingPong))) {
      ch.active = 0;
      return false;
    }
    if (ch.type & kSamplePingPong) {
      // Mirrors the overshoot at the end and turns round: at end 64, 65.5 becomes 62.5. Swapping
      // the boundaries keeps end the one ahead.
      ch.position_32_32 = 2 * (static_cast<int64_t>(ch.end) << 32) - ch.position_32_32;
      ch.type ^= kSampleBackwards;
      const uint32_t t = ch.end;
      ch.end = ch.otherBoundary;
      ch.otherBoundary = t;
    } else {
      ch.position_32_32 -= static_cast<int64_t>(ch.end - ch.otherBoundary) << 32;
    }
  }
}

int32_t value(const ChannelState& ch, int32_t i) {
  if (ch.type & kSample16Bit) {
    int16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(ch.sampleData) + 2 * i, 2);
    return v;
  }
  return static_cast<const int8_t*>(ch.sampleData)[i];
}

}  // namespace

void referenceMixVoices(PlayerState& p, int32_t* out, uint32_t n) {
  std::memset(out, 0, sizeof(int32_t) * 2 * n);
  for (ChannelState& ch : p.channels) {
    if (!ch.active) continue;
    if (ch.restartRequest != kNoRestart) {
      ch.position_32_32 = static_cast<int64_t>(ch.restartRequest) << 32;
      ch.restartRequest = kNoRestart;
    }
    // Needed before the first read too, since a restart may lie past the end.
    if (!endRule(ch)) continue;
    // value() returns 8-bit samples unscaled, so the gain brings them to 16-bit size.
    const uint32_t scale = (ch.type & kSample16Bit) ? 1 : 256;
    const uint32_t left = ch.mixVolume * (255u - ch.mixPanning) * scale;
    const uint32_t right = ch.mixVolume * ch.mixPanning * scale;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t whole = static_cast<int32_t>(ch.position_32_32 >> 32);
      const int32_t f = static_cast<int32_t>(static_cast<uint32_t>(ch.position_32_32) >> 16);
      const int32_t s0 = value(ch, whole), s1 = value(ch, whole + 1);
      // Products are formed unsigned so that a large one wraps, where signed overflow would be
      // undefined.
      const int32_t v =
          s0 +
          (static_cast<int32_t>(static_cast<uint32_t>(s1 - s0) * static_cast<uint32_t>(f)) >> 16);
      out[2 * i] += static_cast<int32_t>(static_cast<uint32_t>(v) * left) >> 16;
      out[2 * i + 1] += static_cast<int32_t>(static_cast<uint32_t>(v) * right) >> 16;
      // Shifting 6.10 up by 22 bits gives 32.32: a step_6_10 of 1024 is one whole sample per
      // frame.
      const int64_t inc = static_cast<int64_t>(uint64_t{ch.step_6_10} << 22 | ch.stepBelow_22);
      ch.position_32_32 += (ch.type & kSampleBackwards) ? -inc : inc;
      if (!endRule(ch)) break;
    }
  }
}
