// The show's whole life on the main thread: start-up in its fixed order, one frame per
// main-loop pass until the quit flag is set, shutdown in its fixed order.
#pragma once
#include <cstdint>

constexpr uint32_t kModuleImageBytes = 1u << 20;  // module, synthesised samples, zeros
constexpr int32_t kStartDepth = 24;               // bits per pixel asked of the display
constexpr int32_t kDemoTimeOffset = 300;          // DemoTime = demo clock - 300

struct ShellState {
  uint8_t* moduleImage;   // 1 MiB, zero-filled, kept until the process ends
  bool scenesReady;       // the scene set-up got its buffers; otherwise frames stay black
};

extern ShellState Shell;

// Runs the show from start-up to shutdown and returns the exit code, 0 on every path
// (no display, no sound, quit).
int RunShow();
