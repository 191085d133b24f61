// Designs the nine instruments at the source rate of 8,355 values per second: three
// single-cycle waveforms (bass, lead, pad) and six percussive one-shots.
#include "tools/gen-samples/instruments.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kRate = 8355.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPeak = 112.0;  // leaves room below the 8-bit limit for coding noise

// Deterministic white noise in -1..1 (xorshift32).
struct Noise {
  uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1.0;
  }
};

// Second-order filter section (band-pass or high-pass), direct form I.
struct Biquad {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

Biquad BandPass(double hz, double q) {
  const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  return {alpha / a0, 0, -alpha / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0};
}

Biquad HighPass(double hz, double q) {
  const double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  const double c = std::cos(w);
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// Scales the played part to the common peak; the tail keeps the same scale.
void Normalise(std::vector<float>& v, int length) {
  double peak = 0;
  for (int i = 0; i < length; ++i) peak = std::fmax(peak, std::fabs(v[i]));
  if (peak > 0)
    for (float& x : v) x = float(x * kPeak / peak);
}

// One period of sum a[n] sin(2 pi (n+1) i / 84), continued into the tail with a fade that
// keeps the first values whole, so the value after the loop end matches the loop start.
std::vector<float> SingleCycle(int length, const std::vector<double>& harmonics, double tailTime) {
  std::vector<float> v(InstrumentBlockBytes(length));
  for (int i = 0; i < int(v.size()); ++i) {
    double s = 0;
    for (size_t n = 0; n < harmonics.size(); ++n)
      s += harmonics[n] * std::sin(kTwoPi * double(n + 1) * i / length);
    const int t = i - length;
    v[i] = float(t < 4 ? s : s * std::exp(-(t - 4) / tailTime));
  }
  Normalise(v, length);
  return v;
}

// Extra fade over the tail of a one-shot, so the next block starts from silence.
void FadeTail(std::vector<float>& v, int length, double values) {
  for (int i = length; i < int(v.size()); ++i) v[i] = float(v[i] * std::exp(-(i - length) / values));
}

std::vector<float> Kick(int length) {
  std::vector<float> v(InstrumentBlockBytes(length));
  Noise noise{0x1234567u};
  Biquad click = BandPass(900, 0.8);
  double phase = 0;
  for (int i = 0; i < int(v.size()); ++i) {
    const double t = i / kRate;
    const double hz = 46 + 120 * std::exp(-t / 0.03);
    phase += kTwoPi * hz / kRate;
    const double body = std::sin(phase) * std::exp(-t / 0.2) * std::fmin(1.0, t / 0.0015);
    const double tick = click.Step(noise.Next()) * std::exp(-t / 0.004);
    v[i] = float(body + 0.8 * tick);
  }
  Normalise(v, length);
  FadeTail(v, length, 60);
  return v;
}

std::vector<float> Snare(int length) {
  std::vector<float> v(InstrumentBlockBytes(length));
  Noise noise{0xBEEF01u};
  Biquad hp = HighPass(900, 0.7), bp = BandPass(2200, 0.6);
  for (int i = 0; i < int(v.size()); ++i) {
    const double t = i / kRate;
    const double body = (std::sin(kTwoPi * 185 * t) + 0.5 * std::sin(kTwoPi * 330 * t)) *
                        std::exp(-t / 0.035);
    const double n = noise.Next();
    const double hiss = (hp.Step(n) + 0.6 * bp.Step(n)) * std::exp(-t / 0.06);
    v[i] = float(0.7 * body + 1.1 * hiss);
  }
  Normalise(v, length);
  FadeTail(v, length, 50);
  return v;
}

// A struck metal bar: inharmonic partials, the higher ones dying first.
std::vector<float> Bell(int length) {
  std::vector<float> v(InstrumentBlockBytes(length));
  const double ratio[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  const double level[] = {1.0, 0.5, 0.45, 0.25, 0.18};
  const double decay[] = {0.32, 0.22, 0.16, 0.09, 0.06};
  for (int i = 0; i < int(v.size()); ++i) {
    const double t = i / kRate;
    double s = 0;
    for (int p = 0; p < 5; ++p)
      s += level[p] * std::sin(kTwoPi * 330 * ratio[p] * t) * std::exp(-t / decay[p]);
    v[i] = float(s * std::fmin(1.0, t / 0.001));
  }
  Normalise(v, length);
  FadeTail(v, length, 80);
  return v;
}

// High-passed noise with an exponential decay: hats.
std::vector<float> Hat(int length, double decay, uint32_t seed) {
  std::vector<float> v(InstrumentBlockBytes(length));
  Noise noise{seed};
  Biquad hp1 = HighPass(2000, 0.7), hp2 = HighPass(2000, 0.7);
  for (int i = 0; i < int(v.size()); ++i) {
    const double t = i / kRate;
    v[i] = float(hp2.Step(hp1.Step(noise.Next())) * std::exp(-t / decay));
  }
  Normalise(v, length);
  FadeTail(v, length, 30);
  return v;
}

// Three quick band-passed noise bursts, then a short room decay.
std::vector<float> Clap(int length) {
  std::vector<float> v(InstrumentBlockBytes(length));
  Noise noise{0xC1A9u};
  Biquad bp = BandPass(1300, 1.2);
  for (int i = 0; i < int(v.size()); ++i) {
    const double t = i / kRate;
    double env = 0.35 * std::exp(-t / 0.08);
    for (double start : {0.0, 0.011, 0.022})
      if (t >= start) env += std::exp(-(t - start) / 0.004);
    v[i] = float(bp.Step(noise.Next()) * env);
  }
  Normalise(v, length);
  FadeTail(v, length, 50);
  return v;
}

}  // namespace

std::vector<float> DesignInstrument(int i) {
  const int n = kInstrumentLayout[i].length;
  switch (i) {
    case 0: return SingleCycle(n, {1.0, 0.45, 0.2, 0.08}, 40);
    case 1: return Snare(n);
    case 2: return Kick(n);
    case 3: return Bell(n);
    case 4: return Hat(n, 0.05, 0x0A11CEu);
    case 5: return Hat(n, 0.009, 0x5EEDu);
    case 6: return Clap(n);
    case 7: return SingleCycle(n, {1.0, 0.3, 0.33, 0.15, 0.2, 0.08, 0.12, 0.04, 0.07}, 40);
    default: return SingleCycle(n, {1.0, 0.25, 0.4, 0.05, 0.12}, 40);
  }
}

std::vector<float> DesignAllInstruments() {
  std::vector<float> all;
  for (int i = 0; i < kInstrumentCount; ++i) {
    for (float x : DesignInstrument(i)) all.push_back(std::nearbyint(x));
  }
  return all;
}
