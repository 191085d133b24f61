// Mesh scenes: the beat clock, the focal length law, the swing and depth placements, the
// mirrored window of the 602-vertex mesh, the spin state and the closing glare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "display/frame.h"
#include "fx/mesh_scenes.h"
#include "render/scene_assets.h"
#include "render/mesh.h"
#include "render/render_settings.h"
#include "render/sprites.h"
#include "timeline/clock.h"

namespace {

// Each test sets DemoTime, draws a scene and reads back what it left in the shared Assets meshes,
// in MeshScenes, in the global render settings or on the canvas. SetUp rebuilds the assets and
// restarts the beat and spin state, because both carry over between draws: the beat clock
// remembers its last flash, and the spin adds up angles since its last call. Frames within a test
// therefore build on earlier ones, and the globals are read straight after the draw that set them.
class SceneMeshScenes : public testing::Test {
 protected:
  void SetUp() override {
    BuildSceneAssets();
    // A last beat 10 s in the past has faded completely, so the swarm stays dark until the first
    // beat at 700 ms has passed.
    MeshScenes = {{-10000, 700}, {0, 0, 0, 0}, {}, {}, {}, {}};
  }
  std::vector<uint8_t> Blank() const { return std::vector<uint8_t>(kCanvasBytes, 0); }
};

TEST_F(SceneMeshScenes, BeatSwarmFlashesOnTheBeatClock) {
  struct Frame {
    int32_t time;
    int32_t brightness;  // 0: nothing drawn
    int32_t lastBeat, nextBeat;
  };
  // A beat fires once DemoTime is past nextBeat, not at it, and lastBeat takes the frame's own
  // time. Brightness is 255 less a quarter of the milliseconds since then, held at 0: at 1301 ms,
  // 255 - 600 / 4 = 105. At 5000 ms the next beat is 700 + 4 * 1270 = 5780.
  const Frame frames[] = {
      {500, 0, -10000, 700},   {700, 0, -10000, 700},   {701, 255, 701, 1970},
      {1301, 105, 701, 1970},  {1721, 0, 701, 1970},    {1970, 0, 701, 1970},
      {5000, 255, 5000, 5780},  // skips beats: first 700 + 1270k not below T
      {5780, 60, 5000, 5780},  {5781, 255, 5781, 7050},
      {113001, 255, 113001, 113730}, {114000, 255, 114000, 115000},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.time);
    DemoTime = f.time;
    std::vector<uint8_t> drawn = Blank(), expected = Blank();
    DrawBeatSwarm(4, drawn.data());
    EXPECT_EQ(MeshScenes.beat.lastBeat, f.lastBeat);
    EXPECT_EQ(MeshScenes.beat.nextBeat, f.nextBeat);
    // The swarm is still posed and projected: redraw it at the expected brightness.
    if (f.brightness > 0) {
      DrawMeshSpritesAdd(Assets.gridMesh, static_cast<uint8_t>(f.brightness), Assets.maps[4],
                         expected.data());
      EXPECT_NE(expected, Blank());
    }
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(SceneMeshScenes, EnvMappedFocalLength) {
  // From 60 s the focal length grows by 1 every 3 ms, reaching 340 + 6000 / 3 = 2340 at 66 s; then
  // it falls from 2339 by 1 every 2 ms and is held at 0.
  const std::pair<int32_t, float> focal[] = {{41000, 340}, {60000, 340}, {60003, 341},
                                             {66000, 2340}, {66001, 2339}, {70676, 1},
                                             {70678, 0},  {81999, 0}};
  for (auto [time, f] : focal) EXPECT_EQ(EnvMappedFocalLength(time), f) << time;
  DemoTime = 66000;
  std::vector<uint8_t> canvas = Blank();
  DrawEnvMappedMesh(canvas.data());
  EXPECT_EQ(FocalLength, 2340.0f);
}

TEST_F(SceneMeshScenes, SwingingSlabSettlesOnTheCentreLine) {
  // The values fit a cosine turning 1 radian per 500 ms, with an amplitude falling from 2000 by 1
  // every 3 ms: 3000 ms in, that is cos(6) times 1000, and from 6000 ms on it rests at 0.
  const std::pair<int32_t, double> swing[] = {
      {113000, -2000.0}, {116000, -std::cos(6.0) * 1000.0}, {119000, 0.0}, {125000, 0.0}};
  for (auto [time, posY] : swing) {
    SCOPED_TRACE(time);
    DemoTime = time;
    std::vector<uint8_t> canvas = Blank();
    DrawSwingingMesh(canvas.data());
    EXPECT_EQ(Assets.mesh80.posY, static_cast<float>(posY));
    EXPECT_EQ(Assets.mesh80.angleY, static_cast<float>(100 * time));
    EXPECT_EQ(PlanarTextureScale, 700);
    EXPECT_EQ(FocalLength, 170.0f);
  }
}

TEST_F(SceneMeshScenes, TwistedMeshDepthMovesItUp) {
  // posY is -5 times the depth, so -288 gives 1440, while posZ does not depend on it.
  const std::pair<int32_t, float> depth[] = {{-400, 2000.0f}, {0, 0.0f}, {-288, 1440.0f}};
  DemoTime = 150000;
  for (auto [d, posY] : depth) {
    std::vector<uint8_t> canvas = Blank();
    DrawTwistedMesh(d, canvas.data());
    EXPECT_EQ(Assets.mesh350Twisted.posY, posY) << d;
    EXPECT_EQ(Assets.mesh350Twisted.posZ, 2100.0f);
    EXPECT_NE(canvas, Blank());
  }
}

// The z twist keeps the source's polar form from frame to frame: a changed source must be
// measured again, giving what a fresh scene state gives.
TEST_F(SceneMeshScenes, TwistedMeshFollowsAChangedSource) {
  const Mesh& twisted = Assets.mesh350Twisted;
  ASSERT_GT(twisted.vertexCount, 5);
  const size_t bytes = sizeof(Vec3) * twisted.vertexCount;
  auto draw = [&] {
    std::vector<uint8_t> canvas = Blank();
    DrawTwistedMesh(0, canvas.data());
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(twisted.vertices),
                                reinterpret_cast<const uint8_t*>(twisted.vertices) + bytes);
  };
  DemoTime = 150000;
  const std::vector<uint8_t> before = draw();
  Assets.mesh350Source.vertices[5].x += 40.0f;
  Assets.mesh350Source.vertices[5].y -= 25.0f;
  const std::vector<uint8_t> changed = draw();
  // Clearing the kept source forces a fresh measurement, which makes the next draw the reference
  // for the changed one.
  MeshScenes.twistSource = {};
  EXPECT_EQ(changed, draw());
  EXPECT_NE(changed, before);
}

TEST_F(SceneMeshScenes, MirroredWindowFlipsBackfaceInvert) {
  struct Window {
    int32_t time;
    int32_t spinningInvert, envInvert;
    bool mirrored;
  };
  // The mirrored span fits a vertical scale of cos((t - 40000) / 600), which is negative from
  // 942.5 to 2827.4 ms after 40 s. Mirroring reverses the winding of the faces on screen, so both
  // meshes must flip their invert flag there, each from its own normal value.
  const Window windows[] = {{39000, 1, 0, false}, {40942, 1, 0, false}, {40943, 0, 1, true},
                            {42000, 0, 1, true},   {42827, 0, 1, true},  {42828, 1, 0, false},
                            {44000, 1, 0, false}};
  for (const Window& w : windows) {
    SCOPED_TRACE(w.time);
    DemoTime = w.time;
    std::vector<uint8_t> canvas = Blank();
    DrawSpinningMesh(canvas.data());
    EXPECT_EQ(BackfaceInvert, w.spinningInvert);
    EXPECT_EQ(VerticalScale < 0.0f, w.mirrored);
    if (w.time < 40000 || w.time >= 43760) {
      EXPECT_EQ(VerticalScale, 1.0f);
    }
    if (w.time < 40940) continue;  // the env-mapped mesh is shown from 40,940 ms
    DrawEnvMappedMesh(canvas.data());
    EXPECT_EQ(BackfaceInvert, w.envInvert);
    EXPECT_EQ(VerticalScale < 0.0f, w.mirrored);
  }
}

TEST_F(SceneMeshScenes, SpinAccumulatesRateTimesElapsedTime) {
  Mesh& mesh = Assets.mesh602;
  mesh.angleX = mesh.angleY = mesh.angleZ = 0.0f;
  std::vector<uint8_t> canvas(kCanvasBytes, 255);  // the ring points are subtracted
  // The rates must still be 0 here, or this call would add 20,000 ms of turning at once. It moves
  // lastTime to 20000, so the next call covers 16 ms: 45 * 16 = 720.
  DemoTime = 20000;  // first call: dt 20000 with the rates still 0
  DrawSpinningMesh(canvas.data());
  EXPECT_EQ(mesh.angleX, 0.0f);
  MeshScenes.spin.rateX = 45;
  MeshScenes.spin.rateY = 50;
  MeshScenes.spin.rateZ = -60;
  DemoTime = 20016;
  DrawSpinningMesh(canvas.data());
  EXPECT_EQ(mesh.angleX, 720.0f);
  EXPECT_EQ(mesh.angleY, 800.0f);
  EXPECT_EQ(mesh.angleZ, -960.0f);
  EXPECT_EQ(MeshScenes.spin.lastTime, 20016);
  EXPECT_NE(canvas, std::vector<uint8_t>(kCanvasBytes, 255));
}

TEST_F(SceneMeshScenes, EnvMappedMeshSpinsTheNestedMeshOnlyBefore65Seconds) {
  std::vector<uint8_t> canvas = Blank();
  DemoTime = 64999;
  DrawEnvMappedMesh(canvas.data());
  EXPECT_EQ(MeshScenes.spin.lastTime, 64999);
  DemoTime = 65000;
  DrawEnvMappedMesh(canvas.data());
  EXPECT_EQ(MeshScenes.spin.lastTime, 64999);
  // From 65 s the angle comes straight from the time, 41 per ms, and the spin state is left alone.
  EXPECT_EQ(Assets.mesh602.angleX, static_cast<float>(41 * 65000));
}

TEST_F(SceneMeshScenes, ClosingGlareGrowsAfter81Seconds) {
  // With focal length 0 the mesh collapses onto the centre; the glare reaches beyond it.
  for (auto [time, lit] : {std::pair{81000, false}, std::pair{81500, true}}) {
    SCOPED_TRACE(time);
    DemoTime = time;
    std::vector<uint8_t> canvas = Blank();
    DrawEnvMappedMesh(canvas.data());
    // Column 420 lies 100 columns from the middle of the image, out of reach of the collapsed
    // mesh.
    EXPECT_EQ(canvas[140 * kCanvasWidth + 420] > 0, lit);
  }
}

}  // namespace
