// Module image set-up and the offline mixing-speed measurement of demo-bench.
#include "hosts/player_speed.h"

#include "synth/show_module.h"
#include "platform/memory.h"
#include "player/player.h"
#include "hosts/show_startup.h"

namespace {

uint8_t* Image = nullptr;
PlayerState Player;  // large: kept out of the stack

}  // namespace

bool BuildModuleImage() {
  Image = static_cast<uint8_t*>(AllocatePages(kModuleImageBytes));
  if (!Image) return false;
  BuildShowModuleImage(Image);
  return true;
}

double PlayerRealtimeFactor(int32_t seconds) {
  if (!Image || !loadModule(Player, Image, kModuleImageBytes)) return 0;
  startSong(Player, 0);
  constexpr uint32_t kChunk = 4096;  // frames per request, about the thread's 20 ms passes
  static int32_t mix[2 * kChunk];
  static int16_t pcm[2 * kChunk];
  const uint64_t frames = static_cast<uint64_t>(seconds) * kOutputRate;
  double start = ThreadCpuMicros();
  for (uint64_t done = 0; done < frames; done += kChunk) {
    renderFrames(Player, mix, kChunk);
    convertToPcm(mix, pcm, 2 * kChunk);
  }
  double cpu = (ThreadCpuMicros() - start) / 1e6;
  return cpu > 0 ? seconds / cpu : 0;
}
