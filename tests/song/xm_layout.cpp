// Taking XM files apart and laying them out again as other trackers do.
#include "tests/song/xm_layout.h"

#include "tests/song/test_song.h"

#include <algorithm>
#include <cstdlib>

// Cuts an XM file into raw parts and lays them out again in other forms. splitXm walks the bytes
// by the sizes stored in them and so needs a whole 1.04 file, joinXm puts the parts back in a
// version's order, and the functions between them edit parts in place. joinXm copies size and
// count fields as they stand, so an edit that changes a length must also set the field that states
// it. wildForms runs this chain on copies of one split file.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}

XmParts splitXm(const std::vector<uint8_t>& f) {
  XmParts parts;
  // The header size at offset 60 counts from its own field: 276 puts the first pattern at 336.
  size_t at = 60 + get32(f, 60);
  parts.header.assign(f.begin(), f.begin() + at);
  const uint32_t patterns = f[70] | f[71] << 8, instruments = f[72] | f[73] << 8;
  for (uint32_t p = 0; p < patterns; ++p) {
    const size_t length = get32(f, at) + (f[at + 7] | f[at + 8] << 8);
    parts.patterns.emplace_back(f.begin() + at, f.begin() + at + length);
    at += length;
  }
  for (uint32_t i = 0; i < instruments; ++i) {
    XmParts::Instrument ins;
    const size_t size = get32(f, at);
    const uint32_t samples = f[at + 27] | f[at + 28] << 8;
    // Read only when there are samples, since the header of an instrument without any may end
    // before offset 29.
    const uint32_t sampleHeader = samples ? get32(f, at + 29) : 0;
    ins.header.assign(f.begin() + at, f.begin() + at + size);
    at += size;
    // All sample headers of an instrument stand before its first data byte, so the data loop can
    // start only once this one has passed them.
    for (uint32_t s = 0; s < samples; ++s, at += sampleHeader)
      ins.sampleHeaders.emplace_back(f.begin() + at, f.begin() + at + sampleHeader);
    for (uint32_t s = 0; s < samples; ++s) {
      const size_t length = get32(ins.sampleHeaders[s], 0);
      ins.data.emplace_back(f.begin() + at, f.begin() + at + length);
      at += length;
    }
    parts.instruments.push_back(std::move(ins));
  }
  return parts;
}

std::vector<uint8_t> joinXm(const XmParts& parts, uint16_t version) {
  std::vector<uint8_t> out = parts.header;
  set16(out, 58, version);
  auto append = [&](const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); };
  auto instrumentHeaders = [&](const XmParts::Instrument& ins) {
    append(ins.header);
    for (const auto& h : ins.sampleHeaders) append(h);
  };
  auto sampleData = [&](const XmParts::Instrument& ins) {
    for (const auto& d : ins.data) append(d);
  };
  if (version >= 0x0104) {
    for (const auto& p : parts.patterns) append(p);
    for (const auto& ins : parts.instruments) {
      instrumentHeaders(ins);
      sampleData(ins);
    }
    return out;
  }
  for (const auto& ins : parts.instruments) instrumentHeaders(ins);
  for (const auto& p : parts.patterns) {
    if (version == 0x0102) {
      // The 1.02 header is a byte shorter: size 8, packing type 0, then the row count less one in
      // one byte (64 rows give 63, and 256 is the most that fits) and the packed size moved up
      // from bytes 7 and 8.
      std::vector<uint8_t> old = {8, 0, 0, 0, 0, static_cast<uint8_t>((p[5] | p[6] << 8) - 1), p[7], p[8]};
      old.insert(old.end(), p.begin() + get32(p, 0), p.end());
      append(old);
    } else {
      append(p);
    }
  }
  // Nothing in the file points at sample data, so it must follow in the same order as the headers
  // above.
  for (const auto& ins : parts.instruments) sampleData(ins);
  return out;
}

void resizeInstrumentHeaders(XmParts::Instrument& ins, uint32_t headerSize, uint32_t sampleHeaderSize) {
  ins.header.resize(headerSize, 0);
  set32(ins.header, 0, headerSize);
  // The sample header size fills bytes 29 to 32, so a header under 33 bytes has no room for it.
  if (headerSize >= 33) set32(ins.header, 29, sampleHeaderSize);
  for (auto& h : ins.sampleHeaders) h.resize(sampleHeaderSize, 0);
}

