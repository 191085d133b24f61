// Runs test files built for WebAssembly under node (the mixer's, the presentation's band
// loops), so that the browser's vector loops meet the same cases as the native ones.
#include <gtest/gtest.h>

int main() {
  for (const shim::Case& c : shim::Cases()) {
    const int before = shim::Failures();
    c.run();
    std::printf("%s %s.%s\n", shim::Failures() == before ? "ok  " : "FAIL", c.suite, c.name);
  }
  return shim::Failures() == 0 ? 0 : 1;
}
