// The show's module image through the MXM encoder, with exact-size padding by marker entries.
#include "tools/gen-music/module_builder.h"

#include <cstring>

#include "song/mxm_encode.h"

namespace {

constexpr uint8_t kMarker = 0x1C;

MxmEntry EntryOf(const BuilderCell& c, int channel) {
  MxmEntry e;
  e.channel = uint8_t(channel);
  e.hasNote = c.note >= 0 || c.instrument >= 0;
  e.hasVolume = c.volume >= 0;
  e.hasEffect = c.effect >= 0;
  e.note = uint8_t(c.note < 0 ? 0 : c.note);
  e.instrument = uint8_t(c.instrument < 0 ? 0 : c.instrument);
  e.volume = uint8_t(c.volume);
  e.effect = uint8_t(c.effect);
  e.parameter = uint8_t(c.param);
  return e;
}

// Channel 0 has no empty-entry form (its flags byte would be zero), so empty cells are left out.
void EncodePattern(int index, const BuilderPattern& p, uint32_t channels, MxmImageWriter& w) {
  w.beginPattern(uint32_t(index), uint32_t(p.rows));
  for (int r = 0; r < p.rows; ++r) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const BuilderCell& c = p.cells[r][ch];
      if (!c.Empty()) w.addEntry(EntryOf(c, int(ch)));
    }
    w.endRow();
  }
}

// Adds `bytes` of silent entries to a pattern: 3-byte marker effects and, for the rest,
// 2-byte entries whose volume byte does nothing. Returns false when the pattern is full.
bool Pad(BuilderPattern& p, uint32_t channels, size_t bytes) {
  // Ones of two bytes as needed to make the rest a multiple of three.
  size_t twos = 0;
  while ((bytes - 2 * twos) % 3 != 0) ++twos;
  if (2 * twos > bytes) return bytes == 0;
  size_t threes = (bytes - 2 * twos) / 3;
  for (int r = 0; r < p.rows && (twos || threes); ++r)
    for (uint32_t ch = 0; ch < channels && (twos || threes); ++ch) {
      BuilderCell& c = p.cells[r][ch];
      if (!c.Empty()) continue;
      if (twos) {
        c.volume = 0x00;
        --twos;
      } else {
        c.effect = kMarker;
        c.param = 0;
        --threes;
      }
    }
  return twos == 0 && threes == 0;
}

}  // namespace

size_t EncodedPatternSize(const BuilderPattern& p, uint32_t channels) {
  size_t size = 4;
  for (int r = 0; r < p.rows; ++r) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const BuilderCell& c = p.cells[r][ch];
      if (!c.Empty()) size += mxmEntrySize(EntryOf(c, int(ch)));
    }
    size += 1;
  }
  return size;
}

std::vector<uint8_t> BuildModule(ModuleSpec spec, uint32_t patternsEnd, std::string& error) {
  const size_t headerSize = sizeof(MxmHeader);
  size_t instrumentsSize = 0;
  for (const auto& ins : spec.instruments) instrumentsSize += 256 + 16 * ins.samples.size();
  size_t patternsSize = 0;
  for (const auto& p : spec.patterns) patternsSize += EncodedPatternSize(p, spec.channelCount);
  const size_t start = headerSize + instrumentsSize;
  if (start + patternsSize > patternsEnd) {
    error = "patterns take " + std::to_string(start + patternsSize - patternsEnd) +
            " bytes more than the module has room for";
    return {};
  }
  size_t spare = patternsEnd - start - patternsSize;
  for (size_t k = 0; k < spec.paddingPatterns.size() && spare; ++k) {
    BuilderPattern& p = spec.patterns[spec.paddingPatterns[k]];
    // Each padding pattern takes an even share; the last takes the rest.
    size_t share = k + 1 == spec.paddingPatterns.size() ? spare : spare / (spec.paddingPatterns.size() - k);
    if (share == 1) share = spare >= 2 ? 2 : 1;
    if (!Pad(p, spec.channelCount, share)) {
      error = "padding does not fit into pattern " + std::to_string(spec.paddingPatterns[k]);
      return {};
    }
    spare -= share;
  }
  if (spare) {
    error = std::to_string(spare) + " bytes of padding left over";
    return {};
  }

  MxmImageWriter w;
  MxmHeader& h = w.header;
  h.orderCount = uint32_t(spec.orders.size());
  h.restartOrder = spec.restartOrder;
  h.channelCount = spec.channelCount;
  h.patternCount = uint32_t(spec.patterns.size());
  h.instrumentCount = uint32_t(spec.instruments.size());
  h.initialSpeed = spec.speed;
  h.initialTempo = spec.tempo;
  h.flags = spec.flags;
  h.sampleDataStart = spec.sampleDataStart;
  h.sample8Length = spec.sample8Length;
  h.sample16Length = spec.sample16Length;
  h.lowestPitch = spec.lowestPitch;
  h.highestPitch = spec.highestPitch;
  std::memcpy(h.initialPanning, spec.panning, 32);
  for (size_t i = 0; i < spec.orders.size(); ++i) h.orders[i] = spec.orders[i];

  for (size_t i = 0; i < spec.instruments.size(); ++i) {
    const BuilderInstrument& ins = spec.instruments[i];
    std::vector<MxmSampleHeader> headers;
    for (const BuilderSample& s : ins.samples) {
      h.sampleDataOffsets[s.header.dataBlock] = s.dataOffset;
      headers.push_back(s.header);
    }
    w.addInstrument(uint32_t(i), ins.record, headers.data(), uint32_t(headers.size()));
  }
  for (size_t p = 0; p < spec.patterns.size(); ++p) EncodePattern(int(p), spec.patterns[p], spec.channelCount, w);
  w.finish();
  std::vector<uint8_t> image = std::move(w.bytes);
  if (image.size() != patternsEnd) {
    error = "internal: patterns end at " + std::to_string(image.size());
    return {};
  }
  image.push_back(0);  // the first byte of sample data
  return image;
}
