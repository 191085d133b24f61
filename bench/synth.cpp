// Start-up cost of the sample synthesiser on the stored parameter stream.
#include <benchmark/benchmark.h>

#include <vector>

#include "data/embedded_data.h"
#include "synth/synth.h"

// Measures repeated synthesis into one image buffer, and skips with an error when the parameter
// stream is not built in.
static void BM_SynthGenerateStoredStream(benchmark::State& state) {
  const EmbeddedFile* stream = FindEmbeddedFile("samples.sub");
  if (!stream) {
    state.SkipWithError("samples.sub is not built in");
    return;
  }
  // This is 1,048,576 bytes, as in the show. It is zeroed once, so later passes run over earlier
  // output.
  std::vector<uint8_t> image(1 << 20, 0);
  for (auto _ : state) {
    synthGenerate(stream->bytes, stream->size, image.data(), image.size());
    benchmark::DoNotOptimize(image.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(synthOutputSize(544)));
}
BENCHMARK(BM_SynthGenerateStoredStream)->Unit(benchmark::kMillisecond);
