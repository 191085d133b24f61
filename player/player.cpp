// The sound stream: the streaming thread and playerInit, playerStart, playerStop, playerShutdown.
#include "player/player.h"

#include <cstring>

#include "platform/sound_device.h"
#include "platform/thread.h"

namespace {

constexpr uint32_t kPollMs = 20;
constexpr uint32_t kShutdownWaitMs = 1000;
constexpr uint32_t kSpanAlignBytes = 32;  // spans are whole 8-frame blocks
constexpr uint32_t kMixFrames = 65536;
constexpr int kLockAttempts = 4;  // a device that stays lost is left for the next pass

struct SoundOutput {
  SoundStream* stream;
  SoundDevice* device;
  std::atomic<uint32_t> stopFlag;
  PlatformThread* thread;
  SoundLockedSpan span;
  uint32_t playCursor;
  uint32_t writePosition;
  // Set by the thread around a render request, so that playerStop can wait for it.
  std::atomic<uint32_t> rendering;
  std::atomic<uint32_t> passes;
  PlayerState player;
  int32_t mixBuffer[kMixFrames * 2];
};

SoundOutput Sound;

void readPlayCursor() {
  if (GetSoundPlayPosition(Sound.stream, &Sound.playCursor) == SoundStatus::Lost) {
    RestoreSoundStream(Sound.stream);
    GetSoundPlayPosition(Sound.stream, &Sound.playCursor);  // on failure the old cursor holds
  }
}

// Clipped copy of the next values of the mix into one locked region.
const int32_t* convertRegion(const int32_t* mix, void* region, uint32_t bytes) {
  if (!region || bytes == 0) return mix;
  const size_t values = bytes / 2;
  int16_t pcm[512];
  auto* out = static_cast<uint8_t*>(region);
  for (size_t done = 0; done < values;) {
    const size_t n = values - done < 512 ? values - done : 512;
    convertToPcm(mix + done, pcm, n);
    std::memcpy(out + 2 * done, pcm, 2 * n);  // regions need not be 2-byte aligned
    done += n;
  }
  return mix + values;
}

}  // namespace

void playerStreamPass() {
  Sound.span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  uint32_t spanBytes = 0;
  for (int attempt = 1;; ++attempt) {
    readPlayCursor();
    const uint32_t target = Sound.playCursor & ~(kSpanAlignBytes - 1);
    spanBytes = (target - Sound.writePosition) % kSoundRingBytes;
    const SoundStatus status =
        LockSoundStream(Sound.stream, Sound.writePosition, spanBytes, &Sound.span);
    Sound.writePosition = target;
    if (status != SoundStatus::Lost || attempt == kLockAttempts) break;
    RestoreSoundStream(Sound.stream);  // the span just skipped stays unwritten
  }
  // The song keeps time even when nothing could be locked.
  // Sequentially consistent with playerStop: either this render sees the playing flag
  // cleared, or playerStop sees it under way and waits.
  Sound.rendering.store(1, std::memory_order_seq_cst);
  renderFrames(Sound.player, Sound.mixBuffer, spanBytes / kSoundBytesPerFrame);
  Sound.rendering.store(0, std::memory_order_release);
  const int32_t* mix = convertRegion(Sound.mixBuffer, Sound.span.region1, Sound.span.size1);
  convertRegion(mix, Sound.span.region2, Sound.span.size2);
  UnlockSoundStream(Sound.stream, Sound.span);
  Sound.passes.fetch_add(1, std::memory_order_release);
}

namespace {

void streamMain(void*) {
  while (Sound.stopFlag.load(std::memory_order_acquire) == 0) {
    SleepMilliseconds(kPollMs);
    playerStreamPass();
  }
}

bool openStream() {
  Sound.device = OpenSoundDevice();
  if (!Sound.device) return false;
  Sound.stream = CreateSoundStream(Sound.device);
  if (!Sound.stream) return false;
  SoundLockedSpan whole{};
  if (LockSoundStream(Sound.stream, 0, kSoundRingBytes, &whole) != SoundStatus::Ok) return false;
  if (whole.region1) std::memset(whole.region1, 0, whole.size1);
  if (whole.region2) std::memset(whole.region2, 0, whole.size2);
  if (UnlockSoundStream(Sound.stream, whole) != SoundStatus::Ok) return false;
  return PlaySoundStream(Sound.stream) == SoundStatus::Ok;
}

}  // namespace

int32_t playerInit(uint8_t* image, size_t imageBytes) {
  playerShutdown();  // a second init starts from a closed player
  std::memset(static_cast<void*>(&Sound), 0, sizeof Sound);
  loadModule(Sound.player, image, imageBytes);
  if (!openStream()) {
    playerShutdown();
    return 0;
  }
  Sound.thread = StartThread(streamMain, nullptr);  // without a thread the player stays silent
  return kPlayerInitOk;
}

void playerSetRules(PlayRules rules) { setRules(Sound.player, rules); }

void playerStart(uint32_t order) { startSong(Sound.player, order); }

void playerStop() {
  if (!Sound.player.playing.load(std::memory_order_relaxed)) return;
  stopSong(Sound.player);
  // A render request that saw the flag set may still run; wait for it so that a following
  // start does not rewrite the state under the mixer.
  for (uint32_t waited = 0;
       Sound.rendering.load(std::memory_order_seq_cst) && waited < kShutdownWaitMs; ++waited)
    SleepMilliseconds(1);
}

void playerShutdown() {
  Sound.stopFlag.fetch_add(1, std::memory_order_release);
  if (Sound.thread) {
    JoinThread(Sound.thread, kShutdownWaitMs);
    Sound.thread = nullptr;
  }
  if (Sound.stream) {
    ReleaseSoundStream(Sound.stream);
    Sound.stream = nullptr;
  }
  if (Sound.device) {
    CloseSoundDevice(Sound.device);
    Sound.device = nullptr;
  }
}

SongPosition playerPosition() { return songPosition(Sound.player); }

uint32_t playerStreamPasses() { return Sound.passes.load(std::memory_order_acquire); }
