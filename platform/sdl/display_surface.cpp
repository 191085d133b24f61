// The SDL display surface: the window goes full screen on the desktop (no video-mode
// switch); the back buffer lives in memory and each flip uploads it to a streaming
// texture of the mode's layout, scaled to the screen keeping 4:3 with black bars, and
// presents with vertical sync.
#include <SDL.h>

#include "platform/display_surface.h"
#include "platform/memory.h"
#include "platform/sdl/sdl_window.h"

struct DisplayDevice {
  SDL_Window* window = nullptr;
  int width = 0, height = 0, bytesPerPixel = 0;
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
};

struct DisplaySurface {
  DisplayDevice* device = nullptr;
  bool primary = false;
  SDL_Renderer* renderer = nullptr;  // primary only
  SDL_Texture* texture = nullptr;    // primary only
  DisplaySurface* back = nullptr;    // primary only
  uint8_t* pixels = nullptr;         // back buffer only, packed rows
  size_t bytes = 0;
};

namespace {
// The one display of the process; the display code above it holds at most one of each.
struct SdlDisplayState {
  DisplayDevice device;
  DisplaySurface primary, back;
  bool deviceHeld = false;
} Sdl;

Uint32 FormatOfDepth(int bitsPerPixel, int* bytesPerPixel) {
  switch (bitsPerPixel) {
    case 15: *bytesPerPixel = 2; return SDL_PIXELFORMAT_RGB555;
    case 16: *bytesPerPixel = 2; return SDL_PIXELFORMAT_RGB565;
    case 24: *bytesPerPixel = 3; return SDL_PIXELFORMAT_RGB24;  // bytes red, green, blue
    case 32: *bytesPerPixel = 4; return SDL_PIXELFORMAT_RGB888;  // 32-bit 0x00RRGGBB
    default: *bytesPerPixel = 0; return SDL_PIXELFORMAT_UNKNOWN;
  }
}
}  // namespace

DisplayDevice* CreateDisplayDevice() {
  if (Sdl.deviceHeld || !InitSdlVideo()) return nullptr;
  if (SDL_GetNumVideoDisplays() < 1) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  Sdl.device = DisplayDevice{};
  Sdl.deviceHeld = true;
  return &Sdl.device;
}

bool TakeScreen(DisplayDevice* device, PlatformWindow* window) {
  if (!device || !window) return false;
  device->window = SdlWindowOf(window);
  // The window is first given the whole screen itself: without a window manager the
  // full-screen request below changes only SDL's idea of its size, and the picture would be
  // scaled for the screen but cut to the window. With a window manager the request then
  // puts it above panels and docks. Both before it is shown, so the window never appears at
  // its own size.
  SDL_Rect screen;
  const int display = SDL_GetWindowDisplayIndex(device->window);
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) == 0) {
    SDL_SetWindowPosition(device->window, screen.x, screen.y);
    SDL_SetWindowSize(device->window, screen.w, screen.h);
  }
  if (SDL_SetWindowFullscreen(device->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  SDL_ShowWindow(device->window);
  SDL_RaiseWindow(device->window);
  return true;
}

bool SetDisplayMode(DisplayDevice* device, int width, int height, int bitsPerPixel) {
  if (!device || width <= 0 || height <= 0) return false;
  int bytesPerPixel;
  const Uint32 format = FormatOfDepth(bitsPerPixel, &bytesPerPixel);
  if (format == SDL_PIXELFORMAT_UNKNOWN) return false;
  device->width = width;
  device->height = height;
  device->bytesPerPixel = bytesPerPixel;
  device->format = format;
  return true;
}

DisplaySurface* CreateFlipChain(DisplayDevice* device) {
  if (!device || !device->window || device->format == SDL_PIXELFORMAT_UNKNOWN) return nullptr;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Renderer* renderer = SDL_CreateRenderer(device->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(device->window, -1, 0);
  if (!renderer) return nullptr;
  // Logical size keeps the aspect ratio and letterboxes the rest in the clear colour.
  SDL_Texture* texture = nullptr;
  if (SDL_RenderSetLogicalSize(renderer, device->width, device->height) == 0) {
    texture = SDL_CreateTexture(renderer, device->format, SDL_TEXTUREACCESS_STREAMING,
                                device->width, device->height);
  }
  const size_t bytes = static_cast<size_t>(device->width) * device->height * device->bytesPerPixel;
  uint8_t* pixels = texture ? static_cast<uint8_t*>(AllocatePages(bytes)) : nullptr;
  if (!pixels) {
    if (texture) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  Sdl.back = DisplaySurface{device, false, nullptr, nullptr, nullptr, pixels, bytes};
  Sdl.primary = DisplaySurface{device, true, renderer, texture, &Sdl.back, nullptr, 0};
  return &Sdl.primary;
}

DisplaySurface* GetBackBuffer(DisplaySurface* primary) {
  return primary && primary->primary ? primary->back : nullptr;
}

bool QueryPixelFormat(DisplaySurface* primary) {
  Uint32 format;
  return primary && primary->texture &&
         SDL_QueryTexture(primary->texture, &format, nullptr, nullptr, nullptr) == 0;
}

void ReleaseSurface(DisplaySurface* surface) {
  if (!surface) return;
  if (surface->primary) {
    if (surface->texture) SDL_DestroyTexture(surface->texture);
    if (surface->renderer) SDL_DestroyRenderer(surface->renderer);
    surface->texture = nullptr;
    surface->renderer = nullptr;
    surface->back = nullptr;
  } else {
    FreePages(surface->pixels, surface->bytes);
    surface->pixels = nullptr;
    surface->bytes = 0;
  }
}

bool GiveBackScreen(DisplayDevice* device, PlatformWindow* window) {
  if (!device || !window) return false;
  SDL_Window* sdlWindow = SdlWindowOf(window);
  const bool ok = SDL_SetWindowFullscreen(sdlWindow, 0) == 0;
  SDL_HideWindow(sdlWindow);
  return ok;
}

bool RestoreDisplayMode(DisplayDevice* device) {
  // The desktop mode was never changed; only the chosen layout is forgotten.
  if (!device) return false;
  device->format = SDL_PIXELFORMAT_UNKNOWN;
  device->bytesPerPixel = 0;
  return true;
}

void ReleaseDisplayDevice(DisplayDevice* device) {
  if (!device || !Sdl.deviceHeld) return;
  Sdl.deviceHeld = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* LockSurface(DisplaySurface* surface) {
  return surface && !surface->primary ? surface->pixels : nullptr;
}

bool UnlockSurface(DisplaySurface* surface) { return surface && !surface->primary && surface->pixels; }

bool FlipSurface(DisplaySurface* primary) {
  if (!primary || !primary->primary || !primary->back || !primary->back->pixels) return false;
  const DisplayDevice* device = primary->device;
  if (SDL_UpdateTexture(primary->texture, nullptr, primary->back->pixels,
                        device->width * device->bytesPerPixel) != 0) {
    return false;
  }
  SDL_SetRenderDrawColor(primary->renderer, 0, 0, 0, 255);
  SDL_RenderClear(primary->renderer);
  if (SDL_RenderCopy(primary->renderer, primary->texture, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(primary->renderer);
  return true;
}
