// The headless show for offline tools: start-up, frames at given times, presentation.
#include "hosts/show_runner.h"

#include <cmath>

#include "display/display.h"
#include "platform/main_window.h"
#include "base/fixed_point.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

// Steps the show frame by frame: after a successful StartShow, each RunShowFrame draws one moment
// that PresentShowFrame then sends to the display, until StopShow.
int32_t FrameDemoTime(int64_t frame, int32_t fps) {
  return RoundToInt(static_cast<double>(frame) * 1000.0 / fps) + kFirstDemoTime;
}

bool StartShow(int32_t depth, const char** error) {
  MainWindow.handle = OpenPlatformWindow(kMainWindowClass);  // the window the display takes
  if (InitDisplay(640, 480, depth) != 0) {
    *error = "the headless display could not be set up";
    return false;
  }
  if (!SetUpScenes()) {
    *error = "not enough memory for the scene buffers";
    // The display is already up at this point, so a failed start releases it here.
    ReleaseDisplay();
    return false;
  }
  return true;
}

void RunShowFrame(int32_t demoTime) {
  // DrawTimeline takes no argument, so the time has to be in place first.
  DemoTime = demoTime;
  DrawTimeline();
}

void PresentShowFrame() { PresentCanvas(TimelineCanvas()); }

void StopShow() { ReleaseDisplay(); }
