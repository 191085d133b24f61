// XM file to song: every size field as the file gives it, every read checked against the
// file's end; versions 1.02 to 1.04, ModPlug's packed and stereo samples, files cut short.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/mxm_format.h"
#include "song/adpcm.h"
#include "song/file_bytes.h"
#include "song/xm.h"

namespace {

// The file and the read position; `cut` names the part inside which the file ended, and
// once it is set nothing further is read (what is missing plays as silence).
struct XmReader {
  Bytes f;
  size_t at = 0;
  std::string cut;
  uint64_t sampleBytes = 0;  // of all samples as the player holds them
  bool ended(size_t n, const std::string& where) {
    if (!cut.empty()) return true;
    if (f.has(at, n)) return false;
    cut = where;
    return true;
  }
};

constexpr size_t kFixedPart = 60;          // up to and including the header size field's start
constexpr size_t kInstrumentFields = 241;  // instrument header bytes up to the fade-out
constexpr size_t kInstrumentMinimum = 29;  // up to the sample count
constexpr uint32_t kSampleHeader = 40;
constexpr uint32_t kSampleFields = 18;  // sample header bytes up to the packing mark
constexpr uint8_t kXm16Bit = 0x10, kXmStereo = 0x20;
constexpr uint8_t kPackedMark = 0xAD;  // ModPlug's 4-bit ADPCM samples
constexpr uint32_t kMaxSamplesPerInstrument = 255;
constexpr uint32_t kMaxRows = 1024;

// One sample header as stored, before its data is read.
struct XmSample {
  uint32_t bytes = 0;   // stored data bytes
  uint32_t frames = 0;  // sample values after decoding (and mixing to mono)
  bool wide = false, stereo = false, packed = false;
  std::vector<int16_t> left, right;  // a stereo sample's channels (the song's values: their mix)
};

// An instrument as the file holds it: any number of samples, the map naming them.
struct XmInstrument {
  SongInstrument ins;
  std::vector<XmSample> stored;
};

std::string readPattern(XmReader& r, uint32_t p, uint16_t version, Song& song) {
  const Bytes& f = r.f;
  SongPattern& pat = song.patterns[p];
  pat.cells.assign(size_t{pat.rows} * song.channels, SongCell{});
  const std::string where = formatLine("pattern %u", p);
  const size_t headerFields = version == 0x0102 ? 8 : 9;
  if (r.ended(headerFields, "the header of " + where)) return {};
  const uint32_t headerLength = f.u32(r.at);
  // 1.02 stores the row count less one in a byte; a count of 0 stands for 64 (as trackers
  // read it), and later trackers write patterns of up to 1,024 rows.
  uint32_t rows = version == 0x0102 ? f.u8(r.at + 5) + 1u : f.u16(r.at + 5);
  if (rows == 0) rows = 64;
  const uint32_t packed = version == 0x0102 ? f.u16(r.at + 6) : f.u16(r.at + 7);
  if (headerLength < headerFields) return formatLine("pattern %u: header length %u", p, headerLength);
  if (f.u8(r.at + 4) != 0) return formatLine("pattern %u: unknown packing type %u", p, f.u8(r.at + 4));
  if (rows > kMaxRows) return formatLine("pattern %u has %u rows (at most 1,024)", p, rows);
  pat.rows = rows;
  pat.cells.assign(size_t{rows} * song.channels, SongCell{});
  if (r.ended(headerLength, "the header of " + where)) return {};
  r.at += headerLength;
  // Cells the file holds whole are kept when it ends inside the pattern.
  const size_t end = std::min(r.at + packed, f.size);
  const bool whole = f.has(r.at, packed);
  if (!whole) r.cut = where;
  for (SongCell& c : pat.cells) {
    if (r.at >= end) break;  // the rest of the pattern is empty
    uint8_t field[5] = {};
    const uint8_t first = f.u8(r.at);
    const uint8_t present = (first & 0x80) ? first : 0x1F;
    size_t next = r.at + 1;
    if (!(first & 0x80)) field[0] = first;
    bool inside = true;
    for (int k = (first & 0x80) ? 0 : 1; k < 5 && inside; ++k) {
      if (!(present & (1u << k))) continue;
      if (next >= end)
        inside = false;
      else
        field[k] = f.u8(next++);
    }
    if (!inside) {
      if (whole) return formatLine("pattern %u: packed data ends inside a cell", p);
      break;
    }
    r.at = next;
    c.note = field[0] <= kNoteKeyOff ? field[0] : 0;
    c.instrument = field[1];
    c.volume = field[2] >= 0x10 ? field[2] : 0;
    if ((field[3] || field[4]) && !songEffectOf(field[3], field[4], c.effect, c.parameter))
      c.effect = c.parameter = 0;
  }
  r.at = end;
  return {};
}

// XM envelope (absolute tick positions, enable, sustain and loop flags) to the walk of
// durations. An envelope that is off is one full point (volume) or the centre (panning);
// a single enabled volume point becomes a held pair, so that key-off fades it out.
void readEnvelope(const Bytes& f, size_t points, uint8_t count, uint8_t sustain, uint8_t loopStart,
                  uint8_t loopEnd, uint8_t flags, bool panning, SongEnvelope& e) {
  e = SongEnvelope{};
  const uint16_t neutral = panning ? 32 : 64;
  if (!(flags & 1) || count == 0) {
    e.value[0] = neutral;
    return;
  }
  const uint32_t n = std::min<uint32_t>(count, 12);
  uint16_t x[12], y[12];
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = f.u16(points + 4 * i);
    y[i] = std::min<uint16_t>(f.u16(points + 4 * i + 2), 64);
  }
  const uint32_t maxDuration = panning ? 255 : 0xFFFF;
  for (uint32_t i = 0; i < n; ++i) {
    e.value[i] = y[i];
    if (i + 1 < n) {
      const int32_t d = int32_t{x[i + 1]} - x[i];
      e.duration[i] = static_cast<uint16_t>(std::clamp<int32_t>(d, 1, maxDuration));
    }
  }
  e.lastPoint = static_cast<uint8_t>(n - 1);
  if ((flags & 2) && sustain < n) e.sustainPoint = sustain;
  if ((flags & 4) && loopEnd < n && loopStart <= loopEnd) {
    e.loopStart = loopStart;
    e.loopEnd = loopEnd;
  }
  if (n == 1 && !panning) {
    e.lastPoint = 1;
    e.duration[0] = 1;
    e.value[1] = e.value[0];
    e.loopEnd = 0xFF;
    e.loopStart = 0;
  }
}

