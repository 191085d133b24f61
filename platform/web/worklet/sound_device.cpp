// The audio worklet's sound device: the stream ring in the worklet's own memory, played by
// the worklet's render callback, which moves the play position on by what it takes.
#include <cstring>

#include "platform/sound_device.h"
#include "platform/sound_ring.h"
#include "platform/web/worklet/worklet_ring.h"

struct SoundDevice {
  int unused;
};

struct SoundStream {
  uint8_t ring[kSoundRingBytes];
  uint32_t playPosition;
  bool playing;
};

namespace {
// One device and one stream per worklet; the render callback runs on the same thread as
// the streaming passes, so nothing here needs a lock.
struct WorkletSoundState {
  SoundDevice device;
  SoundStream stream;
  bool deviceOpen, streamCreated;
} WorkletSound;
}  // namespace

SoundDevice* OpenSoundDevice() {
  if (WorkletSound.deviceOpen) return nullptr;
  WorkletSound.deviceOpen = true;
  return &WorkletSound.device;
}

SoundStream* CreateSoundStream(SoundDevice* device) {
  if (device != &WorkletSound.device || WorkletSound.streamCreated) return nullptr;
  SoundStream* stream = &WorkletSound.stream;
  std::memset(stream->ring, 0, sizeof stream->ring);
  stream->playPosition = 0;
  stream->playing = false;
  WorkletSound.streamCreated = true;
  return stream;
}

SoundStatus PlaySoundStream(SoundStream* stream) {
  if (stream != &WorkletSound.stream || !WorkletSound.streamCreated) return SoundStatus::Failed;
  stream->playing = true;
  return SoundStatus::Ok;
}

SoundStatus GetSoundPlayPosition(SoundStream* stream, uint32_t* playPosition) {
  if (stream != &WorkletSound.stream) return SoundStatus::Failed;
  *playPosition = stream->playPosition;
  return SoundStatus::Ok;
}

SoundStatus LockSoundStream(SoundStream* stream, uint32_t offset, uint32_t bytes,
                            SoundLockedSpan* span) {
  *span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  if (stream != &WorkletSound.stream) return SoundStatus::Failed;
  return SplitRingSpan(stream->ring, offset, bytes, span) ? SoundStatus::Ok : SoundStatus::Failed;
}

SoundStatus UnlockSoundStream(SoundStream* stream, const SoundLockedSpan&) {
  return stream == &WorkletSound.stream ? SoundStatus::Ok : SoundStatus::Failed;
}

// The worklet's output cannot go away while the worklet runs.
SoundStatus RestoreSoundStream(SoundStream* stream) {
  return stream == &WorkletSound.stream ? SoundStatus::Ok : SoundStatus::Failed;
}

void ReleaseSoundStream(SoundStream* stream) {
  if (stream != &WorkletSound.stream) return;
  stream->playing = false;
  WorkletSound.streamCreated = false;
}

void CloseSoundDevice(SoundDevice* device) {
  if (device == &WorkletSound.device) WorkletSound.deviceOpen = false;
}

void PlayWorkletRing(int16_t* out, uint32_t frames) {
  SoundStream& stream = WorkletSound.stream;
  if (!WorkletSound.streamCreated || !stream.playing) {
    std::memset(out, 0, frames * kSoundBytesPerFrame);
    return;
  }
  for (uint32_t left = frames; left > 0;) {
    const uint32_t bytes = left * kSoundBytesPerFrame;
    const uint32_t run = bytes < kSoundRingBytes - stream.playPosition ? bytes
                                                                         : kSoundRingBytes - stream.playPosition;
    std::memcpy(out, stream.ring + stream.playPosition, run);
    out += run / 2;
    left -= run / kSoundBytesPerFrame;
    stream.playPosition = (stream.playPosition + run) % kSoundRingBytes;
  }
}
