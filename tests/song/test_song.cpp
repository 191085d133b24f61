// Test songs, WAV reading and the audio measures used against the reference player.
#include "tests/song/test_song.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

#include "player/mxm_format.h"
#include "tools/files/file_io.h"
#include "song/mxm.h"
#include "song/xm.h"

// Values climb from -100 in steps of 200 / length: with length 64 they run from -100 to 96, then i
// = 64 and 65 wrap to -100 and -97, the two values read past the loop end. The subtraction is
// unsigned and comes out negative through the cast to int16_t. length must not be 0.
SongSample loopedSaw(uint32_t length) {
  SongSample s;
  s.type = kSampleLoop;
  s.end = length;
  for (uint32_t i = 0; i < length + 2; ++i)
    s.values.push_back(static_cast<int16_t>((i % length) * 200 / length - 100));
  return s;
}

// A plain loop holds one whole sine period. With pingPong the angle runs over half a period, so 48
// values rise from 0 to 20000 at i = 24 and fall again. The two values past the end are then
// values[47] and values[46], where a plain loop takes values[0] and values[1].
SongSample loopedSine16(uint32_t length, bool pingPong) {
  SongSample s;
  s.type = kSample16Bit | (pingPong ? kSamplePingPong : kSampleLoop);
  s.end = length;
  for (uint32_t i = 0; i < length; ++i)
    s.values.push_back(static_cast<int16_t>(
        std::lround(20000 * std::sin(2 * M_PI * i / (pingPong ? 2.0 * length : length)))));
  // The two values read past the loop end: its mirror, or its continuation.
  for (uint32_t k = 0; k < 2; ++k) s.values.push_back(s.values[pingPong ? length - 1 - k : k]);
  return s;
}

// The fixed seed gives the same noise on every run, so that renders can be compared. Values lie
// within -100..99 before the decay, which falls from 1 to about e^-4 (0.018) at the end. No loop
// flag is set and no values are added past the end.
SongSample noiseBurst(uint32_t length) {
  SongSample s;
  s.end = length;
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < length; ++i) {
    // The unsigned multiplication wraps at 2^32 by design; the value below is taken from bits 16
    // and up, as the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    const double decay = std::exp(-4.0 * i / length);
    s.values.push_back(
        static_cast<int16_t>(std::lround((static_cast<int>((seed >> 16) % 200) - 100) * decay)));
  }
  return s;
}

SongCell cell(uint8_t note, uint8_t instrument, uint8_t volume, uint8_t effect, uint8_t parameter) {
  return SongCell{note, instrument, volume, effect, parameter};
}

namespace {

// Each point is its duration up to the next point, then its value, not a position in time. {3,
// 40}, {8, 64}, {20, 44}, {0, 0} gives durations 3, 8, 20, 0 and lastPoint 3. The list must not be
// empty, as lastPoint is its size less one; the defaults of 0xFF name no point of these short
// lists.
SongEnvelope envelope(std::vector<std::pair<uint16_t, uint16_t>> points, uint8_t sustain = 0xFF,
                      uint8_t loopStart = 0, uint8_t loopEnd = 0xFF) {
  SongEnvelope e;
  e.lastPoint = static_cast<uint8_t>(points.size() - 1);
  for (size_t i = 0; i < points.size(); ++i) {
    // The last point has no successor to run to, so its duration is 0 whatever the list says.
    e.duration[i] = i + 1 < points.size() ? points[i].first : 0;
    e.value[i] = points[i].second;
  }
  e.sustainPoint = sustain;
  e.loopStart = loopStart;
  e.loopEnd = loopEnd;
  return e;
}

// The sample is taken by value, so setting its pitchOffset here leaves the caller's sample alone.
// It becomes sample 0 of the instrument, the one the note map must point at.
SongInstrument instrument(SongSample sample, SongEnvelope volume, SongEnvelope panning, int16_t pitchOffset) {
  SongInstrument ins;
  sample.pitchOffset = pitchOffset;
  ins.samples.push_back(std::move(sample));
  ins.volume = volume;
  ins.panning = panning;
  return ins;
}

SongPattern pattern(const Song& song, uint32_t rows,
                    std::vector<std::tuple<uint32_t, uint32_t, SongCell>> cells) {
  SongPattern p;
  p.rows = rows;
  p.cells.assign(size_t{rows} * song.channels, SongCell{});
  for (auto& [row, channel, c] : cells) p.cells[row * song.channels + channel] = c;
  return p;
}

}  // namespace

