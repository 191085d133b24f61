// S3M file to song: header, channel settings, samples and packed patterns, every read
// checked against the file's end. The effects are converted in s3m_convert.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/effect_codes.h"
#include "player/mxm_format.h"
#include "song/adpcm.h"
#include "song/file_bytes.h"
#include "song/s3m.h"

namespace {

constexpr size_t kHeaderBytes = 0x60;
constexpr size_t kSampleHeaderBytes = 0x50;
constexpr uint8_t kPanningTableMarker = 252;
constexpr uint8_t kPackedAdpcm = 4;  // sample packing byte of ModPlug's ADPCM
constexpr uint32_t kMaxSampleValues = uint32_t{1} << 24;  // far above any tracker's limit
constexpr double kReferenceRate = 8363;                   // C2SPD of a sample tuned to C-4
// Scream Tracker's default pannings of its left and right channels (0..15 of its scale).
constexpr uint8_t kLeftPanning = 3 * 17, kRightPanning = 12 * 17;
// Amiga limits (header flag 0x10): periods of Amiga C-1 and B-3, in the player's units.
constexpr int32_t kAmigaLowestPeriod = 113 * 16, kAmigaHighestPeriod = 856 * 16;

// What a file that ends early lost; said once, in one line.
struct Shortfall {
  uint32_t samples = 0, patterns = 0;
  void say(Warnings& w, size_t size) const {
    if (samples == 0 && patterns == 0) return;
    w.add(
        formatLine("the file ends early (%zu bytes): %u sample(s) and %u pattern(s) are incomplete; what is "
                   "missing plays as silence",
                   size, samples, patterns));
  }
};

// In 1/128 semitones (0.8 cent) and doubled, so that an XM fine tune holds it exactly.
int16_t pitchOffsetOfRate(uint32_t c2spd) {
  if (c2spd == 0) c2spd = static_cast<uint32_t>(kReferenceRate);
  const double semitones128 = 1536.0 * std::log2(c2spd / kReferenceRate);
  return static_cast<int16_t>(2 * std::clamp(std::nearbyint(semitones128), -16384.0, 16383.0));
}

// One S3M sample (a one-sample instrument). An empty slot, an AdLib instrument or data of
// an unknown packing keeps a sample of no values, so that its notes are silent as they are in the tracker.
// `budget`: the bytes of sample data the player's image still has room for.
std::string readSample(const Bytes& f, size_t at, bool unsignedData, SongInstrument& ins, uint8_t& volume,
                       Warnings& w, Shortfall& shortfall, size_t& budget, SongStereo& stereoOut) {
  ins = SongInstrument{};
  ins.volume.value[0] = 64;
  ins.panning.value[0] = 32;
  ins.samples.resize(1);
  SongSample& s = ins.samples[0];
  volume = 0;
  if (!f.has(at, kSampleHeaderBytes)) {
    ++shortfall.samples;
    return {};
  }
  const uint8_t type = f.u8(at);
  s.volume = volume = std::min<uint8_t>(f.u8(at + 0x1C), 64);
  if (type >= 2) {
    w.add("AdLib (FM) instruments are not played");
    return {};
  }
  if (type != 1) return {};
  const uint8_t flags = f.u8(at + 0x1F);
  // Packing 4 is ModPlug's ADPCM (8-bit mono only); other packings are not known.
  const uint8_t packing = f.u8(at + 0x1E);
  const bool adpcm = packing == kPackedAdpcm && !(flags & 6);
  if (packing != 0 && !adpcm) {
    w.add(formatLine("sample packing %u is not known; those samples are silent", packing));
    return {};
  }
  const size_t data = (size_t{f.u8(at + 0x0D)} << 16 | f.u16(at + 0x0E)) * 16;
  uint32_t length = std::min(f.u32(at + 0x10), kMaxSampleValues);
  const uint32_t loopStart = f.u32(at + 0x14), loopEnd = std::min(f.u32(at + 0x18), length);
  const bool wide = flags & 4, stereo = flags & 2;
  s.pitchOffset = pitchOffsetOfRate(f.u32(at + 0x20));
  s.type = wide ? kSample16Bit : 0;
  if ((flags & 1) && loopStart < loopEnd) {
    s.type |= kSampleLoop;
    s.loopStart = loopStart;
    s.end = loopEnd;
  } else {
    s.end = length;
  }
  // Stereo data holds the left channel's values, then the right's: the sample is their
  // mix, and the song keeps the two beside it.
  const size_t valueBytes = wide ? 2 : 1, channelBytes = size_t{length} * valueBytes;
  const size_t stored = f.has(data, 0) ? f.size - data : 0;
  if (!adpcm && stored < channelBytes * (stereo ? 2 : 1)) ++shortfall.samples;
  // Values past the loop end are never played; only the two that interpolation reads stay.
  const uint32_t kept = std::min<uint32_t>(length, s.end + 2);
  const size_t blocks = !adpcm && stereo ? 3 : 1;  // the mix, then the left and the right channel
  if (size_t{kept} * valueBytes * blocks > budget)
    return "the samples need more room than the player's 16 MiB module image";
  budget -= size_t{kept} * valueBytes * blocks;
  if (adpcm) {
    const size_t have = std::min(stored, adpcmBytes(length));
    if (have < adpcmBytes(length)) ++shortfall.samples;
    decodeAdpcm(f.data + std::min(data, f.size), have, length, s.values);
    s.values.resize(kept);
    return {};
  }
  s.values.assign(kept, 0);
  const int32_t bias = unsignedData ? (wide ? 32768 : 128) : 0;
  auto value = [&](size_t i) -> int32_t {
    if (i * valueBytes + valueBytes > stored) return 0;  // missing: silence
    const size_t p = data + i * valueBytes;
    return wide ? (unsignedData ? int32_t{f.u16(p)} : int32_t{static_cast<int16_t>(f.u16(p))}) - bias
                : (unsignedData ? int32_t{f.u8(p)} : int32_t{static_cast<int8_t>(f.u8(p))}) - bias;
  };
  const uint32_t present =
      static_cast<uint32_t>(std::min<size_t>(kept, stored / valueBytes));  // the rest stays 0
  if (stereo) {
    stereoOut.left.assign(kept, 0);
    stereoOut.right.assign(kept, 0);
  }
  for (uint32_t i = 0; i < present; ++i) {
    int32_t v = value(i);
    if (stereo) {
      const int32_t right = value(size_t{length} + i);
      stereoOut.left[i] = static_cast<int16_t>(v);
      stereoOut.right[i] = static_cast<int16_t>(right);
      v = (v + right) >> 1;
    }
    s.values[i] = static_cast<int16_t>(v);
  }
  if (stereo)
    w.add("stereo samples are mixed to mono when the song is written as XM (demo-play plays both channels)");
  return {};
}

// One packed pattern into 64 rows of 32 cells. Rows past the file's end stay empty.
void readPattern(const Bytes& f, size_t at, std::vector<S3mCell>& cells, Shortfall& shortfall) {
  cells.assign(size_t{kS3mRows} * kS3mChannels, S3mCell{});
  if (!f.has(at, 2)) {
    ++shortfall.patterns;
    return;
  }
  at += 2;  // the packed length, which writers do not all fill in alike: the rows decide
  for (uint32_t row = 0; row < kS3mRows;) {
    if (!f.has(at, 1)) {
      ++shortfall.patterns;
      return;
    }
    const uint8_t what = f.u8(at++);
    if (what == 0) {
      ++row;
      continue;
    }
    const size_t need = ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0) + ((what & 0x80) ? 2 : 0);
    if (!f.has(at, need)) {
      ++shortfall.patterns;
      return;
    }
    S3mCell& c = cells[size_t{row} * kS3mChannels + (what & 31)];
    if (what & 0x20) {
      c.note = f.u8(at++);
      c.instrument = f.u8(at++);
    }
    if (what & 0x40) c.volume = f.u8(at++);
    if (what & 0x80) {
      c.command = f.u8(at++);
      c.info = f.u8(at++);
    }
  }
}

}  // namespace

