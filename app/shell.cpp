// Start-up, main loop and shutdown of the show.
#include "app/shell.h"

#include <cstring>

#include "app/window.h"
#include "data/embedded_data.h"
#include "display/display.h"
#include "display/frame.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "player/player.h"
#include "synth/synth.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

ShellState Shell;

namespace {
// The stored module goes to the start of the module image, unchanged.
void CopyStoredModule(uint8_t* image) {
  const EmbeddedFile* module = FindEmbeddedFile("music.mxm");
  if (module && module->size <= kModuleImageBytes) std::memcpy(image, module->bytes, module->size);
}

// The synthesised samples go right behind the stored module; the result is not
// examined (on failure the image keeps silent samples).
void SynthesiseSamples(uint8_t* image) {
  if (const EmbeddedFile* parameters = FindEmbeddedFile("samples.sub")) {
    synthGenerate(parameters->bytes, parameters->size, image, kModuleImageBytes);
  }
}

// Every step of the start-up, in order. False when the display could not be set up.
bool StartUp() {
  CreateMainWindow();
  Shell.moduleImage = static_cast<uint8_t*>(AllocatePages(kModuleImageBytes));
  // Without the module image there is no music, but the pictures still run.
  if (Shell.moduleImage) {
    CopyStoredModule(Shell.moduleImage);
    SynthesiseSamples(Shell.moduleImage);
    playerInit(Shell.moduleImage, kModuleImageBytes);  // without sound the pictures still run
  }
  if (InitDisplay(kScreenWidth, kScreenHeight, kStartDepth) != 0) return false;
  ShowPointer(false);
  Shell.frameImage = Display.frameImage;
  Shell.scenesReady = SetUpScenes();
  playerStart(0);
  TakeTickBase();  // immediately after the music starts
  return true;
}

// One frame. No pacing but the display's lock and flip.
void RunFrame() {
  UpdateClock();
  DemoTime = static_cast<int32_t>(static_cast<uint32_t>(DemoClock()) -
                                  static_cast<uint32_t>(kDemoTimeOffset));
  if (Shell.scenesReady) RunTimeline(Shell.frameImage);
  PresentFrame();
  PumpMessage();
}

void ShutDown() {
  playerStop();
  ShowPointer(true);
  ReleaseDisplay();
  playerShutdown();
}

// Display set-up failed: the cursor was never hidden and the music never started.
void ShutDownAfterDisplayFailure() {
  ReleaseDisplay();
  playerShutdown();
}
}  // namespace

int RunShow() {
  if (!StartUp()) {
    ShutDownAfterDisplayFailure();
    return 0;
  }
  while (MainWindow.quitFlag == 0) RunFrame();
  ShutDown();
  return 0;
}
