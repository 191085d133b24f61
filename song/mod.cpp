// MOD file to song: the format's variants told apart, every read checked against the file's
// end, and ProTracker's effect rules written as the player's commands.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "player/effect_codes.h"
#include "player/mxm_format.h"
#include "player/pitch.h"
#include "song/adpcm.h"
#include "song/mod.h"

namespace {

constexpr size_t kTitleBytes = 20;
constexpr size_t kSampleHeaderBytes = 30;
constexpr uint32_t kRows = 64;
constexpr uint32_t kCellBytes = 4;
constexpr uint32_t kOrderSlots = 128;
constexpr size_t kTagAt = 1080;
// ProTracker's period limits (B-3 and C-1).
constexpr int32_t kAmigaHighestNote = 113;
constexpr int32_t kAmigaLowestNote = 856;
constexpr int32_t kSongPeriodsPerAmiga = 16;
constexpr size_t kAdpcmMarkBytes = 5;  // "ADPCM" before a packed sample's data

struct Layout {
  uint32_t samples = 31;
  uint32_t channels = 4;
  bool pairedPatterns = false;  // FLT8: each pattern stored as two of four channels
  bool tracks = false;          // Ice Tracker: each order names four one-channel tracks
  size_t headerBytes = 1084;    // up to the first pattern (or track)
};

// Ice Tracker's layout: the 31 sample headers, the song length, the track count, 128 x 4
// track numbers, the tag, then tracks of 64 rows of one 4-byte cell.
constexpr size_t kIceSongAt = kTitleBytes + 31 * kSampleHeaderBytes;  // 950
constexpr size_t kIceTagAt = kIceSongAt + 2 + kOrderSlots * 4;          // 1464
constexpr size_t kIceTrackBytes = kRows * kCellBytes;

uint16_t big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The channel count a tag names, or 0 for no MOD tag.
uint32_t tagChannels(const uint8_t* t, bool& paired) {
  paired = false;
  static const char* const kFour[] = {"M.K.", "M!K!", "M&K!", "FLT4", "4CHN", "N.T.", "FA04", "LARD", "NSMS"};
  for (const char* k : kFour) {
    if (std::memcmp(t, k, 4) == 0) return 4;
  }
  if (std::memcmp(t, "CD61", 4) == 0 || std::memcmp(t, "FA06", 4) == 0) return 6;
  if (std::memcmp(t, "FA08", 4) == 0) return 8;
  if (std::memcmp(t, "FLT8", 4) == 0) {
    paired = true;
    return 8;
  }
  if (std::memcmp(t, "OCTA", 4) == 0 || std::memcmp(t, "OKTA", 4) == 0 || std::memcmp(t, "CD81", 4) == 0)
    return 8;
  if (digit(t[0]) && std::memcmp(t + 1, "CHN", 3) == 0) return t[0] - '0';
  if (digit(t[0]) && digit(t[1]) && (std::memcmp(t + 2, "CH", 2) == 0 || std::memcmp(t + 2, "CN", 2) == 0))
    return (t[0] - '0') * 10u + (t[1] - '0');
  if (std::memcmp(t, "TDZ", 3) == 0 && digit(t[3])) return t[3] - '0';
  return 0;
}

bool printable(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0 && (p[i] < 0x20 || p[i] > 0x7E)) return false;
  }
  return true;
}

uint32_t highestOrder(const uint8_t* orders, uint32_t count) {
  uint32_t m = 0;
  for (uint32_t i = 0; i < count; ++i) m = std::max<uint32_t>(m, orders[i]);
  return m;
}

uint64_t sampleBytes(const uint8_t* bytes, uint32_t samples) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < samples; ++i)
    total += uint64_t{big16(bytes + kTitleBytes + i * kSampleHeaderBytes + 22)} * 2;
  return total;
}