// Instrument numbers in cells count from 1: channel 0 plays the lead, channel 1 the noise, channel
// 2 the bell and channel 3 the pad. initSong comes first, as the fields set after it override what
// it leaves; `linear` goes to it alone, so both variants have the same notes and commands.
Song effectsSong(bool linear) {
  Song s;
  initSong(s, linear);
  s.name = "effects";
  s.channels = 4;
  s.speed = 6;
  s.tempo = 125;
  const SongEnvelope flatPan = envelope({{0, 32}});
  // The volume envelope holds at point 2 (value 44) while the key is down and runs on to 0 after
  // the key off on row 18. The panning envelope has no sustain point and moves on regardless.
  SongInstrument lead = instrument(loopedSaw(64), envelope({{3, 40}, {8, 64}, {20, 44}, {0, 0}}, 2),
                                   envelope({{16, 32}, {16, 52}, {0, 12}}), 12 * 256 + 20);
  lead.fadeOut = 0x300;
  lead.vibratoWaveform = 0;
  lead.vibratoSweep = 8;
  lead.vibratoDepth = 6;
  lead.vibratoRate = 20;
  SongInstrument bell =
      instrument(loopedSine16(48, true), envelope({{10, 64}, {30, 30}, {0, 0}}), flatPan, 0);
  SongInstrument noise = instrument(noiseBurst(3000), envelope({{0, 64}}), flatPan, -2 * 256);
  // A looping volume envelope: a tremble from point 1 to point 2 while the key is held.
  SongInstrument pad = instrument(loopedSaw(32), envelope({{4, 64}, {6, 30}, {6, 56}, {0, 0}}, 0xFF, 1, 2),
                                  flatPan, 5 * 256 - 40);
  pad.fadeOut = 0x800;
  s.instruments = {lead, bell, noise, pad};
  // All 96 notes map to sample 0, the one sample that instrument() stores.
  for (SongInstrument& ins : s.instruments) std::memset(ins.sampleMap, 0, 96);

  // Notes count semitones from 1, so C4 is 4 * 12 + 1 = 49 and C4 - 12 is the C an octave lower.
  const uint8_t C4 = 49, D4 = 51, E4 = 53, G4 = 56, A4 = 58, C5 = 61, OFF = kNoteKeyOff;
  // On row 22 of channel 0 the cell has a note but no instrument: the note is the target of the
  // tone portamento, and the C4 from row 20 slides towards it without starting again.
  s.patterns.push_back(pattern(s, 32,
                               {
                                   {0, 0, cell(C4, 1)},
                                   {0, 1, cell(C4 - 12, 3)},
                                   {0, 2, cell(E4, 2, 0, kEffectSetPanning, 0x40)},
                                   {4, 0, cell(E4, 1, 0, kEffectVibrato, 0x46)},
                                   {4, 1, cell(C4 - 12, 3, 0x30)},
                                   {8, 0, cell(G4, 1, 0, kEffectArpeggio, 0x37)},
                                   {8, 1, cell(C4 - 12, 3)},
                                   {8, 2, cell(G4, 2, 0, kEffectSetPanning, 0xC0)},
                                   {12, 0, cell(C5, 1, 0, kEffectPortamentoUp, 0x08)},
                                   {12, 1, cell(C4 - 12, 3, 0, kEffectSetVolume, 0x20)},
                                   {16, 0, cell(A4, 1)},
                                   {16, 1, cell(C4 - 12, 3)},
                                   {16, 2, cell(C5, 2)},
                                   {18, 0, cell(OFF, 0)},
                                   {20, 0, cell(C4, 1)},
                                   {20, 1, cell(C4 - 12, 3)},
                                   {22, 0, cell(G4, 0, 0, kEffectTonePortamento, 0x20)},
                                   {24, 0, cell(E4, 1, 0, kEffectVolumeSlide, 0x04)},
                                   {24, 1, cell(C4 - 12, 3)},
                                   {24, 3, cell(C4, 4)},
                                   {28, 0, cell(D4, 1, 0x30)},
                                   {28, 1, cell(C4 - 12, 3)},
                                   {30, 3, cell(OFF, 0)},
                               }));
  // The delay of 3, the cut at 4 and the retriggers fall within the six ticks of a row. Sample
  // offset 0x08 starts 8 * 256 = 2048 values in, still inside the 3000 of the noise. The song
  // settings are put back before the end: global volume 0x20 on row 12 returns to 0x40 on row 16,
  // and speed 4 and tempo 0x8C (140) return to 6 and 0x7D (125) on row 28, set by two channels at
  // once.
  s.patterns.push_back(pattern(s, 32,
                               {
                                   {0, 0, cell(C4, 1, 0, kEffectNoteDelay, 3)},
                                   {0, 1, cell(C4 - 12, 3, 0, kEffectRetrigger, 3)},
                                   {0, 2, cell(E4, 2, 0, kEffectTremolo, 0x48)},
                                   {4, 0, cell(E4, 1, 0, kEffectNoteCut, 4)},
                                   {4, 1, cell(C4 - 12, 3, 0, kEffectSampleOffset, 0x08)},
                                   {8, 0, cell(G4, 1, 0, kEffectFinePortamentoUp, 4)},
                                   {8, 1, cell(C4 - 12, 3, 0, kEffectMultiRetrigger, 0x12)},
                                   {8, 3, cell(G4, 4, 0, kEffectPanningSlide, 0x20)},
                                   {12, 0, cell(0, 0, 0, kEffectFineVolumeUp, 8)},
                                   {12, 1, cell(C4 - 12, 3, 0, kEffectGlobalVolume, 0x20)},
                                   {16, 0, cell(C5, 1, 0, kEffectSpeedTempo, 0x04)},
                                   {16, 1, cell(C4 - 12, 3, 0, kEffectGlobalVolume, 0x40)},
                                   {16, 3, cell(OFF, 0)},
                                   {20, 0, cell(A4, 1, 0, kEffectFinePortamentoDown, 2)},
                                   {20, 1, cell(C4 - 12, 3)},
                                   {20, 2, cell(A4, 2, 0, kEffectCoarsePanning, 3)},
                                   {24, 0, cell(G4, 1, 0, kEffectSpeedTempo, 0x8C)},
                                   {24, 1, cell(C4 - 12, 3)},
                                   {28, 0, cell(E4, 1, 0, kEffectSpeedTempo, 0x06)},
                                   {28, 1, cell(C4 - 12, 3, 0, kEffectSpeedTempo, 0x7D)},
                               }));
  // The pattern loop on channel 1 marks row 4 and jumps back once from row 8, so rows 4 to 8 play
  // twice. The global volume slides down by 2 a tick on row 24 and up by the same on row 28. The
  // break on row 28 drops rows 29 to 31 and enters the next order at row 4.
  s.patterns.push_back(pattern(s, 32,
                               {
                                   {0, 0, cell(C4, 1, 0x28)},
                                   {0, 1, cell(C4 - 12, 3)},
                                   {0, 2, cell(C4, 2, 0xC4)},
                                   {2, 0, cell(0, 0, 0x64)},
                                   {4, 0, cell(E4, 1, 0x9A)},
                                   {4, 1, cell(C4 - 12, 3, 0, kEffectPatternLoop, 0)},
                                   {6, 0, cell(C5, 0, 0xF8)},
                                   {8, 0, cell(G4, 1, 0xB6)},
                                   {8, 1, cell(C4 - 12, 3, 0, kEffectPatternLoop, 1)},
                                   {12, 0, cell(A4, 1, 0, kEffectExtraFinePortamento, 0x18)},
                                   {12, 1, cell(C4 - 12, 3, 0xE8)},
                                   {16, 0, cell(C4, 1, 0, kEffectVibratoVolumeSlide, 0x02)},
                                   {16, 1, cell(C4 - 12, 3)},
                                   {16, 3, cell(E4, 4)},
                                   {20, 0, cell(E4, 1, 0, kEffectTonePortamentoVolumeSlide, 0x20)},
                                   {20, 1, cell(C4 - 12, 3)},
                                   {24, 0, cell(G4, 1, 0, kEffectGlobalVolumeSlide, 0x02)},
                                   {24, 1, cell(C4 - 12, 3)},
                                   {24, 3, cell(OFF, 0)},
                                   {28, 0, cell(C5, 1, 0, kEffectGlobalVolumeSlide, 0x20)},
                                   {28, 1, cell(C4 - 12, 3, 0, kEffectPatternBreak, 0x04)},
                               }));
  // The first pattern returns at the end, entered at row 4 by the break, so its opening notes on
  // row 0 are not struck again and it starts with whatever the third pattern left sounding.
  s.orders = {0, 1, 2, 0};
  return s;
}