// Stored data bytes of a sample, from its header (at least 18 bytes of it).
uint32_t storedBytes(const Bytes& f, size_t header) {
  const uint8_t type = f.u8(header + 14);
  const uint32_t length = f.u32(header);
  const bool packed = !(type & (kXm16Bit | kXmStereo)) && f.u8(header + 17) == kPackedMark;
  return packed ? static_cast<uint32_t>(adpcmBytes(length)) : length;
}

// What follows an instrument's sample headers (and, in 1.04 files, their data).
enum class Next { Instrument, Patterns, Anything };

// True when sample headers `stride` bytes apart leave the file in order: the next
// instrument header or pattern header where it should be.
bool strideFits(const Bytes& f, size_t at, uint32_t samples, uint32_t stride, bool inlineData, Next next) {
  uint64_t end = at + uint64_t{samples} * stride;
  if (stride < kSampleFields || end > f.size) return false;
  for (uint32_t i = 0; inlineData && i < samples; ++i) end += storedBytes(f, at + size_t{i} * stride);
  if (end > f.size) return false;
  const size_t e = static_cast<size_t>(end);
  switch (next) {
    case Next::Instrument:
      return f.has(e, kInstrumentMinimum) && f.u32(e) >= kInstrumentMinimum && f.u32(e) <= 0x10000 &&
             f.u16(e + 27) <= kMaxSamplesPerInstrument;
    case Next::Patterns:
      return f.has(e, 9) && f.u32(e) >= 8 && f.u32(e) <= 0x100 && f.u8(e + 4) == 0;
    case Next::Anything:
      return true;
  }
  return true;
}

