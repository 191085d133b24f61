// The text overlay: the poem and credits lines faded in over the scenes at fixed times,
// each stamped with a hard shadow (light style) or an under-glow (dark style) that smears
// horizontally while the line is far from its moment.
#pragma once
#include <cstdint>

#include "fx/text_schedule.h"

// Draws every entry visible at `demoTime`, in table order: level = 512 - |d| / 6 capped
// at 256 (d = demoTime - start, rounded), skipped once it is 1 or less (|d| >= 3066 ms);
// glow radius nearest(|d| / 6 - 300).
void DrawTextOverlay(float demoTime, uint8_t* canvas);

