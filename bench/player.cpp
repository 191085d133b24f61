// Mixing speed of renderFrames over a 20-channel module busy on every channel, and over real
// songs that Debian packages ship (a 4-channel MOD of tecnoballz-data, ri-li-data's XMs of
// 26 and 32 channels), read as demo-play reads them; a song that is missing or does not
// load is reported with the reason.
#include "player/player.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "tools/files/file_io.h"
#include "song/module_load.h"
// The test module builder, compiled into this program as well.
#include "tests/player/module_builder.h"

namespace {

ModuleBuilder twentyChannels() {
  ModuleBuilder b;
  b.channels = 20;
  b.speed = 6;
  b.instruments.push_back(ModuleBuilder::simpleInstrument(sawtooth(4000), kSampleLoop, 1000, 4000));
  b.instruments.push_back(
      ModuleBuilder::simpleInstrument(sawtooth(3000), kSamplePingPong, 500, 2900));
  std::vector<uint8_t> wide(2 * 5000);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i * 37);
  b.instruments.push_back(
      ModuleBuilder::simpleInstrument(wide, kSample16Bit | kSampleLoop, 100, 5000));
  TestPattern pattern;
  for (int row = 0; row < 64; ++row) {
    TestRow r;
    for (uint8_t c = 0; c < 20; ++c) {
      if (row % 16 == c % 16)
        r.push_back(Note(c, static_cast<uint8_t>(30 + (c * 3 + row) % 40), 1 + c % 3));
      else if (row % 4 == 1)
        r.push_back(Cell(c).fx(kEffectVibrato, 0x34));
      else if (row % 4 == 3)
        r.push_back(Cell(c).fx(kEffectArpeggio, 0x37));
    }
    pattern.rows.push_back(r);
  }
  b.patterns.push_back(pattern);
  return b;
}

void BM_RenderTwentyChannels(benchmark::State& state) {
  TestPlayer t(twentyChannels());
  std::vector<int32_t> out(2 * kOutputRate);
  t.render(kOutputRate);  // every channel sounding
  uint64_t frames = 0;
  for (auto _ : state) {
    renderFrames(t.p(), out.data(), kOutputRate);
    benchmark::DoNotOptimize(out.data());
    frames += kOutputRate;
  }
  int active = 0;
  for (const ChannelState& ch : t.p().channels) active += ch.active;
  state.counters["voices"] = active;
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kOutputRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderTwentyChannels)->Unit(benchmark::kMillisecond);

// A whole minute of the song from its start per iteration, so that every pattern's mix of
// notes, slides and loops is in the figure, not only the first second.
void BM_RenderSongFile(benchmark::State& state, const char* path) {
  ModuleImage module;
  const std::string e = loadModuleFile(path, module);
  if (!e.empty()) {
    state.SkipWithError((e + " (the packaged songs are optional test data: scripts/install-deps)").c_str());
    return;
  }
  auto p = std::make_unique<PlayerState>();
  std::vector<uint8_t> image = module.bytes;
  std::vector<int32_t> out(2 * 4096);
  const uint32_t minute = 60 * kOutputRate;
  uint64_t frames = 0;
  int most = 0;
  for (auto _ : state) {
    state.PauseTiming();
    image = module.bytes;
    loadModule(*p, image.data(), image.size());
    startSong(*p, 0);
    state.ResumeTiming();
    for (uint32_t done = 0; done < minute; done += 4096) {
      renderFrames(*p, out.data(), 4096);
      benchmark::DoNotOptimize(out.data());
      int active = 0;
      for (const ChannelState& ch : p->channels) active += ch.active;
      most = std::max(most, active);
    }
    frames += minute;
  }
  state.counters["channels"] = module.song.channels;
  state.counters["most_voices"] = most;
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kOutputRate, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_RenderSongFile, tecnoballz_fridge_mod_4ch,
                  "/usr/share/games/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSongFile, rili_jeu1_xm_26ch, "/usr/share/games/ri-li/Ri-li/Sounds/jeu1.xm")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSongFile, rili_jeu2_xm_32ch, "/usr/share/games/ri-li/Ri-li/Sounds/jeu2.xm")
    ->Unit(benchmark::kMillisecond);

}  // namespace
