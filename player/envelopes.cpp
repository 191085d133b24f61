// Volume chain, fade-out, volume and panning envelopes and auto-vibrato of a channel.
#include "player/envelopes.h"

#include "player/pitch.h"

namespace {

// One tick of an envelope: returns its value for this tick and moves point and tick on.
// The division uses the low 8 bits of the duration for panning envelopes.
int32_t walkEnvelope(const MxmEnvelope& env, uint32_t& point, uint16_t& tick, bool keyOn,
                     uint32_t divisorMask) {
  const uint32_t last = envelopeLastPoint(env);
  if (point > last) point = last;
  // A loop start outside the points is no loop at all.
  if (tick != 0 && point == env.loopEnd && env.loopStart <= last) point = env.loopStart;
  if (point == last) return env.points[point].value;
  const MxmEnvelope::Point& a = env.points[point];
  const MxmEnvelope::Point& b = env.points[point + 1];
  const uint32_t divisor = a.duration & divisorMask;
  const int64_t e = a.value + (static_cast<int64_t>(b.value) - a.value) * tick /
                                  static_cast<int64_t>(divisor != 0 ? divisor : 1);
  if (!(tick == 0 && keyOn && point == env.sustainPoint)) {
    // A tick carried past a short point (or a zero duration) moves on at once.
    if (static_cast<uint32_t>(tick) + 1 >= a.duration) {
      tick = 0;
      ++point;
    } else {
      ++tick;
    }
  }
  return static_cast<int32_t>(e);
}

}  // namespace

void setEnvelopePosition(const MxmEnvelope& env, uint32_t t, uint32_t& point, uint16_t& tick) {
  const uint32_t last = envelopeLastPoint(env);
  uint32_t at = 0;
  while (at != last && t >= env.points[at].duration) {
    t -= env.points[at].duration;
    ++at;
  }
  point = at;
  tick = at == last ? 0 : static_cast<uint16_t>(t);
}

void shapeChannel(PlayerState& p, ChannelState& ch) {
  const MxmInstrument& ins = *ch.instrument;

  const uint32_t v = static_cast<uint32_t>(ch.tickVolume) * p.globalVolume;
  ch.tickVolume = static_cast<uint8_t>((v * ch.fadeLevel) >> 20);

  if (!ch.keyOn)
    ch.fadeLevel = ch.fadeLevel > ins.fadeOutSpeed ? ch.fadeLevel - ins.fadeOutSpeed : 0;

  const int32_t ev = walkEnvelope(ins.volumeEnvelope, ch.volumeEnvelopePoint, ch.volumeEnvelopeTick,
                                  ch.keyOn != 0, 0xFFFFu);
  ch.tickVolume = static_cast<uint8_t>((ev * ch.tickVolume) >> 6);

  const int32_t d = walkEnvelope(ins.panningEnvelope, ch.panningEnvelopePoint,
                                 ch.panningEnvelopeTick, ch.keyOn != 0, 0xFFu) -
                    32;
  const int32_t m = ch.tickPanning < 128 ? ch.tickPanning : 255 - ch.tickPanning;
  ch.tickPanning = static_cast<uint8_t>(ch.tickPanning + ((d * m) >> 5));

  const int32_t w = p.waveTables[ins.vibratoWaveform & 3][ch.autoVibratoPosition];
  int32_t a = static_cast<int8_t>((w * ins.vibratoDepth) >> 4);
  if (ch.autoVibratoSweepCounter < ins.vibratoSweep) {
    a = a * ch.autoVibratoSweepCounter / ins.vibratoSweep;
    ++ch.autoVibratoSweepCounter;
  }
  ch.tickPeriod = clampPitch(p, static_cast<int64_t>(ch.tickPeriod) - a);
  ch.autoVibratoPosition = static_cast<uint8_t>(ch.autoVibratoPosition + ins.vibratoRate);
}