// Notes go to channels 0 and 1 in turn, so a new note does not replace the one just before it.
// With a gap of 8 the rows are 0, 8, 16, 24 and so on, the channels 0, 1, 0, 1 and the notes 37,
// 45, 53, 37. gap must be above 0, or the loop would not advance.
Song notesSong(uint32_t gap) {
  Song s;
  initSong(s, true);
  s.channels = 2;
  s.instruments.push_back(instrument(noiseBurst(1500), envelope({{0, 64}}), envelope({{0, 32}}), 0));
  std::vector<std::tuple<uint32_t, uint32_t, SongCell>> cells;
  for (uint32_t r = 0; r < 64; r += gap)
    cells.push_back({r, r / gap % 2, cell(static_cast<uint8_t>(37 + r % 24), 1)});
  s.patterns.push_back(pattern(s, 64, cells));
  s.orders = {0};
  return s;
}

// A failed writeMxm is reported on stderr and the image is returned all the same, so a test sees
// it as a bad render rather than as an error text.
ModuleImage imageOf(const Song& song) {
  ModuleImage m;
  const std::string e = writeMxm(song, m.bytes);
  if (!e.empty()) std::fprintf(stderr, "imageOf: %s\n", e.c_str());
  // The size is taken before the padding: the kImageSlack zero bytes that follow belong to the
  // buffer and not to the song.
  m.size = m.bytes.size();
  m.bytes.resize(m.size + kImageSlack, 0);
  m.song = song;
  m.rules = song.rules;
  return m;
}

