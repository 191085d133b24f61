// hollowtide-frames.exe: the show as the real program runs it, on a clock that steps
// 1000/60 ms per frame, holding chosen frames on the screen for the frame tests.
//   hollowtide-frames.exe DEPTH TIME...
// The display is asked for DEPTH bits. The frame of each TIME (a DemoTime, ascending) is
// presented and held on the screen until the space key, with "held T" on the debugger
// output (T its DemoTime: TIME when TIME lies on the frames' grid). Escape or a close
// request end the program as in the show.
#include <cstdio>
#include <cstdlib>

#include "app/shell.h"
#include "app/window_input.h"
#include "platform/debug_output.h"
#include "platform/thread.h"
#include "platform/ticks.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

namespace {
constexpr uint32_t kSpaceKey = 0x20;
uint32_t Frame;  // the frame about to be drawn; TickCount reads it
}  // namespace

// Frame k starts round(k * 1000 / 60) ms after the tick base (taken at frame 0), as
// demo-capture's frames do. No k * 1000 / 60 lies halfway between two integers.
uint32_t TickCount() { return (Frame * 1000u + 30u) / 60u; }

int main(int argc, char** argv) {
  if (argc < 2 || !StartUp(std::atoi(argv[1]))) {
    ShutDownAfterDisplayFailure();
    return 0;
  }
  int next = 2;
  for (; MainWindow.quitFlag == 0; ++Frame) {
    const int32_t frameTime = static_cast<int32_t>(TickCount()) - kDemoTimeOffset;
    if (next >= argc || frameTime < std::atoi(argv[next])) {
      // Every frame's script runs, as the show's state needs; only the held ones are
      // presented (through the whole presentation and DirectDraw), which keeps a run
      // through all eight segments short under Wine.
      UpdateClock();
      DemoTime = static_cast<int32_t>(static_cast<uint32_t>(DemoClock()) -
                                      static_cast<uint32_t>(kDemoTimeOffset));
      if (Shell.scenesReady) DrawTimeline();
      PumpMessage();
      continue;
    }
    RunFrame();
    char label[32];
    std::snprintf(label, sizeof label, "held %d", static_cast<int>(DemoTime));
    DebugOutput(label);
    ++next;
    while (MainWindow.quitFlag == 0) {
      WindowEvent event;
      if (!PollWindowEvent(&event)) {
        SleepMilliseconds(5);
      } else if (event.type == WindowEventType::KeyDown && event.key == kSpaceKey) {
        break;
      } else {
        WindowProc(event);
      }
    }
  }
  ShutDown();
  return 0;
}
