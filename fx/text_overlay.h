// The text overlay: the poem and credits lines faded in over the scenes at fixed times,
// each stamped with a hard shadow (light style) or an under-glow (dark style) that smears
// horizontally while the line is far from its moment.
#pragma once
#include <cstdint>

constexpr int kTextEntryCount = 23;
constexpr int kPoemLineCount = 17;
constexpr int kTextCapacity = 96;  // bytes per stored line, terminator included

enum TextStyle : int32_t { kTextLight = 0, kTextDark = 1 };

struct TextEntry {
  int32_t start;  // DemoTime of full strength, ms
  int32_t row;    // Canvas row of the strip's top (clamped to 0..234 when stamped)
  int32_t x;      // column where the text begins inside the strip
  int32_t style;  // TextStyle
  const char* text;
};

struct TextScheduleState {
  TextEntry entries[kTextEntryCount];
  char texts[kTextEntryCount][kTextCapacity];
  // What the text strip holds: `stripText` drawn at `stripLevel` from column `stripX`
  // (stripText null: nothing known). A line held at full strength for three seconds is
  // drawn once, not every frame.
  const char* stripText;
  int32_t stripLevel, stripX;
};

extern TextScheduleState TextSchedule;

// Fills the schedule: the 17 poem lines from poem.txt, then the credits heading and five
// names from credits.txt, with their fixed times, rows, columns and styles. Once, at set-up.
void BuildTextSchedule();

// Draws every entry visible at `demoTime`, in table order: level = 512 - |d| / 6 capped
// at 256 (d = demoTime - start, rounded), skipped once it is 1 or less (|d| >= 3066 ms);
// glow radius nearest(|d| / 6 - 300).
void DrawTextOverlay(float demoTime, uint8_t* canvas);

// Stamp the 640 x 45 strip onto a 640 x 280 target with its top at `row` (clamped to
// 0..234), each pixel p with a shadow at p + 1282 (dropped past the buffer's end). Radius
// below 1: sharp, strip values of 1 or less ignored. Otherwise each strip row is first box
// blurred by the window rule with that radius, with no threshold. Light: the text brightens
// and its shadow darkens; dark: the text darkens and its glow brightens.
void GlowTextLight(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target);
void GlowTextDark(int32_t radius, int32_t row, const uint8_t* strip, uint8_t* target);
