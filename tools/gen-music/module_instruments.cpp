// Instrument design: how each synthesised sample is shaped in time and space.
#include "tools/gen-music/module_instruments.h"

#include <initializer_list>
#include <utility>

#include "tools/gen-samples/instrument_table.h"

namespace {

constexpr uint8_t kNone = 0xFF;

MxmEnvelope Envelope(std::initializer_list<std::pair<int, int>> points, int sustain = kNone,
                     int loopStart = 0, int loopEnd = kNone) {
  MxmEnvelope e{};
  int i = 0;
  for (auto [duration, value] : points) {
    e.points[i].duration = uint16_t(duration);
    e.points[i].value = uint16_t(value);
    ++i;
  }
  e.lastPoint = uint8_t(i - 1);
  e.sustainPoint = uint8_t(sustain);
  e.loopStart = uint8_t(loopStart);
  e.loopEnd = uint8_t(loopEnd);
  return e;
}

// Full volume while the key is down; one-shots play out their own decay.
MxmEnvelope Held() { return Envelope({{1, 64}, {0, 64}}, 0); }
MxmEnvelope Centre() { return Envelope({{0, 32}}); }

struct Shape {
  MxmEnvelope volume, panning;
  uint16_t fadeOut;
  uint8_t vibWave, vibSweep, vibDepth, vibRate;
  uint8_t defaultVolume;
};

Shape ShapeOf(int instrument) {
  switch (instrument) {
    case kBass:  // quick pluck settling to a held body
      return {Envelope({{2, 64}, {12, 50}, {0, 44}}, 2), Centre(), 0x0C00, 0, 0, 0, 0, 60};
    case kLead:  // soft attack, slight decay, delayed vibrato, medium release
      return {Envelope({{3, 40}, {6, 64}, {30, 52}, {0, 46}}, 3), Centre(), 0x0300, 0, 48, 6, 12, 56};
    case kPad:  // slow swell and long release, drifting gently between left and right
      return {Envelope({{20, 12}, {40, 56}, {60, 44}, {0, 40}}, 3),
              Envelope({{70, 26}, {70, 38}, {70, 26}, {0, 26}}, kNone, 0, 2), 0x0100, 0, 0, 0, 0, 42};
    case kBell:  // rings out; a touch of shimmer
      return {Envelope({{0, 64}}), Centre(), 0x0200, 0, 0, 3, 20, 40};
    case kKick: return {Envelope({{0, 64}}), Centre(), 0x0800, 0, 0, 0, 0, 64};
    case kSnare: return {Envelope({{0, 64}}), Centre(), 0x0800, 0, 0, 0, 0, 60};
    case kClap: return {Envelope({{0, 64}}), Centre(), 0x0800, 0, 0, 0, 0, 52};
    case kOpenHat: return {Envelope({{0, 64}}), Centre(), 0x1000, 0, 0, 0, 0, 40};
    case kClosedHat: return {Envelope({{0, 64}}), Centre(), 0x1000, 0, 0, 0, 0, 40};
    default: return {Held(), Centre(), 0, 0, 0, 0, 0, 0};
  }
}

}  // namespace

std::vector<BuilderInstrument> MakeInstruments() {
  std::vector<BuilderInstrument> out;
  for (int n = kBass; n <= kSpare; ++n) {
    const Shape s = ShapeOf(n);
    BuilderInstrument ins;
    ins.record.fadeOutSpeed = s.fadeOut;
    ins.record.vibratoWaveform = s.vibWave;
    ins.record.vibratoSweep = s.vibSweep;
    ins.record.vibratoDepth = s.vibDepth;
    ins.record.vibratoRate = s.vibRate;
    ins.record.volumeEnvelope = s.volume;
    ins.record.panningEnvelope = s.panning;
    BuilderSample smp;
    if (n == kSpare) {
      // A 16-bit sample that no pattern plays; its data block locates the module start.
      smp.header.type = kSample16Bit;
      smp.header.dataBlock = 9;
      smp.dataOffset = 0;
    } else {
      const InstrumentEntry& e = kInstrumentTable[n - 1];
      smp.header.loopStart = uint32_t(e.loopStart);
      smp.header.end = uint32_t(e.looped ? e.loopEnd : e.length);
      smp.header.type = e.looped ? kSampleLoop : 0;
      smp.header.defaultVolume = s.defaultVolume;
      smp.header.defaultPanning = 128;
      // Pitched instruments sound C-4 at note 49; drums play at their natural rate there.
      // The fine tune is kept even (1/128 semitone steps), so trackers that store it at
      // that resolution play the same pitch.
      const int offset = e.note49Hz > 0 ? e.pitchOffsetC4 : 0;
      smp.header.pitchOffset = int16_t(offset - (offset & 1));
      smp.header.dataBlock = uint16_t(e.dataBlock);
      smp.dataOffset = kSampleDataStart + uint32_t(e.blockOffset);
    }
    ins.samples.push_back(smp);
    out.push_back(ins);
  }
  return out;
}
