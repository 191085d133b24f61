// The synthesis filter bank: window and cosine matrix set-up, and one block's rendering.
#include "synth/synth_filter.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "base/exact_trig.h"

namespace {

// Cosine-sum coefficients of the synthesis window.
constexpr float kWindowTerms[8] = {0.124996f,  -0.25f,     0.249061f, -0.234831f,
                                   0.176782f, -0.085736f, 0.021643f, -0.001933f};

// Cosine of a single-precision angle, rounded to single precision.
float CosineF(float angle) { return static_cast<float>(ExactCos(static_cast<double>(angle))); }

}  // namespace

void synthInit(SynthState& state) {
  // Every step is rounded to single precision on its own: the angle, the cosine, the
  // product and each partial sum.
  const float step = static_cast<float>(std::numbers::pi / 256.0);
  for (int n = 0; n < kSynthWindowLength; ++n) {
    float s = 0.0f;
    for (int k = 0; k < 8; ++k) {
      const float angle = static_cast<float>(n * k) * step;
      const float term = CosineF(angle) * kWindowTerms[k];
      s = s + term;
    }
    state.window[n] = (n & 64) ? -s : s;
  }
  for (int k = 0; k < kSynthBands; ++k)
    for (int n = 0; n < 64; ++n) {
      const double angle = (2 * k + 1) * (n - 16) * std::numbers::pi / 64.0;
      state.cosine[k][n] = CosineF(static_cast<float>(angle));
    }
  std::memset(state.history, 0, sizeof state.history);
}

void synthRenderBlock(SynthState& state, const float* values) {
  float v[64];
  for (int n = 0; n < 64; ++n) {
    double sum = 0.0;  // wider accumulator, rounded once
    for (int k = 0; k < kSynthBands; ++k)
      sum += static_cast<double>(values[k]) * static_cast<double>(state.cosine[k][n]);
    v[n] = static_cast<float>(sum);
  }
  float* h = state.history;
  const float* w = state.window;
  for (int i = 0; i < 8; ++i, h += 64, w += 64)
    for (int n = 0; n < 64; ++n) {
      const float product = w[n] * v[n];
      h[n] = h[n] + product;
    }
}
