// The test module builder: lays out header, instruments, patterns and sample data.
#include "tests/player/module_builder.h"

#include <cstring>

#include "player/sequencer.h"

namespace {

// Turns the test descriptions into the bytes of an MXM image and drives a player over them.
// ModuleBuilder::build feeds the image writer in file order: song fields, instruments, patterns,
// then sample blocks, whose start is the writer's size just before the first block. Blocks are
// numbered while the instruments are written, and their data follows in the same order. TestPlayer
// builds an image, loads it in place and renders it in requests of a chosen size.
void putEnvelope(MxmEnvelope& out, const TestEnvelope& e) {
  out.lastPoint = e.lastPoint;
  out.sustainPoint = e.sustainPoint;
  out.loopStart = e.loopStart;
  out.loopEnd = e.loopEnd;
  // Points beyond kEnvelopePoints are dropped, but lastPoint and the loop points are copied as
  // given, so they must refer to points that fit.
  for (size_t i = 0; i < e.points.size() && i < kEnvelopePoints; ++i) {
    out.points[i].duration = e.points[i].first;
    out.points[i].value = e.points[i].second;
  }
}

}  // namespace

TestInstrument ModuleBuilder::simpleInstrument(std::vector<uint8_t> data, uint8_t type,
                                               uint32_t loopStart, uint32_t end) {
  TestInstrument ins;
  TestSample s;
  s.type = type;
  s.loopStart = loopStart;
  // An end of 0 means the whole sample, counted in values: 10 bytes of 16-bit data give 5. This
  // must come before the move below, which empties data.
  s.end = end ? end : static_cast<uint32_t>(data.size() / ((type & kSample16Bit) ? 2 : 1));
  s.data = std::move(data);
  ins.samples.push_back(std::move(s));
  return ins;
}

std::vector<uint8_t> ModuleBuilder::build() const {
  MxmImageWriter w;
  MxmHeader& h = w.header;
  uint8_t channelPanning[32];
  std::memset(channelPanning, panning, sizeof channelPanning);
  setMxmSongFields(h, {.orders = orders.data(),
                       .orderCount = static_cast<uint32_t>(orders.size()),
                       .restartOrder = restartOrder,
                       .channelCount = channels,
                       .patternCount = static_cast<uint32_t>(patterns.size()),
                       .instrumentCount = static_cast<uint32_t>(instruments.size()),
                       .speed = speed,
                       .tempo = tempo,
                       .flags = flags,
                       .lowestPitch = lowestPitch,
                       .highestPitch = highestPitch,
                       .panning = channelPanning});

  uint32_t block = 0;
  std::vector<std::pair<uint32_t, const TestSample*>> blocks;
  for (size_t i = 0; i < instruments.size(); ++i) {
    const TestInstrument& ti = instruments[i];
    MxmInstrument ins = mxmInstrumentOf(ti);
    putEnvelope(ins.volumeEnvelope, ti.volume);
    putEnvelope(ins.panningEnvelope, ti.panning);
    std::vector<MxmSampleHeader> headers;
    for (const TestSample& ts : ti.samples) {
      // A sample with a block number of its own choosing adds only a header and shares data
      // written for another sample. Own blocks are numbered from 0 in order of appearance,
      // skipping the sharing samples.
      if (ts.dataBlock >= 0) {
        headers.push_back(mxmSampleHeaderOf(ts, static_cast<uint32_t>(ts.dataBlock)));
      } else {
        headers.push_back(mxmSampleHeaderOf(ts, block));
        // The number advances only after the header above has used it, so header and data agree.
        blocks.emplace_back(block++, &ts);
      }
    }
    w.addInstrument(static_cast<uint32_t>(i), ins, headers.data(), static_cast<uint32_t>(headers.size()));
  }
  for (size_t i = 0; i < patterns.size(); ++i) {
    w.beginPattern(static_cast<uint32_t>(i), static_cast<uint32_t>(patterns[i].rows.size()));
    for (const TestRow& row : patterns[i].rows) {
      for (const TestEntry& e : row) w.addEntry(e);
      // Also called for rows without entries, so the row count given to beginPattern holds.
      w.endRow();
    }
  }
  // Must be read after the last pattern and before the first sample block, as the size at this
  // moment is the offset of the sample data.
  h.sampleDataStart = static_cast<uint32_t>(w.size());
  h.sample8Length = sample8Length;
  h.sample16Length = sample16Length;
  for (const auto& [index, sample] : blocks) w.addSampleBlock(index, sample->data.data(), sample->data.size());
  w.finish();
  std::vector<uint8_t> image = std::move(w.bytes);
  image.resize(image.size() + 4);  // the value read past each sample's end
  return image;
}

// The player loads its own image, so decoding in place leaves the builder unchanged and reusable.
TestPlayer::TestPlayer(const ModuleBuilder& b, bool start) : image(b.build()) {
  loadModule(*state, image.data(), image.size());
  if (start) startSong(*state, 0);
}

std::vector<int32_t> TestPlayer::render(uint32_t frames, uint32_t chunk) {
  // Two values per frame, left then right. Widening to size_t first keeps the product from
  // overflowing 32 bits.
  std::vector<int32_t> out(2 * size_t{frames});
  for (uint32_t done = 0; done < frames;) {
    // The last request takes what is left: 30000 frames in chunks of 4096 end with one of 1328. A
    // chunk of 0 would never finish.
    const uint32_t n = frames - done < chunk ? frames - done : chunk;
    renderFrames(*state, out.data() + 2 * size_t{done}, n);
    done += n;
  }
  return out;
}

std::vector<uint8_t> sawtooth(size_t values) {
  std::vector<uint8_t> v(values);
  // Wraps every 64 values. Read as signed bytes, a cycle runs from 0 to 124, then from -128 to -4.
  for (size_t i = 0; i < values; ++i) v[i] = static_cast<uint8_t>((i * 4) & 0xFF);
  return v;
}

// Four channels of notes, slides, vibrato, loops and retriggers over a few rows.
ModuleBuilder busyModule() {
  ModuleBuilder b;
  b.channels = 4;
  // With 882 frames per tick, the four rows last 4 * 3 * 882 = 10584 frames.
  b.speed = 3;
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(300), kSampleLoop, 40, 300));
  // The three instruments cover the three end rules: forward loop, ping-pong and one-shot. The
  // notes below refer to them as 1, 2 and 3.
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(200), kSamplePingPong, 20, 180));
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(500)));
  b.patterns.push_back({{
      {Note(0, 49, 1), Note(1, 37, 2).fx(kEffectVibrato, 0x46), Note(2, 61, 3), Note(3, 25, 2).vol(0x30)},
      {Cell(0).fx(kEffectPortamentoUp, 4), Cell(1).fx(kEffectVolumeSlide, 0x02),
       Cell(3).fx(kEffectMultiRetrigger, 0x12)},
      {Note(0, 56, 0).fx(kEffectTonePortamento, 8), Note(2, 50, 3).fx(kEffectSampleOffset, 1),
       Cell(3).vol(0xC3)},
      {Cell(0).vol(0xB4), Note(1, 60, 2).fx(kEffectArpeggio, 0x47), Note(2, 97, 0)},
  }});
  return b;
}
