// Runs the player's mixer tests (tests/player/mixer_test.cpp) built for WebAssembly, so
// that the browser's vector mixing loops meet the same cases as the native ones.
#include <gtest/gtest.h>

int main() {
  for (const shim::Case& c : shim::Cases()) {
    const int before = shim::Failures();
    c.run();
    std::printf("%s %s.%s\n", shim::Failures() == before ? "ok  " : "FAIL", c.suite, c.name);
  }
  return shim::Failures() == 0 ? 0 : 1;
}
