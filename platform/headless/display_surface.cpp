// Headless display surface: a back buffer in memory, offered depths and failures set by
// the caller, set-up and teardown calls logged in order.
#include <algorithm>
#include <string>

#include "platform/display_surface.h"
#include "platform/headless/headless.h"

// Answers the display calls from the failure switches and offered depths in Headless.display, and
// records there what is held, set and counted. The handles are addresses of static objects, so
// creating and releasing them only changes flags and counts. A mode must be set before the flip
// chain can be created. Set-up and teardown calls go to one ordered log, while locks, unlocks and
// flips are only counted.
struct DisplayDevice {
  int unused;
};
struct DisplaySurface {
  bool primary;
};

namespace {
DisplayDevice headlessDevice;
DisplaySurface headlessPrimary{true};
DisplaySurface headlessBack{false};

// Logs before handing `ok` back, so refused calls appear in the order too, and a caller can log
// and test in one expression.
bool Log(const char* call, bool ok) {
  Headless.calls.emplace_back(call);
  return ok;
}
}  // namespace

DisplayDevice* CreateDisplayDevice() {
  if (!Log("CreateDisplayDevice", !Headless.display.failCreateDevice)) return nullptr;
  Headless.display.deviceHeld = true;
  return &headlessDevice;
}

bool TakeScreen(DisplayDevice* device, PlatformWindow*) {
  if (!Log("TakeScreen", device && !Headless.display.failTakeScreen)) return false;
  Headless.display.screenTaken = true;
  return true;
}

bool SetDisplayMode(DisplayDevice* device, int width, int height, int bitsPerPixel) {
  // Written before the checks, so a caller that tries 32 and then 16 leaves an entry for each
  // attempt, failed or not.
  Headless.calls.push_back("SetDisplayMode " + std::to_string(bitsPerPixel));
  const auto& offered = Headless.display.depthsOffered;
  if (!device || width != 640 || height != 480 ||
      std::find(offered.begin(), offered.end(), bitsPerPixel) == offered.end()) {
    return false;
  }
  Headless.display.depth = bitsPerPixel;
  return true;
}

DisplaySurface* CreateFlipChain(DisplayDevice* device) {
  // Depth is 0 until SetDisplayMode succeeds and again after RestoreDisplayMode, so a chain asked
  // for outside that span is refused.
  if (!Log("CreateFlipChain", device && Headless.display.depth != 0 &&
                                  !Headless.display.failCreateFlipChain)) {
    return nullptr;
  }
  ++Headless.display.surfacesHeld;
  return &headlessPrimary;
}

DisplaySurface* GetBackBuffer(DisplaySurface* primary) {
  if (!Log("GetBackBuffer", primary && !Headless.display.failGetBackBuffer)) return nullptr;
  // Counts apart from the primary: a chain plus its back buffer makes 2, and only releasing both
  // brings it back to 0.
  ++Headless.display.surfacesHeld;
  return &headlessBack;
}

bool QueryPixelFormat(DisplaySurface* primary) {
  return Log("QueryPixelFormat", primary && !Headless.display.failQueryPixelFormat);
}

void ReleaseSurface(DisplaySurface* surface) {
  if (!surface) return;
  Log(surface->primary ? "ReleaseSurface primary" : "ReleaseSurface back", true);
  --Headless.display.surfacesHeld;
}

bool GiveBackScreen(DisplayDevice* device, PlatformWindow*) {
  if (!Log("GiveBackScreen", device != nullptr)) return false;
  Headless.display.screenTaken = false;
  return true;
}

bool RestoreDisplayMode(DisplayDevice* device) {
  if (!Log("RestoreDisplayMode", device != nullptr)) return false;
  Headless.display.depth = 0;
  return true;
}

void ReleaseDisplayDevice(DisplayDevice* device) {
  if (!device) return;
  Log("ReleaseDisplayDevice", true);
  Headless.display.deviceHeld = false;
}

void* LockSurface(DisplaySurface* surface) {
  // Raised before the check, so failed locks count as well.
  ++Headless.display.locks;
  if (!surface || Headless.display.failLock) return nullptr;
  // The block is sized for 32 bits per pixel; a 16-bit frame fills only the first 614,400 of its
  // 1,228,800 bytes.
  return Headless.display.backBuffer;
}

bool UnlockSurface(DisplaySurface* surface) {
  ++Headless.display.unlocks;
  return surface && !Headless.display.failUnlock;
}

bool FlipSurface(DisplaySurface* primary) {
  // Nothing is copied or cleared, so the flipped frame stays readable in backBuffer.
  ++Headless.display.flips;
  return primary && !Headless.display.failFlip;
}