// True when the file is exactly the layout's header, the patterns up to the highest that
// the played orders (or all 128 order slots) name, and the samples' lengths.
bool exactSize(const uint8_t* b, size_t size, const Layout& layout) {
  const uint8_t* song = b + kTitleBytes + layout.samples * kSampleHeaderBytes;
  const uint32_t length = song[0];
  if (length < 1 || length > kOrderSlots) return false;
  const uint64_t samples = sampleBytes(b, layout.samples);
  const uint64_t patternBytes = uint64_t{kRows} * layout.channels * kCellBytes;
  for (const uint32_t slots : {length, kOrderSlots}) {
    const uint64_t patterns = highestOrder(song + 2, slots) + 1u;
    if (layout.headerBytes + patterns * patternBytes + samples == size) return true;
  }
  return false;
}

// A 15-sample file has no tag. It is told by its size, when that is exactly what its
// header, patterns and samples take (its names may hold any bytes, its unplayed order
// slots stale pattern numbers); or else it must look like one throughout (printable names,
// every order slot a pattern) and hold its patterns.
bool soundtrackerLayout(const uint8_t* b, size_t size, Layout& out) {
  const size_t header = kTitleBytes + 15 * kSampleHeaderBytes + 2 + kOrderSlots;  // 600
  if (size < header) return false;
  bool printableNames = printable(b, kTitleBytes);
  for (uint32_t i = 0; i < 15; ++i) {
    const uint8_t* s = b + kTitleBytes + i * kSampleHeaderBytes;
    if (s[24] > 15 || s[25] > 64 || big16(s + 22) > 0x8000) return false;
    printableNames = printableNames && printable(s, 22);
  }
  const uint8_t* song = b + kTitleBytes + 15 * kSampleHeaderBytes;
  if (song[0] < 1 || song[0] > kOrderSlots) return false;
  Layout layout;
  layout.samples = 15;
  layout.channels = 4;
  layout.headerBytes = header;
  if (highestOrder(song + 2, song[0]) < 64 && exactSize(b, size, layout)) {
    out = layout;
    return true;
  }
  if (!printableNames) return false;
  for (uint32_t i = 0; i < kOrderSlots; ++i) {
    if (song[2 + i] >= 64) return false;
  }
  const uint64_t patterns = highestOrder(song + 2, kOrderSlots) + 1u;
  if (header + patterns * kRows * 4 * kCellBytes > size) return false;
  out = layout;
  return true;
}

bool iceTrackerTag(const uint8_t* b, size_t size) {
  return size >= kIceTagAt + 4 &&
         (std::memcmp(b + kIceTagAt, "MTN\0", 4) == 0 || std::memcmp(b + kIceTagAt, "IT10", 4) == 0);
}

bool layoutOf(const uint8_t* b, size_t size, Layout& out) {
  if (iceTrackerTag(b, size)) {
    out = Layout{};
    out.tracks = true;
    out.headerBytes = kIceTagAt + 4;
    return true;
  }
  if (size >= kTagAt + 4) {
    bool paired = false;
    const uint32_t channels = tagChannels(b + kTagAt, paired);
    if (channels != 0) {
      out = Layout{};
      out.channels = channels;
      out.pairedPatterns = paired;
      // Mod's Grave writes 8-channel files under "M.K.": where 4 channels do not add up to
      // the file's size and 8 do exactly, the file holds 8.
      if (std::memcmp(b + kTagAt, "M.K.", 4) == 0 && !exactSize(b, size, out)) {
        Layout eight = out;
        eight.channels = 8;
        if (exactSize(b, size, eight)) out = eight;
      }
      return true;
    }
  }
  return soundtrackerLayout(b, size, out);
}

// An Amiga period as a song period (16 of them).
int32_t songPeriodOfAmiga(int32_t amigaPeriod) { return amigaPeriod * kSongPeriodsPerAmiga; }

// The note 1..96 nearest (in pitch) to an Amiga period, or 0 for period 0. The periods of
// a 12-bit field, looked up once.
uint8_t noteOfPeriod(uint32_t amigaPeriod) {
  static const std::vector<uint8_t> kNotes = [] {
    double logPeriod[97];
    for (uint32_t n = 1; n <= 96; ++n) logPeriod[n] = std::log(double(amigaNotePeriod(n, 0)));
    std::vector<uint8_t> notes(4096, 0);
    for (uint32_t period = 1; period < 4096; ++period) {
      const double target = std::log(double(period) * kSongPeriodsPerAmiga);
      double bestDistance = 1e9;
      for (uint32_t n = 1; n <= 96; ++n) {
        const double d = std::fabs(logPeriod[n] - target);
        if (d < bestDistance) {
          bestDistance = d;
          notes[period] = static_cast<uint8_t>(n);
        }
      }
    }
    return notes;
  }();
  return kNotes[amigaPeriod & 4095];
}

