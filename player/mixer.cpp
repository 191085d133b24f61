// Mixing: end rules, spans to the next boundary, 8-bit and 16-bit inner loops, tick timing.
#include "player/mixer.h"

#include <cstring>

#include "base/fixed_point.h"
#include "player/mix_span.h"
#include "player/sequencer.h"

namespace {

inline int32_t wholePart(int64_t pos_32_32) { return static_cast<int32_t>(pos_32_32 >> kFracBits32_32); }

// Turns a ping-pong voice at its boundary, in one step for any overshoot: each pair of
// reflections moves the position by twice the loop length.
void turnPingPong(ChannelState& ch) {
  const bool backwards = (ch.type & kSampleBackwards) != 0;
  const uint32_t start = backwards ? ch.end : ch.otherBoundary;
  const uint32_t end = backwards ? ch.otherBoundary : ch.end;
  const int64_t start_32_32 = static_cast<int64_t>(start) << kFracBits32_32;
  const int64_t end_32_32 = static_cast<int64_t>(end) << kFracBits32_32;
  const uint64_t length = static_cast<uint64_t>(end - start) << kFracBits32_32;
  bool endBackwards;
  if (!backwards) {
    const uint64_t q = static_cast<uint64_t>(ch.position_32_32 - end_32_32) % (2 * length);
    endBackwards = q <= length;
    ch.position_32_32 = endBackwards
                            ? end_32_32 - static_cast<int64_t>(q)
                            : start_32_32 - static_cast<int64_t>(length) + static_cast<int64_t>(q);
  } else {
    const uint64_t u =
        (static_cast<uint64_t>(start_32_32 - ch.position_32_32) - 1) % (2 * length) + 1;
    endBackwards = u >= length;
    ch.position_32_32 = endBackwards
                            ? end_32_32 + static_cast<int64_t>(length) - static_cast<int64_t>(u)
                            : start_32_32 + static_cast<int64_t>(u);
  }
  if (endBackwards) {
    ch.type |= kSampleBackwards;
    ch.end = start;
    ch.otherBoundary = end;
  } else {
    ch.type &= static_cast<uint8_t>(~kSampleBackwards);
    ch.end = end;
    ch.otherBoundary = start;
  }
}

// Applies the end rule while the voice is at or past its boundary; false = the voice stopped.
// A loop that does not run forwards ends the voice like a one-shot.
bool applyEndRule(ChannelState& ch) {
  const bool backwards = (ch.type & kSampleBackwards) != 0;
  const int32_t whole = wholePart(ch.position_32_32);
  const int32_t end = static_cast<int32_t>(ch.end);
  if (backwards ? whole >= end : whole < end) return true;
  const bool loops = (ch.type & (kSampleLoop | kSamplePingPong)) != 0;
  const bool validLoop = backwards ? ch.end < ch.otherBoundary : ch.otherBoundary < ch.end;
  if (!loops || !validLoop) {
    ch.active = 0;
    return false;
  }
  if (ch.type & kSamplePingPong) {
    turnPingPong(ch);
  } else {
    const int64_t start_32_32 = static_cast<int64_t>(ch.otherBoundary) << kFracBits32_32;
    const uint64_t length = static_cast<uint64_t>(ch.end - ch.otherBoundary) << kFracBits32_32;
    const uint64_t over = static_cast<uint64_t>(ch.position_32_32 - start_32_32);
    ch.position_32_32 = start_32_32 + static_cast<int64_t>(over % length);
  }
  return true;
}

// Frames the voice can move before it reaches its boundary (it is not there yet).
// The voice's per-frame increment: the 6.10 step and the finer bits below it.
inline uint64_t voiceIncrement(const ChannelState& ch) {
  return uint64_t{ch.step_6_10} << 22 | ch.stepBelow_22;
}

uint32_t framesToBoundary(const ChannelState& ch, uint32_t limit) {
  const uint64_t increment = voiceIncrement(ch);
  if (increment == 0) return limit;
  // Whole divisions of the 32.32 gap: the same frame counts as dividing the gap rounded to
  // 22 bits by the 6.10 step alone when the finer bits are 0.
  uint64_t frames;
  if (ch.type & kSampleBackwards) {
    const uint64_t gap =
        static_cast<uint64_t>(ch.position_32_32 - (static_cast<int64_t>(ch.end) << kFracBits32_32));
    frames = gap / increment + 1;
  } else {
    const uint64_t gap =
        static_cast<uint64_t>((static_cast<int64_t>(ch.end) << kFracBits32_32) - ch.position_32_32);
    frames = gap / increment + (gap % increment != 0);
  }
  return frames < limit ? static_cast<uint32_t>(frames) : limit;
}

// Mixes n frames of one side (or both) of the voice from `data`, moving it on.
void mixPass(PlayerState& p, ChannelState& ch, const void* data, uint32_t leftGain, uint32_t rightGain,
             int32_t* out, uint32_t n) {
  const bool is16 = (ch.type & kSample16Bit) != 0;
  const int64_t increment = static_cast<int64_t>(voiceIncrement(ch));
  p.voiceFramesLeft = n;
  MixSpan span{out, data, ch.readableValues, 0, 0, 0, leftGain, rightGain};
  while (p.voiceFramesLeft != 0) {
    p.voiceIncrement_32_32 = (ch.type & kSampleBackwards) ? -increment : increment;
    span.frames = framesToBoundary(ch, p.voiceFramesLeft);
    span.pos_32_32 = static_cast<uint64_t>(ch.position_32_32);
    span.increment_32_32 = static_cast<uint64_t>(p.voiceIncrement_32_32);
    if (is16)
      mixSpan16(span);
    else
      mixSpan8(span);
    ch.position_32_32 = static_cast<int64_t>(span.pos_32_32);
    span.out += 2 * span.frames;
    p.voiceFramesLeft -= span.frames;
    if (!applyEndRule(ch)) return;
  }
}

void mixVoice(PlayerState& p, ChannelState& ch, int32_t* out, uint32_t n) {
  if (ch.restartRequest != kNoRestart) {
    const uint32_t whole = ch.restartRequest < 0x7FFFFFFFu ? ch.restartRequest : 0x7FFFFFFFu;
    ch.position_32_32 = static_cast<int64_t>(whole) << kFracBits32_32;
    ch.restartRequest = kNoRestart;
  }
  if (!applyEndRule(ch)) return;
  const bool is16 = (ch.type & kSample16Bit) != 0;
  p.leftGain = static_cast<uint32_t>(ch.mixVolume) * (255u - ch.mixPanning) << (is16 ? 0 : 8);
  p.rightGain = static_cast<uint32_t>(ch.mixVolume) * ch.mixPanning << (is16 ? 0 : 8);
  if (!ch.rightData || !hasRule(p.rules, kRuleStereoSamples)) {
    mixPass(p, ch, ch.sampleData, p.leftGain, p.rightGain, out, n);
    return;
  }
  // A stereo voice: the left channel onto the left, then from the same start the right
  // channel onto the right; both passes move the voice alike.
  const int64_t position = ch.position_32_32;
  const uint8_t type = ch.type;
  const uint32_t end = ch.end, otherBoundary = ch.otherBoundary;
  mixPass(p, ch, ch.sampleData, p.leftGain, 0, out, n);
  ch.active = 1;
  ch.position_32_32 = position;
  ch.type = type;
  ch.end = end;
  ch.otherBoundary = otherBoundary;
  mixPass(p, ch, ch.rightData, 0, p.rightGain, out, n);
}

}  // namespace

