// InitDisplay and ReleaseDisplay: depth choice, the one clean-up path, safe teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/frame.h"
#include "tests/display/fresh_display.h"

namespace {
// Drives InitDisplay and ReleaseDisplay on the headless platform, which logs calls in order and
// can be told to fail a chosen step. The log, the messages and Display are global, so each case
// begins with FreshDisplay, then sets its failure or offered depths, and then calls InitDisplay.
// The results are judged by the return value, the logged calls and what is still held afterwards.
std::vector<std::string> ModeAttempts() {
  std::vector<std::string> modes;
  for (const auto& call : Headless.calls) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (call.rfind("SetDisplayMode", 0) == 0) modes.push_back(call);
  }
  return modes;
}

// Looks at both sides: the pointers in Display must be cleared, and the platform's own record must
// show the device, screen and surfaces given back. Clearing a pointer without releasing what it
// held would fail the second half.
void ExpectNothingHeld() {
  EXPECT_EQ(Display.device, nullptr);
  EXPECT_EQ(Display.primary, nullptr);
  EXPECT_EQ(Display.backBuffer, nullptr);
  EXPECT_EQ(Display.frameImage, nullptr);
  EXPECT_FALSE(Headless.display.deviceHeld);
  EXPECT_FALSE(Headless.display.screenTaken);
  EXPECT_EQ(Headless.display.surfacesHeld, 0);
}
}  // namespace

TEST(InitDisplay, DepthDecidesTheModesTried) {
  struct Case {
    int requested;
    std::vector<int> offered;
    std::vector<std::string> attempts;
    int result, depth;
  };
  // Requests of 8 and 0 walk down from 32 to the first depth offered: with 15 and 16 on offer, 32
  // and 24 fail, 16 is taken and 15 is not tried. Requests of 15, 24 and 32 try that depth alone,
  // even if others are offered. After a failure Display.depth keeps the last depth tried, 15 in
  // the first row.
  const Case cases[] = {
      {8, {}, {"SetDisplayMode 32", "SetDisplayMode 24", "SetDisplayMode 16", "SetDisplayMode 15"}, 1, 15},
      {8, {15, 16}, {"SetDisplayMode 32", "SetDisplayMode 24", "SetDisplayMode 16"}, 0, 16},
      {0, {15, 16, 24, 32}, {"SetDisplayMode 32"}, 0, 32},
      {24, {15, 16, 32}, {"SetDisplayMode 24"}, 1, 24},
      {24, {24}, {"SetDisplayMode 24"}, 0, 24},
      {15, {16, 24, 32}, {"SetDisplayMode 15"}, 1, 15},
      {32, {32}, {"SetDisplayMode 32"}, 0, 32},
  };
  for (const Case& c : cases) {
    FreshDisplay();
    Headless.display.depthsOffered = c.offered;
    EXPECT_EQ(InitDisplay(640, 480, c.requested), c.result) << "requested " << c.requested;
    EXPECT_EQ(ModeAttempts(), c.attempts) << "requested " << c.requested;
    EXPECT_EQ(Display.depth, c.depth) << "requested " << c.requested;
    EXPECT_EQ(Headless.debugMessages.size(), c.result == 0 ? 0u : 1u);
  }
}

