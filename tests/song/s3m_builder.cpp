// The S3M writer of the tests: header, order list, paragraph pointers, sample headers,
// packed patterns and sample data, each record on a 16-byte boundary.
#include "tests/song/s3m_builder.h"

#include "tests/song/test_song.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/song/xm_layout.h"

namespace {

// Builds S3M files in memory from a plain description, so that tests can feed the reader exact
// songs. A test fills an S3mSpec, cell by cell through `at` and with the sample makers, or takes
// the ready song of s3mEffectsSpec, and writeS3mFile turns it into bytes. The file points to its
// records in units of 16 bytes, so the writer pads with zeros before each record. Pointers are
// first written as zeros and filled in once the place of their record is known.
void align16(std::vector<uint8_t>& b) { b.resize((b.size() + 15) & ~size_t{15}, 0); }

std::vector<uint8_t> packPattern(const std::vector<S3mCell>& cells) {
  // Two bytes are held for the packed length, which is set at the end and counts these two bytes
  // as well.
  std::vector<uint8_t> out(2, 0);
  for (uint32_t row = 0; row < kS3mRows; ++row) {
    for (uint32_t ch = 0; ch < kS3mChannels; ++ch) {
      const S3mCell& c = cells[size_t{row} * kS3mChannels + ch];
      // Note and instrument share one flag and are stored together, so a cell with only an
      // instrument also writes its empty note value.
      const bool note = c.note != kS3mNoNote || c.instrument != 0, volume = c.volume != kS3mNoVolume,
                 effect = c.command != 0 || c.info != 0;
      if (!note && !volume && !effect) continue;
      // The low bits hold the channel and the top three say which fields follow: channel 3 with a
      // note and an effect gives 0x03 + 0x20 + 0x80 = 0xA3.
      out.push_back(static_cast<uint8_t>(ch | (note ? 0x20 : 0) | (volume ? 0x40 : 0) | (effect ? 0x80 : 0)));
      if (note) {
        out.push_back(c.note);
        out.push_back(c.instrument);
      }
      if (volume) out.push_back(c.volume);
      if (effect) {
        out.push_back(c.command);
        out.push_back(c.info);
      }
    }
    // A zero ends each row, empty rows included. No cell can be taken for it, because a stored
    // cell has at least one flag set.
    out.push_back(0);
  }
  set16(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace

S3mSpec::S3mSpec() {
  // In S3M, 255 marks a channel as unused. The first four are then switched on as left, right,
  // left, right: settings 0 to 7 are left and 8 to 15 right.
  std::memset(channelSettings, 255, sizeof channelSettings);
  const uint8_t firstFour[4] = {0, 8, 1, 9};
  std::memcpy(channelSettings, firstFour, 4);
}

// Asking for a pattern beyond the end creates it and all those before it, empty. Row and channel
// are not checked and must be in range.
S3mCell& S3mSpec::at(uint32_t pattern, uint32_t row, uint32_t channel) {
  while (patterns.size() <= pattern) patterns.emplace_back(size_t{kS3mRows} * kS3mChannels);
  return patterns[pattern][size_t{row} * kS3mChannels + channel];
}

// The octave goes in the high four bits and the semitone in the low four: A in octave 4 is 0x49.
uint8_t s3mNote(uint32_t octave, uint32_t semitone) { return static_cast<uint8_t>(octave << 4 | semitone); }
// Takes a capital letter: 'A' is 1 and 'D' is 4, which leaves 0 for no command.
uint8_t s3mCommand(char letter) { return static_cast<uint8_t>(letter - 'A' + 1); }

// One rising ramp, looped as a whole. With 64 values it climbs by 4 from -128 to 124, so it fits 8
// bits.
S3mSampleSpec s3mSaw(uint32_t length) {
  S3mSampleSpec s;
  for (uint32_t i = 0; i < length; ++i)
    s.values.push_back(static_cast<int16_t>(static_cast<int32_t>(i * 256 / length) - 128));
  s.loop = true;
  s.loopEnd = length;
  return s;
}

// Exactly one period, so the loop joins without a step. An amplitude above 127 needs `wide` set by
// the caller, as 8-bit output keeps only the low byte.
S3mSampleSpec s3mSine(uint32_t length, int32_t amplitude) {
  S3mSampleSpec s;
  for (uint32_t i = 0; i < length; ++i)
    s.values.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * i / length))));
  s.loop = true;
  s.loopEnd = length;
  return s;
}

