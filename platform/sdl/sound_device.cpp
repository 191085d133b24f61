// The SDL sound device: the audio callback plays the stream ring from its play
// position and moves the position on; a device that went away is reopened on restore.
#include <SDL.h>

#include <atomic>
#include <cstring>

#include "platform/sound_device.h"
#include "platform/sound_ring.h"

struct SoundStream {
  uint8_t ring[kSoundRingBytes];
  std::atomic<uint32_t> playPosition{0};
  std::atomic<bool> playing{false};
  // Bumped (release) by every unlock and read (acquire) by the callback, so the
  // callback sees the bytes written before the unlock.
  std::atomic<uint32_t> unlocks{0};
};

struct SoundDevice {
  SDL_AudioDeviceID id = 0;
  std::atomic<SoundStream*> stream{nullptr};
};

namespace {
// One device and one stream per process, kept in place so the callback never sees
// them move and nothing is allocated.
struct SdlSoundState {
  SoundDevice device;
  SoundStream stream;
  bool deviceOpen = false, streamCreated = false;
} SdlSound;

// Runs on SDL's audio thread: copies the next `length` bytes of the ring from the
// play position (silence while not playing) and advances the position.
void FillAudio(void* userdata, Uint8* out, int length) {
  auto* device = static_cast<SoundDevice*>(userdata);
  SoundStream* stream = device->stream.load(std::memory_order_acquire);
  if (!stream || !stream->playing.load(std::memory_order_acquire)) {
    std::memset(out, 0, static_cast<size_t>(length));
    return;
  }
  stream->unlocks.load(std::memory_order_acquire);
  uint32_t position = stream->playPosition.load(std::memory_order_relaxed);
  uint32_t left = static_cast<uint32_t>(length);
  while (left > 0) {
    const uint32_t run = left < kSoundRingBytes - position ? left : kSoundRingBytes - position;
    std::memcpy(out, stream->ring + position, run);
    out += run;
    left -= run;
    position = (position + run) % kSoundRingBytes;
  }
  stream->playPosition.store(position, std::memory_order_release);
}

SDL_AudioDeviceID OpenOutput(SoundDevice* device) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kSoundFrameRate);
  want.format = AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(kSoundChannels);
  want.samples = 1024;
  want.callback = FillAudio;
  want.userdata = device;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the hardware takes.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

bool DeviceGone(const SoundStream* stream) {
  const SoundDevice& device = SdlSound.device;
  return stream != &SdlSound.stream || device.id == 0 ||
         SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED;
}
}  // namespace

SoundDevice* OpenSoundDevice() {
  if (SdlSound.deviceOpen || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SoundDevice* device = &SdlSound.device;
  device->stream.store(nullptr);
  device->id = OpenOutput(device);
  if (device->id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SdlSound.deviceOpen = true;
  return device;
}

SoundStream* CreateSoundStream(SoundDevice* device) {
  if (device != &SdlSound.device || SdlSound.streamCreated) return nullptr;
  SoundStream* stream = &SdlSound.stream;
  SDL_LockAudioDevice(device->id);
  std::memset(stream->ring, 0, sizeof stream->ring);
  stream->playPosition.store(0);
  stream->playing.store(false);
  device->stream.store(stream, std::memory_order_release);
  SDL_UnlockAudioDevice(device->id);
  SdlSound.streamCreated = true;
  return stream;
}

SoundStatus PlaySoundStream(SoundStream* stream) {
  if (stream != &SdlSound.stream || !SdlSound.streamCreated) return SoundStatus::Failed;
  if (DeviceGone(stream)) return SoundStatus::Lost;
  stream->playing.store(true, std::memory_order_release);
  SDL_PauseAudioDevice(SdlSound.device.id, 0);
  return SoundStatus::Ok;
}

SoundStatus GetSoundPlayPosition(SoundStream* stream, uint32_t* playPosition) {
  if (stream != &SdlSound.stream) return SoundStatus::Failed;
  if (DeviceGone(stream)) return SoundStatus::Lost;
  *playPosition = stream->playPosition.load(std::memory_order_acquire);
  return SoundStatus::Ok;
}

SoundStatus LockSoundStream(SoundStream* stream, uint32_t offset, uint32_t bytes,
                            SoundLockedSpan* span) {
  *span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  if (stream != &SdlSound.stream) return SoundStatus::Failed;
  if (DeviceGone(stream)) return SoundStatus::Lost;
  return SplitRingSpan(stream->ring, offset, bytes, span) ? SoundStatus::Ok : SoundStatus::Failed;
}

SoundStatus UnlockSoundStream(SoundStream* stream, const SoundLockedSpan&) {
  if (stream != &SdlSound.stream) return SoundStatus::Failed;
  stream->unlocks.fetch_add(1, std::memory_order_release);
  return SoundStatus::Ok;
}

SoundStatus RestoreSoundStream(SoundStream* stream) {
  if (stream != &SdlSound.stream) return SoundStatus::Failed;
  if (!DeviceGone(stream)) return SoundStatus::Ok;
  SoundDevice* device = &SdlSound.device;
  if (device->id != 0) SDL_CloseAudioDevice(device->id);
  device->id = OpenOutput(device);
  if (device->id == 0) return SoundStatus::Lost;
  if (stream->playing.load()) SDL_PauseAudioDevice(device->id, 0);
  return SoundStatus::Ok;
}

void ReleaseSoundStream(SoundStream* stream) {
  if (stream != &SdlSound.stream || !SdlSound.streamCreated) return;
  SoundDevice* device = &SdlSound.device;
  if (device->id != 0) {
    SDL_PauseAudioDevice(device->id, 1);
    SDL_LockAudioDevice(device->id);
  }
  stream->playing.store(false);
  device->stream.store(nullptr);
  if (device->id != 0) SDL_UnlockAudioDevice(device->id);
  SdlSound.streamCreated = false;
}

void CloseSoundDevice(SoundDevice* device) {
  if (device != &SdlSound.device || !SdlSound.deviceOpen) return;
  if (device->id != 0) SDL_CloseAudioDevice(device->id);
  device->id = 0;
  SdlSound.deviceOpen = false;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
