// CPU time of the calling thread, the clock every demo-bench figure is taken with.
#pragma once
#include <time.h>

inline double ThreadMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}
