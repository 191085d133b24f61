// The scene script: eight segments by DemoTime with their one-shot set-ups, then the tail.
#include "timeline/timeline.h"

#include <cmath>
#include <cstring>

#include "base/exact_trig.h"
#include "display/frame.h"
#include "fx/blur.h"
#include "fx/bump_map.h"
#include "fx/compositing.h"
#include "fx/dot_matrix.h"
#include "fx/line_figures.h"
#include "fx/mesh_scenes.h"
#include "fx/palette.h"
#include "fx/picture_overlays.h"
#include "fx/scene_resources.h"
#include "fx/scene_state.h"
#include "fx/shade_bars.h"
#include "fx/text_overlay.h"
#include "base/fixed_point.h"
#include "render/scene_assets.h"
#include "render/sprites.h"
#include "render/texture_map.h"
#include "timeline/clock.h"

// Each frame maps DemoTime to one segment routine, which builds its picture in Scene.canvas; the
// text overlay and the border clear then follow. Much of the motion is worked out from t alone,
// but Timeline and the Scene buffers carry state across segments: a marker that differs from a
// segment's own value triggers its one-shot set-up, segment 6 saves segment 5's last layerBuffer
// in holdBuffer for segment 7, and segment 8 draws with the level segment 7 left. Frames therefore
// have to run in time order, after SetUpScenes has succeeded.
TimelineState Timeline;

