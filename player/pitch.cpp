// Pitch arithmetic: expPitch by table digits, clamping, note pitch values and steps.
#include "player/pitch.h"

const uint16_t kPitchT0[16] = {32768, 32761, 32753, 32746, 32738, 32731, 32724, 32716,
                               32709, 32702, 32694, 32687, 32679, 32672, 32665, 32657};
const uint16_t kPitchT1[16] = {32768, 32650, 32532, 32415, 32298, 32182, 32066, 31950,
                               31835, 31720, 31606, 31492, 31379, 31266, 31153, 31041};
const uint16_t kPitchT2[16] = {32768, 30929, 29193, 27554, 26008, 24548, 23170, 21870,
                               20643, 19484, 18390, 17358, 16384, 15464, 14596, 13777};
const uint32_t kPitchT3[16] = {11131415, 4417505, 1753088, 695713, 276094, 109568, 43482, 17256,
                               6848,     2718,    1078,    428,    170,    67,     27,    11};

uint32_t expPitch(int32_t x) {
  const uint32_t u = (static_cast<uint32_t>(x) + 0x8000u) & 0xFFFFu;
  uint64_t f = kPitchT3[u >> 12];
  f = f * kPitchT2[(u >> 8) & 15] / 32768;
  f = f * kPitchT1[(u >> 4) & 15] / 32768;
  f = f * kPitchT0[u & 15] / 32768;
  return static_cast<uint32_t>(f);
}

int32_t clampPitch(const PlayerState& p, int64_t v) {
  if (v < p.header.lowestPitch) v = p.header.lowestPitch;
  if (v > p.header.highestPitch) v = p.header.highestPitch;
  // Limits given the wrong way round leave v at the highest value, still a 32-bit value.
  return static_cast<int32_t>(v);
}

int32_t notePitch(const PlayerState& p, uint32_t note, int16_t pitchOffset) {
  // 16-bit arithmetic, sign-extended: note 49 with offset 0 is the reference pitch 0.
  const uint16_t linear16 =
      static_cast<uint16_t>(0x3000u - ((note - 1) * 256u + static_cast<uint32_t>(pitchOffset)));
  const int32_t linear = static_cast<int16_t>(linear16);
  if (linearPitch(p)) return linear;
  return static_cast<int32_t>(expPitch(-linear));
}

uint16_t stepFromPeriod(const PlayerState& p, int32_t tickPeriod) {
  uint32_t step;
  if (linearPitch(p)) {
    step = expPitch(tickPeriod) * 14u / 494u;
  } else {
    // The period compares unsigned: one slid below zero is a huge period, a voice at rest.
    const uint32_t period = static_cast<uint32_t>(tickPeriod);
    step = period >= 100 ? 1329006u / period : period;
  }
  return static_cast<uint16_t>(step & ~1u);
}
