// Analysis-by-synthesis subband encoder. The synthesiser is linear apart from its final
// rounding, so each band value of a block adds one fixed 512-value response (measured from
// the synthesiser itself) to the output, 32 values later per block. Bits are given to the
// (group, band) slots that lower the weighted error most per byte; then every code is
// re-chosen, sweep after sweep, against the residual that all other codes leave.
#include "tools/gen-samples/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "synth/synth.h"

namespace {

constexpr int kTaps = kSynthWindowLength;

struct ClassInfo {
  int bits, shift;
  uint32_t m1, m2, m3;  // this class's bits in the three masks
};
// Index 0 is silent; then the coded classes, as the masks select them.
constexpr ClassInfo kClasses[7] = {{0, 0, 0, 0, 0}, {4, 4, 1, 1, 0}, {4, 3, 1, 0, 1},
                                   {4, 2, 0, 1, 1}, {2, 2, 1, 0, 0}, {2, 1, 0, 1, 0},
                                   {2, 0, 0, 0, 1}};

float Level(int cls, int q) { return (q + 0.5f) * float(1 << kClasses[cls].shift); }

int NearestCode(int cls, float value) {
  const int half = 1 << (kClasses[cls].bits - 1);
  int q = int(std::floor(value / float(1 << kClasses[cls].shift)));
  return q < -half ? -half : (q > half - 1 ? half - 1 : q);
}

// The output response of each band: an impulse of 1 in one block, rendered by the
// synthesiser and read out as the 32-value blocks it emits.
std::vector<float> BandResponses() {
  std::vector<float> g(kSynthBands * kTaps);
  static SynthState s;
  for (int k = 0; k < kSynthBands; ++k) {
    synthInit(s);
    float values[kSynthBands] = {};
    values[k] = 1.0f;
    for (int b = 0; b < kTaps / kSynthBands; ++b) {
      synthRenderBlock(s, values);
      values[k] = 0.0f;
      for (int m = 0; m < kSynthBands; ++m) g[k * kTaps + b * kSynthBands + m] = s.history[kTaps - 1 - m];
      std::memmove(s.history + kSynthBands, s.history, (kTaps - kSynthBands) * sizeof(float));
      std::memset(s.history, 0, kSynthBands * sizeof(float));
    }
  }
  return g;
}

struct Encoder {
  const std::vector<float>& x;
  const std::vector<float>& w;
  int blocks, groups;
  int total;  // output values
  std::vector<float> g;        // band responses
  std::vector<float> ideal;    // unquantised band values [block][band]
  std::vector<int> cls;        // class per slot [group][band]
  std::vector<int> code;       // code per value [block][band]
  std::vector<double> residual;

  const float* Response(int k) const { return &g[size_t(k) * kTaps]; }
  int Span(int b) const { return std::min(kTaps, total - b * kSynthBands); }

  void Analyse() {
    // The responses are orthogonal with energy 32 each, so the correlation is the value.
    ideal.assign(size_t(blocks) * kSynthBands, 0.0f);
    for (int b = 0; b < blocks; ++b)
      for (int k = 0; k < kSynthBands; ++k) {
        const float* r = Response(k);
        const float* xs = &x[size_t(b) * kSynthBands];
        double c = 0;
        for (int t = 0; t < Span(b); ++t) c += double(xs[t]) * r[t];
        ideal[size_t(b) * kSynthBands + k] = float(c / 32.0);
      }
  }

  // How much of a block's response lands where the target matters.
  std::vector<double> BlockWeights() const {
    std::vector<double> e(kTaps), wb(blocks);
    double sum = 0;
    for (int t = 0; t < kTaps; ++t) {
      for (int k = 0; k < kSynthBands; ++k) e[t] += double(Response(k)[t]) * Response(k)[t];
      sum += e[t];
    }
    for (int b = 0; b < blocks; ++b) {
      double s = 0;
      for (int t = 0; t < Span(b); ++t) s += w[size_t(b) * kSynthBands + t] * e[t];
      wb[b] = s / sum;
    }
    return wb;
  }

