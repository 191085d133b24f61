// The headless start-up in the program's order, with the player on the headless device.
#include "hosts/show_startup.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "synth/show_module.h"
#include "platform/memory.h"
#include "player/player.h"
#include "hosts/show_runner.h"

#ifdef _WIN32
double MonotonicMs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

// Windows adds to a thread's CPU time only at the scheduler's tick (10 to 16 ms), far
// coarser than a frame: the performance counter stands in, as the bench runs on one thread.
double ThreadCpuMicros() { return MonotonicMs() * 1e3; }
#else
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
#endif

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