// A finetune nibble (0..7 up, 8..15 down, in 1/8 semitone) as a tuned pitch offset.
int32_t pitchOffsetOfFinetune(uint8_t nibble) {
  const int32_t fine = (nibble & 8) ? (nibble & 15) - 16 : (nibble & 15);
  return fine * 32;
}

// ProTracker's sample header: length, loop start and loop length in words; a loop of one
// word or less is no loop; the part before the loop plays once, nothing after it plays.
// Soundtracker (15 samples) counts the loop start in bytes and plays a looping sample's
// loop alone: `firstByte` is where the played values start in the stored data.
void readSampleHeader(const uint8_t* h, bool soundtracker, SongSample& s, uint32_t& storedBytes,
                      uint32_t& firstByte) {
  storedBytes = uint32_t{big16(h + 22)} * 2;
  s = SongSample{};
  s.volume = std::min<uint8_t>(h[25], 64);
  s.pitchOffset = static_cast<int16_t>(pitchOffsetOfFinetune(h[24]));
  const uint32_t loopStart = uint32_t{big16(h + 26)} * (soundtracker ? 1 : 2);
  const uint32_t loopLength = uint32_t{big16(h + 28)} * 2;
  firstByte = 0;
  s.end = storedBytes;
  if (loopLength <= 2 || loopStart >= storedBytes) return;
  s.type = kSampleLoop;
  const uint32_t loopEnd = std::min(storedBytes, loopStart + loopLength);
  if (soundtracker) {
    firstByte = loopStart;
    s.end = loopEnd - loopStart;
  } else {
    s.loopStart = loopStart;
    s.end = loopEnd;
  }
}

// Soundtracker's tempo byte: a CIA timer of (240 - v) x 122 ticks of 709,379 Hz, that is
// 14,536.8 / (240 - v) beats per minute; 0 and 120 (the usual value) leave tempo 125.
uint8_t soundtrackerTempo(uint8_t v) {
  if (v == 0 || v == 0x78 || v >= 240) return 125;
  const long bpm = std::lround(709379.0 * 2.5 / ((240.0 - v) * 122.0));
  return static_cast<uint8_t>(std::clamp<long>(bpm, 32, 255));
}

// Ultimate Soundtracker's two effects: 1xy arpeggio; 2xy pitch bend, y periods up per
// later tick, or else x periods down.
bool ultimateEffect(uint8_t e, uint8_t p, uint8_t& effect, uint8_t& parameter) {
  if (p == 0) return false;
  if (e == 0x1) {
    effect = kEffectArpeggio;
    parameter = p;
    return true;
  }
  if (e == 0x2) {
    effect = (p & 15) ? kEffectPortamentoUp : kEffectPortamentoDown;
    parameter = (p & 15) ? (p & 15) : (p >> 4);
    return true;
  }
  return false;
}

// ProTracker's effects as the player's. Where the player keeps a memory that ProTracker
// does not have (1xx, 2xx, Axy, E1x, E2x, EAx, EBx with a zero parameter do nothing there),
// the zero form is dropped; 5xy and 6xy with zero slide nothing and go on with the tone
// portamento or vibrato alone; the player's vibrato position advances half as fast, so the
// vibrato speed is doubled (up to 15); EC0 cuts at once; F00 (stop) plays on.
bool modEffect(uint8_t e, uint8_t p, uint8_t& effect, uint8_t& parameter) {
  const uint8_t x = p >> 4, y = p & 15;
  effect = e;
  parameter = p;
  switch (e) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0xA:
    case 0xF:
      return p != 0;
    case 0x4:
      parameter = static_cast<uint8_t>(std::min(2 * x, 15) << 4 | y);
      return true;
    case 0x5:
    case 0x6:
      if (p == 0) effect = e == 0x5 ? kEffectTonePortamento : kEffectVibrato;
      return true;
    case 0xE:
      break;
    default:
      return true;
  }
  parameter = y;
  switch (x) {
    case 0x0:  // filter
    case 0x5:  // finetune: the reader tunes the note's instrument
    case 0xF:  // invert loop
      return false;
    case 0x1:
    case 0x2:
    case 0x9:
    case 0xA:
    case 0xB:
      effect = static_cast<uint8_t>(kEffectExtendedFirst + x);
      return y != 0;
    case 0xC:
      if (y == 0) {
        effect = kEffectSetVolume;
        return true;
      }
      break;
    default:
      break;
  }
  effect = static_cast<uint8_t>(kEffectExtendedFirst + x);
  return true;
}

