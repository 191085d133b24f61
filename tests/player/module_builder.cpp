// The test module builder: lays out header, instruments, patterns and sample data.
#include "tests/player/module_builder.h"

#include <cstring>

#include "player/sequencer.h"

namespace {

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

void putEnvelope(MxmEnvelope& out, const TestEnvelope& e) {
  out.lastPoint = e.lastPoint;
  out.sustainPoint = e.sustainPoint;
  out.loopStart = e.loopStart;
  out.loopEnd = e.loopEnd;
  for (size_t i = 0; i < e.points.size() && i < kEnvelopePoints; ++i) {
    out.points[i].duration = e.points[i].first;
    out.points[i].value = e.points[i].second;
  }
}

std::vector<uint8_t> encodePattern(const TestPattern& pattern) {
  std::vector<uint8_t> out(4);
  put32(out, 0, static_cast<uint32_t>(pattern.rows.size()));
  for (const TestRow& row : pattern.rows) {
    for (const TestEntry& e : row) {
      out.push_back(static_cast<uint8_t>(e.channel | (e.hasNote ? kEntryNote : 0) |
                                         (e.hasVolume ? kEntryVolume : 0) |
                                         (e.hasEffect ? kEntryEffect : 0)));
      if (e.hasNote) {
        out.push_back(e.note);
        out.push_back(e.instrument);
      }
      if (e.hasVolume) out.push_back(e.volume);
      if (e.hasEffect) {
        out.push_back(e.effect);
        out.push_back(e.parameter);
      }
    }
    out.push_back(0);
  }
  return out;
}

}  // namespace

TestInstrument ModuleBuilder::simpleInstrument(std::vector<uint8_t> data, uint8_t type,
                                               uint32_t loopStart, uint32_t end) {
  TestInstrument ins;
  TestSample s;
  s.type = type;
  s.loopStart = loopStart;
  s.end = end ? end : static_cast<uint32_t>(data.size() / ((type & kSample16Bit) ? 2 : 1));
  s.data = std::move(data);
  ins.samples.push_back(std::move(s));
  return ins;
}

std::vector<uint8_t> ModuleBuilder::build() const {
  std::vector<uint8_t> image(sizeof(MxmHeader));
  MxmHeader h{};
  std::memcpy(h.magic, "MXM", 4);
  h.orderCount = static_cast<uint32_t>(orders.size());
  h.restartOrder = restartOrder;
  h.channelCount = channels;
  h.patternCount = static_cast<uint32_t>(patterns.size());
  h.instrumentCount = static_cast<uint32_t>(instruments.size());
  h.initialSpeed = speed;
  h.initialTempo = tempo;
  h.flags = flags;
  h.lowestPitch = lowestPitch;
  h.highestPitch = highestPitch;
  std::memset(h.initialPanning, panning, sizeof h.initialPanning);
  for (size_t i = 0; i < orders.size() && i < 256; ++i) h.orders[i] = orders[i];

  uint32_t block = 0;
  std::vector<std::pair<uint32_t, const TestSample*>> blocks;
  for (size_t i = 0; i < instruments.size(); ++i) {
    const TestInstrument& ti = instruments[i];
    h.instrumentOffsets[i] = static_cast<uint32_t>(image.size());
    std::vector<uint8_t> rec(sizeof(MxmInstrument) + sizeof(MxmSampleHeader) * ti.samples.size());
    auto* ins = reinterpret_cast<MxmInstrument*>(rec.data());
    ins->sampleCount = static_cast<uint32_t>(ti.samples.size());
    std::memcpy(ins->sampleMap, ti.map, 96);
    ins->fadeOutSpeed = ti.fadeOut;
    ins->vibratoWaveform = ti.vibratoWaveform;
    ins->vibratoSweep = ti.vibratoSweep;
    ins->vibratoDepth = ti.vibratoDepth;
    ins->vibratoRate = ti.vibratoRate;
    putEnvelope(ins->volumeEnvelope, ti.volume);
    putEnvelope(ins->panningEnvelope, ti.panning);
    auto* headers = reinterpret_cast<MxmSampleHeader*>(rec.data() + sizeof(MxmInstrument));
    for (size_t s = 0; s < ti.samples.size(); ++s) {
      const TestSample& ts = ti.samples[s];
      MxmSampleHeader sh{};
      sh.loopStart = ts.loopStart;
      sh.end = ts.end;
      sh.type = ts.type;
      sh.defaultVolume = ts.volume;
      sh.defaultPanning = ts.panning;
      sh.pitchOffset = ts.pitchOffset;
      if (ts.dataBlock >= 0) {
        sh.dataBlock = static_cast<uint16_t>(ts.dataBlock);
      } else {
        sh.dataBlock = static_cast<uint16_t>(block);
        blocks.emplace_back(block++, &ts);
      }
      std::memcpy(headers + s, &sh, sizeof sh);
    }
    image.insert(image.end(), rec.begin(), rec.end());
  }
  for (size_t i = 0; i < patterns.size(); ++i) {
    h.patternOffsets[i] = static_cast<uint32_t>(image.size());
    const std::vector<uint8_t> bytes = encodePattern(patterns[i]);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  h.sampleDataStart = static_cast<uint32_t>(image.size());
  h.sample8Length = sample8Length;
  h.sample16Length = sample16Length;
  for (const auto& [index, sample] : blocks) {
    h.sampleDataOffsets[index] = static_cast<uint32_t>(image.size());
    image.insert(image.end(), sample->data.begin(), sample->data.end());
  }
  image.resize(image.size() + 4);  // the value read past each sample's end
  std::memcpy(image.data(), &h, sizeof h);
  return image;
}

TestPlayer::TestPlayer(const ModuleBuilder& b, bool start) : image(b.build()) {
  loadModule(*state, image.data(), image.size());
  if (start) startSong(*state, 0);
}

std::vector<int32_t> TestPlayer::render(uint32_t frames, uint32_t chunk) {
  std::vector<int32_t> out(2 * size_t{frames});
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < chunk ? frames - done : chunk;
    renderFrames(*state, out.data() + 2 * size_t{done}, n);
    done += n;
  }
  return out;
}

std::vector<uint8_t> sawtooth(size_t values) {
  std::vector<uint8_t> v(values);
  for (size_t i = 0; i < values; ++i) v[i] = static_cast<uint8_t>((i * 4) & 0xFF);
  return v;
}

// Four channels of notes, slides, vibrato, loops and retriggers over a few rows.
ModuleBuilder busyModule() {
  ModuleBuilder b;
  b.channels = 4;
  b.speed = 3;
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(300), kSampleLoop, 40, 300));
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(200), kSamplePingPong, 20, 180));
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(500)));
  b.patterns.push_back({{
      {Note(0, 49, 1), Note(1, 37, 2).fx(0x04, 0x46), Note(2, 61, 3), Note(3, 25, 2).vol(0x30)},
      {Cell(0).fx(0x01, 4), Cell(1).fx(0x0A, 0x02), Cell(3).fx(0x1B, 0x12)},
      {Note(0, 56, 0).fx(0x03, 8), Note(2, 50, 3).fx(0x09, 1), Cell(3).vol(0xC3)},
      {Cell(0).vol(0xB4), Note(1, 60, 2).fx(0x00, 0x47), Note(2, 97, 0)},
  }});
  return b;
}
