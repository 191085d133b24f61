// The headless start-up in the program's order, with the player on the headless device.
#include "hosts/show_startup.h"

#include <time.h>

#include "synth/show_module.h"
#include "platform/memory.h"
#include "player/player.h"
#include "hosts/show_runner.h"

double MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ThreadCpuMicros() {
  timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

bool StartTimedShow(const char** error) {
  auto* image = static_cast<uint8_t*>(AllocatePages(kModuleImageBytes));  // kept until exit
  if (!image) {
    *error = "no memory for the module image";
    return false;
  }
  BuildShowModuleImage(image);
  playerInit(image, kModuleImageBytes);
  if (!StartShow(24, error)) {
    playerShutdown();
    return false;
  }
  playerStart(0);
  return true;
}

void StopTimedShow() {
  playerStop();
  StopShow();
  playerShutdown();
}
