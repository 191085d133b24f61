// Timed picture overlays on fixed event tables that follow the music: the two title strips
// (which also set the spin rates of the spinning mesh) and the corner tiles. Each table
// advances by at most one event per frame, so a slow frame delays events, never skips them.
#pragma once
#include <cstdint>

constexpr int32_t kEventSentinel = 999999;
constexpr int kTitleEventCount = 41;
constexpr int kTileEventCount = 60;
extern const int32_t kTitleEvents[kTitleEventCount + 1];  // ascending, then the sentinel
extern const int32_t kTileEvents[kTileEventCount + 1];

struct OverlayState {
  int32_t titleCount;  // title events passed
  int32_t tileCount;   // tile events passed
};
extern OverlayState Overlays;

// Once per frame in the second scene: takes the next due title event (setting the spin
// rates), then from 30,727 ms flashes the latest event's strip and fades the other one.
void DrawTitleStrips(uint8_t* target);
// Mixes the non-zero pixels of strip 0 (onto rows 1..40) or strip 1 (rows 239..278):
// weight 0 shows the strip fully, 256 leaves the target unchanged.
void BlendTitleStrip(int32_t weight, int32_t strip, uint8_t* target);
// Once per frame in the fifth scene: takes the next due tile event and, until 112,700 ms,
// shows tile k in corner k, k cycling clockwise with the events.
void DrawTileFlashes(uint8_t* target);
// Copies a 64 x 64 tile (pitch 64) opaquely with its top-left corner clamped into
// 0..575, 0..215.
void DrawTile(int32_t x, int32_t y, const uint8_t* tile, uint8_t* target);
