// The show on the headless platform for offline tools (capture, bench): the window, the
// display at a chosen depth and the scene set-up, then one frame per call at a given
// DemoTime, with the display's own conversion into the headless back buffer on request.
#pragma once
#include <cstdint>

constexpr int32_t kFirstDemoTime = -300;  // DemoTime of frame 0: the music has just started

// DemoTime of frame k at `fps` frames per second: round(k * 1000 / fps) - 300.
int32_t FrameDemoTime(int64_t frame, int32_t fps);

// Opens the window and the display at `depth` (15, 16, 24 or 32) and sets up the scenes.
// False, with a one-line reason in `error`, when any of it fails.
bool StartShow(int32_t depth, const char** error);
// Sets DemoTime and runs the scene script into the canvas.
void RunShowFrame(int32_t demoTime);
// Expands the canvas and converts it into the back buffer at the display depth, as the
// show does.
void PresentShowFrame();
// The headless back buffer after PresentShowFrame (screen_pixels.cpp, headless backend
// only): 640 x 480 pixels, packed rows, in the layout of the display depth.
const uint8_t* ScreenPixels();
// Releases the display.
void StopShow();