struct Reader {
  const uint8_t* bytes;
  size_t size;
  Layout layout;
  Song& song;
  std::vector<SongSample> samples;  // by sample number - 1
  std::vector<uint32_t> storedBytes, firstByte;
  bool ultimate = false;  // Ultimate Soundtracker's effects
  // Cells whose note plays with the finetune of an E5x: (pattern, cell, finetune nibble).
  std::vector<std::tuple<uint32_t, size_t, uint8_t>> fineTuned;
};

// Pattern cells to song cells. The player applies an instrument's volume only when a note
// starts on it; ProTracker also when the number comes alone, with a tone portamento, or
// with a delayed note, so those cells carry the volume in the volume column.
SongCell cellOf(const Reader& r, const uint8_t* c, int32_t& lowest, int32_t& highest, bool& fineTuned) {
  SongCell cell;
  const uint32_t number = (c[0] & 0xF0) | (c[2] >> 4);
  const uint32_t period = (c[0] & 0x0F) << 8 | c[1];
  const uint8_t e = c[2] & 15, p = c[3];
  cell.note = noteOfPeriod(period);
  cell.instrument = number <= r.samples.size() ? static_cast<uint8_t>(number) : 0;
  if (!(r.ultimate ? ultimateEffect(e, p, cell.effect, cell.parameter)
                   : modEffect(e, p, cell.effect, cell.parameter)))
    cell.effect = cell.parameter = 0;

  const bool portamento = e == 0x3 || e == 0x5;
  const bool delayed = e == 0xE && (p >> 4) == 0xD && (p & 15) != 0;
  if (cell.instrument && (cell.note == 0 || portamento || delayed))
    cell.volume = static_cast<uint8_t>(kVolumeSet + r.samples[cell.instrument - 1].volume);
  fineTuned = cell.note && cell.instrument && e == 0xE && (p >> 4) == 0x5;
  if (cell.note) {
    // Slides may go as far as the song's own notes reach, with any sample's finetune.
    auto widen = [&](int32_t pitchOffset) {
      const int32_t period16 = amigaNotePeriod(cell.note, static_cast<int16_t>(pitchOffset));
      lowest = std::min(lowest, period16);
      highest = std::max(highest, period16);
    };
    for (const SongSample& s : r.samples) {
      if (s.end != 0) widen(s.pitchOffset);
    }
    if (fineTuned) widen(pitchOffsetOfFinetune(p & 15));
  }
  return cell;
}

std::string readPatterns(Reader& r, uint32_t storedPatterns, size_t& at) {
  const uint32_t stride = r.layout.pairedPatterns ? 4 : r.layout.channels;
  const size_t storedBytes = size_t{kRows} * stride * kCellBytes;
  const uint32_t songPatterns = r.layout.pairedPatterns ? (storedPatterns + 1) / 2 : storedPatterns;
  Song& song = r.song;
  song.patterns.resize(songPatterns);
  int32_t lowest = songPeriodOfAmiga(kAmigaHighestNote), highest = songPeriodOfAmiga(kAmigaLowestNote);
  uint32_t missing = 0;
  for (uint32_t p = 0; p < songPatterns; ++p) {
    SongPattern& pat = song.patterns[p];
    pat.rows = kRows;
    pat.cells.assign(size_t{kRows} * song.channels, SongCell{});
    const uint32_t parts = r.layout.pairedPatterns ? 2 : 1;
    for (uint32_t part = 0; part < parts; ++part) {
      const size_t start = r.layout.headerBytes + (size_t{p} * parts + part) * storedBytes;
      if (start + storedBytes > r.size) {
        ++missing;
        continue;
      }
      for (uint32_t row = 0; row < kRows; ++row) {
        for (uint32_t ch = 0; ch < stride; ++ch) {
          const uint8_t* c = r.bytes + start + (size_t{row} * stride + ch) * kCellBytes;
          const size_t at = size_t{row} * song.channels + part * 4 + ch;
          bool fineTuned = false;
          pat.cells[at] = cellOf(r, c, lowest, highest, fineTuned);
          if (fineTuned) r.fineTuned.emplace_back(p, at, c[3] & 15);
        }
      }
    }
  }
  at = r.layout.headerBytes + size_t{storedPatterns} * storedBytes;
  if (missing) {
    // Without sample data nothing would sound.
    return formatLine("file ends inside the patterns (%u of %u missing), before any sample data", missing,
                      storedPatterns);
  }
  song.lowestPitch = lowest;
  song.highestPitch = highest;
  return {};
}

