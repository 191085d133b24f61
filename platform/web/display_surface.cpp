// The browser's display surface: the page's 640 x 480 canvas. The back buffer lives in the
// wasm heap in the layout of the mode that was set; a flip makes it the frame to show, and
// the page's animation-frame callback puts the last flipped frame into the canvas through
// webPresentFrame, so a frame reaches the screen once per animation frame (the browser's
// vertical sync). The page scales the canvas to the window keeping 4:3 with black bars.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "platform/display_surface.h"
#include "platform/memory.h"

struct DisplayDevice {
  int width, height, bitsPerPixel, bytesPerPixel;
};

struct DisplaySurface {
  bool primary;
  uint8_t* pixels;  // back buffer only, packed rows
  size_t bytes;
};

namespace {
constexpr int kCanvasWidth = 640, kCanvasHeight = 480;

// The one display of the page.
struct WebDisplayState {
  DisplayDevice device;
  DisplaySurface primary, back;
  bool deviceHeld, chainHeld;
  uint32_t* rgba;     // the canvas image: bytes red, green, blue, 255 per pixel
  size_t rgbaBytes;
  bool flipped;       // a frame was flipped since the last presentation
} WebDisplay;

inline uint32_t Widen5(uint32_t v) { return v << 3 | v >> 2; }
inline uint32_t Widen6(uint32_t v) { return v << 2 | v >> 4; }
// Red, green and blue as the canvas's little-endian RGBA word, fully opaque.
inline uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | b << 16 | g << 8 | r; }

// The back buffer in the canvas's layout.
void ConvertBackBuffer() {
  const uint8_t* p = WebDisplay.back.pixels;
  uint32_t* out = WebDisplay.rgba;
  const int count = WebDisplay.device.width * WebDisplay.device.height;
  switch (WebDisplay.device.bitsPerPixel) {
    case 15:
      for (int i = 0; i < count; ++i, p += 2) {
        const uint32_t w = p[0] | uint32_t{p[1]} << 8;
        out[i] = Rgba(Widen5(w >> 10 & 31), Widen5(w >> 5 & 31), Widen5(w & 31));
      }
      break;
    case 16:
      for (int i = 0; i < count; ++i, p += 2) {
        const uint32_t w = p[0] | uint32_t{p[1]} << 8;
        out[i] = Rgba(Widen5(w >> 11 & 31), Widen6(w >> 5 & 63), Widen5(w & 31));
      }
      break;
    case 24:
      for (int i = 0; i < count; ++i, p += 3) out[i] = Rgba(p[0], p[1], p[2]);
      break;
    default:  // 32: little-endian 0x00RRGGBB
      for (int i = 0; i < count; ++i, p += 4) out[i] = Rgba(p[2], p[1], p[0]);
      break;
  }
}
}  // namespace

EM_JS(int, WebCanvasExists, (), { return document.getElementById('canvas') ? 1 : 0; });

EM_JS(void, WebPutCanvas, (const uint32_t* rgba, int width, int height), {
  if (!Module.canvasContext)
    Module.canvasContext = document.getElementById('canvas').getContext('2d', {alpha: false});
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.canvasContext.putImageData(new ImageData(bytes, width, height), 0, 0);
});

DisplayDevice* CreateDisplayDevice() {
  if (WebDisplay.deviceHeld || !WebCanvasExists()) return nullptr;
  WebDisplay.device = DisplayDevice{};
  WebDisplay.deviceHeld = true;
  return &WebDisplay.device;
}

// The canvas is the page's; full screen is the viewer's choice (a control and the F key).
bool TakeScreen(DisplayDevice* device, PlatformWindow* window) { return device && window; }

bool SetDisplayMode(DisplayDevice* device, int width, int height, int bitsPerPixel) {
  if (!device || width != kCanvasWidth || height != kCanvasHeight) return false;
  int bytesPerPixel;
  switch (bitsPerPixel) {
    case 15:
    case 16: bytesPerPixel = 2; break;
    case 24: bytesPerPixel = 3; break;
    case 32: bytesPerPixel = 4; break;
    default: return false;
  }
  *device = DisplayDevice{width, height, bitsPerPixel, bytesPerPixel};
  return true;
}

DisplaySurface* CreateFlipChain(DisplayDevice* device) {
  if (!device || device->bytesPerPixel == 0 || WebDisplay.chainHeld) return nullptr;
  const size_t pixels = static_cast<size_t>(device->width) * device->height;
  const size_t bytes = pixels * device->bytesPerPixel;
  auto* back = static_cast<uint8_t*>(AllocatePages(bytes));
  auto* rgba = static_cast<uint32_t*>(back ? AllocatePages(pixels * 4) : nullptr);
  if (!rgba) {
    FreePages(back, bytes);
    return nullptr;
  }
  WebDisplay.back = DisplaySurface{false, back, bytes};
  WebDisplay.primary = DisplaySurface{true, nullptr, 0};
  WebDisplay.rgba = rgba;
  WebDisplay.rgbaBytes = pixels * 4;
  WebDisplay.flipped = false;
  WebDisplay.chainHeld = true;
  return &WebDisplay.primary;
}

DisplaySurface* GetBackBuffer(DisplaySurface* primary) {
  return primary && primary->primary && WebDisplay.chainHeld ? &WebDisplay.back : nullptr;
}

bool QueryPixelFormat(DisplaySurface* primary) { return primary && primary->primary; }

void ReleaseSurface(DisplaySurface* surface) {
  if (!surface || !WebDisplay.chainHeld) return;
  if (surface->primary) {
    // The canvas image goes with the primary surface.
    FreePages(WebDisplay.rgba, WebDisplay.rgbaBytes);
    WebDisplay.rgba = nullptr;
    WebDisplay.rgbaBytes = 0;
  } else {
    FreePages(surface->pixels, surface->bytes);
    surface->pixels = nullptr;
    surface->bytes = 0;
  }
  WebDisplay.flipped = false;
  if (!WebDisplay.rgba && !WebDisplay.back.pixels) WebDisplay.chainHeld = false;
}

bool GiveBackScreen(DisplayDevice* device, PlatformWindow* window) { return device && window; }

bool RestoreDisplayMode(DisplayDevice* device) {
  if (!device) return false;
  device->bitsPerPixel = device->bytesPerPixel = 0;
  return true;
}

void ReleaseDisplayDevice(DisplayDevice* device) {
  if (device == &WebDisplay.device) WebDisplay.deviceHeld = false;
}

void* LockSurface(DisplaySurface* surface) {
  return surface && !surface->primary ? surface->pixels : nullptr;
}

bool UnlockSurface(DisplaySurface* surface) { return surface && !surface->primary && surface->pixels; }

bool FlipSurface(DisplaySurface* primary) {
  if (!primary || !primary->primary || !WebDisplay.back.pixels || !WebDisplay.rgba) return false;
  WebDisplay.flipped = true;
  return true;
}

// Called by the page once per animation frame: puts the last flipped frame into the
// canvas. 1 when a frame was presented, 0 when none was flipped since the last call.
extern "C" EMSCRIPTEN_KEEPALIVE int webPresentFrame() {
  if (!WebDisplay.flipped || !WebDisplay.rgba || !WebDisplay.back.pixels) return 0;
  ConvertBackBuffer();
  WebPutCanvas(WebDisplay.rgba, WebDisplay.device.width, WebDisplay.device.height);
  WebDisplay.flipped = false;
  return 1;
}