// The instrument header and its sample headers. The instrument header is as long as the
// file says; the sample headers too when the file bears that out, else the usual 40 bytes
// (some writers fill the size field with something else).
std::string readInstrumentHeader(XmReader& r, uint32_t number, bool inlineData, Next next, XmInstrument& x) {
  const Bytes& f = r.f;
  SongInstrument& ins = x.ins;
  ins.volume.value[0] = 64;
  ins.panning.value[0] = 32;
  const std::string where = formatLine("the header of instrument %u", number);
  if (r.ended(kInstrumentMinimum, where)) return {};
  const uint32_t headerSize = f.u32(r.at);
  const uint32_t samples = f.u16(r.at + 27);
  if (headerSize < kInstrumentMinimum)
    return formatLine("instrument %u: header size %u does not hold its fields", number, headerSize);
  if (samples > kMaxSamplesPerInstrument) return formatLine("instrument %u has %u samples", number, samples);
  if (r.ended(headerSize, where)) return {};
  // A shorter header than usual leaves the fields it lacks zero (envelopes off).
  uint8_t fields[kInstrumentFields] = {};
  std::memcpy(fields, f.data + r.at, std::min<size_t>(headerSize, kInstrumentFields));
  r.at += headerSize;
  if (samples == 0) return {};
  const Bytes h{fields, kInstrumentFields};
  uint32_t sampleHeaderSize = headerSize >= 33 ? h.u32(29) : kSampleHeader;
  if (sampleHeaderSize == 0) sampleHeaderSize = kSampleHeader;  // some writers leave it unset
  if (sampleHeaderSize != kSampleHeader &&
      !strideFits(f, r.at, samples, sampleHeaderSize, inlineData, next) &&
      strideFits(f, r.at, samples, kSampleHeader, inlineData, next))
    sampleHeaderSize = kSampleHeader;
  if (sampleHeaderSize < kSampleFields || sampleHeaderSize > 0x10000)
    return formatLine("instrument %u: sample header size %u", number, sampleHeaderSize);
  std::memcpy(ins.sampleMap, fields + 33, 96);
  const size_t e = 225;  // point counts, sustain and loop points, flags
  readEnvelope(h, 129, h.u8(e), h.u8(e + 2), h.u8(e + 3), h.u8(e + 4), h.u8(e + 8), false, ins.volume);
  readEnvelope(h, 177, h.u8(e + 1), h.u8(e + 5), h.u8(e + 6), h.u8(e + 7), h.u8(e + 9), true, ins.panning);
  ins.vibratoWaveform = waveTableOfXmVibrato(h.u8(235));
  ins.vibratoSweep = h.u8(236);
  ins.vibratoDepth = h.u8(237);
  ins.vibratoRate = h.u8(238);
  ins.fadeOut = h.u16(239);
  for (uint32_t i = 0; i < samples; ++i) {
    if (r.ended(sampleHeaderSize, formatLine("the sample headers of instrument %u", number))) return {};
    uint8_t raw[kSampleHeader] = {};
    std::memcpy(raw, f.data + r.at, std::min(sampleHeaderSize, kSampleHeader));
    r.at += sampleHeaderSize;
    const Bytes sh{raw, kSampleHeader};
    XmSample st;
    const uint8_t type = sh.u8(14);
    st.wide = type & kXm16Bit;
    st.stereo = type & kXmStereo;
    st.packed = !st.wide && !st.stereo && sh.u8(17) == kPackedMark;
    const uint32_t length = sh.u32(0);
    const uint32_t per = (st.wide ? 2u : 1u) * (st.stereo ? 2u : 1u);
    st.frames = length / per;
    st.bytes = st.packed ? static_cast<uint32_t>(adpcmBytes(length)) : length;
    // Checked before anything is allocated: a cut file's missing data is made as silence.
    r.sampleBytes += uint64_t{st.frames} * (st.wide ? 2 : 1);
    if (r.sampleBytes > kSongMaxImageBytes)
      return formatLine("instrument %u sample %u: the samples would be larger than the player's 16 MiB",
                        number, i);
    uint32_t loopStart = sh.u32(4) / per;
    uint32_t loopLength = sh.u32(8) / per;
    SongSample s;
    s.volume = std::min<uint8_t>(sh.u8(12), 64);
    s.panning = sh.u8(15);
    s.pitchOffset = pitchOffsetOf(static_cast<int8_t>(sh.u8(16)), static_cast<int8_t>(sh.u8(13)));
    s.type = st.wide ? kSample16Bit : 0;
    // A loop that starts past the end, or has no length, plays once; one that runs past
    // the end stops there.
    const uint32_t count = st.frames;
    if (loopStart >= count) loopLength = 0;
    loopLength = std::min(loopLength, count - std::min(loopStart, count));
    if ((type & 3) && loopLength > 0) {
      s.type |= (type & 3) == 1 ? kSampleLoop : kSamplePingPong;
      s.loopStart = loopStart;
      s.end = loopStart + loopLength;
    } else {
      s.end = count;
    }
    ins.samples.push_back(std::move(s));
    x.stored.push_back(st);
  }
  return {};
}

// Delta-coded values (8- or 16-bit), one channel of `frames` from `bytes` stored bytes.
void undelta(const uint8_t* data, size_t bytes, bool wide, uint32_t frames, std::vector<int16_t>& out) {
  out.assign(frames, 0);
  int16_t sum = 0;
  const size_t have = std::min<size_t>(frames, bytes / (wide ? 2 : 1));
  for (size_t i = 0; i < have; ++i) {
    if (wide) {
      sum = static_cast<int16_t>(sum + static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8));
    } else {
      sum = static_cast<int8_t>(static_cast<int8_t>(sum) + static_cast<int8_t>(data[i]));
    }
    out[i] = sum;
  }
}

// A sample's data. A file that ends inside it keeps the values it holds and the rest is
// silent: a sample that plays on into silence is cut where the values end (and loops no
// more), which sounds the same and holds no made-up length; only a loop that starts among
// the values held keeps its silent part.
void readSampleData(XmReader& r, uint32_t number, uint32_t index, XmSample& st, SongSample& s) {
  const Bytes& f = r.f;
  size_t have = 0;
  if (r.cut.empty()) {
    have = std::min<size_t>(st.bytes, f.size - r.at);
    if (have < st.bytes) r.cut = formatLine("the data of instrument %u sample %u", number, index);
  }
  const size_t width = st.wide ? 2 : 1;
  const size_t held = st.packed ? adpcmValuesHeld(have) : have / width;
  uint32_t frames = st.frames;
  if (held < frames) {
    const bool loops = (s.type & (kSampleLoop | kSamplePingPong)) && s.loopStart < held;
    if (!loops) {
      frames = static_cast<uint32_t>(held);
      s.type &= static_cast<uint8_t>(~(kSampleLoop | kSamplePingPong));
      s.loopStart = 0;
      s.end = std::min<uint32_t>(s.end, frames);
    }
  }
  const uint8_t* data = f.data + r.at;
  if (st.packed) {
    decodeAdpcm(data, have, frames, s.values);
  } else if (st.stereo) {
    // Left, then right, each delta-coded from 0; mixed to one channel.
    const size_t half = size_t{st.bytes} / 2;
    std::vector<int16_t> right;
    undelta(data, std::min(have, half), st.wide, frames, s.values);
    undelta(data + std::min(have, half), have > half ? have - half : 0, st.wide, frames, right);
    st.left = s.values;
    st.right = right;
    for (uint32_t i = 0; i < frames; ++i) s.values[i] = static_cast<int16_t>((s.values[i] + right[i]) >> 1);
  } else {
    undelta(data, have, st.wide, frames, s.values);
  }
  r.at += have;
  // Only the two values after a loop's end are ever read; the rest is not kept.
  if (s.values.size() > s.end + 2u) s.values.resize(s.end + 2u);
  if (st.stereo) {
    st.left.resize(s.values.size(), 0);
    st.right.resize(s.values.size(), 0);
  }
}

