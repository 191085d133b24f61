// The text schedule: fixed times and places of the poem and credits lines.
#include "fx/text_schedule.h"

#include <cstdint>

#include "data/embedded_data.h"
#include "fx/text_lines.h"

// Joins the fixed placements with lines copied out of two built-in text files into the table the
// overlay reads. Entries point into the `texts` array of the same record, so a copy of the record
// would still refer to this one's strings.
TextScheduleState TextSchedule;

namespace {

struct Placement {
  int32_t start, x, row, style;
};

// Start (ms), x, row and style of the 23 entries: 17 poem lines, then the credits block.
constexpr Placement kPlacements[kTextEntryCount] = {
    {47000, 100, 240, kTextLight},  {52000, 75, 240, kTextLight},
    {57000, 100, 240, kTextLight},  {62000, 55, 240, kTextLight},
    {76000, 55, 240, kTextLight},   {90000, 115, 240, kTextDark},
    {95000, 115, 240, kTextDark},   {100000, 220, 240, kTextDark},
    {105000, 150, 240, kTextDark},  {117000, 110, 240, kTextDark},
    {122000, 90, 240, kTextDark},   {133000, 120, 240, kTextLight},
    {143000, 100, 240, kTextLight}, {153000, 90, 240, kTextLight},
    {163000, 95, 240, kTextLight},  {173000, 95, 240, kTextLight},
    {183000, 90, 240, kTextLight},  {188000, 10, 10, kTextLight},
    {188400, 10, 90, kTextLight},   {188800, 10, 125, kTextLight},
    {189200, 10, 155, kTextLight},  {189600, 10, 185, kTextLight},
    {190000, 10, 215, kTextLight},
};

}  // namespace

void BuildTextSchedule() {
  // Null matches no entry's text pointer, so the first visible line is sure to be drawn into the
  // strip.
  TextSchedule.stripText = nullptr;
  const EmbeddedFile* poem = FindEmbeddedFile("poem.txt");
  const EmbeddedFile* credits = FindEmbeddedFile("credits.txt");
  for (int32_t i = 0; i < kTextEntryCount; ++i) {
    const Placement& place = kPlacements[i];
    char* text = TextSchedule.texts[i];
    if (i < kPoemLineCount)
      CopyTextLine(poem, i, text, kTextCapacity);
    else
      CopyTextLine(credits, i - kPoemLineCount, text, kTextCapacity);
    // TextEntry holds row before x, the reverse of Placement.
    TextSchedule.entries[i] = {place.start, place.row, place.x, place.style, text};
  }
}
