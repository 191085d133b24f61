// The sound device: a looping 65,536-byte stream ring of 44,100 Hz 16-bit signed
// stereo PCM (4 bytes per frame, left first, little-endian) played continuously.
// The caller writes new frames into the part that has already been played.
// Open, create, play and release: one thread at a time. Position, lock, unlock and
// restore: the one thread that streams. No call allocates once the stream exists.
#pragma once
#include <cstdint>

constexpr uint32_t kSoundRingBytes = 65536;  // 16,384 frames, about 371.5 ms
constexpr uint32_t kSoundFrameRate = 44100;
constexpr uint32_t kSoundChannels = 2;
constexpr uint32_t kSoundBytesPerFrame = 4;

struct SoundDevice;  // the opened output device
struct SoundStream;  // the stream ring on a device

enum class SoundStatus : uint32_t {
  Ok,
  Lost,    // the device went away; RestoreSoundStream, then rewrite what is needed
  Failed,  // any other failure
};

// The two parts of a locked span: the span runs from region1 to the ring's end and
// continues at region2 from the ring's start. Unused parts are null with size 0.
struct SoundLockedSpan {
  void* region1;
  uint32_t size1;
  void* region2;
  uint32_t size2;
};

// Opens the default output device at the stream format; null when there is none.
SoundDevice* OpenSoundDevice();
// Creates the stream ring on the device, all zero, not yet playing; null on failure.
SoundStream* CreateSoundStream(SoundDevice* device);
// Starts playing the ring in a loop from its current play position.
SoundStatus PlaySoundStream(SoundStream* stream);
// The byte offset (0..65535, a multiple of 4) that is being played now; readable at
// any time while the stream exists.
SoundStatus GetSoundPlayPosition(SoundStream* stream, uint32_t* playPosition);
// Locks `bytes` bytes (0..65536) starting at byte `offset` (0..65535) for writing.
// With offset 0 and bytes 65536 the whole ring is in region1. On failure *span is
// empty (both regions null, sizes 0).
SoundStatus LockSoundStream(SoundStream* stream, uint32_t offset, uint32_t bytes,
                            SoundLockedSpan* span);
// Ends a LockSoundStream; the span may be empty.
SoundStatus UnlockSoundStream(SoundStream* stream, const SoundLockedSpan& span);
// After Lost: reopens the output and keeps the stream looping (ring contents kept).
// Ok when the stream plays again; Lost while the device is still gone.
SoundStatus RestoreSoundStream(SoundStream* stream);
// Stops and releases the stream. Null is ignored.
void ReleaseSoundStream(SoundStream* stream);
// Closes the device; release its stream first. Null is ignored.
void CloseSoundDevice(SoundDevice* device);
