// The SDL window: created hidden, events taken one per poll, pointer shown or hidden.
#include <SDL.h>

#include <cstdlib>

#include "platform/sdl/sdl_window.h"
#include "platform/window.h"

bool InitSdlVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  // A driver the user named is taken as is. Otherwise only drivers of a real screen
  // whose server is announced: SDL would fall back to an invisible off-screen driver,
  // and the show would run where nobody can see it or stop it.
  if (std::getenv("SDL_VIDEODRIVER")) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const struct {
    const char* variable;
    const char* driver;
  } servers[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
  for (const auto& server : servers) {
    const char* value = std::getenv(server.variable);
    if (!value || !*value) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, server.driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

PlatformWindow* OpenPlatformWindow(const char* title) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0 || !InitSdlVideo()) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title, 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
  return reinterpret_cast<PlatformWindow*>(window);
}

SDL_Window* SdlWindowOf(PlatformWindow* window) {
  return reinterpret_cast<SDL_Window*>(window);
}

bool PollWindowEvent(WindowEvent* event) {
  SDL_Event e;
  if (!SDL_WasInit(SDL_INIT_EVENTS) || SDL_PollEvent(&e) == 0) return false;
  switch (e.type) {
    case SDL_KEYDOWN:
      // SDL's key code of Escape is the same 0x1B; no other key has that code.
      *event = WindowEvent{WindowEventType::KeyDown, static_cast<uint32_t>(e.key.keysym.sym)};
      break;
    case SDL_QUIT:
      *event = WindowEvent{WindowEventType::CloseRequest, 0};
      break;
    case SDL_WINDOWEVENT:
      *event = WindowEvent{e.window.event == SDL_WINDOWEVENT_CLOSE ? WindowEventType::CloseRequest
                                                                   : WindowEventType::Other,
                           0};
      break;
    default:
      *event = WindowEvent{WindowEventType::Other, 0};
      break;
  }
  return true;
}

void ShowPointer(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
