// hollowtide-frames.exe: the show as the real program runs it, on a clock that steps
// 1000/60 ms per frame, holding chosen frames on the screen for the frame tests.
//   hollowtide-frames.exe DEPTH TIME...
// The display is asked for DEPTH bits. When the frame of each TIME (a DemoTime, ascending)
// has been presented, "held T" (T its DemoTime, TIME when TIME is on the frames' grid)
// goes to the debugger output and the frame stays on the
// screen until the space key; Escape or a close request end the program as in the show.
#include <cstdio>
#include <cstdlib>

#include "app/shell.h"
#include "app/window_input.h"
#include "platform/debug_output.h"
#include "platform/thread.h"
#include "platform/ticks.h"
#include "timeline/clock.h"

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
    RunFrame();
    if (next >= argc || DemoTime < std::atoi(argv[next])) continue;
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
