// The text schedule: the poem and credits lines with their fixed times, rows, columns and
// styles, and what the text strip holds. Built once at set-up; read by the text overlay.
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