// Filtered noise that fades to almost nothing, without a loop. The fixed seed gives the same
// sample on each run.
S3mSampleSpec s3mBurst(uint32_t length) {
  S3mSampleSpec s;
  uint32_t seed = 12345;
  int32_t smooth = 0;  // low-passed, so that little of it lies above the sample's own Nyquist rate
  for (uint32_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int32_t noise = static_cast<int32_t>((seed >> 16) & 0xFF) - 128;
    // Moves a quarter of the way to each new noise value, which smooths out the fast changes.
    smooth += (noise - smooth) / 4;
    // The factor 2 makes up for level lost in the smoothing, and the rest is a straight fade.
    // Doubling can pass the 8-bit range, hence the clamp below.
    const int32_t v = 2 * smooth * static_cast<int32_t>(length - i) / static_cast<int32_t>(length);
    s.values.push_back(static_cast<int16_t>(std::clamp(v, -128, 127)));
  }
  return s;
}

S3mSpec s3mEffectsSpec() {
  S3mSpec s;
  // At tempo 125 a tick lasts 20 ms, so a row of 6 ticks lasts 120 ms.
  s.speed = 6;
  s.tempo = 125;
  s.globalVolume = 56;
  s.master = 0xB0;  // stereo, master volume 48
  // The marker takes up a place in the list without naming a pattern, so pattern 1 stands at order
  // 2, which the jump at the end of the song has to use.
  s.orders = {0, kS3mOrderMarker, 1, 2};
  s.samples.push_back(s3mSine(64, 120));
  S3mSampleSpec wide = s3mSine(128, 30000);
  wide.wide = true;
  wide.c2spd = 16726;  // an octave up
  wide.volume = 48;
  s.samples.push_back(wide);
  s.samples.push_back(s3mBurst(3000));
  struct Entry {
    uint8_t pattern, row, channel, note, instrument, volume;
    char command;
    uint8_t info;
  };
  const uint8_t C4 = s3mNote(4, 0), E4 = s3mNote(4, 4), G4 = s3mNote(4, 7), A4 = s3mNote(4, 9),
                C5 = s3mNote(5, 0), E5 = s3mNote(5, 4);
  const Entry entries[] = {
      // Pattern 0: volume slides, their fine forms and the shared memory.
      {0, 0, 0, C4, 1, 255, 0, 0},
      {0, 1, 0, 255, 0, 255, 'D', 0x04},
      {0, 2, 0, 255, 0, 255, 'D', 0x00},
      {0, 3, 0, 255, 0, 255, 'D', 0x30},
      {0, 4, 0, 255, 0, 255, 'D', 0xF2},
      {0, 5, 0, 255, 0, 255, 'D', 0x2F},
      {0, 6, 0, 255, 0, 255, 'J', 0x37},
      {0, 7, 0, 255, 0, 255, 'D', 0x00},
      {0, 8, 0, G4, 1, 255, 0, 0},
      {0, 10, 0, kS3mNoteCut, 0, 255, 0, 0},
      {0, 12, 0, C5, 1, 40, 'K', 0x00},
      {0, 13, 0, 255, 0, 255, 'H', 0x46},
      {0, 14, 0, 255, 0, 255, 'K', 0x02},
      {0, 16, 0, G4, 1, 255, 'U', 0x58},
      {0, 20, 0, 255, 2, 255, 0, 0},
      {0, 0, 1, C5, 2, 255, 'E', 0x04},
      {0, 2, 1, 255, 0, 255, 'F', 0x00},
      {0, 4, 1, 255, 0, 255, 'E', 0xF4},
      {0, 5, 1, 255, 0, 255, 'F', 0xE8},
      {0, 8, 1, E5, 2, 255, 'G', 0x10},
      {0, 9, 1, 255, 0, 255, 'G', 0x00},
      {0, 10, 1, 255, 0, 255, 'L', 0x03},
      {0, 16, 1, C4, 1, 32, 'X', 0x20},
      {0, 20, 1, 255, 0, 255, 'S', 0x8C},
      {0, 0, 2, C5, 3, 255, 'Q', 0x03},
      {0, 4, 2, C5, 3, 255, 'Q', 0x82},
      {0, 5, 2, 255, 0, 255, 'Q', 0x00},
      {0, 8, 2, C5, 3, 255, 'Q', 0x25},
      {0, 9, 2, 255, 0, 255, 'Q', 0x25},
      {0, 12, 2, C5, 3, 255, 'S', 0xD3},
      {0, 16, 2, C5, 3, 20, 'S', 0xC2},
      {0, 20, 2, C5, 3, 255, 'O', 0x08},
      {0, 0, 3, C4, 1, 255, 'I', 0x21},
      {0, 1, 3, 255, 0, 255, 'I', 0x21},
      {0, 4, 3, C4, 1, 255, 'R', 0x48},
      {0, 5, 3, 255, 0, 255, 'R', 0x00},
      {0, 8, 3, E4, 2, 255, 'J', 0x47},
      {0, 12, 3, 255, 0, 255, 'V', 0x30},
      {0, 16, 3, 255, 0, 255, 'V', 0x40},
      {0, 24, 3, 255, 0, 255, 'C', 0x00},
      // Pattern 1: speed and tempo, a pattern loop, a pattern delay; it ends in a break.
      {1, 0, 0, C4, 1, 255, 'A', 0x04},
      {1, 0, 1, 255, 0, 255, 'T', 0x96},
      {1, 2, 0, G4, 3, 255, 'S', 0xB0},
      {1, 3, 0, C5, 3, 255, 0, 0},
      {1, 4, 0, 255, 0, 255, 'S', 0xB1},
      {1, 6, 0, A4, 2, 255, 'S', 0xE2},
      {1, 8, 2, C5, 3, 255, 'S', 0x00},
      {1, 10, 0, 255, 0, 255, 'A', 0x06},
      {1, 10, 1, 255, 0, 255, 'T', 0x7D},
      {1, 16, 0, 255, 0, 255, 'C', 0x16},
      // Pattern 2 (entered at row 16): a jump back to order 2 (pattern 1), where the song loops.
      {2, 16, 0, E5, 1, 255, 'H', 0x71},
      {2, 20, 1, C5, 2, 255, 0, 0},
      {2, 24, 0, 255, 0, 255, 'B', 0x02},
  };
  // An entry sets its whole cell, so two entries for one cell would leave only the later one.
  for (const Entry& e : entries) {
    S3mCell& c = s.at(e.pattern, e.row, e.channel);
    c.note = e.note;
    c.instrument = e.instrument;
    c.volume = e.volume;
    // A zero must stay zero: s3mCommand(0) would give 192, a command that was never asked for.
    c.command = e.command ? s3mCommand(e.command) : 0;
    c.info = e.info;
  }
  return s;
}

