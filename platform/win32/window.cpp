// The Win32 window: registered and created as the show's focus window and shown at once
// (a window never shown gets no keys and is not drawn); one message handled per poll.
#include <windows.h>

#include "platform/win32/win32_window.h"
#include "platform/window.h"

namespace {
struct Win32WindowState {
  HWND window;
  // What the window procedure saw during the current poll's dispatch: the one event the
  // poll reports, Other unless a key, close or destroy message came. A message can send
  // others on the way (alt+F4 sends WM_SYSCOMMAND, which sends WM_CLOSE).
  WindowEvent seen;
} Win32Window;

void See(WindowEventType type, uint32_t key) { Win32Window.seen = WindowEvent{type, key}; }

LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      See(WindowEventType::Destroyed, 0);
      return 0;
    case WM_CLOSE:
      See(WindowEventType::CloseRequest, 0);  // the window is not destroyed
      return 0;
    case WM_KEYDOWN:
      See(WindowEventType::KeyDown, static_cast<uint32_t>(wParam));
      if (wParam == VK_ESCAPE) return 0;
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

PlatformWindow* OpenPlatformWindow(const char* title) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MessageProc;
  windowClass.hInstance = instance;
  windowClass.lpszMenuName = title;
  windowClass.lpszClassName = title;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, title, title, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                nullptr, instance, nullptr);
  if (window) ShowWindow(window, SW_SHOWNORMAL);
  Win32Window.window = window;
  return reinterpret_cast<PlatformWindow*>(window);
}

bool PollWindowEvent(WindowEvent* event) {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return false;
  Win32Window.seen = WindowEvent{WindowEventType::Other, 0};
  if (message.hwnd == Win32Window.window) {
    GetMessageA(&message, Win32Window.window, 0, 0);
  } else {
    // A message for no window or another window of the thread: the filtered wait would
    // never return it, so it is taken unfiltered instead of stalling the frame loop.
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
  TranslateMessage(&message);
  DispatchMessageA(&message);
  *event = Win32Window.seen;
  return true;
}

void ShowPointer(bool visible) { ShowCursor(visible ? TRUE : FALSE); }
