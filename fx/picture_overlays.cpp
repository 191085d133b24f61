// The title strips and the corner tiles on their event tables.
#include "fx/picture_overlays.h"

#include <algorithm>
#include <cstring>

#include "display/frame.h"
#include "fx/mesh_scenes.h"
#include "fx/scene_state.h"
#include "render/demo_time.h"

// Plays two picture overlays against DemoTime. DrawTitleStrips and DrawTileFlashes both step a
// counter in Overlays past at most one due event per call, then work out what to draw from that
// counter and the time. Title events also write the mesh spin rates, even while it is too early
// for the strips to be drawn. Since drawing advances the counters, a second call in the same frame
// can consume a further event.
const int32_t kTitleEvents[kTitleEventCount + 1] = {
    17951, 18889, 21460, 21997, 22120, 23052, 24011, 24558, 24668, 24889, 24987,
    25611, 26556, 27066, 27195, 28137, 29119, 29339, 29444, 29610, 29744, 30726,
    31725, 32266, 32403, 33244, 34245, 34771, 34898, 35220, 35799, 36772, 37332,
    37456, 38403, 39355, 39591, 39681, 39874, 39976, 41020, kEventSentinel};

const int32_t kTileEvents[kTileEventCount + 1] = {
    81946,  82880,  83410,  83554,  84511,  85438,  85950,  86075,  86299,  86399,
    87046,  87990,  88535,  88649,  89617,  90558,  90757,  90872,  91071,  91197,
    92159,  92606,  93123,  93659,  93775,  94735,  95717,  96254,  96382,  97284,
    98238,  98755,  98890,  99848,  100815, 101029, 101149, 101337, 101459, 102409,
    103338, 103829, 103955, 105005, 105926, 106452, 106608, 106792, 106889, 107542,
    108462, 109028, 109149, 110065, 111025, 111247, 111359, 111555, 111665, 112700,
    kEventSentinel};

OverlayState Overlays;

namespace {

constexpr int32_t kStripsFrom = 30726;  // no strips before the 22nd event
constexpr int32_t kStripPixels = 640 * 40;
constexpr int32_t kStripTarget[2] = {640, 640 + 152320};  // strip 0 on rows 1..40, 1 on 239..278
constexpr int32_t kTileEdge = 64;
constexpr int32_t kTileMaxX = kCanvasWidth - kTileEdge - 1;   // 575
constexpr int32_t kTileMaxY = kCanvasHeight - kTileEdge - 1;  // 215
constexpr int32_t kTilesUntil = 112700;
constexpr int32_t kCornerX[4] = {0, kTileMaxX, kTileMaxX, 0};
constexpr int32_t kCornerY[4] = {0, 0, kTileMaxY, kTileMaxY};

// Index -1 occurs while only one event has passed; the sentinel then gives a large negative
// weight, which BlendTitleStrip clamps to 0.
int32_t TitleEvent(int32_t index) { return index < 0 ? kEventSentinel : kTitleEvents[index]; }

// Half the time since an event: the strip fades out over 512 ms.
int32_t FadeWeight(int32_t t, int32_t index) { return (t - TitleEvent(index)) / 2; }

}  // namespace

void DrawTitleStrips(uint8_t* target) {
  const int32_t t = DemoTime;
  OverlayState& s = Overlays;
  // The sentinel stops the count even should the clock run past it.
  if (s.titleCount < kTitleEventCount && t > kTitleEvents[s.titleCount]) {
    ++s.titleCount;
    SpinState& spin = MeshScenes.spin;
    spin.rateX = 45;
    spin.rateY = 50;
    // Cycles through three values: counts 1, 2 and 3 give 0, 60 and -60.
    spin.rateZ = 60 * ((s.titleCount % 3) - 1);
  }
  if (t <= kStripsFrom) return;
  // At t = 30826 with 22 events passed, latest is (30826 - 30726) / 2 = 50 and before is (30826 -
  // 29744) / 2 = 541, clamped to 256, so strip 0 shows strongly and strip 1 not at all.
  const int32_t latest = FadeWeight(t, s.titleCount - 1);
  const int32_t before = FadeWeight(t, s.titleCount - 2);
  const int32_t latestStrip = s.titleCount % 2;  // even count: strip 0 flashes
  BlendTitleStrip(latest, latestStrip, target);
  BlendTitleStrip(before, 1 - latestStrip, target);
}

void BlendTitleStrip(int32_t weight, int32_t strip, uint8_t* target) {
  const uint8_t* src = Scene.titleStripsPicture + kStripPixels * strip;
  uint8_t* dst = target + kStripTarget[strip];
  const uint32_t mix = static_cast<uint32_t>(std::clamp(weight, 0, 256));
  const uint32_t keep = 256 - mix;
  for (int32_t i = 0; i < kStripPixels; ++i) {
    const uint32_t v = src[i];
    // Zero source pixels are transparent. keep + mix is 256, so the sum is at most 255 * 256 and
    // the shifted result fits a byte.
    if (v != 0) dst[i] = static_cast<uint8_t>((v * keep + dst[i] * mix) >> 8);
  }
}

void DrawTileFlashes(uint8_t* target) {
  const int32_t t = DemoTime;
  OverlayState& s = Overlays;
  if (s.tileCount < kTileEventCount && kTileEvents[s.tileCount] < t) ++s.tileCount;
  if (s.tileCount > 0 && t < kTilesUntil) {
    // Count 1 gives corner 0 and count 5 returns to it; the test for a count above 0 keeps the
    // index from becoming -1.
    const int32_t k = (s.tileCount - 1) % 4;
    DrawTile(kCornerX[k], kCornerY[k], Scene.tiles[k], target);
  }
}

void DrawTile(int32_t x, int32_t y, const uint8_t* tile, uint8_t* target) {
  x = std::clamp(x, 0, kTileMaxX);
  y = std::clamp(y, 0, kTileMaxY);
  uint8_t* dst = target + y * kCanvasWidth + x;
  for (int32_t r = 0; r < kTileEdge; ++r) {
    std::memcpy(dst + r * kCanvasWidth, tile + r * kTileEdge, kTileEdge);
  }
}
