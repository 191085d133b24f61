// The show's whole life on the main thread: start-up in its fixed order, one frame per
// main-loop pass until the quit flag is set, shutdown in its fixed order.
#pragma once
#include <cstdint>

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

// The steps of RunShow, for a host that calls the frames itself (the browser page, one
// per animation frame): StartUp, then RunFrame until the quit flag is set, then ShutDown;
// when StartUp returns false (no display), ShutDownAfterDisplayFailure instead.
// Every step of the start-up, in order. False when the display could not be set up.
bool StartUp();
// One frame. No pacing but the display's lock and flip.
void RunFrame();
// The shutdown after the quit flag, in order.
void ShutDown();
// Display set-up failed: the cursor was never hidden and the music never started.
void ShutDownAfterDisplayFailure();
