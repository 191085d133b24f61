// The stored song played offline by the player from its start, through its end, and once
// more from its restart order to its end again.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "synth/show_module.h"
#include "player/player.h"

namespace {

constexpr uint32_t kRequestFrames = 882;               // one stream pass
constexpr uint64_t kMostFrames = 20ull * 60 * 44100;   // a song that never ends is a fault

// Song passes as heard: each ends where the order goes back (the song's end).
struct Pass {
  uint64_t frames = 0;
  double sumSquares = 0;
  int32_t peak = 0;
};

TEST(StoredSong, PlaysToItsEndAndOnceMoreFromItsRestartOrder) {
  auto image = std::make_unique<uint8_t[]>(kModuleImageBytes);
  const ModuleImageReport report = BuildShowModuleImage(image.get());
  if (!report.moduleStored) GTEST_SKIP() << "data/ holds no music.mxm: there is no stored song";
  ASSERT_TRUE(report.samplesMade);
  auto player = std::make_unique<PlayerState>();
  ASSERT_TRUE(loadModule(*player, image.get(), kModuleImageBytes));
  const uint32_t restart = player->header.restartOrder;
  startSong(*player, 0);

  std::vector<int32_t> mix(2 * kRequestFrames);
  std::vector<int16_t> pcm(2 * kRequestFrames);
  std::vector<Pass> passes(1);
  uint32_t lastOrder = 0;
  for (uint64_t done = 0; passes.size() < 3 && done < kMostFrames; done += kRequestFrames) {
    renderFrames(*player, mix.data(), kRequestFrames);
    convertToPcm(mix.data(), pcm.data(), pcm.size());
    const uint32_t order = songPosition(*player).order;
    if (order < lastOrder) {
      EXPECT_EQ(order, restart) << "the song went back to another order than its restart order";
      passes.emplace_back();
    }
    lastOrder = order;
    Pass& pass = passes.back();
    pass.frames += kRequestFrames;
    for (int16_t v : pcm) {
      pass.sumSquares += double(v) * v;
      pass.peak = std::max<int32_t>(pass.peak, std::abs(v));
    }
  }
  ASSERT_EQ(passes.size(), 3u) << "the song did not reach its end twice in 20 minutes";
  for (int i = 0; i < 2; ++i) {
    const Pass& p = passes[i];
    EXPECT_GT(p.frames, 60u * 44100) << "pass " << i;
    const double rms = std::sqrt(p.sumSquares / (2.0 * p.frames));
    EXPECT_GT(rms, 300.0) << "pass " << i << " is nearly silent";
    EXPECT_LE(p.peak, kPcmLimit) << "pass " << i;
  }
  // From order 0 and from the restart order the song plays the same orders again.
  if (restart == 0) {
    EXPECT_NEAR(double(passes[1].frames), double(passes[0].frames), 44100.0);
  }
}

}  // namespace
