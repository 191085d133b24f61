// Test support: a fresh headless platform with no window, display or quit request.
#pragma once
#include "app/shell.h"
#include "app/window_input.h"
#include "display/display.h"
#include "platform/headless/headless.h"

inline void FreshShell() {
  HeadlessReset();
  Display = DisplayState{};
  MainWindow = MainWindowState{};
  Shell = ShellState{};
}

inline WindowEvent Key(uint32_t key) { return WindowEvent{WindowEventType::KeyDown, key}; }
inline WindowEvent Event(WindowEventType type) { return WindowEvent{type, 0}; }
