// Inside the SDL backend: the SDL window behind a PlatformWindow.
#pragma once
#include <SDL.h>

#include "platform/window.h"

SDL_Window* SdlWindowOf(PlatformWindow* window);
