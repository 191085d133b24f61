// Inside the Win32 backend: the window handle behind a PlatformWindow.
#pragma once
#include <windows.h>

#include "platform/window.h"

inline HWND Win32WindowOf(PlatformWindow* window) { return reinterpret_cast<HWND>(window); }