  // Estimated weighted error of a slot under a class, coding each value on its own.
  double SlotError(const std::vector<double>& wb, int group, int band, int c) const {
    double err = 0;
    for (int j = 0; j < kSynthGroupBlocks; ++j) {
      const int b = group * kSynthGroupBlocks + j;
      const float v = ideal[size_t(b) * kSynthBands + band];
      const float d = c == 0 ? v : v - Level(c, NearestCode(c, v));
      err += 32.0 * wb[b] * d * d;
    }
    return err;
  }

  // Greedy bit allocation: a 2-bit band costs one unit (4 bytes), a 4-bit band two.
  void Allocate(int units) {
    const std::vector<double> wb = BlockWeights();
    const int slots = groups * kSynthBands;
    std::vector<double> best(slots * 3);  // lowest error at 0, 1 and 2 units
    std::vector<int> bestClass(slots * 3, 0);
    for (int s = 0; s < slots; ++s) {
      best[s * 3] = SlotError(wb, s / kSynthBands, s % kSynthBands, 0);
      for (int u = 1; u <= 2; ++u) {
        best[s * 3 + u] = 1e300;
        for (int c = 1; c < 7; ++c) {
          if (kClasses[c].bits != 2 * u) continue;
          const double e = SlotError(wb, s / kSynthBands, s % kSynthBands, c);
          if (e < best[s * 3 + u]) best[s * 3 + u] = e, bestClass[s * 3 + u] = c;
        }
      }
    }
    std::vector<int> spent(slots, 0);
    while (units > 0) {
      int pick = -1, to = 0;
      double gain = -1e300;
      for (int s = 0; s < slots; ++s)
        for (int u = spent[s] + 1; u <= 2 && u - spent[s] <= units; ++u) {
          const double gu = (best[s * 3 + spent[s]] - best[s * 3 + u]) / (u - spent[s]);
          if (gu > gain) gain = gu, pick = s, to = u;
        }
      units -= to - spent[pick];
      spent[pick] = to;
    }
    cls.assign(slots, 0);
    for (int s = 0; s < slots; ++s) cls[s] = bestClass[s * 3 + spent[s]];
  }

  int ClassOfBlock(int b, int k) const { return cls[(b / kSynthGroupBlocks) * kSynthBands + k]; }

  void Quantise() {
    code.assign(size_t(blocks) * kSynthBands, 0);
    residual.assign(x.begin(), x.end());
    for (int b = 0; b < blocks; ++b)
      for (int k = 0; k < kSynthBands; ++k) {
        const int c = ClassOfBlock(b, k);
        if (c == 0) continue;
        const int q = NearestCode(c, ideal[size_t(b) * kSynthBands + k]);
        code[size_t(b) * kSynthBands + k] = q;
        AddResponse(b, k, -Level(c, q));
      }
  }

  void AddResponse(int b, int k, float amount) {
    const float* r = Response(k);
    double* res = &residual[size_t(b) * kSynthBands];
    for (int t = 0; t < Span(b); ++t) res[t] += amount * r[t];
  }

  // One pass over every coded value: the code that leaves the least weighted error, the
  // others held. Returns the number of codes changed.
  int Sweep() {
    int changed = 0;
    for (int b = 0; b < blocks; ++b)
      for (int k = 0; k < kSynthBands; ++k) {
        const int c = ClassOfBlock(b, k);
        if (c == 0) continue;
        const float* r = Response(k);
        const double* res = &residual[size_t(b) * kSynthBands];
        const float* ws = &w[size_t(b) * kSynthBands];
        double gg = 0, gr = 0;
        for (int t = 0; t < Span(b); ++t) {
          gg += ws[t] * double(r[t]) * r[t];
          gr += ws[t] * double(r[t]) * res[t];
        }
        if (gg <= 0) continue;
        int& q = code[size_t(b) * kSynthBands + k];
        const float now = Level(c, q);
        const int half = 1 << (kClasses[c].bits - 1);
        int bestQ = q;
        double bestCost = 0;
        for (int cand = -half; cand < half; ++cand) {
          const double d = Level(c, cand) - now;
          const double cost = d * d * gg - 2 * d * gr;
          if (cost < bestCost) bestCost = cost, bestQ = cand;
        }
        if (bestQ != q) {
          AddResponse(b, k, -(Level(c, bestQ) - now));
          q = bestQ;
          ++changed;
        }
      }
    return changed;
  }

