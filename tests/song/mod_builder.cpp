// MOD files byte by byte, for tests and fuzz seeds.
#include "tests/song/mod_builder.h"

#include <algorithm>

#include "tests/song/test_song.h"

// Builds MOD images in memory from plain specs. Cells go into 64-row patterns through set, modSaw
// supplies sample data, and modFile then writes header, orders, tag, cells and samples strictly in
// that order, since no offsets are stored. For the two Ice Tracker tags it first has iceTracks
// turn each order into four track numbers. A spec's channel count must be settled before its first
// set call, because it fixes both the size of a new pattern and the place of a cell.
void ModSpec::set(uint32_t p, uint32_t row, uint32_t channel, ModCellSpec cell) {
  while (patterns.size() <= p) patterns.emplace_back(size_t{64} * channels);
  // The row must be below 64 and the channel below channels; with 4 channels, row 2 channel 1 is
  // cell 9.
  patterns[p][size_t{row} * channels + channel] = cell;
}

ModSampleSpec modSaw(uint32_t length, uint32_t loopStart, uint32_t loopLength) {
  ModSampleSpec s;
  s.data.assign(length, 0);
  // Each ramp lasts 32 bytes, from -128 to 120 in steps of 8, so the cast never overflows.
  // Starting at 2 keeps the first word zero, and the first value written is -112.
  for (uint32_t i = 2; i < length; ++i) s.data[i] = static_cast<int8_t>((i % 32) * 8 - 128);
  s.loopStart = loopStart;
  s.loopLength = loopLength;
  return s;
}

std::vector<std::vector<uint8_t>> iceTracks(const ModSpec& spec,
                                            std::vector<std::vector<ModCellSpec>>& tracks) {
  std::vector<std::vector<uint8_t>> named;
  tracks.clear();
  for (uint8_t order : spec.orders) {
    std::vector<uint8_t> four;
    for (uint32_t ch = 0; ch < 4; ++ch) {
      std::vector<ModCellSpec> track(64);
      // An order naming a pattern that isn't there keeps its four tracks empty instead of reading
      // past the list.
      if (order < spec.patterns.size()) {
        for (uint32_t row = 0; row < 64; ++row) track[row] = spec.patterns[order][row * spec.channels + ch];
      }
      auto same = [&](const std::vector<ModCellSpec>& t) {
        return std::equal(t.begin(), t.end(), track.begin(), [](const ModCellSpec& a, const ModCellSpec& b) {
          return a.period == b.period && a.sample == b.sample && a.effect == b.effect &&
                 a.parameter == b.parameter;
        });
      };
      auto it = std::find_if(tracks.begin(), tracks.end(), same);
      four.push_back(static_cast<uint8_t>(it - tracks.begin()));
      // The number is taken before the push: for a new track it equals the old size, which is the
      // index the push fills, and the push may invalidate the iterator. Orders 0, 1, 0 over eight
      // distinct columns give 0-3, 4-7, then 0-3 again.
      if (it == tracks.end()) tracks.push_back(track);
    }
    named.push_back(four);
  }
  return named;
}