// An error from writeXm is printed and not returned; the caller then gets whatever bytes were
// written up to that point.
std::vector<uint8_t> xmOf(const Song& song) {
  std::vector<uint8_t> xm;
  std::vector<std::string> lossy;
  const std::string e = writeXm(song, xm, lossy);
  if (!e.empty()) std::fprintf(stderr, "xmOf: %s\n", e.c_str());
  return xm;
}

// An error wins over warnings, and a warning gets a prefix that tells it apart. The song is filled
// in by readXm either way, so a caller that expects a warning can still look at it.
std::string readXmClean(const std::vector<uint8_t>& file, Song& song) {
  std::vector<std::string> warnings;
  const std::string e = readXm(file.data(), file.size(), song, warnings);
  return e.empty() && !warnings.empty() ? "warning: " + warnings[0] : e;
}

// Samples are appended to `out`, which should be a fresh Wav. The fmt chunk has to come before the
// data, since the data is decoded by the format and bits read from it. A file with a format but no
// data chunk reads without error and has no samples.
std::string readWav(const std::string& path, Wav& out) {
  std::vector<uint8_t> b;
  std::string e = readWholeFile(path.c_str(), size_t{1} << 30, b);
  if (!e.empty()) return e;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
    return "not a WAV";
  uint16_t format = 0, bits = 0;
  // Chunks start after the 12 bytes of the RIFF header, each with a four-byte name and a four-byte
  // size before its body. Fields are copied out with memcpy because they need not be aligned in
  // the buffer.
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size;
    std::memcpy(&size, b.data() + at + 4, 4);
    const uint8_t* body = b.data() + at + 8;
    // A chunk may declare more bytes than the file holds, as in a file cut short; the reads below
    // stop at what is there.
    const size_t room = std::min<size_t>(size, b.size() - at - 8);
    if (!std::memcmp(b.data() + at, "fmt ", 4) && room >= 16) {
      std::memcpy(&format, body, 2);
      uint16_t ch;
      std::memcpy(&ch, body + 2, 2);
      out.channels = ch;
      std::memcpy(&out.rate, body + 4, 4);
      std::memcpy(&bits, body + 14, 2);
      // 0xFFFE is the extensible format, which keeps the real format code in the first two bytes
      // of its subformat at offset 24; hence the need for 26 bytes.
      if (format == 0xFFFE && room >= 26) std::memcpy(&format, body + 24, 2);
    } else if (!std::memcmp(b.data() + at, "data", 4)) {
      if (format == 1 && bits == 16) {
        for (size_t i = 0; i + 2 <= room; i += 2) {
          int16_t v;
          std::memcpy(&v, body + i, 2);
          out.samples.push_back(v / 32768.0f);
        }
      } else if (format == 3 && bits == 32) {
        for (size_t i = 0; i + 4 <= room; i += 4) {
          float v;
          std::memcpy(&v, body + i, 4);
          out.samples.push_back(v);
        }
      } else {
        return "unsupported WAV sample format";
      }
    }
    // RIFF pads chunks of odd size with one byte that the size leaves out: a body of 5 bytes moves
    // on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return out.channels ? "" : "WAV without format";
}

