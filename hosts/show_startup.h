// The show's start-up on the headless platform in the program's order, for timing it.
#pragma once

// Builds the module image with its synthesised samples, starts the player on the headless
// sound device, opens the window and the display at 24 bits, sets up the scenes and
// starts the song: everything before the program's first frame. False with a one-line
// reason when the show cannot start.
bool StartTimedShow(const char** error);
// Stops the song and the player and releases the display.
void StopTimedShow();

// CLOCK_MONOTONIC (on Windows the performance counter) in milliseconds.
double MonotonicMs();
// The calling thread's CPU time in microseconds; the monotonic clock where the system has
// no per-thread CPU clock fine enough for a frame (the browser, whose page thread runs only
// the bench then, and Windows).
double ThreadCpuMicros();
