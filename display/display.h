// The full-screen display: set-up and teardown of the 640 x 480 flipping surfaces and
// of FrameImage, and the per-frame presentation of FrameImage's band. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/display_surface.h"

// Everything the display holds; each item null or 0 when absent.
struct DisplayState {
  DisplayDevice* device;
  DisplaySurface* primary;
  DisplaySurface* backBuffer;
  int32_t depth;             // bits per pixel of the mode set: 15, 16, 24 or 32
  uint32_t* frameImage;      // 640 x 480 pixels 0x00RRGGBB, zero-filled when created
  size_t frameImageBytes;
};

extern DisplayState Display;

// Takes the screen for the main window at width x height with the depth (15, 16, 24 or
// 32 exactly; any other value tries 32, 24, 16, 15) and creates FrameImage. 0 on
// success. 1 on failure, with "DDraw Error" on the diagnostic channel once the display
// object existed, and nothing left held.
int32_t InitDisplay(int32_t width, int32_t height, int32_t depth);
// Releases everything InitDisplay holds and gives the desktop back. Safe after a failed
// InitDisplay and when called twice.
void ReleaseDisplay();
// Converts FrameImage rows 100..379 into the back buffer at the display depth, zeroes
// its border rows when its first word is nonzero, and flips. Failures are reported on
// the diagnostic channel and otherwise ignored.
void PresentFrame();
// The back buffer that ExpandCanvas(FrameImage, canvas) followed by PresentFrame gives, in
// one pass: each Canvas byte through PaletteTable straight into the display layout.
// FrameImage is neither read nor written.
void PresentCanvas(const uint8_t* canvas);