// The player's instrument holds 16 samples. An instrument with more is split by its note
// map into copies of at most 16 each; the first copy keeps the instrument's number, the
// others are appended after the file's instruments.
struct InstrumentSplit {
  std::vector<uint8_t> numbers;  // song instrument number of each copy
  uint8_t copyOfNote[96] = {};   // which copy plays each note
  std::vector<std::vector<uint8_t>> members;  // the file's sample of each sample of each copy
};

std::string splitInstruments(std::vector<XmInstrument>& xms, Song& song,
                             std::vector<InstrumentSplit>& splits) {
  const size_t count = xms.size();
  splits.assign(count, InstrumentSplit{});
  song.instruments.clear();
  for (XmInstrument& x : xms) song.instruments.push_back(x.ins);
  for (size_t i = 0; i < count; ++i) {
    InstrumentSplit& split = splits[i];
    split.numbers.push_back(static_cast<uint8_t>(i + 1));
    const SongInstrument& whole = xms[i].ins;
    if (whole.samples.size() <= kSongMaxSamples) {
      split.members.emplace_back();
      for (size_t k = 0; k < whole.samples.size(); ++k) split.members[0].push_back(static_cast<uint8_t>(k));
      continue;
    }
    // Samples in the order the note map first names them, sixteen to a copy.
    std::vector<int> copyOf(whole.samples.size(), -1);
    std::vector<std::vector<uint8_t>> members(1);
    for (int n = 0; n < 96; ++n) {
      const uint8_t s = whole.sampleMap[n];
      if (s >= whole.samples.size() || copyOf[s] >= 0) continue;
      if (members.back().size() == kSongMaxSamples) members.emplace_back();
      copyOf[s] = static_cast<int>(members.size() - 1);
      members.back().push_back(s);
    }
    for (size_t c = 0; c < members.size(); ++c) {
      SongInstrument copy = whole;
      copy.samples.clear();
      for (uint8_t s : members[c]) copy.samples.push_back(whole.samples[s]);
      // Notes of other copies map to the nearest note of this one: they are reached
      // only where the patterns could not be followed.
      for (int n = 0; n < 96; ++n) {
        int best = -1;
        for (int d = 0; d < 96 && best < 0; ++d) {
          for (int m : {n - d, n + d}) {
            if (m >= 0 && m < 96 && whole.sampleMap[m] < whole.samples.size() &&
                copyOf[whole.sampleMap[m]] == static_cast<int>(c)) {
              best = m;
              break;
            }
          }
        }
        const uint8_t s = best < 0 ? 0 : whole.sampleMap[best];
        copy.sampleMap[n] =
            static_cast<uint8_t>(std::find(members[c].begin(), members[c].end(), s) - members[c].begin());
      }
      if (c == 0) {
        song.instruments[i] = std::move(copy);
      } else {
        if (song.instruments.size() >= kSongMaxInstruments)
          return formatLine("instrument %zu: %zu samples need more instruments than the player's 128", i + 1,
                            whole.samples.size());
        song.instruments.push_back(std::move(copy));
        split.numbers.push_back(static_cast<uint8_t>(song.instruments.size()));
      }
    }
    for (int n = 0; n < 96; ++n) {
      const uint8_t s = whole.sampleMap[n];
      split.copyOfNote[n] = static_cast<uint8_t>(s < whole.samples.size() ? copyOf[s] : 0);
    }
    split.members = members;
  }
  return {};
}

// Gives each cell of a split instrument the copy its note plays, following the song's
// orders so that notes without an instrument number are heard with the channel's copy.
// Returns the number of such notes that had to be given one (they restart the volume).
size_t assignCopies(Song& song, uint32_t fileInstruments, const std::vector<InstrumentSplit>& splits) {
  const bool anySplit = song.instruments.size() > fileInstruments;
  if (!anySplit) return 0;
  struct Channel {
    uint32_t instrument = 0;  // the file's instrument number
    uint8_t copy = 0;
  };
  std::vector<Channel> channels(song.channels);
  std::vector<bool> done(song.patterns.size(), false);
  std::vector<uint32_t> walk(song.orders.begin(), song.orders.end());
  for (uint32_t p = 0; p < song.patterns.size(); ++p) walk.push_back(p);  // those no order plays
  size_t switched = 0;
  for (uint32_t p : walk) {
    if (p >= song.patterns.size()) continue;
    const bool convert = !done[p];
    done[p] = true;
    SongPattern& pat = song.patterns[p];
    for (size_t k = 0; k < pat.cells.size(); ++k) {
      SongCell& c = pat.cells[k];
      Channel& ch = channels[k % song.channels];
      uint32_t given = c.instrument;
      if (!convert) {
        // Already converted: follow it back to the file's instrument and copy.
        for (uint32_t i = 0; i < fileInstruments && given > fileInstruments; ++i) {
          const auto& nums = splits[i].numbers;
          const auto it = std::find(nums.begin(), nums.end(), given);
          if (it != nums.end()) {
            ch.instrument = i + 1;
            ch.copy = static_cast<uint8_t>(it - nums.begin());
            given = 0;
          }
        }
        if (given >= 1 && given <= fileInstruments) {
          ch.instrument = given;
          ch.copy = 0;
        }
        continue;
      }
      if (given > fileInstruments) {
        c.instrument = 0xFF;  // no instrument, as in the file (not one of the copies)
        continue;
      }
      if (given) {
        if (given != ch.instrument) ch.copy = 0;
        ch.instrument = given;
      }
      if (ch.instrument == 0) continue;
      const InstrumentSplit& split = splits[ch.instrument - 1];
      if (split.numbers.size() < 2) continue;
      const bool portamento = isTonePortamento(c.effect, c.volume);
      if (c.note >= 1 && c.note <= 96 && !portamento) {
        const uint8_t want = split.copyOfNote[c.note - 1];
        if (!given && want != ch.copy) ++switched;
        if (given || want != ch.copy) c.instrument = split.numbers[want];
        ch.copy = want;
      } else if (given) {
        c.instrument = split.numbers[ch.copy];
      }
    }
  }
  return switched;
}

}  // namespace

