// The page program: the show in a browser. The page's script (page.js) calls these exports:
// webStartShow when the viewer starts the show and then webFrame once per animation frame;
// webRenderAt, webBuildModuleImage and webBench for the page's still, sound and bench modes.
#include <emscripten.h>

#include <cstdint>

#include "synth/show_module.h"
#include "app/shell.h"
#include "app/window_input.h"
#include "platform/memory.h"
#include "hosts/show_bench.h"
#include "hosts/show_runner.h"

namespace {
constexpr int32_t kStillFps = 60;  // the still mode steps like demo-capture's default
}

extern "C" {

// Starts the show as the program does: 1 when it runs, 0 when the display could not be
// set up (everything is released again).
EMSCRIPTEN_KEEPALIVE int webStartShow() {
  if (StartUp()) return 1;
  ShutDownAfterDisplayFailure();
  return 0;
}

// One pass of the main loop. Returns 1 while the show goes on; once the quit flag is set,
// shuts the show down and returns 0.
EMSCRIPTEN_KEEPALIVE int webFrame() {
  if (MainWindow.quitFlag == 0) RunFrame();
  if (MainWindow.quitFlag == 0) return 1;
  ShutDown();
  return 0;
}

// The frame at DemoTime `ms`, stepped from the start at 60 fps as demo-capture --at does,
// presented into the back buffer. 0 when the show cannot start.
EMSCRIPTEN_KEEPALIVE int webRenderAt(int32_t ms) {
  const char* error = nullptr;
  if (!StartShow(24, &error)) return 0;
  int64_t k = 0;
  for (int32_t t = FrameDemoTime(k, kStillFps); t < ms; t = FrameDemoTime(++k, kStillFps))
    RunShowFrame(t);
  RunShowFrame(ms);
  PresentShowFrame();
  return 1;
}

// The module image as the show builds it, for the page's sound mode; null without memory.
EMSCRIPTEN_KEEPALIVE uint8_t* webBuildModuleImage() {
  auto* image = static_cast<uint8_t*>(AllocatePages(kModuleImageBytes));
  if (image) BuildShowModuleImage(image);
  return image;
}

EMSCRIPTEN_KEEPALIVE uint32_t webModuleImageBytes() { return kModuleImageBytes; }

// demo-bench --json; the figures go to standard output, which the page collects.
EMSCRIPTEN_KEEPALIVE int webBench() {
  char name[] = "demo-bench", json[] = "--json";
  char* argv[] = {name, json, nullptr};
  return DemoBenchMain(2, argv);
}
}
