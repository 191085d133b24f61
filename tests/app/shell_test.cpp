// The shell on the headless platform: start-up and shutdown order, one frame per event,
// exit code 0 on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell.h"
#include "synth/show_module.h"
#include "data/embedded_data.h"
#include "synth/synth.h"
#include "tests/app/fresh_shell.h"
#include "timeline/clock.h"

TEST(RunShow, StartsPresentsOneFramePerEventAndShutsDownInOrder) {
  FreshShell();
  Headless.ticks = 0xFFFFFF00u;  // the tick base; the counter stands still
  Headless.events = {Event(WindowEventType::Other), Key('x'), Event(WindowEventType::Destroyed),
                     Key(kKeyEscape), Key('y')};
  EXPECT_EQ(RunShow(), 0);
  // Escape was the fourth event: four frames, each presented, and the last event stays.
  EXPECT_EQ(Headless.display.flips, 4);
  EXPECT_EQ(Headless.display.locks, 4);
  EXPECT_EQ(Headless.events.size(), 1u);
  EXPECT_EQ(DemoTime, -300);
  EXPECT_EQ(Headless.calls, (std::vector<std::string>{
                         "OpenPlatformWindow ikkunanimi", "CreateDisplayDevice", "TakeScreen",
                         "SetDisplayMode 24", "CreateFlipChain", "GetBackBuffer", "QueryPixelFormat",
                         "ShowPointer 0", "ShowPointer 1", "ReleaseSurface back",
                         "ReleaseSurface primary", "GiveBackScreen", "RestoreDisplayMode",
                         "ReleaseDisplayDevice"}));
  EXPECT_TRUE(Headless.debugMessages.empty());
  EXPECT_NE(Shell.moduleImage, nullptr);
  // The sound ran from start-up to shutdown and is closed again.
  EXPECT_FALSE(Headless.sound.deviceOpen);
  EXPECT_FALSE(Headless.sound.streamCreated);
}

TEST(RunShow, RunsItsFramesWithoutASoundDevice) {
  FreshShell();
  Headless.sound.failOpen = true;
  Headless.events = {Event(WindowEventType::Other), Key(kKeyEscape)};
  EXPECT_EQ(RunShow(), 0);
  EXPECT_EQ(Headless.display.flips, 2);
  EXPECT_TRUE(Headless.debugMessages.empty());
}

TEST(RunShow, EscapeWaitingBeforeStartUpIsNoticedAfterTheFirstFrame) {
  FreshShell();
  Headless.events = {Key(kKeyEscape)};
  EXPECT_EQ(RunShow(), 0);
  EXPECT_EQ(Headless.display.flips, 1);
}

TEST(RunShow, EndsQuietlyWithCodeZeroWhenTheDisplayCannotBeSetUp) {
  struct Case {
    const char* name;
    void (*inject)();
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"no 24-bit mode", [] { Headless.display.depthsOffered = {15, 16, 32}; }, {"DDraw Error"}},
      {"no display at all",
       [] {
         Headless.failWindow = true;
         Headless.display.failCreateDevice = true;
       },
       {}},
      // No page can be had: no module image (silence) and no FrameImage.
      {"no memory", [] { Headless.failAllocation = true; }, {"DDraw Error"}},
  };
  for (const Case& c : cases) {
    FreshShell();
    c.inject();
    Headless.events = {Key(kKeyEscape)};
    EXPECT_EQ(RunShow(), 0) << c.name;
    EXPECT_EQ(Headless.debugMessages, c.messages) << c.name;
    EXPECT_EQ(Headless.display.flips, 0) << c.name;
    EXPECT_EQ(Headless.pointerHides + Headless.pointerShows, 0) << c.name;
    EXPECT_FALSE(Headless.display.deviceHeld) << c.name;
    EXPECT_FALSE(Headless.sound.deviceOpen) << c.name;  // the player was shut down
    EXPECT_EQ(Headless.events.size(), 1u) << c.name;  // no event is handled before the loop
  }
}

TEST(RunShow, PresentationFailuresDoNotStopTheLoop) {
  FreshShell();
  Headless.display.failUnlock = true;
  Headless.display.failFlip = true;
  Headless.events = {Event(WindowEventType::Other), Event(WindowEventType::Other),
                     Event(WindowEventType::CloseRequest)};
  EXPECT_EQ(RunShow(), 0);
  EXPECT_EQ(Headless.display.flips, 3);
  const auto& m = Headless.debugMessages;
  EXPECT_EQ(std::count(m.begin(), m.end(), "BackBuffer->Unlock() Failed!"), 3);
  EXPECT_EQ(std::count(m.begin(), m.end(), "FrontBuffer->Flip() Failed!"), 3);
}

TEST(RunShow, DemoTimeIsTheTimeSinceTheTickBaseMinus300) {
  FreshShell();
  Headless.ticks = 0xFFFFFFF0u;  // the counter wraps during the show
  Headless.ticksStep = 40;       // each read of the counter finds it 40 ms later
  Headless.events = {Event(WindowEventType::Other), Event(WindowEventType::Other), Key(kKeyEscape)};
  EXPECT_EQ(RunShow(), 0);
  // The base is read once; each of the three frames reads the counter once more.
  EXPECT_EQ(DemoTime, 3 * 40 - 300);
}

TEST(RunShow, ModuleImageHoldsTheStoredModuleAndTheSynthesisedSamplesThenZeros) {
  FreshShell();
  Headless.events = {Key(kKeyEscape)};
  ASSERT_EQ(RunShow(), 0);
  std::vector<uint8_t> expected(kModuleImageBytes, 0);
  if (const EmbeddedFile* module = FindEmbeddedFile("music.mxm")) {
    std::copy(module->bytes, module->bytes + module->size, expected.begin());
  }
  const EmbeddedFile* parameters = FindEmbeddedFile("samples.sub");
  ASSERT_NE(parameters, nullptr);
  ASSERT_EQ(synthGenerate(parameters->bytes, parameters->size, expected.data(), expected.size()),
            SynthResult::ok);
  ASSERT_TRUE(std::equal(expected.begin(), expected.end(), Shell.moduleImage));
  // Samples start right behind the stored module and are not silent.
  EXPECT_TRUE(std::any_of(Shell.moduleImage + 30439, Shell.moduleImage + 30439 + 16928,
                          [](uint8_t b) { return b != 0; }));
}