std::string readXm(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings) {
  const Bytes f{bytes, size};
  if (!f.has(0, kFixedPart + 20) || std::memcmp(bytes, "Extended Module: ", 17) != 0)
    return "not an XM module (no \"Extended Module: \" header)";
  const uint16_t version = f.u16(58);
  if (version < 0x0102 || version > 0x0104)
    return formatLine("XM version %u.%02X is not supported (1.02 to 1.04 are)", version >> 8, version & 0xFF);
  const uint32_t headerSize = f.u32(60);
  const uint32_t orders = f.u16(64), restart = f.u16(66), channels = f.u16(68);
  const uint32_t patterns = f.u16(70), instruments = f.u16(72), flags = f.u16(74);
  const uint32_t speed = f.u16(76), tempo = f.u16(78);
  if (headerSize < 20 || !f.has(60, headerSize))
    return formatLine("header size %u does not fit the file", headerSize);
  if (orders < 1 || orders > 256) return formatLine("song length %u (1 to 256 allowed)", orders);
  if (20 + orders > headerSize) return "the order table does not fit the header";
  if (channels < 1 || channels > kSongMaxChannels)
    return formatLine("%u channels (the player has 1 to 32)", channels);
  if (patterns > kSongMaxPatterns) return formatLine("%u patterns (at most 256)", patterns);
  if (instruments > kSongMaxInstruments)
    return formatLine("%u instruments (the player has at most 128)", instruments);
  if (speed == 0 || speed > 255 || tempo == 0 || tempo > 255)
    return formatLine("initial speed %u or tempo %u out of range", speed, tempo);

  initSong(song, flags & 1);
  song.rules |= kRulesFastTracker2 | kRuleFt2LoopMemory | kRuleFt2LoopWithBreak | kRuleFt2Tremor |
                kRuleStereoSamples | kRuleFt2VolumeBytesAbove64 | kRuleOffsetPastEndSilent | kRuleExactFrequencies;
  char name[21] = {};
  std::memcpy(name, bytes + 17, 20);
  song.name = name;
  while (!song.name.empty() && song.name.back() == ' ') song.name.pop_back();
  song.channels = channels;
  song.restartOrder = restart < orders ? restart : 0;
  song.speed = static_cast<uint8_t>(speed);
  song.tempo = static_cast<uint8_t>(tempo);
  song.orders.assign(bytes + 80, bytes + 80 + orders);

  XmReader r{f, 60 + size_t{headerSize}, {}};
  std::vector<XmInstrument> xms(instruments);
  std::string e;
  auto readPatterns = [&] {
    song.patterns.resize(patterns);
    for (uint32_t p = 0; p < patterns && e.empty(); ++p) e = readPattern(r, p, version, song);
  };
  auto readData = [&](uint32_t i) {
    for (size_t s = 0; s < xms[i].stored.size(); ++s)
      readSampleData(r, i + 1, static_cast<uint32_t>(s), xms[i].stored[s], xms[i].ins.samples[s]);
  };
  if (version == 0x0104) {
    // Patterns, then each instrument with its sample headers and data.
    readPatterns();
    for (uint32_t i = 0; i < instruments && e.empty(); ++i) {
      e = readInstrumentHeader(r, i + 1, true, i + 1 < instruments ? Next::Instrument : Next::Anything,
                               xms[i]);
      readData(i);
    }
  } else {
    // Older files: all instruments and sample headers, the patterns, then all sample data.
    for (uint32_t i = 0; i < instruments && e.empty(); ++i) {
      const Next next = i + 1 < instruments ? Next::Instrument : patterns ? Next::Patterns : Next::Anything;
      e = readInstrumentHeader(r, i + 1, false, next, xms[i]);
    }
    if (e.empty()) readPatterns();
    for (uint32_t i = 0; i < instruments && e.empty(); ++i) readData(i);
  }
  if (!e.empty()) return e;
  if (!r.cut.empty()) {
    size_t values = 0;
    for (const XmInstrument& x : xms) {
      for (const SongSample& s : x.ins.samples)
        values += std::count_if(s.values.begin(), s.values.end(), [](int16_t v) { return v != 0; });
    }
    if (values == 0)
      return formatLine("the file ends inside %s, before any sample data: nothing to play", r.cut.c_str());
    warnings.push_back(
        formatLine("the file ends inside %s; what is missing plays as silence", r.cut.c_str()));
  }
  // Orders that name a pattern the file lacks play an empty one of 64 rows.
  uint32_t needed = static_cast<uint32_t>(song.patterns.size());
  for (uint8_t o : song.orders) needed = std::max<uint32_t>(needed, o + 1u);
  while (song.patterns.size() < needed) {
    SongPattern empty;
    empty.cells.assign(size_t{64} * channels, SongCell{});
    song.patterns.push_back(std::move(empty));
  }
  swapTrackerArpeggios(song);
  std::vector<InstrumentSplit> splits;
  e = splitInstruments(xms, song, splits);
  if (!e.empty()) return e;
  // ModPlug's stereo samples: their channels beside the mix, wherever the split put them.
  for (size_t i = 0; i < xms.size(); ++i) {
    for (size_t c = 0; c < splits[i].members.size(); ++c) {
      for (size_t k = 0; k < splits[i].members[c].size(); ++k) {
        XmSample& st = xms[i].stored[splits[i].members[c][k]];
        if (!st.stereo) continue;
        song.stereoSamples.push_back({splits[i].numbers[c] - 1u, static_cast<uint32_t>(k), st.left, st.right});
      }
    }
  }
  std::sort(song.stereoSamples.begin(), song.stereoSamples.end(), [](const SongStereo& a, const SongStereo& b) {
    return a.instrument != b.instrument ? a.instrument < b.instrument : a.sample < b.sample;
  });
  if (const size_t switched = assignCopies(song, instruments, splits))
    warnings.push_back(
        formatLine("%zu notes without an instrument number change to another group of a split "
                   "instrument's samples; they start at the sample's default volume",
                   switched));
  return checkSong(song);
}

