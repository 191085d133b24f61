// Rendering and measurement of the song for the generator's report and the tests.
#include "tools/gen-music/song_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "player/player.h"
#include "synth/synth.h"

namespace {

constexpr size_t kImageBytes = 1 << 20;

// A missing file and an empty one both come back as an empty vector, which is why LoadShowImage
// tests only empty(). The braces in the return stand for the end-of-stream iterator.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

// Each failure returns an empty vector: an unreadable or empty input, a module above 1 MiB, or a
// synthGenerate result other than ok. The size test also keeps the copy below inside the image.
std::vector<uint8_t> LoadShowImage(const std::string& modulePath, const std::string& streamPath) {
  const std::vector<uint8_t> module = ReadFile(modulePath), stream = ReadFile(streamPath);
  if (module.empty() || stream.empty() || module.size() > kImageBytes) return {};
  std::vector<uint8_t> image(kImageBytes, 0);
  std::copy(module.begin(), module.end(), image.begin());
  if (synthGenerate(stream.data(), stream.size(), image.data(), image.size()) != SynthResult::ok) return {};
  return image;
}

// If the module does not load, the result still has frames * 2 entries, all zero, so callers see
// silence of the requested length and not an error.
std::vector<int32_t> RenderSongSums(std::vector<uint8_t>& image, uint32_t frames) {
  auto state = std::make_unique<PlayerState>();
  std::vector<int32_t> sums(size_t(frames) * 2, 0);
  if (!loadModule(*state, image.data(), image.size())) return sums;
  startSong(*state, 0);
  constexpr uint32_t kChunk = 882;
  for (uint32_t done = 0; done < frames;) {
    // The last chunk is cut to what is left, so rendering never writes past sums: 2,000 frames go
    // as 882, 882 and 236.
    const uint32_t n = std::min(kChunk, frames - done);
    renderFrames(*state, sums.data() + size_t(done) * 2, n);
    done += n;
  }
  return sums;
}

std::vector<double> DetectOnsets(const std::vector<int32_t>& sums) {
  // Energy in 2 ms windows in four bands (one-pole splits at about 200 Hz, 2 kHz and
  // 6 kHz), so a kick's thump, a snare's body and a hat's hiss each show their own rise.
  constexpr size_t kWindow = 88;
  constexpr int kBands = 4;
  // Added to both sides of the ratio below, the floor turns silence against silence into 1 and not
  // 0/0. After silence, a band must average about 28 units RMS before its ratio passes 3.
  constexpr double kFloor = kWindow * 20.0 * 20.0;  // below about -64 dBFS nothing starts
  const size_t frames = sums.size() / 2;
  const size_t windows = frames / kWindow;
  std::vector<double> energy[kBands];
  for (auto& e : energy) e.assign(windows, 0.0);
  // One-pole smoothing factors, 1 - exp(-2 pi f / rate), one for each split frequency at 44,100
  // Hz.
  const double aLow = 1.0 - std::exp(-2.0 * 3.14159265358979 * 200.0 / 44100.0);
  const double aMid = 1.0 - std::exp(-2.0 * 3.14159265358979 * 2000.0 / 44100.0);
  const double aHigh = 1.0 - std::exp(-2.0 * 3.14159265358979 * 6000.0 / 44100.0);
  double low = 0, mid = 0, high = 0;
  for (size_t i = 0; i < windows * kWindow; ++i) {
    const double m = (double(sums[2 * i]) + double(sums[2 * i + 1])) * 0.5;
    low += aLow * (m - low);
    mid += aMid * (m - mid);
    high += aHigh * (m - high);
    // The bands are differences of neighbouring low-passes, so the four always add up to m again.
    // Filter state runs on across windows; resetting it would create false rises at the window
    // edges.
    const double band[kBands] = {low, mid - low, high - mid, m - high};
    for (int k = 0; k < kBands; ++k) energy[k][i / kWindow] += band[k] * band[k];
  }
  // An onset: a window where, in some band, the energy of the next 6 ms is at least twice
  // that of the 20 ms before; the first window of such a rise counts.
  std::vector<double> onsets;
  bool rising = false;
  // Starting at 10 leaves room for the history, so nothing before about 20 ms can be reported.
  // Writing the limit as w + 3 avoids unsigned wrap-around when there are fewer than three
  // windows.
  for (size_t w = 10; w + 3 < windows; ++w) {
    double best = 0;
    for (int k = 0; k < kBands; ++k) {
      double before = 0, after = 0;
      for (size_t j = w - 10; j < w; ++j) before += energy[k][j];
      for (size_t j = w; j < w + 3; ++j) after += energy[k][j];
      // Sums are divided by their window counts, 3 and 10, so mean energies are compared. Taking
      // the strongest band lets a quiet hat count even while a sustained bass dominates the total.
      best = std::max(best, (after / 3.0 + kFloor) / (before / 10.0 + kFloor));
    }
    // The time is the start of the window: w = 100 gives frame 8,800, or about 199.5 ms. Another
    // onset needs at least one window at or below the threshold first.
    if (best > 3.0 && !rising) onsets.push_back(double(w * kWindow) * 1000.0 / 44100.0);
    rising = best > 3.0;
  }
  return onsets;
}

// Needs ascending onsets, as DetectOnsets returns them. Only the neighbours on either side of ms
// can be nearest: with onsets 100 and 200, ms = 130 compares 70 with 30 and returns 30. An empty
// list gives 1e18.
double NearestOnsetDistance(const std::vector<double>& onsets, double ms) {
  auto it = std::lower_bound(onsets.begin(), onsets.end(), ms);
  double best = 1e18;
  if (it != onsets.end()) best = std::min(best, std::fabs(*it - ms));
  if (it != onsets.begin()) best = std::min(best, std::fabs(*(it - 1) - ms));
  return best;
}

LevelFigures MeasureLevels(const std::vector<int32_t>& sums, size_t firstFrame, size_t endFrame) {
  endFrame = std::min(endFrame, sums.size() / 2);
  size_t clipped = 0;
  double power = 0;
  for (size_t f = firstFrame; f < endFrame; ++f) {
    const int32_t l = sums[2 * f], r = sums[2 * f + 1];
    // Tested on the raw sums, before clipSample limits them. A frame with both sides over the
    // limit counts once.
    if (std::abs(l) > 32500 || std::abs(r) > 32500) ++clipped;
    const double cl = clipSample(l), cr = clipSample(r);
    power += cl * cl + cr * cr;
  }
  // An empty range divides by 1 and reports no clipping; the 1e-9 minimum below then keeps log10
  // finite, at about -270 dB.
  const double n = double(endFrame > firstFrame ? endFrame - firstFrame : 1);
  const double rms = std::sqrt(power / (2 * n));
  return {double(clipped) / n, 20.0 * std::log10(std::max(rms, 1e-9) / 32768.0)};
}

bool WriteWav(const std::string& path, const std::vector<int32_t>& sums) {
  std::vector<int16_t> pcm(sums.size());
  convertToPcm(sums.data(), pcm.data(), sums.size());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Size in bytes, two for each sample. The 36 added in the RIFF size covers the WAVE tag, the
  // format chunk and the data chunk's header.
  const uint32_t data = uint32_t(pcm.size() * 2);
  // Values are written in host byte order, which matches WAV on a little-endian machine.
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f); u32(36 + data); std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16); u16(1); u16(2); u32(44100); u32(176400); u16(4); u16(16);
  std::fwrite("data", 1, 4, f); u32(data);
  std::fwrite(pcm.data(), 2, pcm.size(), f);
  // Closing flushes what is still buffered, so the result depends on it.
  return std::fclose(f) == 0;
}
