// The main window and its two inputs: Escape and a close request set the quit flag.
// Main thread only.
#pragma once
#include "platform/main_window.h"
#include "platform/window.h"

// Creates the one window, hidden; the display takes it for the full screen.
void CreateMainWindow();
// Handles one window event: Escape and a close request set the quit flag, everything
// else (other keys, the destroy notice) changes nothing.
void WindowProc(const WindowEvent& event);
// Handles at most one waiting event; returns at once when none waits.
void PumpMessage();