namespace {

struct Out {
  std::vector<uint8_t>& b;
  void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8(v >> 8 & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void put16(size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
};

constexpr uint32_t kHeaderSize = 276;  // from the size field: 20 bytes of fields and 256 orders
constexpr uint32_t kInstrumentHeader = 263;

void writePattern(const SongPattern& pat, Out& o) {
  o.u32(9);
  o.u8(0);
  o.u16(pat.rows);
  const size_t sizeAt = o.b.size();
  o.u16(0);
  const size_t start = o.b.size();
  for (const SongCell& c : pat.cells) {
    uint8_t field[5] = {c.note, c.instrument, c.volume, 0, 0};
    if ((c.effect || c.parameter) && !xmEffectOf(c.effect, c.parameter, field[3], field[4]))
      field[3] = field[4] = 0;
    uint8_t present = 0;
    for (int k = 0; k < 5; ++k) present |= field[k] ? 1u << k : 0;
    if (present == 0x1F) {
      for (uint8_t v : field) o.u8(v);  // a full cell is stored unpacked
      continue;
    }
    o.u8(0x80 | present);
    for (int k = 0; k < 5; ++k) {
      if (field[k]) o.u8(field[k]);
    }
  }
  o.put16(sizeAt, static_cast<uint32_t>(o.b.size() - start));
}

// Durations to absolute positions, enable, sustain and loop flags. An envelope of one
// neutral point is off.
std::string envelopeOf(const SongEnvelope& e, bool panning, uint8_t points[48], uint8_t& count,
                       uint8_t& flags) {
  std::memset(points, 0, 48);
  count = 0;
  flags = 0;
  if (e.lastPoint == 0 && e.value[0] == (panning ? 32 : 64)) return {};
  uint32_t x = 0;
  for (uint32_t i = 0; i <= e.lastPoint; ++i) {
    if (x > 0xFFFF) return "an envelope longer than 65,535 ticks";
    points[4 * i] = static_cast<uint8_t>(x);
    points[4 * i + 1] = static_cast<uint8_t>(x >> 8);
    points[4 * i + 2] = static_cast<uint8_t>(e.value[i]);
    x += e.duration[i];
  }
  count = static_cast<uint8_t>(e.lastPoint + 1);
  flags = 1 | (e.sustainPoint <= e.lastPoint ? 2 : 0) | (e.loopEnd <= e.lastPoint ? 4 : 0);
  return {};
}

std::string writeInstrument(const SongInstrument& ins, uint32_t number, Out& o,
                            std::vector<std::string>& lossy) {
  uint8_t volPoints[48], panPoints[48], volCount, panCount, volFlags, panFlags;
  std::string e = envelopeOf(ins.volume, false, volPoints, volCount, volFlags);
  if (e.empty()) e = envelopeOf(ins.panning, true, panPoints, panCount, panFlags);
  if (!e.empty()) return formatLine("instrument %u has %s", number, e.c_str());
  if (ins.volume.lastPoint == 0 && volCount != 0)
    lossy.push_back(
        formatLine("instrument %u: a one-point volume envelope fades after key-off in XM players "
                   "instead of stopping at once",
                   number));
  o.u32(kInstrumentHeader);
  o.text(formatLine("instrument %u", number), 22);
  o.u8(0);
  o.u16(static_cast<uint32_t>(ins.samples.size()));
  o.u32(kSampleHeader);
  for (uint8_t s : ins.sampleMap) o.u8(s);
  o.b.insert(o.b.end(), volPoints, volPoints + 48);
  o.b.insert(o.b.end(), panPoints, panPoints + 48);
  o.u8(volCount);
  o.u8(panCount);
  o.u8(ins.volume.sustainPoint <= ins.volume.lastPoint ? ins.volume.sustainPoint : 0);
  o.u8(ins.volume.loopEnd <= ins.volume.lastPoint ? ins.volume.loopStart : 0);
  o.u8(ins.volume.loopEnd <= ins.volume.lastPoint ? ins.volume.loopEnd : 0);
  o.u8(ins.panning.sustainPoint <= ins.panning.lastPoint ? ins.panning.sustainPoint : 0);
  o.u8(ins.panning.loopEnd <= ins.panning.lastPoint ? ins.panning.loopStart : 0);
  o.u8(ins.panning.loopEnd <= ins.panning.lastPoint ? ins.panning.loopEnd : 0);
  o.u8(volFlags);
  o.u8(panFlags);
  o.u8(xmVibratoOfWaveTable(ins.vibratoWaveform));
  o.u8(ins.vibratoSweep);
  o.u8(ins.vibratoDepth);
  o.u8(ins.vibratoRate);
  o.u16(ins.fadeOut);
  o.text("", 22);
  for (size_t i = 0; i < ins.samples.size(); ++i) {
    const SongSample& s = ins.samples[i];
    const uint32_t per = (s.type & kSample16Bit) ? 2 : 1;
    const bool looping = s.type & (kSampleLoop | kSamplePingPong);
    int8_t relative, fine;
    xmTuningOf(s.pitchOffset, relative, fine);
    if (pitchOffsetOf(relative, fine) != s.pitchOffset)
      lossy.push_back(
          formatLine("instrument %u sample %zu: pitch offset %d stored as %d (XM fine tune is in "
                     "1/128 semitone)",
                     number, i, s.pitchOffset, pitchOffsetOf(relative, fine)));
    // One-shot samples end at their length; a loop keeps the values after its end.
    const size_t stored = looping ? s.values.size() : s.end;
    o.u32(static_cast<uint32_t>(stored * per));
    o.u32(looping ? s.loopStart * per : 0);
    o.u32(looping ? (s.end - s.loopStart) * per : 0);
    o.u8(s.volume);
    o.u8(static_cast<uint8_t>(fine));
    o.u8((s.type & kSamplePingPong ? 2 : s.type & kSampleLoop ? 1 : 0) | (per == 2 ? 0x10 : 0));
    o.u8(s.panning);
    o.u8(static_cast<uint8_t>(relative));
    o.u8(0);
    o.text(formatLine("sample %zu", i), 22);
  }
  for (const SongSample& s : ins.samples) {
    const bool looping = s.type & (kSampleLoop | kSamplePingPong);
    const size_t stored = looping ? s.values.size() : s.end;
    int16_t previous = 0;
    for (size_t i = 0; i < stored; ++i) {
      const int16_t d = static_cast<int16_t>(s.values[i] - previous);
      previous = s.values[i];
      if (s.type & kSample16Bit) {
        o.u16(static_cast<uint16_t>(d));
      } else {
        o.u8(static_cast<uint8_t>(d));
      }
    }
  }
  return {};
}

}  // namespace

std::string writeXm(const Song& song, std::vector<uint8_t>& file, std::vector<std::string>& lossy) {
  std::string e = checkSong(song);
  if (!e.empty()) return e;
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    if (song.patterns[p].rows > 256)
      return formatLine("pattern %zu has %u rows (XM holds at most 256)", p, song.patterns[p].rows);
  }
  if (song.keepPanning)
    lossy.push_back("notes with an instrument keep the channel panning here; XM players apply the sample's");
  for (uint32_t c = 0; c < song.channels; ++c) {
    if (song.channelPanning[c] != 128) {
      lossy.push_back("initial channel pannings other than the centre are not stored (XM starts centred)");
      break;
    }
  }
  if (hasRule(song.rules, kRuleAmigaPeriods | kRuleScreamPeriods))
    lossy.push_back(formatLine("%s periods are not stored: XM players play the notes at their own pitches",
                               hasRule(song.rules, kRuleAmigaPeriods) ? "ProTracker's" : "Scream Tracker's"));
  if (song.lowestPitch != defaultLowestPitch(song.linear) ||
      song.highestPitch != defaultHighestPitch(song.linear))
    lossy.push_back(formatLine("pitch limits %d..%d are not stored (XM players have their own)",
                               song.lowestPitch, song.highestPitch));
  size_t delayed = 0;
  for (const SongPattern& p : song.patterns) {
    for (const SongCell& c : p.cells) {
      const bool setsVolume = c.volume >= 0x10 && c.volume <= 0x5F;
      delayed += c.effect == kEffectNoteDelay && c.parameter && c.note >= 1 && c.note <= 96 && c.instrument &&
                 !setsVolume;
    }
  }
  if (delayed)
    lossy.push_back(
        formatLine("%zu delayed notes with an instrument keep the channel volume here; XM players start "
                   "them at the sample's volume",
                   delayed));
  if (!song.stereoSamples.empty())
    lossy.push_back(formatLine("%zu stereo samples are written as the mix of their two channels",
                               song.stereoSamples.size()));
  if (song.tempo < 32) lossy.push_back(formatLine("initial tempo %u is below XM's 32", song.tempo));
  if (song.speed > 31) lossy.push_back(formatLine("initial speed %u is above XM's 31", song.speed));

