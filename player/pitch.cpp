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

namespace {

// ProTracker's periods of octave 1 (C-1 to B-1) for each finetune nibble (0..7 up, 8..15
// = -8..-1). Above it the finetuned rows are halved per octave (to quarter periods) and go
// no lower than B-3's 113; the untuned row has its own periods there (quarter periods).
constexpr uint16_t kAmigaOctave1[16][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457},
};
constexpr uint16_t kAmigaUntunedQuarters[24] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140,
                                                1076, 1016, 960,  904,  856,  808,  760,  720,
                                                680,  640,  604,  572,  540,  508,  480,  453};
constexpr uint32_t kAmigaLowestQuarters = 113 * 4;
constexpr uint32_t kAmigaFirstNote = 37;
constexpr uint32_t kAmigaNotes = 36;
// Clocks in song periods (16 to an Amiga period) per second: the PAL Amiga's 3,546,895 Hz,
// and Scream Tracker's 14,317,056 Hz over its periods of 4 to an Amiga period. The 32.32
// increment per output frame is clock x 2^32 / (44,100 x period).
constexpr uint64_t kAmigaClockSongPeriods = uint64_t{3546895} * 16;
constexpr uint64_t kScreamClockSongPeriods = uint64_t{14317056} * 4;
constexpr uint32_t kOutputRate = 44100;
// Scream Tracker's periods of octave 0 (C-0 to B-0), 4 to an Amiga period.
constexpr uint32_t kScreamOctave0[12] = {27392, 25856, 24384, 23040, 21696, 20480,
                                         19328, 18240, 17216, 16256, 15360, 14512};
constexpr uint32_t kScreamLowestPeriod = 64;
// The player's C-4 (note 49, pitch offset 0): linear value 0, period 6848, at 8363 Hz.
constexpr uint64_t kReferenceRate = 8363;
constexpr uint64_t kReferencePeriod = 6848;

}  // namespace

int32_t amigaNotePeriod(uint32_t note, int16_t pitchOffset) {
  const uint32_t finetune = static_cast<uint32_t>(pitchOffset / 32) & 15;
  // Notes outside ProTracker's three octaves: the nearest octave's period doubled or halved.
  int32_t octaves = 0;
  int32_t n = static_cast<int32_t>(note) - static_cast<int32_t>(kAmigaFirstNote);
  while (n < 0) n += 12, --octaves;
  while (n >= static_cast<int32_t>(kAmigaNotes)) n -= 12, ++octaves;
  const uint32_t octave = static_cast<uint32_t>(n) / 12, semitone = static_cast<uint32_t>(n) % 12;
  uint32_t quarters = kAmigaOctave1[finetune][semitone] * 4u;
  if (octave > 0) {
    quarters = finetune == 0 ? kAmigaUntunedQuarters[n - 12] : quarters >> octave;
    if (quarters < kAmigaLowestQuarters) quarters = kAmigaLowestQuarters;
  }
  const int32_t songPeriod = static_cast<int32_t>(quarters * 4);
  return octaves < 0 ? songPeriod << -octaves : songPeriod >> octaves;
}

int32_t screamNotePeriod(uint32_t note, int16_t pitchOffset) {
  const uint32_t octave = (note - 1) / 12, semitone = (note - 1) % 12;
  // C2SPD / 8363 = 2^(pitch offset / 3072) = expPitch(-offset) / expPitch(0), in integers.
  const uint64_t rate6848 = expPitch(-pitchOffset);
  // 8363 x period0 / (C2SPD << octave), with C2SPD = 8363 x rate6848 / 6848.
  const uint64_t period = uint64_t{kScreamOctave0[semitone]} * expPitch(0) / (rate6848 << octave);
  const uint64_t st3 = period > kScreamLowestPeriod ? period : kScreamLowestPeriod;
  return static_cast<int32_t>(st3 * 4);  // song periods
}

int32_t amigaArpeggioPeriod(int32_t period, int16_t pitchOffset, uint32_t semitones) {
  uint32_t note = 1;
  while (note < 96 && amigaNotePeriod(note, pitchOffset) > period) ++note;
  note += semitones;
  return amigaNotePeriod(note < 96 ? note : 96, pitchOffset);
}

uint64_t exactIncrement_32_32(const PlayerState& p, int32_t tickPeriod) {
  constexpr uint64_t kMax = (uint64_t{1} << 38) - 1;  // what step_6_10 and its fraction hold
  uint64_t increment;
  if (linearPitch(p)) {
    // 8363 Hz at expPitch(0) = 6848: 8363 x expPitch(v) x 2^32 / (6848 x 44,100), the
    // division in two steps so that nothing passes 64 bits (the numerator before the shift
    // is below 2^37, the divisor below 2^29).
    const uint64_t numerator = uint64_t{expPitch(tickPeriod)} * kReferenceRate;
    const uint64_t divisor = kReferencePeriod * kOutputRate;
    increment = (numerator / divisor << 32) + ((numerator % divisor) << 32) / divisor;
  } else {
    // A period below zero compares unsigned, as in the plain step: a voice at rest.
    if (tickPeriod <= 0) return 0;
    const uint64_t clock = hasRule(p.rules, kRuleScreamPeriods)   ? kScreamClockSongPeriods
                           : hasRule(p.rules, kRuleAmigaPeriods) ? kAmigaClockSongPeriods
                                                                 : kReferenceRate * kReferencePeriod;
    increment = (clock << 32) / (uint64_t{kOutputRate} * static_cast<uint32_t>(tickPeriod));
  }
  return increment < kMax ? increment : kMax;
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
  if (hasRule(p.rules, kRuleAmigaPeriods)) return amigaNotePeriod(note, pitchOffset);
  if (hasRule(p.rules, kRuleScreamPeriods)) return screamNotePeriod(note, pitchOffset);
  return static_cast<int32_t>(expPitch(-linear));
}

void setVoiceStep(const PlayerState& p, ChannelState& ch) {
  const bool exact = hasRule(p.rules, kRuleExactFrequencies) ||
                     (hasRule(p.rules, kRuleAmigaPeriods | kRuleScreamPeriods) && !linearPitch(p));
  if (exact) {
    const uint64_t increment = exactIncrement_32_32(p, ch.tickPeriod);
    ch.step_6_10 = static_cast<uint16_t>(increment >> 22);
    ch.stepBelow_22 = static_cast<uint32_t>(increment & ((uint32_t{1} << 22) - 1));
    return;
  }
  ch.step_6_10 = stepFromPeriod(p, ch.tickPeriod);
  ch.stepBelow_22 = 0;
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
