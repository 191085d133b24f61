// Test support: a fresh headless platform and empty display state.
#pragma once
#include "display/display.h"
#include "platform/headless/headless.h"

inline void FreshDisplay() {
  HeadlessReset();
  Display = DisplayState{};
}
