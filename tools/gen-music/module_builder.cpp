// The show's module image through the MXM encoder, with exact-size padding by marker entries.
#include "tools/gen-music/module_builder.h"

#include <cstring>

#include "song/mxm_encode.h"

namespace {

// Turns a ModuleSpec into image bytes in two passes. The first measures each pattern by encoding
// it into a throwaway writer and spreads the missing bytes over the padding patterns; the second
// encodes header fields, instruments and patterns for real. Both passes convert cells through
// EntryOf, so measured and written sizes agree, and a final size comparison confirms it.
constexpr uint8_t kMarker = 0x1C;

MxmEntry EntryOf(const BuilderCell& c, int channel) {
  MxmEntry e;
  e.channel = uint8_t(channel);
  // Either field brings in both bytes, the absent one as 0. A note without an instrument is thus
  // written with instrument 0.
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

// Adds `bytes` of silent entries to a pattern: 3-byte marker effects and, for the rest,
// 2-byte entries whose volume byte does nothing. Returns false when the pattern is full.
bool Pad(BuilderPattern& p, uint32_t channels, size_t bytes) {
  // Ones of two bytes as needed to make the rest a multiple of three.
  size_t twos = 0;
  while ((bytes - 2 * twos) % 3 != 0) ++twos;
  // Only a request for 1 byte stops here: 1 - 2 wraps to a multiple of three, leaving twos at 1,
  // and no entry is that short. By contrast 4 bytes become two twos, and 5 become one two and one
  // three.
  if (2 * twos > bytes) return bytes == 0;
  size_t threes = (bytes - 2 * twos) / 3;
  for (int r = 0; r < p.rows && (twos || threes); ++r)
    for (uint32_t ch = 0; ch < channels && (twos || threes); ++ch) {
      BuilderCell& c = p.cells[r][ch];
      // Only empty cells are used, since a filled one already has its entry and would not grow by
      // the counted 2 or 3 bytes.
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
  MxmImageWriter w;
  // Only the growth counts, so whatever the new writer already holds is left out.
  const size_t start = w.size();
  w.addPattern(0, uint32_t(p.rows), channels, [&](uint32_t r, uint32_t ch) { return EntryOf(p.cells[r][ch], int(ch)); });
  return w.size() - start;
}

std::vector<uint8_t> BuildModule(ModuleSpec spec, uint32_t patternsEnd, std::string& error) {
  const size_t headerSize = sizeof(MxmHeader);
  size_t instrumentsSize = 0;
  // These sizes must match what addInstrument writes: ten instruments with one sample each take 10
  // * 272 = 2720 bytes.
  for (const auto& ins : spec.instruments) instrumentsSize += 256 + 16 * ins.samples.size();
  size_t patternsSize = 0;
  for (const auto& p : spec.patterns) patternsSize += EncodedPatternSize(p, spec.channelCount);
  const size_t start = headerSize + instrumentsSize;
  // Must come before the subtraction for `spare`, which is unsigned and would wrap.
  if (start + patternsSize > patternsEnd) {
    error = "patterns take " + std::to_string(start + patternsSize - patternsEnd) +
            " bytes more than the module has room for";
    return {};
  }
  size_t spare = patternsEnd - start - patternsSize;
  // With 100 spare bytes and three patterns the shares are 33, 33 and 34. `spec` is a by-value
  // copy, so the caller's patterns stay unpadded.
  for (size_t k = 0; k < spec.paddingPatterns.size() && spare; ++k) {
    BuilderPattern& p = spec.patterns[spec.paddingPatterns[k]];
    // Each padding pattern takes an even share; the last takes the rest.
    size_t share = k + 1 == spec.paddingPatterns.size() ? spare : spare / (spec.paddingPatterns.size() - k);
    // No entry is one byte long, so a share of 1 is raised to 2 if possible: 4 spare bytes over
    // three patterns go out as 2 and 2.
    if (share == 1) share = spare >= 2 ? 2 : 1;
    if (!Pad(p, spec.channelCount, share)) {
      error = "padding does not fit into pattern " + std::to_string(spec.paddingPatterns[k]);
      return {};
    }
    spare -= share;
  }
  // Reached with bytes left only when there are no padding patterns, as the last one takes the
  // whole rest.
  if (spare) {
    error = std::to_string(spare) + " bytes of padding left over";
    return {};
  }

  MxmImageWriter w;
  // A reference into the writer, so the data offsets set in the instrument loop land in its header
  // before finish().
  MxmHeader& h = w.header;
  setMxmSongFields(h, {.orders = spec.orders.data(),
                       .orderCount = uint32_t(spec.orders.size()),
                       .restartOrder = spec.restartOrder,
                       .channelCount = spec.channelCount,
                       .patternCount = uint32_t(spec.patterns.size()),
                       .instrumentCount = uint32_t(spec.instruments.size()),
                       .speed = spec.speed,
                       .tempo = spec.tempo,
                       .flags = spec.flags,
                       .lowestPitch = spec.lowestPitch,
                       .highestPitch = spec.highestPitch,
                       .panning = spec.panning,
                       .sampleDataStart = spec.sampleDataStart,
                       .sample8Length = spec.sample8Length,
                       .sample16Length = spec.sample16Length});

  for (size_t i = 0; i < spec.instruments.size(); ++i) {
    const BuilderInstrument& ins = spec.instruments[i];
    std::vector<MxmSampleHeader> headers;
    for (const BuilderSample& s : ins.samples) {
      // Indexed by data block, not by instrument; samples sharing a block must agree on its
      // offset, as the last one written stays.
      h.sampleDataOffsets[s.header.dataBlock] = s.dataOffset;
      headers.push_back(s.header);
    }
    w.addInstrument(uint32_t(i), ins.record, headers.data(), uint32_t(headers.size()));
  }
  for (size_t k = 0; k < spec.patterns.size(); ++k) {
    const BuilderPattern& p = spec.patterns[k];
    w.addPattern(uint32_t(k), uint32_t(p.rows), spec.channelCount,
                 [&](uint32_t r, uint32_t ch) { return EntryOf(p.cells[r][ch], int(ch)); });
  }
  w.finish();
  std::vector<uint8_t> image = std::move(w.bytes);
  if (image.size() != patternsEnd) {
    error = "internal: patterns end at " + std::to_string(image.size());
    return {};
  }
  // Added after the size check, so the image is patternsEnd + 1 bytes long.
  image.push_back(0);  // the first byte of sample data
  return image;
}