  file.clear();
  Out o{file};
  o.text("Extended Module: ", 17);
  o.text(song.name, 20);
  o.u8(0x1A);
  o.text("demo-xm", 20);
  o.u16(0x0104);
  o.u32(kHeaderSize);
  o.u16(static_cast<uint32_t>(song.orders.size()));
  o.u16(song.restartOrder);
  o.u16(song.channels);
  o.u16(static_cast<uint32_t>(song.patterns.size()));
  o.u16(static_cast<uint32_t>(song.instruments.size()));
  o.u16(song.linear ? 1 : 0);
  o.u16(song.speed);
  o.u16(song.tempo);
  for (uint32_t i = 0; i < 256; ++i) o.u8(i < song.orders.size() ? song.orders[i] : 0);
  // The cells as FastTracker 2 plays them like our player (the patterns alone are copied).
  Song cells;
  cells.channels = song.channels;
  cells.speed = song.speed;
  cells.orders = song.orders;
  cells.patterns = song.patterns;
  swapTrackerArpeggios(cells);
  for (const SongPattern& p : cells.patterns) writePattern(p, o);
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    e = writeInstrument(song.instruments[i], static_cast<uint32_t>(i + 1), o, lossy);
    if (!e.empty()) return e;
  }
  return {};
}

namespace {
constexpr uint8_t kXmExtended = 0x0E;
}  // namespace

