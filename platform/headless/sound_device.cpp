// Headless sound device: the ring sits in memory, its play position moves only when
// the caller advances it; open, create, play, lock and restore failures and device
// loss can be injected.
#include "platform/headless/headless.h"
#include "platform/sound_device.h"
#include "platform/sound_ring.h"

#include <cstring>

// Models a sound stream as a memory ring plus flags in Headless.sound, with no audio thread behind
// it. Open, create and play set the flags in turn, and the caller then writes through locked spans
// and moves the play position with HeadlessAdvanceSound. While `lost` is set, play, position and
// lock calls on a stream report Lost, until a restore succeeds.
struct SoundDevice {
  int unused;
};
struct SoundStream {
  int unused;
};

namespace {
SoundDevice headlessSoundDevice;
SoundStream headlessStream;
}  // namespace

SoundDevice* OpenSoundDevice() {
  if (Headless.sound.failOpen) return nullptr;
  Headless.sound.deviceOpen = true;
  return &headlessSoundDevice;
}

SoundStream* CreateSoundStream(SoundDevice* device) {
  if (!device || Headless.sound.failCreate) return nullptr;
  // A new stream starts silent at position 0, whatever an earlier one left in the ring.
  std::memset(Headless.sound.ring, 0, sizeof Headless.sound.ring);
  Headless.sound.playPosition = 0;
  Headless.sound.streamCreated = true;
  return &headlessStream;
}

SoundStatus PlaySoundStream(SoundStream* stream) {
  // An injected failure wins over loss here; LockSoundStream tests loss first, so with both set it
  // reports Lost.
  if (!stream || Headless.sound.failPlay) return SoundStatus::Failed;
  if (Headless.sound.lost) return SoundStatus::Lost;
  Headless.sound.playing = true;
  return SoundStatus::Ok;
}

SoundStatus GetSoundPlayPosition(SoundStream* stream, uint32_t* playPosition) {
  if (!stream) return SoundStatus::Failed;
  // The caller's position is left unwritten on this path.
  if (Headless.sound.lost) return SoundStatus::Lost;
  *playPosition = Headless.sound.playPosition.load();
  return SoundStatus::Ok;
}

SoundStatus LockSoundStream(SoundStream* stream, uint32_t offset, uint32_t bytes,
                            SoundLockedSpan* span) {
  *span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  if (!stream) return SoundStatus::Failed;
  if (Headless.sound.lost) return SoundStatus::Lost;
  if (Headless.sound.failLock) return SoundStatus::Failed;
  // The span points straight into the ring, so bytes are in place as soon as they are written and
  // unlocking has nothing to copy.
  return SplitRingSpan(Headless.sound.ring, offset, bytes, span) ? SoundStatus::Ok
                                                                 : SoundStatus::Failed;
}

SoundStatus UnlockSoundStream(SoundStream* stream, const SoundLockedSpan&) {
  return stream ? SoundStatus::Ok : SoundStatus::Failed;
}

SoundStatus RestoreSoundStream(SoundStream* stream) {
  if (!stream) return SoundStatus::Failed;
  // Counts refused attempts too, so retries during a lasting loss can be seen.
  ++Headless.sound.restores;
  if (Headless.sound.restoreFails) return SoundStatus::Lost;
  // `playing` is untouched by loss and restore, so a stream that was playing moves on again
  // without another play call.
  Headless.sound.lost = false;
  return SoundStatus::Ok;
}

void ReleaseSoundStream(SoundStream* stream) {
  if (!stream) return;
  // The ring and play position keep their last values until the next create.
  Headless.sound.playing = false;
  Headless.sound.streamCreated = false;
}

void CloseSoundDevice(SoundDevice* device) {
  if (device) Headless.sound.deviceOpen = false;
}

void HeadlessAdvanceSound(uint32_t bytes) {
  if (!Headless.sound.playing || Headless.sound.lost) return;
  uint32_t position = Headless.sound.playPosition.load();
  // A failed exchange reloads `position`, so the sum is redone from the current value. In a
  // 65,536-byte ring, 65,000 plus 1,000 wraps to 464.
  while (!Headless.sound.playPosition.compare_exchange_weak(
      position, (position + bytes) % kSoundRingBytes)) {
  }
}