// Ice Tracker's tracks as patterns, one for each distinct set of four tracks the orders
// name. A track number at or past the stored tracks is a silent track.
std::string readTracks(Reader& r, uint32_t length, uint32_t tracks, size_t& at) {
  Song& song = r.song;
  const size_t tracksAt = r.layout.headerBytes;
  if (tracksAt + size_t{tracks} * kIceTrackBytes > r.size) {
    return formatLine("file ends inside the tracks (%zu of %u stored), before any sample data",
                      (r.size - std::min(r.size, tracksAt)) / kIceTrackBytes, tracks);
  }
  std::map<uint32_t, uint8_t> patternOf;  // four track numbers -> pattern
  int32_t lowest = songPeriodOfAmiga(kAmigaHighestNote), highest = songPeriodOfAmiga(kAmigaLowestNote);
  for (uint32_t order = 0; order < length; ++order) {
    const uint8_t* named = r.bytes + kIceSongAt + 2 + order * 4;
    const uint32_t key = uint32_t{named[0]} << 24 | named[1] << 16 | named[2] << 8 | named[3];
    auto [it, fresh] = patternOf.emplace(key, static_cast<uint8_t>(song.patterns.size()));
    song.orders.push_back(it->second);
    if (!fresh) continue;
    SongPattern& pat = song.patterns.emplace_back();
    pat.rows = kRows;
    pat.cells.assign(size_t{kRows} * 4, SongCell{});
    for (uint32_t ch = 0; ch < 4; ++ch) {
      if (named[ch] >= tracks) continue;
      for (uint32_t row = 0; row < kRows; ++row) {
        const uint8_t* c = r.bytes + tracksAt + named[ch] * kIceTrackBytes + row * kCellBytes;
        const size_t cellAt = size_t{row} * 4 + ch;
        bool fineTuned = false;
        pat.cells[cellAt] = cellOf(r, c, lowest, highest, fineTuned);
        if (fineTuned) r.fineTuned.emplace_back(song.patterns.size() - 1, cellAt, c[3] & 15);
      }
    }
  }
  at = tracksAt + size_t{tracks} * kIceTrackBytes;
  song.lowestPitch = lowest;
  song.highestPitch = highest;
  return {};
}

// True when every effect with a parameter in the stored patterns is 1xy or 2xy, and
// there is one.
bool usesOnlyUltimateEffects(const uint8_t* bytes, size_t size, size_t from, uint32_t patterns) {
  bool any = false;
  const size_t end = std::min(size, from + size_t{patterns} * kRows * 4 * kCellBytes);
  for (size_t at = from; at + kCellBytes <= end; at += kCellBytes) {
    const uint8_t e = bytes[at + 2] & 15, p = bytes[at + 3];
    if (p == 0) continue;
    if (e != 0x1 && e != 0x2) return false;
    any = true;
  }
  return any;
}

