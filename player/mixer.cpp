// Mixing: end rules, spans to the next boundary, 8-bit and 16-bit inner loops, tick timing.
#include "player/mixer.h"

#include <cstring>

#include "player/sequencer.h"

namespace {

constexpr int kFracBits = 32;

inline int32_t wholePart(int64_t pos_32_32) { return static_cast<int32_t>(pos_32_32 >> kFracBits); }

// Turns a ping-pong voice at its boundary, in one step for any overshoot: each pair of
// reflections moves the position by twice the loop length.
void turnPingPong(ChannelState& ch) {
    const bool backwards = (ch.type & kSampleBackwards) != 0;
    const uint32_t start = backwards ? ch.end : ch.otherBoundary;
    const uint32_t end = backwards ? ch.otherBoundary : ch.end;
    const int64_t start_32_32 = static_cast<int64_t>(start) << kFracBits;
    const int64_t end_32_32 = static_cast<int64_t>(end) << kFracBits;
    const uint64_t length = static_cast<uint64_t>(end - start) << kFracBits;
    bool endBackwards;
    if (!backwards) {
        const uint64_t q = static_cast<uint64_t>(ch.position_32_32 - end_32_32) % (2 * length);
        endBackwards = q <= length;
        ch.position_32_32 = endBackwards ? end_32_32 - static_cast<int64_t>(q)
                                         : start_32_32 - static_cast<int64_t>(length) + static_cast<int64_t>(q);
    } else {
        const uint64_t u = (static_cast<uint64_t>(start_32_32 - ch.position_32_32) - 1) % (2 * length) + 1;
        endBackwards = u >= length;
        ch.position_32_32 = endBackwards ? end_32_32 + static_cast<int64_t>(length) - static_cast<int64_t>(u)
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
        const int64_t start_32_32 = static_cast<int64_t>(ch.otherBoundary) << kFracBits;
        const uint64_t length = static_cast<uint64_t>(ch.end - ch.otherBoundary) << kFracBits;
        const uint64_t over = static_cast<uint64_t>(ch.position_32_32 - start_32_32);
        ch.position_32_32 = start_32_32 + static_cast<int64_t>(over % length);
    }
    return true;
}

// Frames the voice can move before it reaches its boundary (it is not there yet).
uint32_t framesToBoundary(const ChannelState& ch, uint32_t limit) {
    const uint32_t step = ch.step_6_10;
    if (step == 0) return limit;
    uint64_t frames;
    if (ch.type & kSampleBackwards) {
        const uint64_t gap_22 = static_cast<uint64_t>(ch.position_32_32 - (static_cast<int64_t>(ch.end) << kFracBits)) >> 22;
        frames = gap_22 / step + 1;
    } else {
        const uint64_t gap = static_cast<uint64_t>((static_cast<int64_t>(ch.end) << kFracBits) - ch.position_32_32);
        const uint64_t gap_22 = (gap + (uint64_t{1} << 22) - 1) >> 22;
        frames = (gap_22 + step - 1) / step;
    }
    return frames < limit ? static_cast<uint32_t>(frames) : limit;
}

inline int32_t loadValue(const int8_t* data, int32_t i) { return data[i]; }
inline int32_t loadValue(const int16_t* data, int32_t i) {
    int16_t v;
    std::memcpy(&v, data + i, sizeof v);  // sample data may sit at an odd address
    return v;
}

// Products are 32-bit and wrap, as do the sums.
inline int32_t mul32(int32_t a, uint32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * b); }

template <typename Value>
void mixSpan(int32_t* out, const Value* data, int64_t& pos_32_32, int64_t increment_32_32, uint32_t frames,
             uint32_t leftGain, uint32_t rightGain) {
    uint64_t pos = static_cast<uint64_t>(pos_32_32);
    const uint64_t inc = static_cast<uint64_t>(increment_32_32);
    for (; frames != 0; --frames, out += 2) {
        const int32_t whole = static_cast<int32_t>(pos >> 32);
        const uint32_t f = static_cast<uint32_t>(pos) >> 16;
        const int32_t s0 = loadValue(data, whole);
        const int32_t s1 = loadValue(data, whole + 1);
        const int32_t v = s0 + (mul32(s1 - s0, f) >> 16);
        out[0] = static_cast<int32_t>(static_cast<uint32_t>(out[0]) + static_cast<uint32_t>(mul32(v, leftGain) >> 16));
        out[1] = static_cast<int32_t>(static_cast<uint32_t>(out[1]) + static_cast<uint32_t>(mul32(v, rightGain) >> 16));
        pos += inc;
    }
    pos_32_32 = static_cast<int64_t>(pos);
}

void mixVoice(PlayerState& p, ChannelState& ch, int32_t* out, uint32_t n) {
    if (ch.restartRequest != kNoRestart) {
        const uint32_t whole = ch.restartRequest < 0x7FFFFFFFu ? ch.restartRequest : 0x7FFFFFFFu;
        ch.position_32_32 = static_cast<int64_t>(whole) << kFracBits;
        ch.restartRequest = kNoRestart;
    }
    if (!applyEndRule(ch)) return;
    const bool is16 = (ch.type & kSample16Bit) != 0;
    p.leftGain = static_cast<uint32_t>(ch.mixVolume) * (255u - ch.mixPanning) << (is16 ? 0 : 8);
    p.rightGain = static_cast<uint32_t>(ch.mixVolume) * ch.mixPanning << (is16 ? 0 : 8);
    const int64_t increment = static_cast<int64_t>(ch.step_6_10) << 22;
    p.voiceFramesLeft = n;
    while (p.voiceFramesLeft != 0) {
        p.voiceIncrement_32_32 = (ch.type & kSampleBackwards) ? -increment : increment;
        const uint32_t frames = framesToBoundary(ch, p.voiceFramesLeft);
        if (is16)
            mixSpan(out, static_cast<const int16_t*>(ch.sampleData), ch.position_32_32, p.voiceIncrement_32_32,
                    frames, p.leftGain, p.rightGain);
        else
            mixSpan(out, static_cast<const int8_t*>(ch.sampleData), ch.position_32_32, p.voiceIncrement_32_32,
                    frames, p.leftGain, p.rightGain);
        out += 2 * frames;
        p.voiceFramesLeft -= frames;
        if (!applyEndRule(ch)) return;
    }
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
    if (!p.playing.load(std::memory_order_acquire)) {
        std::memset(out, 0, sizeof(int32_t) * 2 * count);
        return;
    }
    p.framesToDeliver = count;
    while (p.framesToDeliver != 0) {
        if (p.framesToNextTick_24_8 < 256) {
            processTick(p);
            p.framesToNextTick_24_8 += tickLength_24_8(p.tempo);
        }
        uint32_t n = p.framesToNextTick_24_8 >> 8;
        if (n > p.framesToDeliver) n = p.framesToDeliver;
        p.framesToNextTick_24_8 -= n * 256;
        p.framesToDeliver -= n;
        mixVoices(p, out, n);
        out += 2 * n;
    }
}
