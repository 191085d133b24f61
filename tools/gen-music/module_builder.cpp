// MXM image writer with exact-size padding by marker entries.
#include "tools/gen-music/module_builder.h"

#include <cstring>

namespace {

constexpr uint8_t kMarker = 0x1C;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

size_t EncodeCell(const BuilderCell& c, int channel, std::vector<uint8_t>* out) {
  uint8_t flags = uint8_t(channel);
  const bool noteGroup = c.note >= 0 || c.instrument >= 0;
  if (noteGroup) flags |= 0x20;
  if (c.volume >= 0) flags |= 0x40;
  if (c.effect >= 0) flags |= 0x80;
  if (out) {
    out->push_back(flags);
    if (noteGroup) {
      out->push_back(uint8_t(c.note < 0 ? 0 : c.note));
      out->push_back(uint8_t(c.instrument < 0 ? 0 : c.instrument));
    }
    if (c.volume >= 0) out->push_back(uint8_t(c.volume));
    if (c.effect >= 0) {
      out->push_back(uint8_t(c.effect));
      out->push_back(uint8_t(c.param));
    }
  }
  return 1 + (noteGroup ? 2 : 0) + (c.volume >= 0 ? 1 : 0) + (c.effect >= 0 ? 2 : 0);
}

size_t EncodePattern(const BuilderPattern& p, uint32_t channels, std::vector<uint8_t>* out) {
  size_t size = 4;
  if (out) Put32(*out, uint32_t(p.rows));
  for (int r = 0; r < p.rows; ++r) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      const BuilderCell& c = p.cells[r][ch];
      // Channel 0 has no empty-entry form (its flags byte would be zero).
      if (!c.Empty()) size += EncodeCell(c, int(ch), out);
    }
    size += 1;
    if (out) out->push_back(0);
  }
  return size;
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
  return EncodePattern(p, channels, nullptr);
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

  MxmHeader h{};
  std::memcpy(h.magic, "MXM", 4);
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

  std::vector<uint8_t> body;
  size_t offset = headerSize;
  int block = 0;
  for (size_t i = 0; i < spec.instruments.size(); ++i) {
    BuilderInstrument& ins = spec.instruments[i];
    h.instrumentOffsets[i] = uint32_t(offset);
    ins.record.sampleCount = uint32_t(ins.samples.size());
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(&ins.record);
    body.insert(body.end(), rec, rec + 256);
    for (BuilderSample& s : ins.samples) {
      block = s.header.dataBlock;
      h.sampleDataOffsets[block] = s.dataOffset;
      const uint8_t* sh = reinterpret_cast<const uint8_t*>(&s.header);
      body.insert(body.end(), sh, sh + 16);
    }
    offset += 256 + 16 * ins.samples.size();
  }
  for (size_t p = 0; p < spec.patterns.size(); ++p) {
    h.patternOffsets[p] = uint32_t(headerSize + body.size());
    EncodePattern(spec.patterns[p], spec.channelCount, &body);
  }
  std::vector<uint8_t> image;
  image.reserve(headerSize + body.size() + 1);
  const uint8_t* hb = reinterpret_cast<const uint8_t*>(&h);
  image.assign(hb, hb + headerSize);
  image.insert(image.end(), body.begin(), body.end());
  if (image.size() != patternsEnd) {
    error = "internal: patterns end at " + std::to_string(image.size());
    return {};
  }
  image.push_back(0);  // the first byte of sample data
  return image;
}