namespace {

inline void Fill(uint8_t* buffer, uint8_t value) { std::memset(buffer, value, kCanvasBytes); }
inline void Copy(const uint8_t* from, uint8_t* to) { std::memcpy(to, from, kCanvasBytes); }
inline uint8_t* Map(int index) { return Assets.maps[index]; }
inline void FillMap0(uint8_t value) { std::memset(Map(0), value, kTextureMapSize); }

// The factors written as 1/6, 1/820, ... are the doubles nearest those fractions.
constexpr double kSixth = 1.0 / 6.0;
constexpr double kPer820 = 1.0 / 820.0;
constexpr double kPer900 = 1.0 / 900.0;
constexpr double kPer932_3 = 1.0 / 932.3;
constexpr double kPer1300 = 1.0 / 1300.0;

void RunSegment1(int32_t t) {
  // The swarm goes into layerBuffer because WobbleBlur reads it from there. The blur argument
  // drops by one every 300 ms: 60 at t = 0, 0 at 18000, -6 at the segment's end.
  Fill(Scene.layerBuffer, 0);
  DrawBeatSwarm(4, Scene.layerBuffer);
  // 64-bit difference: segment 1 has no lower bound, and t may lie near the int32 minimum.
  WobbleBlur(static_cast<int32_t>((18000 - int64_t{t}) / 300), Scene.layerBuffer, Scene.canvas);
  DrawDotGrid(Scene.canvas, 0);
  SubtractLogo(Scene.canvas, Scene.logoPicture);
  DrawShadeBars(Scene.canvas);
}

void RunSegment2() {
  if (Timeline.stageMarker == 0) LoadPalette(Scene.logoPalette);
  Timeline.stageMarker = 1;
  Fill(Scene.canvas, 255);
  DrawSpinningMesh(Scene.canvas);
  DrawDotGrid(Scene.canvas, 0);
  DrawTitleStrips(Scene.canvas);
}

void RunSegment3(int32_t t) {
  Fill(Scene.canvas, t < 42820 ? 255 : 0);
  DrawEnvMappedMesh(Scene.canvas);
  // Stays at or below 0 until 60000, which holds the palette fade back; then it gains one per 20
  // ms, so t = 64000 gives 200.
  Timeline.level = RoundToInt((t - 60000) * 0.05);
  if (Timeline.level > 0) CrossfadePalettes(Timeline.level, Scene.backdropPalette, Scene.logoPalette);
}

void RunSegment4() {
  Timeline.dotGridMarker = 1;
  Fill(Scene.canvas, 0);
  DrawDotGrid(Scene.canvas, 1);
  DrawStarBurst(Scene.canvas);
  DrawEnvMappedMesh(Scene.canvas);
}

void RunSegment5(int32_t t) {
  // Segment 4 leaves the marker at 1, so the grid is reset on the first frame here and not again.
  if (Timeline.dotGridMarker == 1) ResetDotGrid();
  Timeline.dotGridMarker = 2;
  // Falls from 400 at 82000 to 0 at 84000, rests there, then sinks from 109000 to -266 at the
  // segment's end. It shifts the second light offset below.
  int32_t level = 400 - (t - 82000) / 5;
  if (level < 0) level = 0;
  if (t > 109000) level = -(t - 109000) / 15;
  Timeline.level = level;
  Fill(Scene.layerBuffer, 0);
  DrawParticleField(Scene.layerBuffer);
  BumpMapInverse(RoundToInt(128.0 * ExactSin(t * kPer1300)),
                 RoundToInt(64.0 * ExactCos(t * kPer932_3) + Timeline.level), Scene.layerBuffer,
                 Scene.canvas);
  DrawDotGrid(Scene.canvas, 2);
  DrawTileFlashes(Scene.canvas);
}

void RunSegment6(int32_t t) {
  // The copy has to happen on the first frame: after 123000 this segment overwrites layerBuffer
  // itself.
  if (Timeline.stageMarker != 5) {
    Copy(Scene.layerBuffer, Scene.holdBuffer);  // freezes the last particle-field frame
    FillMap0(255);
  }
  // Loses one per 50 ms and stops at 127 from 119400 on, so the cast to a byte below loses
  // nothing.
  int32_t level = 255 - (t - 113000) / 50;
  Timeline.level = level < 127 ? 127 : level;
  Timeline.stageMarker = 5;
  Fill(Scene.canvas, static_cast<uint8_t>(Timeline.level));
  AddImage(Scene.canvas, Scene.backdropPicture);
  DrawSweepHand(Scene.canvas);
  DrawBeatSwarm(3, Scene.canvas);
  DrawSwingingMesh(Scene.canvas);
  if (t > 123000) {
    // The mesh is drawn over layerBuffer, so the held picture is restored each frame to remove the
    // previous mesh.
    Copy(Scene.holdBuffer, Scene.layerBuffer);
    // Rises from -400 just after 123000 to 0 at 127000, where it is capped.
    int32_t depth = (t - 120000) / 10 - 700;
    Timeline.level = depth > 0 ? 0 : depth;
    FillMap0(31);
    DrawTwistedMesh(Timeline.level, Scene.layerBuffer);
    // The set-up above runs once, so map 0 must be back at 255 before the next frame draws.
    FillMap0(255);
    // Level now serves as the fade weight, reaching 255 (5119 / 20) in the segment's last
    // millisecond.
    Timeline.level = (t - 123000) / 20;
    CrossfadeBuffers(Timeline.level, Scene.canvas, Scene.layerBuffer, Scene.canvas);
    CrossfadePalettes(Timeline.level, Scene.fontPalette, Scene.backdropPalette);
  }
}

// The light offsets of the bump-mapped greetings of segments 7 and 8, sinking with `level`.
int32_t GreetingsOffsetA(int32_t t) { return RoundToInt(64.0 * ExactSin(t * kPer820)); }
// Reads Timeline.level, so segment 7 must assign that before calling.
int32_t GreetingsOffsetB(int32_t t) {
  return RoundToInt(32.0 * ExactCos(t * kPer900) + Timeline.level / 4);
}

void RunSegment7(int32_t t) {
  if (Timeline.stageMarker != 6) FillMap0(31);
  Timeline.stageMarker = 6;
  Timeline.level = t <= 174000 ? 0 : -(t - 174000) / 18;
  // Gains one per 200 ms over the whole segment, from 1 at 128120 to 256 at its end.
  int32_t s = RoundToInt((t - 128000) * 0.005);
  // The greetings cross-faded over the held frame, in one pass.
  BumpMapDirectOver(GreetingsOffsetA(t), GreetingsOffsetB(t), Scene.greetingsImage, s,
                    Scene.holdBuffer, Scene.canvas);
  DrawSpriteAdd(CrossingSpriteX(t, 140000, +1), 140, 256, 255, Map(3), Scene.canvas);
  DrawSpriteAdd(CrossingSpriteX(t, 155000, -1), 140, 256, 255, Map(4), Scene.canvas);
  DrawSpriteAdd(CrossingSpriteX(t, 170000, +1), 140, 256, 255, Map(2), Scene.canvas);
  DrawTwistedMesh(Timeline.level, Scene.canvas);
}

void RunSegment8(int32_t t) {
  if (Timeline.stageMarker != 7) {
    Fill(Scene.holdBuffer, 0);
    AddCreditsPicture(Scene.holdBuffer);
  }
  Timeline.stageMarker = 7;
  if (t < 180224) {
    BumpMapDirect(GreetingsOffsetA(t), GreetingsOffsetB(t), Scene.greetingsImage, Scene.canvas);
    DrawTwistedMesh(Timeline.level, Scene.canvas);
    // Runs from 0 to 255 (1023 / 4) within this branch, so the credits take over without a jump.
    int32_t k = (t - 179200) / 4;
    CrossfadeBuffers(k, Scene.canvas, Scene.holdBuffer, Scene.canvas);
    CrossfadePalettes(k, Scene.backdropPalette, Scene.fontPalette);
  } else if (t < 190000) {
    Copy(Scene.holdBuffer, Scene.canvas);
  } else {
    int32_t r = (t - 190000) / 12;
    BlurColumns(r, Scene.holdBuffer, Scene.layerBuffer);
    // The 6 ms shift is half a step: at t = 190006 the row radius is already 1 while r is still 0,
    // so the two radii grow alternately.
    BlurRows((t - 189994) / 12, Scene.layerBuffer, Scene.canvas);
    DimPalette(256 - r, Scene.backdropPalette);
  }
}

}  // namespace