std::vector<uint8_t> modFile(const ModSpec& spec) {
  // The explicit length keeps the closing NUL, which a plain literal would drop, leaving a
  // three-byte tag.
  const bool ice = spec.tag == std::string("MTN\0", 4) || spec.tag == "IT10";
  const uint32_t sampleSlots = spec.tag.empty() ? 15 : 31;
  std::vector<uint8_t> b(20, 0);
  std::copy_n(spec.title.begin(), std::min<size_t>(spec.title.size(), 20), b.begin());
  auto put16 = [&](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  };
  // Every slot takes 30 bytes, used or not, so what follows stays at fixed offsets.
  for (uint32_t i = 0; i < sampleSlots; ++i) {
    const ModSampleSpec none{{}, 0, 0, 0, 2};
    const ModSampleSpec& s = i < spec.samples.size() ? spec.samples[i] : none;
    const std::string name = "sample " + std::to_string(i + 1);
    for (size_t k = 0; k < 22; ++k) b.push_back(k < name.size() ? static_cast<uint8_t>(name[k]) : 0);
    put16(static_cast<uint32_t>(s.data.size() / 2));
    b.push_back(s.finetune);
    b.push_back(s.volume);
    put16(s.loopStart / 2);
    put16(s.loopLength / 2);
  }
  auto putCell = [&](const ModCellSpec& c) {
    // The sample number is split: its high nibble shares this byte with the period's top four
    // bits, its low nibble goes beside the effect. Period 339 (0x153), sample 2, effect C,
    // parameter 0x30 becomes 01 53 2C 30.
    b.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8 & 15)));
    b.push_back(static_cast<uint8_t>(c.period));
    b.push_back(static_cast<uint8_t>((c.sample & 15) << 4 | (c.effect & 15)));
    b.push_back(c.parameter);
  };
  b.push_back(static_cast<uint8_t>(spec.orders.size()));
  if (ice) {
    std::vector<std::vector<ModCellSpec>> tracks;
    const std::vector<std::vector<uint8_t>> named = iceTracks(spec, tracks);
    b.push_back(static_cast<uint8_t>(tracks.size()));
    for (uint32_t i = 0; i < 128; ++i) {
      // Four bytes per order slot put the tag at offset 1464 and the first track at 1468.
      for (uint32_t ch = 0; ch < 4; ++ch) b.push_back(i < named.size() ? named[i][ch] : 0);
    }
    b.insert(b.end(), spec.tag.begin(), spec.tag.end());
    for (const std::vector<ModCellSpec>& track : tracks) {
      for (const ModCellSpec& c : track) putCell(c);
    }
  } else {
    b.push_back(spec.restart);
    // All 128 slots are written, which puts the tag at offset 1080 with 31 samples; without a tag,
    // cells begin at 600.
    for (uint32_t i = 0; i < 128; ++i) b.push_back(i < spec.orders.size() ? spec.orders[i] : 0);
    b.insert(b.end(), spec.tag.begin(), spec.tag.end());
    for (const std::vector<ModCellSpec>& pattern : spec.patterns) {
      for (const ModCellSpec& c : pattern) putCell(c);
    }
  }
  for (const ModSampleSpec& s : spec.samples) {
    // Packed data is shorter than the length in the header, so a reader has to recognise the
    // marker to find the next sample.
    if (s.adpcm) {
      std::vector<int8_t> decoded;
      const std::vector<uint8_t> packed = packAdpcm(s.data, decoded);
      b.insert(b.end(), {'A', 'D', 'P', 'C', 'M'});
      b.insert(b.end(), packed.begin(), packed.end());
      continue;
    }
    for (int8_t v : s.data) b.push_back(static_cast<uint8_t>(v));
  }
  return b;
}

ModSpec modEffectsSong() {
  ModSpec m;
  m.samples = {modSaw(2048, 512, 1536), modSaw(1024, 0, 2), modSaw(4096, 0, 4096)};
  m.samples[1].finetune = 5;
  m.samples[2].volume = 40;
  m.samples[2].finetune = 12;
  m.orders = {0, 1, 0};
  const uint16_t c2 = 428, e2 = 339, g2 = 285, c3 = 214;
  struct Entry {
    uint32_t row, channel;
    ModCellSpec cell;
  };
  const Entry entries[] = {
      {0, 0, {c2, 1, 0x0, 0x37}},  {0, 1, {e2, 2, 0xC, 0x30}},  {0, 2, {g2, 3, 0x4, 0x48}},
      {0, 3, {c3, 1, 0xF, 0x05}},  {2, 0, {0, 0, 0x1, 0x04}},   {3, 0, {0, 0, 0x1, 0x00}},
      {4, 0, {0, 0, 0x2, 0x08}},   {4, 1, {0, 0, 0xA, 0x02}},   {4, 2, {0, 0, 0x6, 0x01}},
      {6, 0, {g2, 0, 0x3, 0x10}},  {7, 0, {0, 0, 0x5, 0x20}},   {8, 1, {0, 3, 0x0, 0x00}},
      {8, 3, {c2, 2, 0xE, 0xD2}},  {10, 2, {e2, 3, 0x7, 0x84}}, {12, 0, {c3, 1, 0x9, 0x04}},
      {12, 3, {0, 0, 0xE, 0xC0}},  {14, 1, {g2, 2, 0xE, 0x13}}, {14, 2, {0, 0, 0xE, 0x22}},
      {16, 3, {c2, 1, 0xE, 0x93}}, {18, 0, {0, 0, 0xE, 0xA4}},  {18, 1, {0, 0, 0xE, 0xB2}},
      {20, 2, {e2, 3, 0x8, 0x40}}, {20, 3, {0, 0, 0xE, 0x8C}},  {22, 0, {c2, 1, 0xE, 0x60}},
      {24, 0, {0, 0, 0xE, 0x62}},  {24, 1, {0, 0, 0xF, 0x80}},  {26, 2, {0, 0, 0xE, 0xE1}},
      {28, 3, {c3, 2, 0xC, 0x50}}, {30, 1, {g2, 2, 0xE, 0x53}}, {32, 0, {0, 0, 0xD, 0x00}},
  };
  // Row 22 sets a loop start and row 24 repeats from it twice, both on channel 0 because loops are
  // kept per channel. The break on row 32 ends the pattern there.
  for (const Entry& e : entries) m.set(0, e.row, e.channel, e.cell);
  m.set(1, 0, 0, {c3, 1, 0x0, 0x00});
  m.set(1, 4, 1, {g2, 2, 0x9, 0x00});
  // Jumps to order 2, which plays pattern 0 again, so the rows of pattern 1 after this one are not
  // reached.
  m.set(1, 8, 2, {c2, 3, 0xB, 0x02});
  return m;
}
