// The main window and its two inputs: Escape and a close request set the quit flag.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct MainWindowState {
  PlatformWindow* handle;  // null when there is no window system; not checked
  int32_t quitFlag;        // 0 at start, 1 once the user asked to quit; never reset
};

extern MainWindowState MainWindow;

// Creates the one window, hidden; the display takes it for the full screen.
void CreateMainWindow();
// Handles one window event: Escape and a close request set the quit flag, everything
// else (other keys, the destroy notice) changes nothing.
void WindowProc(const WindowEvent& event);
// Handles at most one waiting event; returns at once when none waits.
void PumpMessage();
