// The browser window: the page's keyboard and its being hidden or closed reach the show as
// window events, queued by the page's listeners and taken one per poll. The pointer is
// hidden over the canvas.
#include <emscripten.h>

#include "platform/window.h"

struct PlatformWindow {
  int unused;
};

namespace {
constexpr uint32_t kQueueSize = 64;  // a power of two; events beyond a full queue are dropped

struct WebWindowState {
  PlatformWindow window;
  bool open;
  WindowEvent queue[kQueueSize];
  uint32_t head, tail;  // taken at head, added at tail; both only grow
} WebWindow;
}  // namespace

// Called by the page's listeners: type 0 a key (code in `key`), 1 a close request, 2
// anything else (the page hidden or shown again).
extern "C" EMSCRIPTEN_KEEPALIVE void webWindowEvent(uint32_t type, uint32_t key) {
  if (!WebWindow.open || WebWindow.tail - WebWindow.head == kQueueSize) return;
  const WindowEventType kinds[] = {WindowEventType::KeyDown, WindowEventType::CloseRequest,
                                   WindowEventType::Other};
  WebWindow.queue[WebWindow.tail++ % kQueueSize] =
      WindowEvent{type < 3 ? kinds[type] : WindowEventType::Other, type == 0 ? key : 0};
}

// Escape while the page is full screen only leaves full screen (the browser's own use of
// the key), so it is not passed on. Other keys keep their key codes, which differ from
// Escape's 0x1B.
EM_JS(void, WebListenToPage, (), {
  const send = (type, key) => Module._webWindowEvent(type, key);
  const listeners = [
    [window, 'keydown', e => {
      if (e.key === 'Escape') { if (!document.fullscreenElement) send(0, 0x1B); }
      else send(0, e.keyCode === 0x1B ? 0 : e.keyCode);
    }],
    [document, 'visibilitychange', () => send(2, 0)],
    [window, 'pagehide', () => send(1, 0)],
  ];
  for (const l of listeners) l[0].addEventListener(l[1], l[2]);
  Module.closeWindow = () => {
    for (const l of listeners) l[0].removeEventListener(l[1], l[2]);
  };
});

EM_JS(void, WebShowPointer, (int visible), {
  const canvas = document.getElementById('canvas');
  if (canvas) canvas.style.cursor = visible ? "auto" : "none";
});

PlatformWindow* OpenPlatformWindow(const char*) {
  // The page's own title stays; the window's title is not shown anywhere in a browser.
  if (!WebWindow.open) WebListenToPage();
  WebWindow.open = true;
  return &WebWindow.window;
}

bool PollWindowEvent(WindowEvent* event) {
  if (WebWindow.head == WebWindow.tail) return false;
  *event = WebWindow.queue[WebWindow.head++ % kQueueSize];
  return true;
}

void ShowPointer(bool visible) { WebShowPointer(visible ? 1 : 0); }