// Uses the same divisor as readWav does for 16-bit data, so a render in memory and one read from a
// file have the same scale.
Wav wavOf(const std::vector<int16_t>& stereo, uint32_t rate) {
  Wav w;
  w.rate = rate;
  w.channels = 2;
  for (int16_t v : stereo) w.samples.push_back(v / 32768.0f);
  return w;
}

// A window of 10 ms at 44100 Hz is 441 frames; frames left over at the end that do not fill a
// window are dropped. The channels are summed, not averaged, which scales the power but not its
// shape. The Wav needs at least one channel, and the window at least one frame.
std::vector<double> windowPower(const Wav& w, double seconds, double window, bool difference) {
  const size_t n = static_cast<size_t>(w.rate * window);
  const size_t frames =
      std::min<size_t>(w.samples.size() / w.channels, static_cast<size_t>(seconds * w.rate));
  std::vector<double> power;
  for (size_t start = 0; start + n <= frames; start += n) {
    double sum = 0;
    for (size_t f = start; f < start + n; ++f) {
      double m = 0;
      for (uint32_t c = 0; c < w.channels; ++c) {
        m += w.samples[f * w.channels + c];
        // The frame before may belong to the previous window, so no false jump arises at window
        // borders. The very first frame has none and counts as following silence.
        if (difference && f > 0) m -= w.samples[(f - 1) * w.channels + c];
      }
      sum += m * m;
    }
    power.push_back(sum / n);
  }
  return power;
}

// Levels are relative to the loudest window, so the overall gain does not matter. The small
// starting peak avoids a division by zero, and in a silent recording all windows sit at -120 dB
// and give no onset.
std::vector<double> onsets(const Wav& w, double seconds, double riseDb) {
  const double window = 0.010;
  const std::vector<double> p = windowPower(w, seconds, window, true);
  double peak = 1e-20;
  for (double v : p) peak = std::max(peak, v);
  std::vector<double> db;
  for (double v : p) db.push_back(10 * std::log10(v / peak + 1e-12));
  std::vector<double> out;
  // Windows before the start count as silence, so that a note on the very first row is an
  // onset too.
  for (size_t k = 0; k < db.size(); ++k) {
    // Taking the quieter of the two windows before catches an attack spread over two windows:
    // levels of -30, -18 and -6 dB rise by 12 at a time, yet by 24 in all, enough for a riseDb of
    // 20. Window 1 is measured against silence too, but the 30 ms gap stops it from repeating an
    // onset found in window 0.
    const double before = k < 2 ? -120.0 : std::min(db[k - 1], db[k - 2]);
    if (db[k] > -40 && db[k] - before >= riseDb && (out.empty() || k * window - out.back() >= 0.030))
      out.push_back(k * window);
  }
  return out;
}

// The measure is one-sided: extra onsets in `theirs` cost nothing, and one of them may match
// several of `ours`. For 0.10 and 0.50 against 0.11 with a tolerance of 0.02 the result is 0.5.
// Swapping the arguments measures the other direction.
double onsetAgreement(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance) {
  if (ours.empty()) return theirs.empty() ? 1.0 : 0.0;
  size_t matched = 0;
  for (double t : ours) {
    for (double u : theirs) {
      if (std::fabs(t - u) <= tolerance) {
        ++matched;
        break;
      }
    }
  }
  return static_cast<double>(matched) / ours.size();
}