std::vector<int8_t> packSample(XmParts::Instrument& ins, size_t sample) {
  std::vector<uint8_t>& data = ins.data[sample];
  std::vector<int8_t> wanted;
  int8_t target = 0;
  // Undoes the delta coding with 8-bit wrap: a value of 100 and a delta of 100 give -56.
  for (uint8_t d : data) wanted.push_back(target = static_cast<int8_t>(target + static_cast<int8_t>(d)));
  std::vector<int8_t> decoded;
  data = packAdpcm(wanted, decoded);
  // 0xAD in this byte marks the data as packed. The length field is left alone and still counts
  // unpacked values.
  ins.sampleHeaders[sample][17] = 0xAD;
  return decoded;
}

void makeStereo(XmParts::Instrument& ins, size_t sample, int rightOffset) {
  std::vector<uint8_t>& h = ins.sampleHeaders[sample];
  std::vector<uint8_t>& data = ins.data[sample];
  const bool wide = h[14] & 0x10;
  std::vector<uint8_t> right = data;
  // Offsetting every value is a change of the first delta only.
  if (!right.empty()) {
    if (wide)
      set16(right, 0, (right[0] | right[1] << 8) + rightOffset);
    else
      right[0] = static_cast<uint8_t>(right[0] + rightOffset);
  }
  data.insert(data.end(), right.begin(), right.end());
  h[14] |= 0x20;
  // Length, loop start and loop length: 64, 0, 64 become 128, 0, 128.
  for (size_t at : {0, 4, 8}) set32(h, at, 2 * get32(h, at));
}

void mergeInstruments(XmParts& parts, size_t repeat) {
  XmParts::Instrument& first = parts.instruments[0];
  for (size_t i = 1; i < parts.instruments.size(); ++i) {
    const XmParts::Instrument& other = parts.instruments[i];
    first.sampleHeaders.insert(first.sampleHeaders.end(), other.sampleHeaders.begin(),
                               other.sampleHeaders.end());
    first.data.insert(first.data.end(), other.data.begin(), other.data.end());
  }
  // Copies, because the vectors grow in the loop: appending them to themselves would double them
  // each time, 16 times over for a repeat of 5 instead of 5.
  const auto headers = first.sampleHeaders;
  const auto data = first.data;
  for (size_t k = 1; k < repeat; ++k) {
    first.sampleHeaders.insert(first.sampleHeaders.end(), headers.begin(), headers.end());
    first.data.insert(first.data.end(), data.begin(), data.end());
  }
  const size_t count = first.sampleHeaders.size();
  set16(first.header, 27, static_cast<uint32_t>(count));
  // With 20 samples, notes 1 to 5 get sample 0, note 6 gets 100 / 96 = 1 and note 96 gets 1900 /
  // 96 = 19. The table holds bytes, so count may not pass 256.
  for (uint32_t n = 1; n <= 96; ++n) first.header[33 + n - 1] = static_cast<uint8_t>((n - 1) * count / 96);
  parts.instruments.resize(1);
  set16(parts.header, 72, 1);
}

std::vector<std::pair<const char*, std::vector<uint8_t>>> wildForms(const std::vector<uint8_t>& file) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> forms;
  const XmParts plain = splitXm(file);
  forms.emplace_back("v102.xm", joinXm(plain, 0x0102));
  forms.emplace_back("v103.xm", joinXm(plain, 0x0103));
  XmParts odd = plain;
  for (auto& ins : odd.instruments) {
    if (!ins.sampleHeaders.empty()) resizeInstrumentHeaders(ins, 250, 30);
  }
  forms.emplace_back("odd-headers.xm", joinXm(odd, 0x0104));
  XmParts packed = plain, stereo = plain;
  for (auto& ins : packed.instruments) {
    for (size_t s = 0; s < ins.sampleHeaders.size(); ++s) {
      if (!(ins.sampleHeaders[s][14] & 0x10)) packSample(ins, s);
    }
  }
  forms.emplace_back("packed.xm", joinXm(packed, 0x0104));
  for (auto& ins : stereo.instruments) {
    for (size_t s = 0; s < ins.sampleHeaders.size(); ++s) makeStereo(ins, s, 3);
  }
  forms.emplace_back("stereo.xm", joinXm(stereo, 0x0104));
  XmParts one = plain;
  if (!one.instruments.empty()) mergeInstruments(one, 5);
  forms.emplace_back("one-instrument.xm", joinXm(one, 0x0104));
  // Cuts an eighth of the file, at most 4000 bytes: 16000 bytes lose 2000, 80000 lose 4000.
  forms.emplace_back(
      "cut.xm", std::vector<uint8_t>(file.begin(), file.end() - std::min<size_t>(file.size() / 8, 4000)));
  return forms;
}
