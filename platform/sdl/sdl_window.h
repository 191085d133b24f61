// Inside the SDL backend: the SDL window behind a PlatformWindow.
#pragma once
#include <SDL.h>

#include "platform/window.h"

// Starts (or takes another reference on) SDL video on a visible screen; false when
// there is none.
bool InitSdlVideo();

SDL_Window* SdlWindowOf(PlatformWindow* window);
