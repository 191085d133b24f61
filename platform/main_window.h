// The main window record: the handle the display takes for the full screen and the
// quit flag the window's inputs set (app/window_input.h). Main thread only.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct MainWindowState {
  PlatformWindow* handle;  // null when there is no window system; not checked
  int32_t quitFlag;        // 0 at start, 1 once the user asked to quit; never reset
};

extern MainWindowState MainWindow;

// The class name of the show's one window.
constexpr const char* kMainWindowClass = "ikkunanimi";