std::vector<uint8_t> writeS3mFile(const S3mSpec& spec) {
  // Three orders become 4 and four stay 4; the resize after the list fills the extra place with
  // the end mark.
  const size_t orders = spec.orders.size() + (spec.orders.size() & 1);  // an even count
  const size_t samples = spec.samples.size(), patterns = spec.patterns.size();
  std::vector<uint8_t> b(0x60, 0);
  std::memcpy(b.data(), "test song", 9);
  b[0x1C] = 0x1A;
  b[0x1D] = 16;
  set16(b, 0x20, static_cast<uint32_t>(orders));
  set16(b, 0x22, static_cast<uint32_t>(samples));
  set16(b, 0x24, static_cast<uint32_t>(patterns));
  set16(b, 0x26, spec.flags);
  set16(b, 0x28, spec.version);
  set16(b, 0x2A, spec.format);
  std::memcpy(b.data() + 0x2C, "SCRM", 4);
  b[0x30] = spec.globalVolume;
  b[0x31] = spec.speed;
  b[0x32] = spec.tempo;
  b[0x33] = spec.master;
  // 252 announces the 32 panning bytes that are added after the pointers, so the two must be
  // switched by the same field.
  b[0x35] = spec.panningTable ? 252 : 0;
  std::memcpy(b.data() + 0x40, spec.channelSettings, 32);
  b.insert(b.end(), spec.orders.begin(), spec.orders.end());
  b.resize(0x60 + orders, kS3mOrderEnd);
  // Sample pointers come first and pattern pointers after them, two bytes each. The start is kept,
  // because the buffer grows before they are filled.
  const size_t pointers = b.size();
  b.resize(b.size() + 2 * (samples + patterns), 0);
  if (spec.panningTable) b.insert(b.end(), spec.panning, spec.panning + 32);
  std::vector<size_t> headers(samples);
  for (size_t i = 0; i < samples; ++i) {
    align16(b);
    headers[i] = b.size();
    // Offset 0x70 is stored as 7. The division loses nothing only because align16 ran just before.
    set16(b, pointers + 2 * i, static_cast<uint32_t>(b.size() / 16));
    b.resize(b.size() + 0x50, 0);
    const S3mSampleSpec& s = spec.samples[i];
    const size_t h = headers[i];
    b[h] = s.type;
    // The length counts values per channel, not bytes: wide or stereo data takes up more bytes
    // than this number.
    set32(b, h + 0x10, static_cast<uint32_t>(s.values.size()));
    set32(b, h + 0x14, s.loopStart);
    set32(b, h + 0x18, s.loopEnd);
    b[h + 0x1C] = s.volume;
    b[h + 0x1E] = s.adpcm ? 4 : 0;
    // A looped 16-bit sample gets 1 + 4 = 5.
    b[h + 0x1F] = static_cast<uint8_t>((s.loop ? 1 : 0) | (s.stereo ? 2 : 0) | (s.wide ? 4 : 0));
    set32(b, h + 0x20, s.c2spd);
    std::memcpy(b.data() + h + 0x4C, "SCRS", 4);
  }
  for (size_t p = 0; p < patterns; ++p) {
    align16(b);
    set16(b, pointers + 2 * (samples + p), static_cast<uint32_t>(b.size() / 16));
    const std::vector<uint8_t> packed = packPattern(spec.patterns[p]);
    b.insert(b.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < samples; ++i) {
    align16(b);
    const size_t data = b.size() / 16;
    // The data position has 24 bits, split with the high byte in front: paragraph 0x12345 is
    // stored as 0x01 and then 0x2345. It is filled in here because the data follows all headers
    // and patterns.
    b[headers[i] + 0x0D] = static_cast<uint8_t>(data >> 16);
    set16(b, headers[i] + 0x0E, data & 0xFFFF);
    const S3mSampleSpec& s = spec.samples[i];
    const bool unsignedData = spec.format != 1;
    if (s.adpcm) {
      // The packer works on 8-bit values and also hands back what they decode to, which is not
      // needed here. A packed sample skips the loop below, so its stereo and wide settings change
      // only the header flags.
      std::vector<int8_t> wanted(s.values.begin(), s.values.end()), decoded;
      const std::vector<uint8_t> packed = packAdpcm(wanted, decoded);
      b.insert(b.end(), packed.begin(), packed.end());
      continue;
    }
    // The channels are not interleaved: the whole left channel is written first, then the whole
    // right one.
    for (int channel = 0; channel < (s.stereo ? 2 : 1); ++channel) {
      for (size_t k = 0; k < s.values.size(); ++k) {
        // A stereo sample's right channel holds `right`, or half the left one's values.
        const int16_t v = s.values[k];
        const int32_t value = channel == 0 ? v : k < s.right.size() ? s.right[k] : v / 2;
        if (s.wide) {
          // Unsigned data is shifted up by half the range: -1 becomes 32767 and is stored low byte
          // first, as FF 7F. In the 8-bit case below, -128 becomes 0 and 127 becomes 255.
          const uint32_t u = static_cast<uint16_t>(value + (unsignedData ? 32768 : 0));
          b.push_back(static_cast<uint8_t>(u));
          b.push_back(static_cast<uint8_t>(u >> 8));
        } else {
          b.push_back(static_cast<uint8_t>(value + (unsignedData ? 128 : 0)));
        }
      }
    }
  }
  return b;
}
