// Display set-up with its depth fallback and its single clean-up path, and teardown.
#include "display/display.h"

#include <initializer_list>

#include "platform/debug_output.h"
#include "platform/main_window.h"
#include "platform/memory.h"

// Acquires the screen in stages and records each resource here as soon as it is obtained. Once the
// device exists, any failing stage goes through Fail, which releases what the non-null members
// hold and returns 1. ReleaseDisplay takes the same path at shutdown; since released members are
// set to null, calling it after a failed InitDisplay releases nothing twice.
DisplayState Display;

namespace {
// Releases what is held, in the order back buffer, primary, display object (after
// giving the screen back), FrameImage, forgetting each.
void ReleaseHeld() {
  if (Display.backBuffer) {
    ReleaseSurface(Display.backBuffer);
    Display.backBuffer = nullptr;
  }
  if (Display.primary) {
    ReleaseSurface(Display.primary);
    Display.primary = nullptr;
  }
  if (Display.device) {
    // The screen and the display mode are given back through the device, so both calls must come
    // before its release.
    GiveBackScreen(Display.device, MainWindow.handle);
    RestoreDisplayMode(Display.device);
    ReleaseDisplayDevice(Display.device);
    Display.device = nullptr;
  }
  if (Display.frameImage) {
    FreePages(Display.frameImage, Display.frameImageBytes);
    Display.frameImage = nullptr;
    Display.frameImageBytes = 0;
  }
}

int32_t Fail() {
  DebugOutput("DDraw Error");
  ReleaseHeld();
  return 1;
}

bool TryMode(int32_t width, int32_t height, int32_t depth) {
  Display.depth = depth;  // recorded before the attempt
  return SetDisplayMode(Display.device, width, height, depth);
}

bool SetModeForDepth(int32_t width, int32_t height, int32_t depth) {
  switch (depth) {
    case 15:
    case 16:
    case 24:
    case 32:
      return TryMode(width, height, depth);
    default:
      // A depth not listed above, such as 8, tries these in turn; Display.depth ends as the first
      // one accepted, or 15 if all fail. A listed depth gets one attempt and no fallback.
      for (int32_t fallback : {32, 24, 16, 15}) {
        if (TryMode(width, height, fallback)) return true;
      }
      return false;
  }
}
}  // namespace

int32_t InitDisplay(int32_t width, int32_t height, int32_t depth) {
  Display.device = CreateDisplayDevice();
  if (!Display.device) return 1;  // nothing exists yet: no message
  if (!TakeScreen(Display.device, MainWindow.handle)) return Fail();
  if (!SetModeForDepth(width, height, depth)) return Fail();
  Display.primary = CreateFlipChain(Display.device);
  if (!Display.primary) return Fail();
  Display.backBuffer = GetBackBuffer(Display.primary);
  if (!Display.backBuffer) return Fail();
  if (!QueryPixelFormat(Display.primary)) return Fail();
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  Display.frameImage = static_cast<uint32_t*>(AllocatePages(bytes));
  if (!Display.frameImage) return Fail();
  // Stored because FreePages needs the size again at release.
  Display.frameImageBytes = bytes;
  return 0;
}

void ReleaseDisplay() { ReleaseHeld(); }