// The offset is the distance still to go: 600 ms before the crossing it is 100, giving x = 220
// moving right or 420 moving left.
int32_t CrossingSpriteX(int32_t t, int32_t crossingTime, int32_t direction) {
  const double offset = (crossingTime - t) * kSixth;
  return RoundToInt(direction > 0 ? 320 - offset : 320 + offset);
}

int32_t SegmentAt(int32_t t) {
  for (int32_t k = 0; k < 8; ++k)
    if (t < kSegmentEnds[k]) return k + 1;
  return 0;
}

bool SetUpScenes() {
  if (!AllocateSceneBuffers()) return false;
  LoadSceneImages();
  BuildSceneAssets();
  BuildParticleStamps();
  RenderGreetings();
  LoadPalette(Scene.backdropPalette);
  BuildTextSchedule();
  SeedShadeBars();
  return true;
}

void DrawTimeline() {
  const int32_t t = DemoTime;
  switch (SegmentAt(t)) {
    case 1: RunSegment1(t); break;
    case 2: RunSegment2(); break;
    case 3: RunSegment3(t); break;
    case 4: RunSegment4(); break;
    case 5: RunSegment5(t); break;
    case 6: RunSegment6(t); break;
    case 7: RunSegment7(t); break;
    case 8: RunSegment8(t); break;
    default: break;  // 300,000 ms and later: only the tail
  }
  // From 300,000 ms on no segment repaints the canvas, so the overlay goes over what the previous
  // frame left.
  DrawTextOverlay(static_cast<float>(t), Scene.canvas);
  ClearCanvasBorder(Scene.canvas);
}

const uint8_t* TimelineCanvas() { return Scene.canvas; }

void RunTimeline(uint32_t* frameImage) {
  DrawTimeline();
  ExpandCanvas(frameImage, Scene.canvas);
}
