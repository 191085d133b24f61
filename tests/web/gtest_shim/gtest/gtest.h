// The few GoogleTest macros the tests built for WebAssembly use (the mixer's, the
// presentation's band loops), for running them under node, where GoogleTest is not built:
// TEST and the EQ, NE and GT checks (ASSERT_ ends the test, EXPECT_ goes on). A failure
// prints where, the expression and the streamed message; main (node_check_main.cpp) runs
// every test.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace shim {
struct Case {
  const char* suite;
  const char* name;
  void (*run)();
};
inline std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}
inline int& Failures() {
  static int failures = 0;
  return failures;
}
struct Register {
  Register(const char* suite, const char* name, void (*run)()) { Cases().push_back({suite, name, run}); }
};
struct Message {
  std::ostringstream text;
  template <class T>
  Message& operator<<(const T& v) {
    text << v;
    return *this;
  }
};
struct Failure {
  const char* file;
  int line;
  const char* expression;
  void operator=(const Message& m) const {
    std::printf("%s:%d: failed: %s %s\n", file, line, expression, m.text.str().c_str());
    ++Failures();
  }
};
}  // namespace shim

#define TEST(suite, name)                                                      \
  static void suite##_##name();                                                \
  static const shim::Register suite##_##name##_registered(#suite, #name, suite##_##name); \
  static void suite##_##name()

#define SHIM_EXPECT(cond, text) \
  if (cond) {                   \
  } else                        \
    shim::Failure{__FILE__, __LINE__, text} = shim::Message()
#define SHIM_ASSERT(cond, text) \
  if (cond) {                   \
  } else                        \
    return shim::Failure{__FILE__, __LINE__, text} = shim::Message()

#define EXPECT_EQ(a, b) SHIM_EXPECT((a) == (b), #a " == " #b)
#define EXPECT_NE(a, b) SHIM_EXPECT((a) != (b), #a " != " #b)
#define EXPECT_GT(a, b) SHIM_EXPECT((a) > (b), #a " > " #b)
#define ASSERT_EQ(a, b) SHIM_ASSERT((a) == (b), #a " == " #b)
