// The DirectSound device: the primary buffer set to the stream format, and the stream
// ring as a looping 65,536-byte secondary buffer whose play position and two-region
// locks are DirectSound's own. The cooperative level is taken for the main window.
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
  WAVEFORMATEX format;
} Ds;

SoundStatus StatusOf(HRESULT result) {
  if (SUCCEEDED(result)) return SoundStatus::Ok;
  return result == DSERR_BUFFERLOST ? SoundStatus::Lost : SoundStatus::Failed;
}

DSBUFFERDESC BufferDescription(DWORD flags, DWORD bytes, WAVEFORMATEX* format) {
  DSBUFFERDESC description;
  std::memset(&description, 0, sizeof description);
  description.dwSize = sizeof description;
  description.dwFlags = flags;
  description.dwBufferBytes = bytes;
  description.lpwfxFormat = format;
  return description;
}
}  // namespace

SoundDevice* OpenSoundDevice() {
  if (Ds.device.object) return nullptr;
  IDirectSound* object = nullptr;
  if (FAILED(DirectSoundCreate(nullptr, &object, nullptr)) || !object) return nullptr;
  IDirectSoundBuffer* primary = nullptr;
  DSBUFFERDESC description = BufferDescription(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
  if (FAILED(object->SetCooperativeLevel(Win32WindowOf(MainWindow.handle), DSSCL_EXCLUSIVE)) ||
      FAILED(object->CreateSoundBuffer(&description, &primary, nullptr)) || !primary) {
    object->Release();
    return nullptr;
  }
  WAVEFORMATEX& format = Ds.format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kSoundChannels;
  format.nSamplesPerSec = kSoundFrameRate;
  format.nAvgBytesPerSec = kSoundFrameRate * kSoundBytesPerFrame;
  format.nBlockAlign = kSoundBytesPerFrame;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  primary->SetFormat(&format);  // the device may mix at another rate; the stream stays this
  Ds.device = SoundDevice{object, primary};
  return &Ds.device;
}

SoundStream* CreateSoundStream(SoundDevice* device) {
  if (!device || Ds.stream.buffer) return nullptr;
  DSBUFFERDESC description = BufferDescription(DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2,
                                               kSoundRingBytes, &Ds.format);
  IDirectSoundBuffer* buffer = nullptr;
  if (FAILED(device->object->CreateSoundBuffer(&description, &buffer, nullptr)) || !buffer) {
    return nullptr;
  }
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
  if (!stream || !stream->buffer) return SoundStatus::Failed;
  return StatusOf(stream->buffer->Play(0, 0, DSBPLAY_LOOPING));
}

SoundStatus GetSoundPlayPosition(SoundStream* stream, uint32_t* playPosition) {
  if (!stream || !stream->buffer) return SoundStatus::Failed;
  DWORD play = 0;
  const SoundStatus status = StatusOf(stream->buffer->GetCurrentPosition(&play, nullptr));
  if (status == SoundStatus::Ok) *playPosition = play;
  return status;
}

SoundStatus LockSoundStream(SoundStream* stream, uint32_t offset, uint32_t bytes,
                            SoundLockedSpan* span) {
  *span = SoundLockedSpan{nullptr, 0, nullptr, 0};
  if (!stream || !stream->buffer || offset >= kSoundRingBytes || bytes > kSoundRingBytes) {
    return SoundStatus::Failed;
  }
  if (bytes == 0) return SoundStatus::Ok;  // DirectSound refuses empty locks; nothing is held
  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD size1 = 0, size2 = 0;
  const DWORD flags = bytes == kSoundRingBytes && offset == 0 ? DSBLOCK_ENTIREBUFFER : 0;
  const SoundStatus status =
      StatusOf(stream->buffer->Lock(offset, bytes, &region1, &size1, &region2, &size2, flags));
  if (status == SoundStatus::Ok) *span = SoundLockedSpan{region1, size1, region2, size2};
  return status;
}

SoundStatus UnlockSoundStream(SoundStream* stream, const SoundLockedSpan& span) {
  if (!stream || !stream->buffer) return SoundStatus::Failed;
  if (!span.region1) return SoundStatus::Ok;  // an empty span holds no lock
  return StatusOf(stream->buffer->Unlock(span.region1, span.size1, span.region2, span.size2));
}

SoundStatus RestoreSoundStream(SoundStream* stream) {
  if (!stream || !stream->buffer) return SoundStatus::Failed;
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
