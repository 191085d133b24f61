// gen-samples DATA [--table HEADER]: designs the nine instruments, encodes them into the
// synthesiser's parameter stream DATA/samples.sub, checks the result with the synthesiser
// itself and prints each instrument's signal-to-noise ratio. With --table it also writes the
// header of sample lengths and loop points measured on the synthesised data.
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "synth/synth.h"
#include "tools/gen-samples/encoder.h"
#include "tools/gen-samples/instruments.h"

namespace {

constexpr uint32_t kBlocks = 544;
constexpr size_t kCodeBytes = 3148 - 4 - 34 * 12;
// The first sample value sits on the stored module's last byte, one before the
// synthesiser's output: design index p is output value p + 479.
constexpr int kFirstOutput = kSynthDiscarded - 1;
constexpr double kTailWeight = 0.05;  // the tail only has to be quiet
constexpr double kWrapWeight = 1.5;
// Relative care per instrument: the loops are heard for as long as a note is held.
constexpr double kImportance[kInstrumentCount] = {3, 1, 1.5, 1, 0.6, 0.9, 0.8, 3, 3};

int Fail(const std::string& m) {
  std::fprintf(stderr, "gen-samples: %s\n", m.c_str());
  return 2;
}

bool WriteWhole(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

struct Measured {
  double snr;
  int loopStart, loopEnd;
  int wrapJump;  // |value after the loop end - loop start value|
};

// Pitch offset (1/256 semitone) that makes note 49 sound `hz` for a sample whose note 49
// sounds `natural`.
int PitchOffset(double natural, double hz) {
  return int(std::nearbyint(12.0 * 256.0 * std::log2(hz / natural)));
}

std::string TableHeader(const std::vector<Measured>& measured) {
  std::string t =
      "// The instruments of the synthesised sample area: data block, length, loop points and\n"
      "// tuning, measured on the synthesiser's output by gen-samples --table; do not edit.\n"
      "#pragma once\n\n"
      "struct InstrumentEntry {\n"
      "  const char* name;\n"
      "  int dataBlock;      // index into the sample data offsets, in synthesis order\n"
      "  int blockOffset;    // offset of the data from the sample data start (image 30,438)\n"
      "  int length;         // values the sample plays\n"
      "  bool looped;        // forward loop over loopStart..loopEnd\n"
      "  int loopStart, loopEnd;\n"
      "  int wrapJump;       // |value after loopEnd - value at loopStart| on the synthesised data\n"
      "  double note49Hz;    // fundamental heard at note 49 with pitch offset 0 (0: unpitched)\n"
      "  int pitchOffsetC4;  // pitch offset that makes note 49 sound C-4 (261.63 Hz)\n"
      "  double snrDb;       // synthesised against designed values over the played length\n"
      "};\n\n"
      "constexpr InstrumentEntry kInstrumentTable[] = {\n";
  // The loops repeat once per sample length; of the one-shots only the bell has a pitch.
  const double oneShotHz[kInstrumentCount] = {0, 0, 0, 330, 0, 0, 0, 0, 0};
  int offset = 0;
  for (int i = 0; i < kInstrumentCount; ++i) {
    const InstrumentLayout& l = kInstrumentLayout[i];
    const Measured& m = measured[i];
    const double hz = l.looped ? 8355.0 / l.length : oneShotHz[i];
    char line[256];
    std::snprintf(line, sizeof line,
                  "    {\"%s\", %d, %d, %d, %s, %d, %d, %d, %.2f, %d, %.1f},\n", l.name, i, offset,
                  l.length, l.looped ? "true" : "false", m.loopStart, l.looped ? m.loopEnd : l.length,
                  m.wrapJump, hz, hz > 0 ? PitchOffset(hz, 261.63) : 0,
                  std::floor(m.snr * 10) / 10);
    t += line;
    offset += InstrumentBlockBytes(l.length);
  }
  return t + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: gen-samples DATA [--table HEADER]\n  Designs the instruments, encodes them into DATA/samples.sub and prints each one's\n  signal-to-noise ratio; --table also writes HEADER, the sample lengths and loop points\n  measured on the synthesised data.\n", stdout);
    return 0;
  }
  std::string table;
  if (argc == 4 && std::string(argv[2]) == "--table") table = argv[3];
  else if (argc != 2) return Fail("usage: gen-samples DATA [--table HEADER]");
  const std::string dataDir = argv[1];

  const std::vector<float> design = DesignAllInstruments();
  const int total = int(kBlocks) * kSynthBands;
  std::vector<float> target(total, 0.0f), weight(total, 0.0f);
  std::vector<int> start(kInstrumentCount + 1, 0);
  for (int i = 0; i < kInstrumentCount; ++i) start[i + 1] = start[i] + InstrumentBlockBytes(kInstrumentLayout[i].length);
  for (int i = 0; i < kInstrumentCount; ++i)
    for (int p = start[i]; p < start[i + 1]; ++p) {
      const int t = p + kFirstOutput;
      if (t < kSynthDiscarded || t >= total) continue;
      target[t] = design[p];
      // The played values and the one the player reads beyond them count fully.
      const int n = kInstrumentLayout[i].length, at = p - start[i];
      const bool played = at <= n;
      // Around a loop's wrap the values are heard every cycle, the error as a click.
      const bool wrap = kInstrumentLayout[i].looped && (at < 3 || (at >= n - 2 && at <= n + 1));
      weight[t] = float(kImportance[i] * (played ? 1.0 : kTailWeight) * (wrap ? kWrapWeight : 1.0));
    }

  const std::vector<uint8_t> stream = EncodeSubbands(target, weight, kBlocks, kCodeBytes);
  std::vector<uint8_t> image(kSynthImageOffset + synthOutputSize(kBlocks), 0);
  size_t consumed = 0;
  if (synthGenerate(stream.data(), stream.size(), image.data(), image.size(), &consumed) != SynthResult::ok ||
      consumed != stream.size())
    return Fail("the encoded stream does not decode whole");
  // Sample area as the player sees it: the stored zero, then the synthesised bytes.
  auto sampleAt = [&](int p) { return int(int8_t(image[kSynthImageOffset - 1 + p])); };

  std::vector<Measured> measured(kInstrumentCount);
  for (int i = 0; i < kInstrumentCount; ++i) {
    const int n = kInstrumentLayout[i].length;
    double sig = 0, err = 0;
    for (int p = start[i]; p < start[i] + n; ++p) {
      const double d = design[p] - sampleAt(p);
      sig += double(design[p]) * design[p];
      err += d * d;
    }
    Measured& m = measured[i];
    m.snr = 10 * std::log10(sig / std::fmax(err, 1e-9));
    m.loopStart = m.loopEnd = m.wrapJump = 0;
    if (kInstrumentLayout[i].looped) {
      // The whole cycle loops; what matters is that the value the player reads after the
      // loop end, on the synthesised data, matches the loop start.
      m.loopStart = 0;
      m.loopEnd = n;
      m.wrapJump = std::abs(sampleAt(start[i] + n) - sampleAt(start[i]));
    }
    std::printf("%-10s length %5d  SNR %5.1f dB", kInstrumentLayout[i].name, n, m.snr);
    if (kInstrumentLayout[i].looped)
      std::printf("  loop %d..%d, wrap jump %d", m.loopStart, m.loopEnd, m.wrapJump);
    std::printf("\n");
  }
  if (!WriteWhole(dataDir + "/samples.sub", stream.data(), stream.size()))
    return Fail("cannot write " + dataDir + "/samples.sub");
  if (!table.empty()) {
    const std::string text = TableHeader(measured);
    if (!WriteWhole(table, text.data(), text.size())) return Fail("cannot write " + table);
  }
  return 0;
}