void Warnings::add(const std::string& line) {
  if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
}

std::string readS3m(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings) {
  const Bytes f{bytes, size};
  if (size < 0x30 || std::memcmp(bytes + 0x2C, "SCRM", 4) != 0)
    return "not an S3M module (no \"SCRM\" signature)";
  if (!f.has(0, kHeaderBytes)) return "the file ends inside the S3M header";
  const uint32_t orderCount = f.u16(0x20), instrumentCount = f.u16(0x22), patternCount = f.u16(0x24);
  const uint16_t flags = f.u16(0x26), version = f.u16(0x28), format = f.u16(0x2A);
  const bool panningTable = f.u8(0x35) == kPanningTableMarker;
  if (instrumentCount > kSongMaxInstruments)
    return formatLine("%u samples (the player has at most 128)", instrumentCount);
  if (patternCount > kSongMaxPatterns) return formatLine("%u patterns (at most 256)", patternCount);
  const size_t instrumentTable = kHeaderBytes + orderCount,
               patternTable = instrumentTable + 2 * instrumentCount;
  const size_t panningAt = patternTable + 2 * patternCount;
  if (!f.has(0, panningAt + (panningTable ? kS3mChannels : 0)))
    return "the file ends inside the S3M header's order list and tables";

  Warnings w(warnings);
  S3mSource src;
  initSong(song, false);
  song.rules = kRuleScreamPeriods | kRuleStereoSamples | kRuleSt3SongLoop | kRuleSt3LoopBeforeBreak |
               kRuleSt3PortamentoTuning;
  song.keepPanning = true;  // S3M samples carry no panning: a note keeps the channel's
  if (flags & 0x10) {
    song.lowestPitch = kAmigaLowestPeriod;
    song.highestPitch = kAmigaHighestPeriod;
  }
  char name[29] = {};
  std::memcpy(name, bytes, 28);
  song.name = name;
  while (!song.name.empty() && song.name.back() == ' ') song.name.pop_back();
  const uint8_t speed = f.u8(0x31), tempo = f.u8(0x32), master = f.u8(0x33);
  song.speed = speed == 0 || speed == 255 ? 6 : speed;
  song.tempo = tempo < 32 ? 125 : tempo;
  src.globalVolume = std::min<uint8_t>(f.u8(0x30), 64);
  src.masterVolume = std::max<uint8_t>(master & 0x7F, 16);
  if (src.masterVolume > 64) w.add("master volumes above 64 play at 64");
  src.fastVolumeSlides = (flags & 0x40) || version == 0x1300;
  src.separateMemories = (version >> 12) == kSchismTracker;

  // Channels: the enabled sample channels (settings 0..15) in order; 0..7 are left,
  // 8..15 right. Disabled ones (bit 7), AdLib ones (16..31) and unused ones are not played.
  const bool stereo = master & 0x80;
  uint32_t channels = 0;
  for (uint32_t c = 0; c < kS3mChannels; ++c) {
    const uint8_t setting = f.u8(0x40 + c);
    src.songChannel[c] = 0xFF;
    if (setting & 0x80) continue;
    if (setting >= 16) {
      w.add("AdLib (FM) channels are not played");
      continue;
    }
    uint8_t pan = stereo ? (setting < 8 ? kLeftPanning : kRightPanning) : 128;
    const uint8_t given = panningTable ? f.u8(panningAt + c) : 0;
    if (stereo && (given & 0x20)) pan = static_cast<uint8_t>((given & 15) * 17);
    song.channelPanning[channels] = pan;
    src.songChannel[c] = static_cast<uint8_t>(channels++);
  }
  if (channels == 0) return "no channel of the S3M module is an enabled sample channel";
  song.channels = channels;

  Shortfall shortfall;
  song.instruments.resize(instrumentCount);
  src.sampleVolume.resize(instrumentCount);
  size_t budget = kSongMaxImageBytes;
  for (uint32_t i = 0; i < instrumentCount; ++i) {
    SongStereo stereo{i, 0, {}, {}};
    const std::string e = readSample(f, size_t{f.u16(instrumentTable + 2 * i)} * 16, format != 1,
                                     song.instruments[i], src.sampleVolume[i], w, shortfall, budget, stereo);
    if (!e.empty()) return formatLine("sample %u: %s", i + 1, e.c_str());
    if (!stereo.left.empty()) song.stereoSamples.push_back(std::move(stereo));
  }
  src.patterns.resize(patternCount);
  for (uint32_t p = 0; p < patternCount; ++p) {
    const size_t at = size_t{f.u16(patternTable + 2 * p)} * 16;
    if (at == 0)
      src.patterns[p].assign(size_t{kS3mRows} * kS3mChannels, S3mCell{});  // stored as no pattern: empty
    else
      readPattern(f, at, src.patterns[p], shortfall);
  }
  src.orders.assign(bytes + kHeaderBytes, bytes + kHeaderBytes + orderCount);
  shortfall.say(w, size);
  const std::string e = convertS3mPatterns(src, song, w);
  if (!e.empty()) return e;
  return checkSong(song);
}

