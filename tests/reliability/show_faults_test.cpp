// The whole show on the headless platform when things go wrong while it runs: the sound
// device lost (and back, or gone for good), and a close request during the credits.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "platform/headless/headless.h"
#include "player/player.h"
#include "tests/app/fresh_shell.h"
#include "tests/reliability/wait_for.h"
#include "timeline/clock.h"
#include "timeline/timeline.h"

namespace {

constexpr uint32_t kBytesPerFrame = 3528;  // 1/50 s of sound per picture

// What the running show meets at each window poll: one entry per frame.
struct LostDeviceScript {
  bool comesBack;   // the device is restored before the user quits
  int polls = 0;
  uint32_t passesWhenLost = 0;
  bool threadRanOn = false, restored = false;
} Script;

void LostDeviceStep() {
  HeadlessAdvanceSound(kBytesPerFrame);
  ++Script.polls;
  if (Script.polls == 3) {
    ASSERT_TRUE(WaitFor([] { return playerStreamPasses() >= 3; })) << "the sound thread does not run";
    Script.passesWhenLost = playerStreamPasses();
    Headless.sound.restoreFails = true;
    Headless.sound.lost = true;
  } else if (Script.polls == 6) {
    // Gone: the thread tries to restore the device and keeps its 20 ms passes.
    Script.threadRanOn = WaitFor([] {
      return Headless.sound.restores >= 2 && playerStreamPasses() >= Script.passesWhenLost + 3;
    });
    if (Script.comesBack) {
      Headless.sound.restoreFails = false;
      Script.restored = WaitFor([] { return !Headless.sound.lost; });
    }
  } else if (Script.polls == 9) {
    Headless.events.push_back(Key(kKeyEscape));
  }
}

TEST(ShowFaults, SoundDeviceLostWhileTheShowRuns) {
  for (bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack ? "the device comes back" : "the device stays away");
    FreshShell();
    Script = LostDeviceScript{comesBack};
    Headless.ticksStep = 20;
    Headless.onPoll = LostDeviceStep;
    EXPECT_EQ(RunShow(), 0);
    EXPECT_EQ(Headless.display.flips, 9);  // the pictures went on, one frame per poll
    EXPECT_TRUE(Script.threadRanOn);
    EXPECT_EQ(Script.restored, comesBack);
    EXPECT_TRUE(Headless.debugMessages.empty());
    EXPECT_FALSE(Headless.sound.streamCreated);  // shut down, lost or not
    EXPECT_FALSE(Headless.sound.deviceOpen);
  }
}

// Frames 16 ms apart from DemoTime `kCreditsTime` on, the close request at the fifth poll.
constexpr int32_t kCreditsTime = 185000;
int CreditsPolls = 0;
void CreditsStep() {
  Headless.ticksStep = 0;
  Headless.ticks = static_cast<uint32_t>(kCreditsTime + 300 + 16 * ++CreditsPolls);
  if (CreditsPolls == 5) Headless.events.push_back(Event(WindowEventType::CloseRequest));
}

TEST(ShowFaults, CloseRequestDuringTheCreditsEndsTheShow) {
  FreshShell();
  CreditsPolls = 0;
  // The tick base is 0; the first frame reads the counter one step later.
  Headless.ticksStep = kCreditsTime + 300;
  Headless.onPoll = CreditsStep;
  EXPECT_EQ(RunShow(), 0);
  EXPECT_EQ(Headless.display.flips, 5);
  EXPECT_EQ(DemoTime, kCreditsTime + 16 * 4);
  EXPECT_TRUE(Shell.scenesReady);
  EXPECT_EQ(SegmentAt(DemoTime), 8);
  EXPECT_FALSE(Headless.display.deviceHeld);
  EXPECT_FALSE(Headless.sound.deviceOpen);
  EXPECT_EQ(Headless.pointerShows, 1);
}

}  // namespace
