// The display surface: a 640 x 480 screen in one of four pixel layouts, with a back
// buffer that the caller fills and then flips. Main thread only. Every call reports
// only success or failure; fallback and clean-up decisions are the caller's.
//
// Pixel layouts by bits per pixel, packed rows of 640 pixels, little-endian words:
//   15: 16-bit 0RRRRRGGGGGBBBBB    16: 16-bit RRRRRGGGGGGBBBBB
//   24: three bytes red, green, blue  32: 32-bit 0x00RRGGBB
#pragma once
#include "platform/window.h"

struct DisplayDevice;   // the display driver object
struct DisplaySurface;  // a surface of the flipping chain (primary or back buffer)

// Opens the default display; null when there is none.
DisplayDevice* CreateDisplayDevice();
// Takes the whole screen for the window (exclusive full screen).
bool TakeScreen(DisplayDevice* device, PlatformWindow* window);
// Sets the screen to width x height at 15, 16, 24 or 32 bits per pixel. Any other
// depth, or one the display does not offer, fails.
bool SetDisplayMode(DisplayDevice* device, int width, int height, int bitsPerPixel);
// Creates the visible primary surface with one attached back buffer, in the layout
// of the mode that was set.
DisplaySurface* CreateFlipChain(DisplayDevice* device);
// The back buffer attached to the primary surface; null on failure.
DisplaySurface* GetBackBuffer(DisplaySurface* primary);
// Asks the primary surface for its pixel format; only success matters.
bool QueryPixelFormat(DisplaySurface* primary);
// Releases a surface (primary or back buffer). Null is ignored.
void ReleaseSurface(DisplaySurface* surface);
// Gives the screen back to the desktop (normal, non-exclusive use of the window).
bool GiveBackScreen(DisplayDevice* device, PlatformWindow* window);
// Returns the desktop to the mode it had before SetDisplayMode.
bool RestoreDisplayMode(DisplayDevice* device);
// Releases the display object. Null is ignored.
void ReleaseDisplayDevice(DisplayDevice* device);

// Locks the whole surface for writing, waiting until it can be locked. Returns its
// memory (one contiguous run of 640 x 480 pixels of the mode's layout; content is what
// was last written there) or null on failure, for example a lost surface.
void* LockSurface(DisplaySurface* surface);
// Ends a LockSurface.
bool UnlockSurface(DisplaySurface* surface);
// Shows the back buffer, waiting until the display can take it (vertical sync).
bool FlipSurface(DisplaySurface* primary);