namespace {

constexpr uint8_t cmd(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

struct Memory {
  uint8_t shared = 0;                               // read by D E F I J K L Q R S
  uint8_t own[27] = {};                             // with separate memories: by command letter
  uint8_t portamento = 0;                           // G
  uint8_t vibratoSpeed = 0, vibratoDepth = 0;       // H and U, nibble by nibble
  uint8_t offset = 0;                               // O
  uint8_t globalSlide = 0;                          // W
  uint8_t lastRowRetrigger = 0, lastRowTremor = 0;  // the previous row's Q and I, 0 = none
  uint32_t retriggerTicks = 0;                      // ticks of the Q run before this row
  uint8_t retriggerInterval = 0, retriggerCounter = 0,
          retriggerLastChange = 0;  // the player's, after the row
  bool lastRowArpeggio = false;
};

// A volume slide parameter as Scream Tracker reads it.
struct Slide {
  enum Kind { kNone, kUp, kDown, kFineUp, kFineDown } kind = kNone;
  uint8_t amount = 0;
};

Slide slideOf(uint8_t p) {
  const uint8_t hi = p >> 4, lo = p & 15;
  if (lo == 15 && hi != 0) return {Slide::kFineUp, hi};
  if (hi == 15 && lo != 0) return {Slide::kFineDown, lo};
  if (hi == 0 && lo != 0) return {Slide::kDown, lo};
  if (lo == 0 && hi != 0) return {Slide::kUp, hi};
  if (hi != 0 && lo != 0) return {Slide::kDown, lo};  // both nibbles: the tracker slides down
  return {};
}

// The player's global volume for the tracker's: the master volume scales the tracker's
// output, and the player has only the global volume to say it with.
uint8_t levelOf(const S3mSource& in, uint8_t globalVolume) {
  const uint32_t v = (globalVolume * uint32_t{std::min<uint8_t>(in.masterVolume, 64)} + 32) / 64;
  return static_cast<uint8_t>(v);
}

class CellConverter {
 public:
  CellConverter(const S3mSource& in, const std::vector<uint32_t>& songOrderOf, uint32_t songOrders,
                uint8_t speed, Warnings& w)
      : in_(in), songOrderOf_(songOrderOf), songOrders_(songOrders), speed_(speed), w_(w) {}

  void convert(const S3mCell& c, Memory& m, SongCell& out) {
    out = SongCell{};
    const bool cut = c.note == kS3mNoteCut;
    if (!cut && c.note < 0x80 && (c.note & 15) < 12)
      out.note = static_cast<uint8_t>((c.note >> 4) * 12 + (c.note & 15) + 1);
    if (c.instrument != 0 && c.instrument <= in_.sampleVolume.size()) out.instrument = c.instrument;
    if (c.volume != kS3mNoVolume)
      out.volume = static_cast<uint8_t>(kVolumeSet + std::min<uint8_t>(c.volume, 64));
    // A note cut silences the channel (its volume becomes 0); the voice plays on unheard.
    if (cut) out.volume = kVolumeSet;
    // An instrument alone, on a delayed note or on a note that tone portamento slides to
    // gives the channel that sample's volume in the tracker; the player would give the
    // volume of the sample it last started.
    const bool delayed = c.command == cmd('S') && (effectiveShared(c, m) >> 4) == 0xD;
    const bool slid = c.command == cmd('G') || c.command == cmd('L');
    if (out.instrument && (!out.note || delayed || slid) && c.volume == kS3mNoVolume && !cut)
      out.volume = static_cast<uint8_t>(kVolumeSet + in_.sampleVolume[out.instrument - 1]);
    effect(c, m, out);
  }

 private:
  static bool usesShared(uint8_t command) {
    switch (command) {
      case cmd('D'):
      case cmd('E'):
      case cmd('F'):
      case cmd('I'):
      case cmd('J'):
      case cmd('K'):
      case cmd('L'):
      case cmd('Q'):
      case cmd('R'):
      case cmd('S'):
        return true;
      default:
        return false;
    }
  }
  // The memory a command's parameter 0 reads: Scream Tracker's one for all of them, or with
  // separate memories one for D, K and L, one for E and F, and one of its own for the others.
  uint8_t& memoryOf(uint8_t command, Memory& m) const {
    if (!in_.separateMemories) return m.shared;
    if (command == cmd('K') || command == cmd('L')) return m.own[cmd('D')];
    if (command == cmd('F')) return m.own[cmd('E')];
    return m.own[command];
  }
  uint8_t effectiveShared(const S3mCell& c, Memory& m) const { return c.info ? c.info : memoryOf(c.command, m); }

  void set(SongCell& out, uint8_t effect, uint8_t parameter) {
    out.effect = effect;
    out.parameter = parameter;
  }
  // A second command for the entry, in its volume column when that is free.
  void volumeColumn(SongCell& out, uint8_t byte, const char* what) {
    if (out.volume == 0)
      out.volume = byte;
    else
      w_.add(formatLine("%s on an entry that also sets a volume: the slide's first tick is dropped", what));
  }

  static uint8_t fineSlide(bool up, uint8_t amount) {
    return static_cast<uint8_t>((up ? kVolumeFineUp : kVolumeFineDown) | amount);
  }

  // D, and the slide half of K and L (`normal` is their combined command).
  void volumeSlide(SongCell& out, uint8_t p, uint8_t normal, uint8_t alone) {
    const Slide s = slideOf(p);
    switch (s.kind) {
      case Slide::kNone:
        if (normal != kEffectVolumeSlide) set(out, alone, 0);
        return;
      case Slide::kUp:
      case Slide::kDown:
        set(out, normal, s.kind == Slide::kUp ? static_cast<uint8_t>(s.amount << 4) : s.amount);
        // Fast slides, and slides by 15 (D0F, DF0: their F reads as a fine slide
        // as well), act on the row's first tick too.
        if (in_.fastVolumeSlides || s.amount == 15)
          volumeColumn(out, fineSlide(s.kind == Slide::kUp, s.amount),
                       "a volume slide that acts on the first tick");
        return;
      case Slide::kFineUp:
      case Slide::kFineDown:
        if (normal == kEffectVolumeSlide) {
          set(out, s.kind == Slide::kFineUp ? kEffectFineVolumeUp : kEffectFineVolumeDown, s.amount);
        } else {
          set(out, alone, 0);
          volumeColumn(out, fineSlide(s.kind == Slide::kFineUp, s.amount),
                       "a fine volume slide with vibrato or tone portamento (K, L)");
        }
        return;
    }
  }

  void portamento(SongCell& out, uint8_t p, bool up) {
    const uint8_t hi = p >> 4, lo = p & 15;
    if (hi == 0xF) {
      if (lo) set(out, up ? kEffectFinePortamentoUp : kEffectFinePortamentoDown, lo);
    } else if (hi == 0xE) {
      if (lo) set(out, kEffectExtraFinePortamento, static_cast<uint8_t>((up ? 0x10 : 0x20) | lo));
    } else {
      set(out, up ? kEffectPortamentoUp : kEffectPortamentoDown, p);
    }
  }

  // The player's vibrato takes two of its speed steps for one of the tracker's, and its
  // depth step is the tracker's H step; U steps are a quarter of that.
  uint8_t vibrato(Memory& m, uint8_t info, bool fine) {
    if (info >> 4) m.vibratoSpeed = info >> 4;
    if (info & 15) m.vibratoDepth = info & 15;
    uint32_t speed = m.vibratoSpeed * 2u;
    if (speed > 15) {
      speed = 15;
      w_.add("vibrato speeds above 7 play at 7.5, the player's fastest");
    }
    uint32_t depth = m.vibratoDepth;
    if (fine && depth) {
      if (depth % 4)
        w_.add("fine vibrato (U) depths are rounded to whole quarters of the player's depth step");
      depth = std::max<uint32_t>(1, (depth + 2) / 4);
    }
    return static_cast<uint8_t>(speed << 4 | depth);
  }

  // R: the tracker's tremolo swings half as far as the player's for the same depth; its
  // speed steps are the player's.
  uint8_t tremolo(uint8_t p) {
    const uint8_t depth = p & 15;
    if (depth & 1) w_.add("odd tremolo (R) depths are rounded up to the player's next depth step");
    return static_cast<uint8_t>((p & 0xF0) | (depth + 1) / 2);
  }

  void special(uint8_t p, SongCell& out) {
    const uint8_t x = p & 15;
    switch (p >> 4) {
      case 0x0:
        return;  // the Amiga filter
      case 0x1:
        set(out, kEffectGlissando, x);
        return;
      case 0x2:
        w_.add("set finetune (S2x) is not played");
        return;
      case 0x3:
      case 0x4:
        if (x & 3) w_.add("vibrato and tremolo waveforms other than sine (S3x, S4x) play as sine");
        set(out, (p >> 4) == 3 ? kEffectVibratoWaveform : kEffectTremoloWaveform, x & 3);
        return;
      case 0x8:
        set(out, kEffectCoarsePanning, x);
        return;
      case 0xB:
        set(out, kEffectPatternLoop, x);
        return;
      case 0xC:
        if (x) set(out, kEffectNoteCut, x);  // SC0 does nothing in the tracker
        return;
      case 0xD:
        set(out, kEffectNoteDelay, x);
        return;
      case 0xE:
        set(out, kEffectPatternDelay, x);
        return;
      case 0xF:
        w_.add("funk repeat (SFx) is not played");
        return;
      default:
        w_.add(formatLine("S%Xx (not a Scream Tracker command) is not played", p >> 4));
        return;
    }
  }

  // Q: the tracker restarts the note every `interval` ticks counted from the note (or from
  // the run's first row) on across rows, changing the volume at each restart. The player
  // has a retrigger (restarts on the row's ticks that are multiples of its parameter, no
  // volume change) and a multi-retrigger (a count that runs every tick, restarts when it
  // reaches the interval and starts again from 0; a parameter or a note sets it to 0,
  // parameter 0 keeps it from the row before). Each row gets the command whose restarts
  // lie nearest the tracker's, the player's count followed from row to row.
  void retrigger(const S3mCell& c, Memory& m, uint8_t before, uint8_t p, SongCell& out) {
    const uint8_t change = p >> 4, interval = p & 15;
    const bool noteRow = c.note != kS3mNoNote;
    const bool continues = before == p && !noteRow;
    const uint32_t elapsed = continues ? m.retriggerTicks : 0, speed = std::clamp<uint32_t>(speed_, 1, 64);
    m.retriggerTicks = elapsed + speed;
    if (interval == 0) return;
    uint64_t wanted = 0;  // bit t: the tracker restarts on the row's tick t
    for (uint32_t t = 0; t < speed; ++t) {
      if ((elapsed + t) % interval == 0 && elapsed + t > 0) wanted |= uint64_t{1} << t;
    }
    struct Choice {
      uint8_t effect, parameter;
      uint64_t restarts;
      uint8_t interval, counter;  // the multi-retrigger's state after the row
    };
    std::vector<Choice> choices;
    const bool volumeChanges = change != 0 && change != 8;
    {
      uint64_t r = 0;
      for (uint32_t t = noteRow ? interval : 0; t < speed; t += interval) r |= uint64_t{1} << t;
      choices.push_back({kEffectRetrigger, interval, r, m.retriggerInterval, m.retriggerCounter});
    }
    auto multi = [&](uint8_t parameter, uint8_t i, uint8_t counter) {
      uint64_t r = 0;
      for (uint32_t t = 0; t < speed; ++t) {
        if (counter == i) {
          r |= uint64_t{1} << t;
          counter = 0;
        } else {
          ++counter;
        }
      }
      choices.push_back({kEffectMultiRetrigger, parameter, r, i, counter});
    };
    for (uint8_t i = 0; i < 16; ++i) multi(static_cast<uint8_t>(change << 4 | i), i, 0);
    if (continues && m.retriggerLastChange == change) multi(0, m.retriggerInterval, m.retriggerCounter);
    // One restart on a row without a note and without a volume change: a note delay
    // plays the last note again on its tick, also when a one-shot sample has ended, which
    // the player's restarts leave silent.
    if (!noteRow && !volumeChanges && __builtin_popcountll(wanted) == 1 && !(wanted & 1)) {
      const uint8_t t = static_cast<uint8_t>(__builtin_ctzll(wanted));
      if (t < 16) choices.push_back({kEffectNoteDelay, t, wanted, m.retriggerInterval, m.retriggerCounter});
    }
    const Choice* best = nullptr;
    uint32_t bestCost = ~0u;
    for (const Choice& ch : choices) {
      // The retrigger restarts without the volume change: 1 per restart. On a note's
      // row a restart on tick 0 is the note itself, but its volume change is one more: 1.
      const bool unchanged = ch.effect == kEffectRetrigger && volumeChanges;
      const bool onNote = noteRow && (ch.restarts & 1);
      const uint64_t restarts = onNote ? ch.restarts & ~uint64_t{1} : ch.restarts;
      const uint32_t cost = restartCost(wanted, restarts, speed) + (onNote && volumeChanges) +
                            (unchanged ? static_cast<uint32_t>(__builtin_popcountll(restarts)) : 0);
      if (cost < bestCost) {
        bestCost = cost;
        best = &ch;
      }
    }
    if (wanted == 0) return;  // no restart in this row
    set(out, best->effect, best->parameter);
    m.retriggerInterval = best->interval;
    m.retriggerCounter = best->counter;
    m.retriggerLastChange = change;
    if (bestCost > 0)
      w_.add("some retriggers (Q) cannot restart on the tracker's ticks with its volume changes");
  }

  // How far the restarts given lie from the tracker's: each of the tracker's is matched to
  // an unmatched one on its tick (cost 0), a tick before (1) or a tick after (2: a one-shot
  // sample may have ended by then, and the player restarts only a sounding one); what
  // stays unmatched on either side costs 3.
  static uint32_t restartCost(uint64_t wanted, uint64_t given, uint32_t speed) {
    uint32_t cost = 0;
    for (const int32_t d : {0, -1, 1}) {
      for (uint32_t t = 0; t < speed; ++t) {
        const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(t) + d);
        if (!((wanted >> t) & 1) || u >= speed || !((given >> u) & 1)) continue;
        wanted &= ~(uint64_t{1} << t);
        given &= ~(uint64_t{1} << u);
        cost += d < 0 ? 1 : d > 0 ? 2 : 0;
      }
    }
    return cost + 3 * static_cast<uint32_t>(__builtin_popcountll(wanted) + __builtin_popcountll(given));
  }

  // I: on x + 1 ticks, off y + 1, counting from the row's first tick and on across rows.
  // The player's tremor does not count a row's first tick, so its on-length is one less;
  // a row that carries the same I on keeps the count (parameter 0), one tick later per row.
  void tremor(const S3mCell& c, uint8_t before, uint8_t p, SongCell& out) {
    if (p == 0) return;
    const bool continues = before == p && c.note == kS3mNoNote;
    const uint8_t on = p >> 4;
    set(out, kEffectTremor, continues ? 0 : static_cast<uint8_t>((on ? on - 1 : 0) << 4 | (p & 15)));
  }

  void effect(const S3mCell& c, Memory& m, SongCell& out) {
    const uint8_t command = c.command;
    const uint8_t retriggerBefore = m.lastRowRetrigger, tremorBefore = m.lastRowTremor;
    const bool arpeggioBefore = m.lastRowArpeggio;
    m.lastRowRetrigger = m.lastRowTremor = 0;
    m.lastRowArpeggio = false;
    if (command == 0 || command > 26) return;
    uint8_t p = c.info;
    if (p)
      memoryOf(command, m) = p;
    else if (usesShared(command))
      p = memoryOf(command, m);
    switch (command) {
      case cmd('A'):
        if (p == 0) return;
        speed_ = p;
        if (p > 31) w_.add("speeds above 31 ticks per row play at 31");
        set(out, kEffectSpeedTempo, std::min<uint8_t>(p, 31));
        return;
      case cmd('B'): {
        const uint32_t to = p < songOrderOf_.size() ? songOrderOf_[p] : songOrders_;
        set(out, kEffectPositionJump, static_cast<uint8_t>(to < songOrders_ ? to : 0));
        return;
      }
      case cmd('C'): {
        uint32_t row = (p >> 4) * 10u + (p & 15);
        if (row >= kS3mRows) row = 0;
        set(out, kEffectPatternBreak, static_cast<uint8_t>((row / 10) << 4 | row % 10));
        return;
      }
      case cmd('D'):
        volumeSlide(out, p, kEffectVolumeSlide, kEffectVolumeSlide);
        return;
      case cmd('E'):
        portamento(out, p, false);
        return;
      case cmd('F'):
        portamento(out, p, true);
        return;
      case cmd('G'):
        if (p) m.portamento = p;
        set(out, kEffectTonePortamento, m.portamento);
        return;
      case cmd('H'):
        set(out, kEffectVibrato, vibrato(m, p, false));
        return;
      case cmd('U'):
        set(out, kEffectVibrato, vibrato(m, p, true));
        return;
      case cmd('I'):
        tremor(c, tremorBefore, p, out);
        m.lastRowTremor = p;
        return;
      case cmd('J'):
        if (p == 0) return;
        set(out, kEffectArpeggio, p);
        // The tracker counts the arpeggio from each row's first tick; the player's
        // count runs on from the note, which differs from the row's at speeds that
        // are no multiple of 3 (the walk knows the speed set last).
        if (arpeggioBefore && c.note == kS3mNoNote && speed_ % 3 != 0)
          w_.add(
              "an arpeggio (J) held over rows at a speed that is no multiple of 3 keeps its phase "
              "across rows");
        m.lastRowArpeggio = true;
        return;
      case cmd('K'):
        volumeSlide(out, p, kEffectVibratoVolumeSlide, kEffectVibrato);
        return;
      case cmd('L'):
        volumeSlide(out, p, kEffectTonePortamentoVolumeSlide, kEffectTonePortamento);
        return;
      case cmd('O'):
        if (p) m.offset = p;
        if (m.offset) set(out, kEffectSampleOffset, m.offset);
        return;
      case cmd('Q'):
        retrigger(c, m, retriggerBefore, p, out);
        m.lastRowRetrigger = p;
        return;
      case cmd('R'):
        set(out, kEffectTremolo, tremolo(p));
        return;
      case cmd('S'):
        special(p, out);
        return;
      case cmd('T'):
        if (p >= 0x20)
          set(out, kEffectSpeedTempo, p);
        else if (p)
          w_.add("tempo slides (T0x, T1x) are not played");
        return;
      case cmd('V'):
        set(out, kEffectGlobalVolume, levelOf(in_, std::min<uint8_t>(p, 64)));
        return;
      case cmd('W'): {
        if (p) m.globalSlide = p;
        const Slide s = slideOf(m.globalSlide);
        if (s.kind == Slide::kUp || s.kind == Slide::kDown)
          set(out, kEffectGlobalVolumeSlide,
              s.kind == Slide::kUp ? static_cast<uint8_t>(s.amount << 4) : s.amount);
        else if (s.kind != Slide::kNone)
          w_.add("fine global volume slides (W) are not played");
        return;
      }
      case cmd('X'):
        if (p <= 0x80) {
          set(out, kEffectSetPanning, static_cast<uint8_t>(std::min(255, p * 2)));
        } else if (p == 0xA4) {
          w_.add("surround panning (XA4) plays in the centre");
          set(out, kEffectSetPanning, 128);
        }
        return;
      default:
        w_.add(formatLine("effect %c (not a Scream Tracker command) is not played", 'A' + command - 1));
        return;
    }
  }

  const S3mSource& in_;
  const std::vector<uint32_t>& songOrderOf_;
  uint32_t songOrders_;
  uint8_t speed_;
  Warnings& w_;
};

bool endsPattern(const S3mCell& c) { return c.command == cmd('B') || c.command == cmd('C'); }

// One S3M pattern into the song's channels, the memories carried on: as they are after the
// row that leaves the pattern (a break or a jump), else after its last row.
void convertPattern(const std::vector<S3mCell>& cells, const S3mSource& in, CellConverter& converter,
                    uint32_t channels, Memory* memory, SongPattern& pat) {
  pat.rows = kS3mRows;
  pat.cells.assign(size_t{kS3mRows} * channels, SongCell{});
  Memory carried[kS3mChannels];
  bool left = false;
  for (uint32_t row = 0; row < kS3mRows; ++row) {
    bool breaks = false;
    for (uint32_t c = 0; c < kS3mChannels; ++c) {
      const uint8_t to = in.songChannel[c];
      if (to == 0xFF) continue;
      const S3mCell& raw = cells[size_t{row} * kS3mChannels + c];
      converter.convert(raw, memory[c], pat.cells[size_t{row} * channels + to]);
      breaks = breaks || endsPattern(raw);
    }
    if (breaks && !left) {
      std::copy(memory, memory + kS3mChannels, carried);
      left = true;
    }
  }
  if (left) std::copy(carried, carried + kS3mChannels, memory);
}

// The player starts every song at full global volume: the song's own goes on the first
// row, in its first free effect column.
void setGlobalVolume(SongPattern& pat, uint32_t channels, uint8_t volume, Warnings& w) {
  auto free = std::find_if(pat.cells.begin(), pat.cells.begin() + channels,
                           [](const SongCell& c) { return c.effect == 0 && c.parameter == 0; });
  if (free == pat.cells.begin() + channels) {
    w.add("the song's global volume is not set: the first row has no free effect column");
    return;
  }
  free->effect = kEffectGlobalVolume;
  free->parameter = volume;
}

}  // namespace

