// The main window's inputs: what sets the quit flag, and one event per pump.
#include <gtest/gtest.h>

#include "app/window_input.h"
#include "tests/app/fresh_shell.h"

TEST(WindowProc, OnlyEscapeAndACloseRequestSetTheQuitFlag) {
  struct Case {
    const char* name;
    WindowEvent event;
    int32_t quit;
  };
  const Case cases[] = {
      {"escape", Key(kKeyEscape), 1},
      {"close request", Event(WindowEventType::CloseRequest), 1},
      {"letter key", Key('q'), 0},
      {"return key", Key(0x0D), 0},
      {"space key", Key(0x20), 0},
      {"destroy notice", Event(WindowEventType::Destroyed), 0},
      {"other event", Event(WindowEventType::Other), 0},
  };
  for (const Case& c : cases) {
    FreshShell();
    WindowProc(c.event);
    EXPECT_EQ(MainWindow.quitFlag, c.quit) << c.name;
  }
}

TEST(PumpMessage, HandlesOneWaitingEventPerCallAndReturnsWhenNoneWaits) {
  FreshShell();
  PumpMessage();  // nothing waiting: returns at once
  EXPECT_EQ(MainWindow.quitFlag, 0);

  Headless.events = {Key('a'), Event(WindowEventType::Destroyed), Key(kKeyEscape), Key('b')};
  PumpMessage();
  PumpMessage();
  EXPECT_EQ(MainWindow.quitFlag, 0);
  EXPECT_EQ(Headless.events.size(), 2u);
  PumpMessage();
  EXPECT_EQ(MainWindow.quitFlag, 1);
  EXPECT_EQ(Headless.events.size(), 1u);  // the key after Escape is still waiting
}
