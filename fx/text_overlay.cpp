// The text overlay: the fade law per entry and the text draw into the strip.
#include "fx/text_glow.h"
#include "fx/text_overlay.h"

#include <cstdlib>
#include <cstring>

#include "display/frame.h"
#include "fx/scene_state.h"
#include "base/fixed_point.h"
#include "render/font.h"

namespace {

constexpr int kStripBytes = kCanvasWidth * kTextStripRows;  // 28,800
constexpr int kTextY = -40;                                 // glyph tops on strip row 0

}  // namespace

void DrawTextOverlay(float demoTime, uint8_t* canvas) {
  for (const TextEntry& entry : TextSchedule.entries) {
    // |d| in 64 bits: no overflow however far the time lies from the start.
    int64_t a = std::llabs(int64_t{RoundToInt(static_cast<double>(demoTime) - entry.start)});
    double level = 512.0 - a / 6.0;
    if (level > 256.0) level = 256.0;
    if (level <= 1.0) continue;
    const int32_t intensity = RoundToInt(level);
    TextScheduleState& s = TextSchedule;
    if (s.stripText != entry.text || s.stripLevel != intensity || s.stripX != entry.x) {
      std::memset(Scene.textStrip, 0, kStripBytes);
      DrawText(entry.text, Scene.textStrip, intensity, entry.x, kTextY, kCanvasWidth);
      s.stripText = entry.text;
      s.stripLevel = intensity;
      s.stripX = entry.x;
    }
    int32_t radius = RoundToInt(a / 6.0 - 300.0);
    if (entry.style == kTextDark)
      GlowTextDark(radius, entry.row, Scene.textStrip, canvas);
    else
      GlowTextLight(radius, entry.row, Scene.textStrip, canvas);
  }
}
