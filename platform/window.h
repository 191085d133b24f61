// The one window of the program and its events. Main thread only.
// The window starts hidden; the display surface takes it over for the full screen.
#pragma once
#include <cstdint>

struct PlatformWindow;  // opaque; one per process

enum class WindowEventType : uint32_t {
  KeyDown,       // a key was pressed; `key` tells which
  CloseRequest,  // the user asked to close the window (the window stays)
  Destroyed,     // the window is going away
  Other,         // anything else the window system reports
};

constexpr uint32_t kKeyEscape = 0x1B;  // `key` of the Escape key; other keys differ

struct WindowEvent {
  WindowEventType type;
  uint32_t key;  // KeyDown only
};

// Creates the hidden window with this title; null when there is no window system.
PlatformWindow* OpenPlatformWindow(const char* title);
// Takes the oldest waiting event, if any, into *event and returns true; returns false
// at once when nothing waits. Never blocks; takes at most one event per call.
bool PollWindowEvent(WindowEvent* event);
// Hides (false) or shows (true) the mouse pointer over the window.
void ShowPointer(bool visible);
