// End-to-end helper on an X display: sends a window the close request a window
// manager would send, checks that the program keeps repainting its window, or takes a
// screenshot.
//   x11-probe close WINDOW     send WM_DELETE_WINDOW
//   x11-probe repaints WINDOW  paint the window white and wait for the program to
//                              present over it (black at the centre) within 2 s
//   x11-probe grab FILE.ppm    the whole screen as it is shown, as a binary PPM
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
// A window that vanished (the program may recreate its window while it sets up the
// renderer) is a failed check, not a crash of the probe.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

int SendClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

unsigned long CentrePixel(Display* display, Window window, int width, int height) {
  XImage* image = XGetImage(display, window, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFFul;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
  XDestroyImage(image);
  return pixel;
}

int CheckRepaints(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
    std::fprintf(stderr, "x11-probe: window not viewable\n");
    return 1;
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, WhitePixel(display, DefaultScreen(display)));
  XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(attributes.width),
                 static_cast<unsigned>(attributes.height));
  XSync(display, False);
  XFreeGC(display, gc);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (CentrePixel(display, window, attributes.width, attributes.height) == 0) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "x11-probe: window was not repainted\n");
  return 1;
}
int Grab(Display* display, const char* path) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "x11-probe: cannot read the screen\n");
    return 1;
  }
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    XDestroyImage(image);
    std::fprintf(stderr, "x11-probe: cannot write %s\n", path);
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);  // a 24-bit TrueColor screen: 0xRRGGBB
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  XDestroyImage(image);
  return std::fclose(out) == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: x11-probe close|repaints WINDOW | grab FILE.ppm\n");
    return 2;
  }
  XSetErrorHandler(IgnoreError);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11-probe: cannot open the display\n");
    return 2;
  }
  if (std::strcmp(argv[1], "grab") == 0) {
    const int grabbed = Grab(display, argv[2]);
    XCloseDisplay(display);
    return grabbed;
  }
  const Window window = std::strtoul(argv[2], nullptr, 0);
  int result = 2;
  if (std::strcmp(argv[1], "close") == 0) result = SendClose(display, window);
  if (std::strcmp(argv[1], "repaints") == 0) result = CheckRepaints(display, window);
  XCloseDisplay(display);
  return result;
}