// The patterns of a MOD or Soundtracker file, as many as the orders and the file's size
// say are stored, and the song's orders.
std::string readStoredPatterns(Reader& r, uint32_t length, size_t& at) {
  const Layout& layout = r.layout;
  const uint8_t* bytes = r.bytes;
  const size_t size = r.size;
  const uint8_t* orders = bytes + kTitleBytes + layout.samples * kSampleHeaderBytes + 2;
  const bool soundtracker = layout.samples == 15;
  Song& song = r.song;
  // Patterns stored: up to the highest in all 128 order slots, as ProTracker saves them,
  // unless only the played orders' patterns make the file add up, or (in a file cut short)
  // the others would not even fit.
  const uint32_t pairShift = layout.pairedPatterns ? 1 : 0;
  const size_t storedBytes = size_t{kRows} * (layout.pairedPatterns ? 4 : layout.channels) * kCellBytes;
  const uint64_t samplesTotal = sampleBytes(bytes, layout.samples);
  auto storedFor = [&](uint32_t highest) {
    return layout.pairedPatterns ? ((highest >> pairShift) + 1) * 2 : highest + 1;
  };
  uint32_t stored = storedFor(highestOrder(orders, kOrderSlots));
  const uint32_t played = storedFor(highestOrder(orders, length));
  auto fileNeeds = [&](uint32_t patterns) {
    return layout.headerBytes + uint64_t{patterns} * storedBytes + samplesTotal;
  };
  const uint64_t patternsEnd = layout.headerBytes + uint64_t{stored} * storedBytes;
  if (fileNeeds(stored) > size && (fileNeeds(played) <= size || patternsEnd > size)) stored = played;
  for (uint32_t i = 0; i < length; ++i) song.orders.push_back(static_cast<uint8_t>(orders[i] >> pairShift));

  // A 15-sample file whose only effects are 1xy and 2xy is Ultimate Soundtracker's, where
  // they are an arpeggio and a pitch bend; later Soundtrackers used ProTracker's meanings.
  if (soundtracker) r.ultimate = usesOnlyUltimateEffects(bytes, size, layout.headerBytes, stored);
  return readPatterns(r, stored, at);

}

}  // namespace

bool looksLikeMod(const uint8_t* bytes, size_t size) {
  Layout layout;
  return layoutOf(bytes, size, layout);
}

bool songEffectOfMod(uint8_t modEffect_, uint8_t modParameter, uint8_t& effect, uint8_t& parameter) {
  return modEffect(modEffect_, modParameter, effect, parameter);
}