std::string convertS3mPatterns(const S3mSource& in, Song& song, Warnings& w) {
  // The orders that play: markers are skipped, the end mark ends the song. A jump to a
  // marker goes to the order after it.
  std::vector<uint8_t> played;
  std::vector<uint32_t> songOrderOf(in.orders.size());
  bool ended = false;
  for (size_t i = 0; i < in.orders.size(); ++i) {
    ended = ended || in.orders[i] == kS3mOrderEnd;
    songOrderOf[i] = static_cast<uint32_t>(played.size());
    if (!ended && in.orders[i] != kS3mOrderMarker) played.push_back(in.orders[i]);
  }
  if (played.empty()) return "the order list plays no pattern";
  if (played.size() > kSongMaxOrders) {
    w.add("orders after the 256th are not played");
    played.resize(kSongMaxOrders);
  }
  const uint32_t songOrders = static_cast<uint32_t>(played.size());
  for (uint32_t& o : songOrderOf) o = std::min(o, songOrders);

  CellConverter converter(in, songOrderOf, songOrders, song.speed, w);
  const std::vector<S3mCell> emptyPattern(size_t{kS3mRows} * kS3mChannels);
  const uint32_t channels = song.channels;
  Memory memory[kS3mChannels];
  // The versions made of each S3M pattern. A pattern gets a second one only while every
  // pattern still to come keeps room for its first.
  std::vector<std::vector<uint8_t>> versions(256);
  std::vector<bool> seen(256, false);
  uint32_t unseen = 0;
  for (uint8_t n : played) {
    if (!seen[n]) ++unseen;
    seen[n] = true;
  }
  song.patterns.clear();
  song.orders.clear();
  for (uint32_t o = 0; o < songOrders; ++o) {
    const uint8_t number = played[o];
    SongPattern pat;
    convertPattern(number < in.patterns.size() ? in.patterns[number] : emptyPattern, in, converter, channels,
                   memory, pat);
    const uint8_t initial = levelOf(in, in.globalVolume);
    if (o == 0 && initial != 64) setGlobalVolume(pat, channels, initial, w);
    std::vector<uint8_t>& made = versions[number];
    auto same = std::find_if(made.begin(), made.end(),
                             [&](uint8_t v) { return song.patterns[v].cells == pat.cells; });
    if (same == made.end() && (made.empty() || song.patterns.size() + unseen < kSongMaxPatterns)) {
      if (made.empty()) --unseen;
      made.push_back(static_cast<uint8_t>(song.patterns.size()));
      song.orders.push_back(made.back());
      song.patterns.push_back(std::move(pat));
    } else if (same == made.end()) {
      w.add(
          "more than 256 pattern versions for the effect memory: some patterns play with the memory of "
          "their first play");
      song.orders.push_back(made.front());
    } else {
      song.orders.push_back(*same);
    }
  }
  return {};
}
