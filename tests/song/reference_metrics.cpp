// Comparing our player with openmpt123 on a module file, and finding the packaged songs.
#include "tests/song/reference_metrics.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "tools/files/file_io.h"
#include "song/module_load.h"
#include "song/song_render.h"

namespace {

// Plays one module through two programs and reduces each pair of renders to a few correlation
// figures. CompareWithReference drives the whole path: it measures the song, copies the file to
// the scratch folder, has referenceRender make the reference, makes our render and passes both to
// compareRenders. The spectrum figure goes through a mono mix and an FFT here, while the envelope
// and onset figures rest on the shared song helpers. Both renders must have the same rate before
// they are compared, because spectrum bins are paired by index. Failures travel back as text in
// `skip` or `error`, and packagedSongs stands apart as a folder lookup.
constexpr double kWindow = 0.050;
constexpr size_t kFftSize = 4096;

// The mono mix of the first `seconds`.
std::vector<double> monoMix(const Wav& w, double seconds) {
  // Taking at least one channel keeps an empty Wav from dividing by zero. A render shorter than
  // `seconds` gives fewer frames, not padding.
  const size_t frames = std::min<size_t>(w.samples.size() / std::max<uint32_t>(w.channels, 1),
                                         static_cast<size_t>(seconds * w.rate));
  std::vector<double> m(frames);
  for (size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (uint32_t c = 0; c < w.channels; ++c) sum += w.samples[f * w.channels + c];
    // The channels are summed, not averaged: a constant factor cancels out in a Pearson
    // correlation.
    m[f] = sum;
  }
  return m;
}

// In-place radix-2 FFT of kFftSize values.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Bit-reversal reordering: `j` counts along with `i` but carries from the top bit down. With 8
  // values, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j moves each pair once; without
  // that test the second visit would undo the first. The size must be a power of two.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins transforms of len / 2 values into transforms of len values, which works only
  // on the reordered input. `w` runs through the powers of `step`, so it starts again at 1 for
  // each block.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Root of the mean power per bin over half-overlapping Hann windows, bins from 40 Hz to
// 16 kHz. On this linear scale the comparison weighs what is heard (the partials of the
// notes) and not the faint floor where interpolation methods differ: openmpt123's own
// renders with linear and with windowed-sinc interpolation correlate at 0.997 or better on
// the packaged songs, but only at 0.92 to 0.99 in dB.
std::vector<double> meanSpectrum(const Wav& w, double seconds) {
  const std::vector<double> m = monoMix(w, seconds);
  std::vector<double> hann(kFftSize), power(kFftSize / 2 + 1, 0.0);
  for (size_t i = 0; i < kFftSize; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * M_PI * i / kFftSize);
  std::vector<std::complex<double>> a(kFftSize);
  size_t frames = 0;
  // Windows advance by 2,048 frames and only full ones count. A mix shorter than 4,096 frames
  // leaves `frames` at 0, and the result is then empty.
  for (size_t start = 0; start + kFftSize <= m.size(); start += kFftSize / 2, ++frames) {
    for (size_t i = 0; i < kFftSize; ++i) a[i] = m[start + i] * hann[i];
    fft(a);
    for (size_t k = 0; k < power.size(); ++k) power[k] += std::norm(a[k]);
  }
  // Bin k lies at k * rate / 4096 Hz. At 44,100 Hz the range is bins 3 (3.7 cut down) to 1486; the
  // limit of 2048 matters only for rates too low to reach 16 kHz.
  const size_t low = static_cast<size_t>(40.0 * kFftSize / w.rate);
  const size_t high = std::min(power.size() - 1, static_cast<size_t>(16000.0 * kFftSize / w.rate));
  std::vector<double> magnitude;
  for (size_t k = low; k <= high && frames > 0; ++k) magnitude.push_back(std::sqrt(power[k] / frames));
  return magnitude;
}

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

double linearEnvelopeCorrelation(const Wav& a, const Wav& b, double seconds) {
  std::vector<double> x = windowPower(a, seconds, kWindow, false),
                      y = windowPower(b, seconds, kWindow, false);
  // The windows hold power; the square root turns it into RMS level, so that loud passages do not
  // outweigh the rest by their squares.
  for (double& v : x) v = std::sqrt(v);
  for (double& v : y) v = std::sqrt(v);
  return correlation(x, y);
}

double spectrumCorrelation(const Wav& a, const Wav& b, double seconds) {
  return correlation(meanSpectrum(a, seconds), meanSpectrum(b, seconds));
}

std::string referencePlayerMissing() {
  if (run("command -v openmpt123 >/dev/null 2>&1") == 0) return {};
  return "openmpt123 is not installed (scripts/install-deps installs it)";
}

uint32_t referenceRate(uint32_t tempo) {
  if (tempo == 0) return kRenderRate;
  // rate x 2.5 / tempo whole: rate a multiple of 2 x tempo / gcd(5, 2 x tempo).
  const uint32_t step = 2 * tempo / (tempo % 5 == 0 ? 5 : 1);
  const uint32_t below = kRenderRate / step * step, above = below + step;
  return kRenderRate - below <= above - kRenderRate ? below : above;
}

std::string referenceRender(const std::string& path, double seconds, Wav& out, uint32_t tempo) {
  const std::string wav = path + ".wav";
  const uint32_t rate = referenceRate(tempo);
  // The exit status of the player is not looked at, so a file left by an earlier run must go
  // first; otherwise a failed render would read as a good one.
  std::remove(wav.c_str());
  run("openmpt123 --quiet --force --render --samplerate " + std::to_string(rate) +
      " --no-float --filter 2 --ramping 0 --dither 0 --end-time " + std::to_string(seconds) + " -- " +
      quoted(path) + " >/dev/null 2>&1");
  Wav raw;
  const std::string e = readWav(wav, raw);
  if (!e.empty()) return "openmpt123 rendered nothing readable for " + path + ": " + e;
  // The rate already fits for tempos such as 125. A file without channels also leaves here, since
  // the frame count below divides by the channel count.
  if (raw.rate == kRenderRate || raw.channels == 0) {
    out = std::move(raw);
    return {};
  }
  // Back to 44,100 Hz by linear interpolation, so that both renders share one time base.
  out = Wav{};
  out.rate = kRenderRate;
  out.channels = raw.channels;
  const size_t inFrames = raw.samples.size() / raw.channels;
  // The duration stays the same while the frame count changes: 44,118 frames at 44,118 Hz become
  // 44,100.
  const size_t outFrames = static_cast<size_t>(static_cast<double>(inFrames) * kRenderRate / raw.rate);
  out.samples.resize(outFrames * raw.channels);
  for (size_t f = 0; f < outFrames; ++f) {
    const double at = static_cast<double>(f) * raw.rate / kRenderRate;
    const size_t i = static_cast<size_t>(at);
    const double w = at - i;
    for (uint32_t c = 0; c < raw.channels; ++c) {
      const float a = raw.samples[i * raw.channels + c];
      // The last input frame has no successor, so it stands in for its own and the value is held.
      const float b = i + 1 < inFrames ? raw.samples[(i + 1) * raw.channels + c] : a;
      out.samples[f * raw.channels + c] = static_cast<float>(a + (b - a) * w);
    }
  }
  return {};
}

ReferenceComparison compareRenders(const Wav& ours, const Wav& theirs, double seconds, double tick) {
  ReferenceComparison r;
  r.tick = tick;
  // Cut to the shorter render, counting two samples per frame, so that no figure sets sound
  // against a missing end.
  r.seconds = std::min({seconds, ours.samples.size() / 2.0 / std::max<uint32_t>(ours.rate, 1),
                        theirs.samples.size() / 2.0 / std::max<uint32_t>(theirs.rate, 1)});
  r.envelope = linearEnvelopeCorrelation(ours, theirs, r.seconds);
  r.envelopeDb = envelopeCorrelation(ours, theirs, r.seconds);
  r.spectrum = spectrumCorrelation(ours, theirs, r.seconds);
  // A clear onset (a 6 dB rise) in one render must show as at least a 3 dB rise in the
  // other within one tick, so that a level near the threshold does not count as a miss.
  const std::vector<double> a = onsets(ours, r.seconds, 6), b = onsets(theirs, r.seconds, 6);
  const std::vector<double> weakA = onsets(ours, r.seconds, 3), weakB = onsets(theirs, r.seconds, 3);
  // The lower of the two directions counts: an onset that only one render has lowers the figure,
  // whichever render it is.
  r.onsets = std::min(onsetAgreement(a, weakB, tick), onsetAgreement(b, weakA, tick));
  r.ourOnsets = a.size();
  r.theirOnsets = b.size();
  return r;
}

std::string ReferenceComparison::summary() const {
  if (!skip.empty()) return "skipped: " + skip;
  if (!error.empty()) return "error: " + error;
  return formatLine(
      "%.1f s: envelope %.3f (dB %.3f), spectrum %.4f, onsets %.0f%% within %.1f ms (%zu ours, %zu theirs)",
      seconds, envelope, envelopeDb, spectrum, 100 * onsets, 1000 * tick, ourOnsets, theirOnsets);
}

// Checks run from cheap to costly, and the first failure returns with its reason set and the
// figures still at zero.
ReferenceComparison CompareWithReference(const std::string& path, double seconds, PlayRules withoutRules) {
  ReferenceComparison r;
  r.skip = referencePlayerMissing();
  if (!r.skip.empty()) return r;
  if (!fileExists(path)) {
    r.skip = path + " does not exist";
    return r;
  }
  // The song's own length and tick, read the way demo-play reads it.
  ModuleImage module;
  r.error = loadModuleFile(path.c_str(), module);
  if (!r.error.empty()) return r;
  // The measuring stops at the requested length, so a song that runs longer than that is not
  // walked to its end.
  const SongLength length = measureSong(module, 0, static_cast<uint64_t>(seconds * kRenderRate));
  const double span = std::min(seconds, static_cast<double>(length.frames) / kRenderRate);
  // The tempo the song plays at: a MOD starts at 125 and sets its own on the first row.
  uint32_t tempo = module.song.tempo;
  walkSong(module, 0, kRenderRate, [&](const PlayerState& p, uint64_t frame) {
    // The state reported at frame 0 already has the first row applied, unlike the tempo in the
    // song header. At 125 the tick is 2.5 / 125 = 0.020 s.
    if (frame == 0) tempo = p.tempo;
  });
  const double tick = 2.5 / tempo;

  const size_t slash = path.find_last_of('/');
  // The copy keeps the file's own name, and every file written below is named after it.
  const std::string copy = scratchDir() + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
  std::vector<uint8_t> bytes;
  r.error = readWholeFile(path.c_str(), kMaxInputFileBytes, bytes);
  if (r.error.empty()) r.error = writeWholeFile(copy, bytes);
  if (!r.error.empty()) return r;
  Wav theirs, ours;
  r.error = referenceRender(copy, span, theirs, tempo);
  if (!r.error.empty()) return r;
  if (withoutRules != kRulesNone) {
    // Clears only the given rule bits and leaves the reader's other rules as they are. Only this
    // path renders in process, since the rules are changed on the loaded module.
    module.rules &= ~withoutRules;
    ours = wavOf(renderSong(module, 0, static_cast<uint64_t>(span * kRenderRate)), kRenderRate);
    return compareRenders(ours, theirs, span, tick);
  }
  // referenceRender writes to the copy's name plus .wav, so ours needs another ending to leave
  // that file alone.
  const std::string wav = copy + ".ours.wav";
  const std::string err = copy + ".stderr";
  if (run(binary("demo-play") + " " + quoted(copy) + " --seconds " + std::to_string(span) + " --wav " +
          quoted(wav) + " >/dev/null 2>" + quoted(err)) != 0) {
    std::vector<uint8_t> text;
    readWholeFile(err.c_str(), 4096, text);
    // The prefix keeps `error` non-empty even when the program printed nothing, so the failure
    // still shows.
    r.error = "demo-play failed: " + std::string(text.begin(), text.end());
    while (!r.error.empty() && r.error.back() == '\n') r.error.pop_back();
    return r;
  }
  r.error = readWav(wav, ours);
  if (!r.error.empty()) return r;
  return compareRenders(ours, theirs, span, tick);
}

PackagedSongs packagedSongs(const std::string& package, const std::string& extension) {
  struct Place {
    const char* package;
    const char* folder;
  };
  static constexpr Place kPlaces[] = {{"tecnoballz-data", "/usr/share/games/tecnoballz/musics"},
                                      {"ri-li-data", "/usr/share/games/ri-li/Ri-li/Sounds"},
                                      {"gweled", "/usr/share/sounds/gweled"}};
  PackagedSongs out;
  const Place* place = nullptr;
  for (const Place& p : kPlaces) {
    if (package == p.package) place = &p;
  }
  // A package outside the table is a skip with its own reason, and no folder is searched.
  if (!place) {
    out.skip = "no known songs in package " + package;
    return out;
  }
  // A folder that cannot be opened is not an error here: the list stays empty and the check at the
  // end gives the reason.
  if (DIR* d = opendir(place->folder)) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The name must be longer than the extension, which keeps the subtraction from wrapping and
      // passes over a file named just .mod. Case matters in the match.
      if (name.size() > extension.size() &&
          name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        out.paths.push_back(std::string(place->folder) + "/" + name);
    }
    closedir(d);
  }
  // readdir promises no order, so sorting gives the tests the same sequence on each machine.
  std::sort(out.paths.begin(), out.paths.end());
  if (out.paths.empty())
    out.skip = "no " + extension + " songs in " + place->folder + ": package " + package +
               " is not installed (scripts/install-deps installs it as optional test data)";
  return out;
}