TEST(InitDisplay, EveryFailureAfterTheDeviceWritesOneMessageAndReleasesAll) {
  // This full list applies once both surfaces are held. Earlier failures leave out the surfaces
  // not yet obtained, so a failed back buffer releases just the primary. Even a failed attempt to
  // take the screen is followed by giving it back and restoring the mode.
  const std::vector<std::string> releaseAll = {"ReleaseSurface back", "ReleaseSurface primary",
                                               "GiveBackScreen", "RestoreDisplayMode",
                                               "ReleaseDisplayDevice"};
  struct Case {
    const char* step;
    void (*inject)();
    std::vector<std::string> released;  // calls after the failing one
  };
  const Case cases[] = {
      {"screen", [] { Headless.display.failTakeScreen = true; },
       {"GiveBackScreen", "RestoreDisplayMode", "ReleaseDisplayDevice"}},
      {"mode", [] { Headless.display.depthsOffered = {}; },
       {"GiveBackScreen", "RestoreDisplayMode", "ReleaseDisplayDevice"}},
      {"flip chain", [] { Headless.display.failCreateFlipChain = true; },
       {"GiveBackScreen", "RestoreDisplayMode", "ReleaseDisplayDevice"}},
      {"back buffer", [] { Headless.display.failGetBackBuffer = true; },
       {"ReleaseSurface primary", "GiveBackScreen", "RestoreDisplayMode", "ReleaseDisplayDevice"}},
      {"pixel format", [] { Headless.display.failQueryPixelFormat = true; }, releaseAll},
      {"frame image", [] { Headless.failAllocation = true; }, releaseAll},
  };
  for (const Case& c : cases) {
    FreshDisplay();
    // The failure is set after the reset and before InitDisplay, so that it is in force for this
    // case's single call.
    c.inject();
    EXPECT_EQ(InitDisplay(640, 480, 24), 1) << c.step;
    EXPECT_EQ(Headless.debugMessages, std::vector<std::string>{"DDraw Error"}) << c.step;
    ExpectNothingHeld();
    // Takes as many calls from the end of the log as the case expects, so the releases must be the
    // last calls made and in this order.
    const std::vector<std::string> tail(Headless.calls.end() - static_cast<long>(c.released.size()),
                                        Headless.calls.end());
    EXPECT_EQ(tail, c.released) << c.step;

    // Everything is gone already: a later ReleaseDisplay calls nothing at all.
    const auto callsBefore = Headless.calls;
    ReleaseDisplay();
    EXPECT_EQ(Headless.calls, callsBefore) << c.step;
    EXPECT_EQ(Headless.debugMessages.size(), 1u) << c.step;
  }
}

TEST(InitDisplay, NoDisplayObjectFailsWithoutAMessage) {
  FreshDisplay();
  Headless.display.failCreateDevice = true;
  EXPECT_EQ(InitDisplay(640, 480, 24), 1);
  EXPECT_TRUE(Headless.debugMessages.empty());
  // With no device there is nothing to release, so the log stops at the first call. Unlike the
  // later failures, this one writes no message.
  EXPECT_EQ(Headless.calls, std::vector<std::string>{"CreateDisplayDevice"});
  ExpectNothingHeld();
}

TEST(ReleaseDisplay, GivesTheDesktopBackOnceAndIsHarmlessTwice) {
  FreshDisplay();
  ASSERT_EQ(InitDisplay(640, 480, 24), 0);
  ASSERT_NE(Display.frameImage, nullptr);
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) ASSERT_EQ(Display.frameImage[i], 0u);
  EXPECT_TRUE(Headless.display.screenTaken);
  // The two surfaces are the primary and the back buffer.
  EXPECT_EQ(Headless.display.surfacesHeld, 2);

  // The log keeps growing, so its length here marks where the release calls begin.
  const size_t before = Headless.calls.size();
  ReleaseDisplay();
  ExpectNothingHeld();
  EXPECT_EQ(Headless.display.depth, 0);  // desktop mode back
  EXPECT_EQ(std::vector<std::string>(Headless.calls.begin() + static_cast<long>(before), Headless.calls.end()),
            (std::vector<std::string>{"ReleaseSurface back", "ReleaseSurface primary", "GiveBackScreen",
                                      "RestoreDisplayMode", "ReleaseDisplayDevice"}));
  const size_t afterFirst = Headless.calls.size();
  ReleaseDisplay();
  // The first release cleared what Display held, so the second finds nothing to give back and logs
  // no call.
  EXPECT_EQ(Headless.calls.size(), afterFirst);
  EXPECT_TRUE(Headless.debugMessages.empty());
}