// Series of different lengths are compared from their start. Fewer than two common values, or a
// flat series, give 0 where the formula would divide by zero.
double correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = std::min(x.size(), y.size());
  if (n < 2) return 0.0;
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) {
    mx += x[i] / n;
    my += y[i] / n;
  }
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
}

// Windows are cut by time at the rate of each Wav, so recordings at 44100 and 48000 Hz still line
// up. A constant difference in gain becomes a constant offset in dB, which the correlation
// ignores.
double envelopeCorrelation(const Wav& a, const Wav& b, double seconds) {
  std::vector<double> x = windowPower(a, seconds, 0.050, false), y = windowPower(b, seconds, 0.050, false);
  for (double& v : x) v = 10 * std::log10(v + 1e-10);  // level in dB; silence sits at -100 dB
  for (double& v : y) v = 10 * std::log10(v + 1e-10);
  return correlation(x, y);
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  // std::system returns a wait status, from which the exit code has to be extracted; -1 is kept
  // apart, as it would otherwise read as exit code 255.
  return status == -1 ? -1 : WEXITSTATUS(status);
}

std::string binary(const char* name) { return std::string(DEMO_BIN_DIR) + "/" + name; }

namespace {
// Empty until scratchDir() is first called; after that it also marks that the directory was made
// and its removal registered.
std::string ScratchPath;
void removeScratch() { run("rm -rf '" + ScratchPath + "'"); }
}  // namespace

std::string scratchDir() {
  if (ScratchPath.empty()) {
    // The process id keeps test programs that run at the same time out of each other's files.
    ScratchPath = std::string(DEMO_BIN_DIR) + "/../xm-test-" + std::to_string(getpid());
    mkdir(ScratchPath.c_str(), 0755);
    // Registered after ScratchPath was constructed, so at exit it runs before that string is
    // destroyed. The path is already set here, so the removal does not run with an empty one.
    std::atexit(removeScratch);
  }
  return ScratchPath;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A failed write shows on stderr only; the path is returned regardless, and the test fails later
// when it uses the file.
std::string writeScratch(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = scratchDir() + "/" + name;
  const std::string e = writeWholeFile(path, bytes);
  if (!e.empty()) std::fprintf(stderr, "%s\n", e.c_str());
  return path;
}

// The redirections are added at the end of the line, so `args` should be a single command. The
// shell empties stderr.txt on every call, so the text holds the messages of this run alone.
int runTool(const std::string& args, std::string& stderrText) {
  const std::string err = scratchDir() + "/stderr.txt";
  const int code = run(args + " >/dev/null 2>'" + err + "'");
  std::vector<uint8_t> text;
  readWholeFile(err.c_str(), 1 << 20, text);
  stderrText.assign(text.begin(), text.end());
  return code;
}

// The 16 table bytes come first, so five values pack into 16 + 3 = 19 bytes. Wanting 100 twice
// from 0 picks step 64 (index 7), then 32 (index 6): the byte is 0x67 and the decoded values are
// 64 and 96. Step 64 would not do the second time, as 128 wraps to -128.
std::vector<uint8_t> packAdpcm(const std::vector<int8_t>& values, std::vector<int8_t>& decoded) {
  static constexpr int8_t kSteps[16] = {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -48, -64};
  std::vector<uint8_t> packed(kSteps, kSteps + 16);
  decoded.clear();
  int8_t value = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    // The step that comes nearest the value wanted (wrapping as the decoder does).
    int best = 0;
    // Strictly nearer is required, so on a tie the lower index stays and the packing is the same
    // on every run.
    for (int k = 1; k < 16; ++k) {
      if (std::abs(static_cast<int8_t>(value + kSteps[k]) - values[i]) <
          std::abs(static_cast<int8_t>(value + kSteps[best]) - values[i]))
        best = k;
    }
    // The next step starts from the decoded value and not from the one wanted, as the decoder
    // knows no other; errors are thus made good by later steps instead of adding up.
    value = static_cast<int8_t>(value + kSteps[best]);
    decoded.push_back(value);
    // Even positions start a byte with its low nibble and odd ones fill in the high nibble. With
    // an odd count the last high nibble stays 0.
    if (i % 2 == 0)
      packed.push_back(static_cast<uint8_t>(best));
    else
      packed.back() = static_cast<uint8_t>(packed.back() | best << 4);
  }
  return packed;
}
