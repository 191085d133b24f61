// Test support: waiting for another thread's progress, with a generous bound that only
// keeps a broken build from hanging (no test measures time).
#pragma once
#include "platform/thread.h"

// True once done() holds; false when it still does not after about 20 s.
template <typename Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    SleepMilliseconds(1);
  }
  return done();
}
