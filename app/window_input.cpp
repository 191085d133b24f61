// The main window: creation, the event handler and the one-event-per-frame pump.
#include "app/window_input.h"

void CreateMainWindow() { MainWindow.handle = OpenPlatformWindow(kMainWindowClass); }

void WindowProc(const WindowEvent& event) {
  switch (event.type) {
    case WindowEventType::CloseRequest:
      MainWindow.quitFlag = 1;  // the window itself stays until the process ends
      break;
    case WindowEventType::KeyDown:
      if (event.key == kKeyEscape) MainWindow.quitFlag = 1;
      break;
    case WindowEventType::Destroyed:
    case WindowEventType::Other:
      break;
  }
}

void PumpMessage() {
  WindowEvent event;
  if (PollWindowEvent(&event)) WindowProc(event);
}