std::string readMod(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings) {
  Layout layout;
  if (!layoutOf(bytes, size, layout)) {
    if (size < kTagAt + 4) return "not a MOD file (too short for its header and no 15-sample layout)";
    return "not a MOD file (no channel tag at offset 1080 and no 15-sample layout)";
  }
  if (layout.channels < 1 || layout.channels > kSongMaxChannels)
    return formatLine("%u channels (the player has 1 to 32)", layout.channels);
  const size_t songAt = kTitleBytes + layout.samples * kSampleHeaderBytes;
  if (size < layout.headerBytes) return "file ends inside the header";
  const uint32_t length = bytes[songAt];
  if (length < 1 || length > kOrderSlots) return formatLine("song length %u (1 to 128 allowed)", length);

  initSong(song, false);
  song.rules = kRuleAmigaPeriods | kRuleLoneInstrumentSelects;
  char name[kTitleBytes + 1] = {};
  std::memcpy(name, bytes, kTitleBytes);
  song.name = name;
  while (!song.name.empty() && song.name.back() == ' ') song.name.pop_back();
  song.channels = layout.channels;
  song.keepPanning = true;
  for (uint32_t c = 0; c < kSongMaxChannels; ++c)
    song.channelPanning[c] = (c & 3) == 0 || (c & 3) == 3 ? kModPanLeft : kModPanRight;
  // NoiseTracker's restart byte; ProTracker writes 127 there, which restarts at 0. A
  // 15-sample file keeps its tempo there, which is not used.
  const uint32_t restart = bytes[songAt + 1];
  song.restartOrder = layout.samples == 31 && !layout.tracks && restart < length ? restart : 0;

  Reader r{bytes, size, layout, song, {}, {}, {}, false, {}};
  r.samples.resize(layout.samples);
  r.storedBytes.resize(layout.samples);
  r.firstByte.resize(layout.samples);
  const bool soundtracker = layout.samples == 15;
  for (uint32_t i = 0; i < layout.samples; ++i)
    readSampleHeader(bytes + kTitleBytes + i * kSampleHeaderBytes, soundtracker, r.samples[i],
                     r.storedBytes[i], r.firstByte[i]);
  if (soundtracker) song.tempo = soundtrackerTempo(bytes[songAt + 1]);

  size_t at = 0;
  std::string e;
  if (layout.tracks) {
    e = readTracks(r, length, bytes[songAt + 1], at);
  } else {
    e = readStoredPatterns(r, length, at);
  }
  if (!e.empty()) return e;

  uint64_t missingBytes = 0;
  uint32_t firstCut = 0, emptySamples = 0, storedSamples = 0;
  song.instruments.resize(layout.samples);
  std::vector<int16_t> unpacked;
  for (uint32_t i = 0; i < layout.samples; ++i) {
    SongInstrument& ins = song.instruments[i];
    ins.volume.value[0] = 64;
    ins.panning.value[0] = 32;
    SongSample& s = r.samples[i];
    const size_t left = at < size ? size - at : 0;
    s.values.assign(s.end, 0);
    // ModPlug's ADPCM packing: "ADPCM", then the packed values; the header counts them unpacked.
    const bool packed = r.storedBytes[i] != 0 && left >= kAdpcmMarkBytes &&
                        std::memcmp(bytes + at, "ADPCM", kAdpcmMarkBytes) == 0;
    const size_t stored = packed ? kAdpcmMarkBytes + adpcmBytes(r.storedBytes[i]) : r.storedBytes[i];
    const size_t have = std::min(left, stored);
    size_t held = have;
    const int16_t* values = nullptr;
    if (packed) {
      decodeAdpcm(bytes + at + kAdpcmMarkBytes, have - kAdpcmMarkBytes, r.storedBytes[i], unpacked);
      held = std::min<size_t>(r.storedBytes[i], adpcmValuesHeld(have - kAdpcmMarkBytes));
      values = unpacked.data();
    }
    const size_t kept = std::min<size_t>(held - std::min<size_t>(held, r.firstByte[i]), s.end);
    for (size_t k = 0; k < kept; ++k) {
      const size_t from = r.firstByte[i] + k;
      s.values[k] = values ? values[from] : static_cast<int8_t>(bytes[at + from]);
    }
    if (have < stored) {
      if (missingBytes == 0) firstCut = i + 1;
      missingBytes += stored - have;
      if (stored - have == stored) ++emptySamples;
    }
    if (r.storedBytes[i] != 0) ++storedSamples;
    at += stored;
    ins.samples.push_back(std::move(s));
  }
  if (missingBytes && emptySamples == storedSamples)
    return "file ends before its sample data: nothing would sound";
  // E5x with a note and its instrument: the note plays a copy of the instrument tuned so
  // (and so do the channel's notes without a number after it, as in ProTracker). Without
  // a number (the channel's instrument is known only while playing) it is not kept.
  std::map<std::pair<uint8_t, uint8_t>, uint8_t> copies;
  for (const auto& [pattern, cellAt, nibble] : r.fineTuned) {
    SongCell& cell = song.patterns[pattern].cells[cellAt];
    const SongSample& original = song.instruments[cell.instrument - 1].samples[0];
    if (pitchOffsetOfFinetune(nibble) == original.pitchOffset) continue;
    const auto id = std::make_pair(cell.instrument, nibble);
    auto it = copies.find(id);
    if (it == copies.end() && song.instruments.size() < kSongMaxInstruments) {
      SongInstrument copy = song.instruments[cell.instrument - 1];
      copy.samples[0].pitchOffset = static_cast<int16_t>(pitchOffsetOfFinetune(nibble));
      song.instruments.push_back(std::move(copy));
      it = copies.emplace(id, static_cast<uint8_t>(song.instruments.size())).first;
    }
    if (it != copies.end()) cell.instrument = it->second;
  }
  if (missingBytes) {
    warnings.push_back(formatLine(
        "file ends inside the data of sample %u: %llu bytes of sample data missing, played as silence",
        firstCut, static_cast<unsigned long long>(missingBytes)));
  }
  return checkSong(song);
}