bool xmEffectOf(uint8_t effect, uint8_t parameter, uint8_t& xmEffect, uint8_t& xmParameter) {
  if (!effectActs(effect)) return false;
  if (effect >= kEffectExtendedFirst) {
    xmEffect = kXmExtended;
    xmParameter = static_cast<uint8_t>((effect - kEffectExtendedFirst) << 4 | (parameter & 15));
  } else {
    xmEffect = effect;
    xmParameter = parameter;
  }
  return true;
}

bool songEffectOf(uint8_t xmEffect, uint8_t xmParameter, uint8_t& effect, uint8_t& parameter) {
  if (xmEffect == kXmExtended) {
    effect = static_cast<uint8_t>(kEffectExtendedFirst + (xmParameter >> 4));
    parameter = xmParameter & 15;
  } else {
    effect = xmEffect;
    parameter = xmParameter;
  }
  return effectActs(effect);
}

void followOrders(
    Song& song,
    const std::function<void(SongCell& cell, uint32_t channel, uint32_t speed, bool first)>& visit) {
  std::vector<bool> seen(song.patterns.size(), false);
  uint32_t speed = song.speed;
  for (uint8_t order : song.orders) {
    if (order >= song.patterns.size()) continue;
    SongPattern& pat = song.patterns[order];
    const bool first = !seen[order];
    seen[order] = true;
    for (uint32_t row = 0; row < pat.rows; ++row) {
      SongCell* cells = &pat.cells[size_t{row} * song.channels];
      for (uint32_t ch = 0; ch < song.channels; ++ch) {
        if (cells[ch].effect == kEffectSpeedTempo && cells[ch].parameter >= 1 && cells[ch].parameter < 32)
          speed = cells[ch].parameter;
      }
      for (uint32_t ch = 0; ch < song.channels; ++ch) visit(cells[ch], ch, speed, first);
    }
  }
}

void swapTrackerArpeggios(Song& song) {
  // Per channel: the arpeggio counter at the row's start modulo 3 (0 after a note starts).
  // A row held by a pattern delay runs its arpeggio more often; such rows leave the counter
  // unknown (3) until the next note.
  std::vector<uint8_t> counter(song.channels, 0);
  followOrders(song, [&](SongCell& c, uint32_t ch, uint32_t speed, bool first) {
    const bool portamento = isTonePortamento(c.effect, c.volume);
    if (c.note >= 1 && c.note <= 96 && !portamento) counter[ch] = 0;
    if (c.effect == kEffectPatternDelay && c.parameter) std::fill(counter.begin(), counter.end(), 3);
    if (c.effect != kEffectArpeggio || c.parameter == 0 || counter[ch] == 3) return;
    if (first && counter[ch] == 0 && speed % 3 == 0)
      c.parameter = static_cast<uint8_t>((c.parameter & 15) << 4 | c.parameter >> 4);
    counter[ch] = static_cast<uint8_t>((counter[ch] + speed) % 3);
  });
}

uint8_t waveTableOfXmVibrato(uint8_t xmType) {
  static constexpr uint8_t kTable[4] = {0, 2, 3, 1};
  return kTable[xmType & 3];
}
uint8_t xmVibratoOfWaveTable(uint8_t table) {
  static constexpr uint8_t kXm[4] = {0, 3, 1, 2};
  return kXm[table & 3];
}

void xmTuningOf(int16_t pitchOffset, int8_t& relativeNote, int8_t& fineTune) {
  int32_t rel = (pitchOffset + 128) >> 8;
  if (rel > 127) rel = 127;
  const int32_t fine = pitchOffset - rel * 256;  // -128..127 unless rel was limited
  int32_t half = fine >> 1;                      // floor
  if ((fine & 1) && (half & 1)) ++half;          // a tie goes to the even neighbour
  if (half > 127) half = 127;
  relativeNote = static_cast<int8_t>(rel);
  fineTune = static_cast<int8_t>(half);
}

int16_t pitchOffsetOf(int8_t relativeNote, int8_t fineTune) {
  return static_cast<int16_t>(relativeNote * 256 + fineTune * 2);
}