  std::vector<double> gram;  // weighted energy of each value's response [block][band]

  void Gram() {
    gram.assign(size_t(blocks) * kSynthBands, 0.0);
    for (int b = 0; b < blocks; ++b)
      for (int k = 0; k < kSynthBands; ++k) {
        const float* r = Response(k);
        const float* ws = &w[size_t(b) * kSynthBands];
        double gg = 0;
        for (int t = 0; t < Span(b); ++t) gg += ws[t] * double(r[t]) * r[t];
        gram[size_t(b) * kSynthBands + k] = gg;
      }
  }

  // Correlation of a value's response with the residual that leaves that value out.
  double Correlation(int b, int k) const {
    const float* r = Response(k);
    const double* res = &residual[size_t(b) * kSynthBands];
    const float* ws = &w[size_t(b) * kSynthBands];
    double gr = 0;
    for (int t = 0; t < Span(b); ++t) gr += ws[t] * double(r[t]) * res[t];
    const int c = ClassOfBlock(b, k);
    const double now = c ? Level(c, code[size_t(b) * kSynthBands + k]) : 0.0;
    return gr + now * gram[size_t(b) * kSynthBands + k];
  }

  // Best level of a class against correlation cr and energy gg, and the error it removes.
  static int BestCode(int c, double cr, double gg, double& reduction) {
    const int half = 1 << (kClasses[c].bits - 1);
    int best = -half;
    reduction = -1e300;
    for (int q = -half; q < half; ++q) {
      const double l = Level(c, q), r = 2 * l * cr - l * l * gg;
      if (r > reduction) reduction = r, best = q;
    }
    return best;
  }

  struct SlotOptions {
    double reduction[3];  // error removed by the slot at 0, 1 and 2 units
    int cls[3];
  };

  SlotOptions Options(int group, int band, std::vector<double>& cr) const {
    SlotOptions o{{0, -1e300, -1e300}, {0, 0, 0}};
    for (int j = 0; j < kSynthGroupBlocks; ++j) cr[j] = Correlation(group * kSynthGroupBlocks + j, band);
    for (int c = 1; c < 7; ++c) {
      double total = 0, r;
      for (int j = 0; j < kSynthGroupBlocks; ++j) {
        BestCode(c, cr[j], gram[size_t(group * kSynthGroupBlocks + j) * kSynthBands + band], r);
        total += r;
      }
      const int u = kClasses[c].bits / 2;
      if (total > o.reduction[u]) o.reduction[u] = total, o.cls[u] = c;
    }
    return o;
  }

  // Gives a slot a class, each of its codes the best one against the residual.
  void SetSlot(int group, int band, int c, const std::vector<double>& cr) {
    for (int j = 0; j < kSynthGroupBlocks; ++j) {
      const int b = group * kSynthGroupBlocks + j;
      const int old = ClassOfBlock(b, band);
      int& q = code[size_t(b) * kSynthBands + band];
      const float before = old ? Level(old, q) : 0.0f;
      double r;
      q = c ? BestCode(c, cr[j], gram[size_t(b) * kSynthBands + band], r) : 0;
      const float after = c ? Level(c, q) : 0.0f;
      if (after != before) AddResponse(b, band, -(after - before));
    }
    cls[group * kSynthBands + band] = c;
  }

  int UnitsOf(int c) const { return kClasses[c].bits / 2; }

