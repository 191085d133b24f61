// The DirectDraw display surface (first interface version): exclusive full screen, a
// primary surface with one back buffer in video memory, lock, unlock and flip. Where the
// driver has no 24-bit mode, 24 bits are offered on a 32-bit mode; where a locked
// surface's rows are not packed, or 24 bits are widened, the caller writes a buffer of
// packed rows that the unlock copies into the surface. The calls take only what the calls
// before them gave (never null), but for the releases.
#include <windows.h>
#include <ddraw.h>

#include <cstring>

#include "platform/display_surface.h"
#include "platform/memory.h"
#include "platform/win32/win32_window.h"

struct DisplayDevice {
  IDirectDraw* object;
};

struct DisplaySurface {
  IDirectDrawSurface* surface;
};

namespace {
constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kPackedBytes = size_t{kWidth} * kHeight * 4;  // the largest layout

// The one display of the process.
struct Win32DisplayState {
  DisplayDevice device;
  DisplaySurface primary, back;
  int bytesPerPixel;     // of the layout the caller writes: 2, 3 or 4
  bool widen24;          // 24-bit layout shown on a 32-bit mode
  uint8_t* packed;       // the caller's rows when they cannot go straight to the surface
  uint8_t* locked;       // the surface memory of the lock in progress
  LONG lockedPitch;
  bool throughPacked;    // the lock in progress handed out `packed`
} Dd;

// A record whose size field is its real size: a surface description is 120 bytes on
// x86-64 (108 on 32-bit x86, where the pointer in it is 4 bytes), a pixel format 32.
#ifdef _WIN64
static_assert(sizeof(DDSURFACEDESC) == 120);
#endif
static_assert(sizeof(DDPIXELFORMAT) == 32);
template <class Record>
Record Sized() {
  Record record;
  std::memset(&record, 0, sizeof record);
  record.dwSize = sizeof record;
  return record;
}

// The primary surface with one back buffer, in video memory.
DDSURFACEDESC FlipChainDescription = {
    sizeof(DDSURFACEDESC), DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 0, 0, {0}, 1, {0}, 0, 0, nullptr, {},
    {}, {}, {}, {}, {DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY}};

// Copies the packed rows into the locked surface at its pitch, widening 24 to 32 bits.
void CopyPacked() {
  const size_t rowBytes = size_t{kWidth} * Dd.bytesPerPixel;
  const uint8_t* in = Dd.packed;
  uint8_t* out = Dd.locked;
  for (int y = 0; y < kHeight; ++y, in += rowBytes, out += Dd.lockedPitch) {
    if (!Dd.widen24) {
      std::memcpy(out, in, rowBytes);
      continue;
    }
    const uint8_t* rgb = in;
    for (int x = 0; x < kWidth; ++x, rgb += 3) {
      // Red first in memory becomes 0x00RRGGBB.
      const uint32_t pixel = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      std::memcpy(out + 4 * x, &pixel, 4);
    }
  }
}
}  // namespace

DisplayDevice* CreateDisplayDevice() {
  if (Dd.device.object) return nullptr;
  IDirectDraw* object = nullptr;
  if (FAILED(DirectDrawCreate(nullptr, &object, nullptr))) return nullptr;
  Dd.device.object = object;
  return &Dd.device;
}

bool TakeScreen(DisplayDevice* device, PlatformWindow* window) {
  return SUCCEEDED(device->object->SetCooperativeLevel(Win32WindowOf(window),
                                                       DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
}

bool SetDisplayMode(DisplayDevice* device, int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  IDirectDraw* object = device->object;
  Dd.bytesPerPixel = (bitsPerPixel + 7) / 8;
  Dd.widen24 = false;
  if (SUCCEEDED(object->SetDisplayMode(width, height, bitsPerPixel))) return true;
  // No current driver has a 24-bit mode: the 24-bit layout is widened onto 32 bits.
  if (bitsPerPixel == 24 && SUCCEEDED(object->SetDisplayMode(width, height, 32))) {
    Dd.widen24 = true;
    return true;
  }
  return false;
}

DisplaySurface* CreateFlipChain(DisplayDevice* device) {
  IDirectDrawSurface* surface = nullptr;
  if (FAILED(device->object->CreateSurface(&FlipChainDescription, &surface, nullptr))) return nullptr;
  // Taken once and kept until the process ends, like the show's other blocks.
  if (!Dd.packed) Dd.packed = static_cast<uint8_t*>(AllocatePages(kPackedBytes));
  if (!Dd.packed) {
    surface->Release();
    return nullptr;
  }
  Dd.primary.surface = surface;
  return &Dd.primary;
}

DisplaySurface* GetBackBuffer(DisplaySurface* primary) {
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* back = nullptr;
  if (FAILED(primary->surface->GetAttachedSurface(&caps, &back))) return nullptr;
  Dd.back.surface = back;
  return &Dd.back;
}

bool QueryPixelFormat(DisplaySurface* primary) {
  DDPIXELFORMAT format = Sized<DDPIXELFORMAT>();  // what it tells is not used
  return SUCCEEDED(primary->surface->GetPixelFormat(&format));
}

void ReleaseSurface(DisplaySurface* surface) {
  if (!surface || !surface->surface) return;
  surface->surface->Release();
  surface->surface = nullptr;
}

bool GiveBackScreen(DisplayDevice* device, PlatformWindow* window) {
  return SUCCEEDED(device->object->SetCooperativeLevel(Win32WindowOf(window), DDSCL_NORMAL));
}

bool RestoreDisplayMode(DisplayDevice* device) {
  Dd.bytesPerPixel = 0;
  Dd.widen24 = false;
  return SUCCEEDED(device->object->RestoreDisplayMode());
}

void ReleaseDisplayDevice(DisplayDevice* device) {
  if (!device || !device->object) return;
  device->object->Release();
  device->object = nullptr;
}

void* LockSurface(DisplaySurface* surface) {
  DDSURFACEDESC description = Sized<DDSURFACEDESC>();
  if (FAILED(surface->surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr))) return nullptr;
  Dd.locked = static_cast<uint8_t*>(description.lpSurface);
  Dd.lockedPitch = description.lPitch;
  Dd.throughPacked = Dd.widen24 || description.lPitch != LONG{kWidth} * Dd.bytesPerPixel;
  return Dd.throughPacked ? Dd.packed : Dd.locked;
}

bool UnlockSurface(DisplaySurface* surface) {
  if (Dd.throughPacked) CopyPacked();
  return SUCCEEDED(surface->surface->Unlock(nullptr));
}

bool FlipSurface(DisplaySurface* primary) {
  return SUCCEEDED(primary->surface->Flip(nullptr, DDFLIP_WAIT));
}
