// The DirectSound device: the primary buffer set to the stream format, and the stream
// ring as a looping 65,536-byte secondary buffer whose play position and two-region
// locks are DirectSound's own. The cooperative level is taken for the main window. The
// calls take only what the calls before them gave (never null), but for the releases.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstring>

#include "platform/main_window.h"
#include "platform/sound_device.h"
#include "platform/win32/win32_window.h"

struct SoundDevice {
  IDirectSound* object;
  IDirectSoundBuffer* primary;
};

struct SoundStream {
  IDirectSoundBuffer* buffer;
};

namespace {
// The one device and stream of the process.
struct Win32SoundState {
  SoundDevice device;
  SoundStream stream;
} Ds;

// 44,100 Hz, 16-bit, stereo PCM.
WAVEFORMATEX StreamFormat = {WAVE_FORMAT_PCM, kSoundChannels, kSoundFrameRate,
                             kSoundFrameRate * kSoundBytesPerFrame, kSoundBytesPerFrame, 16, 0};

SoundStatus StatusOf(HRESULT result) {
  if (SUCCEEDED(result)) return SoundStatus::Ok;
  return result == DSERR_BUFFERLOST ? SoundStatus::Lost : SoundStatus::Failed;
}

// The two buffer descriptions, each with its real size (40 bytes on x86-64).
const DSBUFFERDESC PrimaryDescription = {sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, {}};
const DSBUFFERDESC StreamDescription = {sizeof(DSBUFFERDESC), DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2,
                                        kSoundRingBytes, 0, &StreamFormat, {}};
}  // namespace

SoundDevice* OpenSoundDevice() {
  if (Ds.device.object) return nullptr;
  IDirectSound* object = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &object, nullptr))) return nullptr;
  IDirectSoundBuffer* primary = nullptr;
  if (FAILED(object->SetCooperativeLevel(Win32WindowOf(MainWindow.handle), DSSCL_EXCLUSIVE)) ||
      FAILED(object->CreateSoundBuffer(&PrimaryDescription, &primary, nullptr))) {
    object->Release();
    return nullptr;
  }
  primary->SetFormat(&StreamFormat);  // the device may mix at another rate; the stream stays this
  Ds.device = SoundDevice{object, primary};
  return &Ds.device;
}

SoundStream* CreateSoundStream(SoundDevice* device) {
  if (!device || Ds.stream.buffer) return nullptr;
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(device->object->CreateSoundBuffer(&StreamDescription, &buffer, nullptr))) return nullptr;
  Ds.stream.buffer = buffer;
  // A new buffer's bytes are not promised to be zero.
  SoundLockedSpan whole;
  if (LockSoundStream(&Ds.stream, 0, kSoundRingBytes, &whole) == SoundStatus::Ok) {
    std::memset(whole.region1, 0, whole.size1);
    UnlockSoundStream(&Ds.stream, whole);
  }
  return &Ds.stream;
}

SoundStatus PlaySoundStream(SoundStream* stream) {
  return StatusOf(stream->buffer->Play(0, 0, DSBPLAY_LOOPING));
}

SoundStatus GetSoundPlayPosition(SoundStream* stream, uint32_t* playPosition) {
  DWORD play = 0;
  const SoundStatus status = StatusOf(stream->buffer->GetCurrentPosition(&play, nullptr));
  if (status == SoundStatus::Ok) *playPosition = play;
  return status;
}

SoundStatus LockSoundStream(SoundStream* stream, uint32_t offset, uint32_t bytes,
                            SoundLockedSpan* span) {
  // DirectSound itself refuses offsets and sizes outside the ring, and empty spans (a
  // failure that leaves the span empty, as the caller expects of a span of nothing).
  *span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  const SoundStatus status =
      StatusOf(stream->buffer->Lock(offset, bytes, &region1, &size1, &region2, &size2, 0));
  if (status == SoundStatus::Ok) *span = SoundLockedSpan{region1, size1, region2, size2};
  return status;
}

SoundStatus UnlockSoundStream(SoundStream* stream, const SoundLockedSpan& span) {
  if (!span.region1) return SoundStatus::Ok;  // an empty span holds no lock
  return StatusOf(stream->buffer->Unlock(span.region1, span.size1, span.region2, span.size2));
}

SoundStatus RestoreSoundStream(SoundStream* stream) {
  const SoundStatus status = StatusOf(stream->buffer->Restore());
  return status == SoundStatus::Ok ? StatusOf(stream->buffer->Play(0, 0, DSBPLAY_LOOPING)) : status;
}

void ReleaseSoundStream(SoundStream* stream) {
  if (!stream || !stream->buffer) return;
  stream->buffer->Release();
  stream->buffer = nullptr;
}

void CloseSoundDevice(SoundDevice* device) {
  if (!device || !device->object) return;
  device->primary->Release();
  device->object->Release();
  Ds.device = SoundDevice{nullptr, nullptr};
}
