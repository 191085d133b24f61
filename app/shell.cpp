// Start-up, main loop and shutdown of the show.
#include "app/shell.h"

#include "synth/show_module.h"
#include "app/window_input.h"
#include "display/display.h"
#include "display/frame.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "player/player.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

ShellState Shell;

bool StartUp() {
  CreateMainWindow();
  Shell.moduleImage = static_cast<uint8_t*>(AllocatePages(kModuleImageBytes));
  // Without the module image there is no music, but the pictures still run.
  if (Shell.moduleImage) {
    BuildShowModuleImage(Shell.moduleImage);  // the stored module and its synthesised samples
    playerInit(Shell.moduleImage, kModuleImageBytes);  // without sound the pictures still run
  }
  if (InitDisplay(kScreenWidth, kScreenHeight, kStartDepth) != 0) return false;
  ShowPointer(false);
  Shell.scenesReady = SetUpScenes();
  playerStart(0);
  TakeTickBase();  // immediately after the music starts
  return true;
}

void RunFrame() {
  UpdateClock();
  DemoTime = static_cast<int32_t>(static_cast<uint32_t>(DemoClock()) -
                                  static_cast<uint32_t>(kDemoTimeOffset));
  // The script's canvas goes straight to the back buffer, expanded and converted in one
  // pass; without scenes FrameImage (all black) is shown.
  if (Shell.scenesReady) {
    DrawTimeline();
    PresentCanvas(TimelineCanvas());
  } else {
    PresentFrame();
  }
  PumpMessage();
}

void ShutDown() {
  playerStop();
  ShowPointer(true);
  ReleaseDisplay();
  playerShutdown();
}

void ShutDownAfterDisplayFailure() {
  ReleaseDisplay();
  playerShutdown();
}

int RunShow() {
  if (!StartUp()) {
    ShutDownAfterDisplayFailure();
    return 0;
  }
  while (MainWindow.quitFlag == 0) RunFrame();
  ShutDown();
  return 0;
}
