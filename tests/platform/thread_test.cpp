// Platform threads: the entry runs with its argument, and the join is bounded.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/thread.h"

namespace {
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> runs{0};
};

void WaitAtGate(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  gate->runs.fetch_add(1);
  while (!gate->open.load()) SleepMilliseconds(1);
}
}  // namespace

TEST(JoinThread, ReportsWhetherTheThreadEndedWithinTheWait) {
  static Gate stuck;  // outlives the thread, which is left running for a while
  PlatformThread* thread = StartThread(WaitAtGate, &stuck);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(JoinThread(thread, 20));  // the gate is shut: it cannot have ended
  stuck.open = true;

  Gate open;
  open.open = true;
  thread = StartThread(WaitAtGate, &open);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(JoinThread(thread, 60000));
  EXPECT_EQ(open.runs.load(), 1);
  EXPECT_TRUE(JoinThread(nullptr, 0));
}