  // Moves units from the slots that need them least to those that gain most, one unit at a
  // time, while a move lowers the error. Returns the number of moves made.
  int Exchange() {
    const int slots = groups * kSynthBands;
    std::vector<SlotOptions> opt(slots);
    std::vector<double> cr(kSynthGroupBlocks);
    for (int s = 0; s < slots; ++s) opt[s] = Options(s / kSynthBands, s % kSynthBands, cr);
    struct Move {
      double value;
      int slot;
    };
    std::vector<Move> ups, downs;
    for (int s = 0; s < slots; ++s) {
      const int u = UnitsOf(cls[s]);
      if (u < 2) ups.push_back({opt[s].reduction[u + 1] - opt[s].reduction[u], s});
      if (u > 0) downs.push_back({opt[s].reduction[u] - opt[s].reduction[u - 1], s});
    }
    std::sort(ups.begin(), ups.end(), [](const Move& a, const Move& b) { return a.value > b.value || (a.value == b.value && a.slot < b.slot); });
    std::sort(downs.begin(), downs.end(), [](const Move& a, const Move& b) { return a.value < b.value || (a.value == b.value && a.slot < b.slot); });
    std::vector<char> used(slots, 0);
    std::vector<int> target(slots, -1);
    int moves = 0;
    size_t d = 0;
    for (const Move& up : ups) {
      while (d < downs.size() && used[downs[d].slot]) ++d;
      if (d == downs.size() || up.value <= downs[d].value * 1.02 + 1e-9) break;
      if (used[up.slot]) continue;
      const Move& down = downs[d];
      if (down.slot == up.slot) continue;
      used[up.slot] = used[down.slot] = 1;
      target[up.slot] = opt[up.slot].cls[UnitsOf(cls[up.slot]) + 1];
      target[down.slot] = opt[down.slot].cls[UnitsOf(cls[down.slot]) - 1];
      ++moves;
      if (moves >= 48) break;  // a few at a time: neighbouring slots interact
    }
    for (int s = 0; s < slots; ++s) {
      // Unmoved slots take their best class at the same cost.
      const int c = target[s] >= 0 ? target[s] : opt[s].cls[UnitsOf(cls[s])];
      if (c == cls[s] && target[s] < 0) continue;
      for (int j = 0; j < kSynthGroupBlocks; ++j) cr[j] = Correlation((s / kSynthBands) * kSynthGroupBlocks + j, s % kSynthBands);
      SetSlot(s / kSynthBands, s % kSynthBands, c, cr);
    }
    return moves;
  }

  std::vector<uint8_t> Pack() const {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(blocks));
    for (int grp = 0; grp < groups; ++grp) {
      uint32_t m1 = 0, m2 = 0, m3 = 0;
      for (int k = 0; k < kSynthBands; ++k) {
        const ClassInfo& ci = kClasses[cls[grp * kSynthBands + k]];
        m1 |= ci.m1 << k, m2 |= ci.m2 << k, m3 |= ci.m3 << k;
      }
      put32(m1), put32(m2), put32(m3);
      for (int k = 0; k < kSynthBands; ++k) {
        const int bits = kClasses[cls[grp * kSynthBands + k]].bits;
        if (bits == 0) continue;
        uint32_t acc = 0;
        int held = 0;
        for (int j = 0; j < kSynthGroupBlocks; ++j) {
          const int q = code[size_t(grp * kSynthGroupBlocks + j) * kSynthBands + k];
          acc = acc << bits | (uint32_t(q) & ((1u << bits) - 1));  // most significant first
          held += bits;
          if (held == 8) out.push_back(uint8_t(acc)), acc = 0, held = 0;
        }
      }
    }
    return out;
  }
};

}  // namespace

std::vector<uint8_t> EncodeSubbands(const std::vector<float>& target,
                                    const std::vector<float>& weight, uint32_t blocks,
                                    size_t codeBytes) {
  Encoder e{target, weight, int(blocks), int(blocks / kSynthGroupBlocks), int(blocks) * kSynthBands,
            BandResponses(), {}, {}, {}, {}, {}};
  e.Analyse();
  e.Allocate(int(codeBytes / 4));
  e.Quantise();
  e.Gram();
  for (int round = 0; round < 60; ++round) {
    for (int pass = 0; pass < 4 && e.Sweep() > 0; ++pass) {
    }
    if (e.Exchange() == 0) break;
  }
  for (int pass = 0; pass < 40 && e.Sweep() > 0; ++pass) {
  }
  return e.Pack();
}
