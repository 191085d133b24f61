// The audio worklet's program: its own instance of the player on the worklet's sound
// device. The worklet's processor calls these exports: the page's module image is copied to
// soundImage, then soundInit, soundStart and soundStop as the page's show calls playerInit,
// playerStart and playerStop, and soundProcess for every render quantum, which plays the
// ring and runs a streaming pass for every 20 ms of sound played, as the streaming thread
// does after each of its 20 ms sleeps.
#include <cstdint>

#include "platform/sound_device.h"
#include "platform/web/worklet/worklet_ring.h"
#include "player/player.h"

namespace {
constexpr uint32_t kModuleImageBytes = 1u << 20;
constexpr uint32_t kPassFrames = kSoundFrameRate / 50;  // 20 ms of sound
constexpr uint32_t kMostFrames = 4096;                  // per soundProcess call

struct WorkletState {
  uint8_t image[kModuleImageBytes];
  int16_t heard[kMostFrames * 2];
  uint32_t framesSincePass;
  bool open;
} Worklet;
}  // namespace

extern "C" {

__attribute__((export_name("soundImage"))) uint8_t* soundImage() { return Worklet.image; }
__attribute__((export_name("soundImageBytes"))) uint32_t soundImageBytes() { return kModuleImageBytes; }

// 1 when the player streams (silence until soundStart).
__attribute__((export_name("soundInit"))) int soundInit() {
  Worklet.open = playerInit(Worklet.image, kModuleImageBytes) == kPlayerInitOk;
  Worklet.framesSincePass = 0;
  return Worklet.open ? 1 : 0;
}

__attribute__((export_name("soundStart"))) void soundStart(uint32_t order) { playerStart(order); }
__attribute__((export_name("soundStop"))) void soundStop() { playerStop(); }

__attribute__((export_name("soundShutdown"))) void soundShutdown() {
  playerShutdown();
  Worklet.open = false;
}

// Plays `frames` (at most 4096) frames and returns them, 16-bit stereo, left first.
__attribute__((export_name("soundProcess"))) const int16_t* soundProcess(uint32_t frames) {
  if (frames > kMostFrames) frames = kMostFrames;
  PlayWorkletRing(Worklet.heard, frames);
  if (Worklet.open) {
    for (Worklet.framesSincePass += frames; Worklet.framesSincePass >= kPassFrames;
         Worklet.framesSincePass -= kPassFrames) {
      playerStreamPass();
    }
  }
  return Worklet.heard;
}
}
