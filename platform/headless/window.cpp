// Headless window: events come from a queue that the caller fills.
#include "platform/headless/headless.h"
#include "platform/window.h"

// Serves window calls from the Headless record: opening and pointer changes are logged, and
// polling hands out queued events one at a time.
struct PlatformWindow {
  int unused;
};

namespace {
PlatformWindow headlessWindow;
}

PlatformWindow* OpenPlatformWindow(const char* title) {
  Headless.calls.push_back(std::string("OpenPlatformWindow ") + title);
  return Headless.failWindow ? nullptr : &headlessWindow;
}

bool PollWindowEvent(WindowEvent* event) {
  // Runs before the queue is tested, so an event the hook adds to an empty queue is returned by
  // this same poll.
  if (Headless.onPoll) Headless.onPoll();
  if (Headless.events.empty()) return false;
  *event = Headless.events.front();
  Headless.events.pop_front();
  return true;
}

void ShowPointer(bool visible) {
  Headless.calls.push_back(visible ? "ShowPointer 1" : "ShowPointer 0");
  ++(visible ? Headless.pointerShows : Headless.pointerHides);
}
