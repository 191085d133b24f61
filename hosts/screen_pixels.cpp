// The headless back buffer that the offline tools read their frames from.
#include "platform/headless/headless.h"
#include "hosts/show_runner.h"

const uint8_t* ScreenPixels() { return Headless.display.backBuffer; }