void mixVoices(PlayerState& p, int32_t* out, uint32_t n) {
  std::memset(out, 0, sizeof(int32_t) * 2 * n);
  p.chunkLength = n;
  p.chunkOutput = out;
  for (ChannelState& ch : p.channels) {
    if (ch.active) mixVoice(p, ch, out, n);
  }
}

void renderFrames(PlayerState& p, int32_t* out, uint32_t count) {
  if (count == 0) return;  // an empty span: nothing rendered, the song does not move
  if (!p.playing.load(std::memory_order_seq_cst)) {  // pairs with start (release) and stop
    std::memset(out, 0, sizeof(int32_t) * 2 * count);
    return;
  }
  p.framesToDeliver = count;
  while (p.framesToDeliver != 0) {
    if (p.framesToNextTick_24_8 < 256) {
      processTick(p);
      // Added, not assigned, so the fraction of a frame carries over: tempo 130 gives 217107,
      // which is 848 frames and 19/256. Tempo is read after processTick, so a change made there
      // applies at once.
      p.framesToNextTick_24_8 += tickLength_24_8(p.tempo);
    }
    uint32_t n = p.framesToNextTick_24_8 >> 8;
    if (n > p.framesToDeliver) n = p.framesToDeliver;
    // Only the frames mixed now are taken off, so a tick cut short by the request continues in the
    // next call.
    p.framesToNextTick_24_8 -= n * 256;
    p.framesToDeliver -= n;
    mixVoices(p, out, n);
    out += 2 * n;
  }
}
