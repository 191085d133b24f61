// The five mesh scenes: poses, render settings and draw passes for each frame.
#include "fx/mesh_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/exact_trig.h"
#include "fx/mesh_sprites.h"
#include "render/coverage.h"
#include "render/demo_time.h"
#include "base/fixed_point.h"
#include "render/lines.h"
#include "render/mesh.h"
#include "render/mesh_transform.h"
#include "render/render_settings.h"
#include "render/scene_assets.h"
#include "render/sprites.h"
#include "render/textured_mesh.h"
#include "render/vertex_animation.h"

MeshSceneState MeshScenes = {{-10000, 700}, {0, 0, 0, 0}, {}, {}, {}, {}};

namespace {

constexpr int32_t kBeatMs = 1270;
// Time factors, multiplied in. Most are the doubles nearest to 1/n; those for 1/600 and
// 1/2300 are one unit in the last place below the nearest double.
constexpr double kPer600 = 0.0016666666666666666;
constexpr double kPer2300 = 0.00043478260869565214;
constexpr double kPer3000 = 1.0 / 3000.0;
constexpr double kPer2000 = 1.0 / 2000.0;
constexpr double kPer2450 = 1.0 / 2450.0;
constexpr double kPer500 = 1.0 / 500.0;
constexpr double kPer616 = 1.0 / 616.0;
constexpr double kPer491 = 1.0 / 491.0;
constexpr double kPer2558_5 = 1.0 / 2558.5;
constexpr double kPer2202_5 = 1.0 / 2202.5;
constexpr double kPer2702_5 = 1.0 / 2702.5;

// rate x T as a 32-bit integer product (wrapping like one), then as a float angle.
float AngleOf(int32_t rate, int32_t t) {
  return static_cast<float>(
      static_cast<int32_t>(static_cast<uint32_t>(rate) * static_cast<uint32_t>(t)));
}

// The squash of the 602-vertex mesh between 40 and 43.76 s: cos((T - 40000) / 600).
double Squash(int32_t t) { return ExactCos((t - 40000) * kPer600); }

// The tumble shared by the swarm and the environment-mapped mesh: 41T, 32T, 24T.
void Tumble(Mesh& mesh, int32_t t) {
  mesh.angleX = AngleOf(41, t);
  mesh.angleY = AngleOf(32, t);
  mesh.angleZ = AngleOf(24, t);
}

void SetSpriteSize(Mesh& mesh, int32_t base, int32_t divisor) {
  mesh.spriteBase = base;
  mesh.spriteDivisor = divisor;
}

// An upright, uninverted view with the given focal length.
void SetUprightView(float focal) {
  FocalLength = focal;
  VerticalScale = 1.0f;
  BackfaceInvert = 0;
}

void TransformAndProject(Mesh& mesh) {
  TransformMesh(mesh);
  ProjectMesh(mesh, FocalLength);
}

// TwistMeshZ from the source mesh, with its polar form measured only when the source's
// vertices are not those it was measured from.
void TwistSourceZ(int32_t amount, const Mesh& source, Mesh& twisted) {
  TwistSourceForm& form = MeshScenes.twistSource;
  if (source.vertexCount > kTwistSourceVertices) {
    TwistMeshZ(amount, source, twisted);
    return;
  }
  const size_t bytes = sizeof(Vec3) * static_cast<size_t>(source.vertexCount);
  if (form.count != source.vertexCount ||
      (bytes > 0 && std::memcmp(form.vertices, source.vertices, bytes) != 0)) {
    form.count = source.vertexCount;
    if (bytes > 0) std::memcpy(form.vertices, source.vertices, bytes);
    PolarFormZ(source, form.polar);
  }
  TwistMeshZFrom(amount, form.polar, source, twisted);
}

// Twist amount 512 sin(T a) cos(T b), to nearest.
int32_t TwistAmount(int32_t t, double a, double b) {
  return RoundToInt(512.0 * ExactSin(t * a) * ExactCos(t * b));
}

}  // namespace

void DrawBeatSwarm(int32_t mapIndex, uint8_t* target) {
  const int32_t t = DemoTime;
  BeatClock& beat = MeshScenes.beat;
  if (t > beat.nextBeat) {
    // The first beat 700 + 1270k not below T; 64-bit so a clock near its end cannot overflow.
    beat.lastBeat = t;
    const int64_t behind = static_cast<int64_t>(t) - beat.nextBeat;
    const int64_t next = beat.nextBeat + (behind + kBeatMs - 1) / kBeatMs * kBeatMs;
    beat.nextBeat = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
  }
  int32_t brightness = 255 - (t - beat.lastBeat) / 4;
  if (t > 113000) {
    brightness = 255;
  } else if (brightness <= 0) {
    return;
  }
  brightness = std::min(brightness, 255);  // only a clock running backwards exceeds it

  Mesh& grid = Assets.gridMesh;
  PlaceSwarmPoints(static_cast<float>(t * 0.1), grid);
  Tumble(grid, t);
  grid.posZ = 300.0f;
  SetSpriteSize(grid, 40, 25);
  SetUprightView(200.0f);
  // Drawn as points only: the face order, which no sprite reads, is not sorted.
  TransformMesh(grid);
  ProjectMeshPoints(grid, FocalLength);
  DrawMeshStampsAdd(grid, static_cast<uint8_t>(brightness), Assets.maps[mapIndex], target);
}

namespace {

// Advances the spin and poses the 602-vertex mesh for the spinning pass, with its render
// settings; returns DemoTime.
int32_t PoseSpinningMesh() {
  const int32_t t = DemoTime;
  SpinState& spin = MeshScenes.spin;
  const int32_t dt = t - spin.lastTime;
  spin.lastTime = t;

  VerticalScale = 1.0f;
  BackfaceInvert = 1;
  if (t > 40000 && t < 43760) {
    const double squash = Squash(t);
    VerticalScale = static_cast<float>(squash);
    BackfaceInvert = squash < 0.0 ? 0 : 1;
  }

  Mesh& mesh = Assets.mesh602;
  mesh.angleX += static_cast<float>(spin.rateX * dt);
  mesh.angleY += static_cast<float>(spin.rateY * dt);
  mesh.angleZ += static_cast<float>(spin.rateZ * dt);
  mesh.posZ = 60.0f;
  SetSpriteSize(mesh, 36, 8);
  FocalLength = 140.0f;
  return t;
}

// The skin of the spinning mesh is drawn from this time on.
constexpr int32_t kSpinningSkinFrom = 42820;

// Poses the 602-vertex mesh for the environment-mapped pass, with its render settings.
void PoseEnvMappedMesh(int32_t t) {
  SetUprightView(EnvMappedFocalLength(t));
  Mesh& mesh = Assets.mesh602;
  mesh.posZ = 600.0f;
  SetSpriteSize(mesh, 70, 10);
  Tumble(mesh, t);
  if (t < 43760) {
    const double squash = Squash(t);
    VerticalScale = static_cast<float>(squash);
    if (squash < 0.0) BackfaceInvert = 1;
  }
}

// A view of the 602-vertex mesh with its own per-frame arrays: the spinning pass is
// transformed into it, so that it can be drawn after the environment-mapped pass is known.
Mesh SpinningView() {
  Mesh view = Assets.mesh602;
  SpinningViewArrays& arrays = MeshScenes.spinningView;
  view.cameraVertices = arrays.cameraVertices;
  view.rotatedNormals = arrays.rotatedNormals;
  view.screenPoints = arrays.screenPoints;
  view.faceOrder = arrays.faceOrder;
  return view;
}

// The nested spinning mesh with its skin under the environment-mapped mesh. The second
// pass copies its texels over everything the first drew there and its subtracted points,
// so it is drawn first, marking its pixels; the skin goes under those and the points skip
// them.
void DrawBothEnvMappedPasses(int32_t t, uint8_t* target) {
  PoseSpinningMesh();
  Mesh spinning = SpinningView();
  TransformAndProject(spinning);
  const int32_t spinningInvert = BackfaceInvert;

  Mesh& mesh = Assets.mesh602;
  PoseEnvMappedMesh(t);
  TransformAndProject(mesh);
  CoverageMask& envPixels = MeshScenes.secondPass;
  ClearCoverage(envPixels);
  DrawMeshEnvMappedCovering(mesh, Assets.maps[1], target, envPixels);

  const int32_t envInvert = BackfaceInvert;
  BackfaceInvert = spinningInvert;
  CoverageMask& under = MeshScenes.drawnOver;
  under = envPixels;
  DrawMeshEnvMappedUnder(spinning, Assets.maps[4], target, under);
  DrawMeshStampsSubOutside(spinning, 127, Assets.maps[2], envPixels, target);
  BackfaceInvert = envInvert;
}

}  // namespace

void DrawSpinningMesh(uint8_t* target) {
  const int32_t t = PoseSpinningMesh();
  Mesh& mesh = Assets.mesh602;
  TransformAndProject(mesh);
  if (t >= kSpinningSkinFrom) DrawMeshEnvMapped(mesh, Assets.maps[4], target);
  DrawMeshStampsSub(mesh, 127, Assets.maps[2], target);
}

float EnvMappedFocalLength(int32_t t) {
  int32_t focal = 340;
  if (t > 60000) focal = (t - 60000) / 3 + 340;
  if (t > 66000) focal = std::max(2339 - (t - 66000) / 2, 0);
  return static_cast<float>(focal);
}

void DrawEnvMappedMesh(uint8_t* target) {
  const int32_t t = DemoTime;
  Mesh& mesh = Assets.mesh602;
  const bool viewFits = mesh.vertexCount <= kSpinningViewVertices && mesh.faceCount <= kSpinningViewFaces;
  if (t < 65000 && t >= kSpinningSkinFrom && viewFits) {
    DrawBothEnvMappedPasses(t, target);
  } else {
    if (t < 65000) DrawSpinningMesh(target);
    PoseEnvMappedMesh(t);
    TransformAndProject(mesh);
    DrawMeshEnvMapped(mesh, Assets.maps[1], target);
  }
  DrawMeshStampsAdd(mesh, 127, Assets.maps[4], target);

  if (t > 81000) {  // the closing glare, size 1000 at 82 s
    const int64_t since = t - 81000;
    const int64_t size = std::min<int64_t>(since * since / 1000, INT32_MAX);
    DrawSpriteAdd(320, 140, static_cast<int32_t>(size), 255, Assets.maps[4], target);
  }
}

void DrawSwingingMesh(uint8_t* target) {
  const int32_t t = DemoTime;
  PlanarTextureScale = 700;
  const int32_t u = t - 113000;
  const int32_t swing = std::max(2000 - u / 3, 0);
  Mesh& slab = Assets.mesh80;
  slab.posZ = 1100.0f;
  slab.posY = static_cast<float>(-ExactCos(u * 0.002) * swing);
  slab.angleX = 0.0f;
  slab.angleY = AngleOf(100, t);
  slab.angleZ = 0.0f;
  SetSpriteSize(slab, 40, 80);
  SetUprightView(170.0f);
  TransformAndProject(slab);
  DrawMeshPlanarTextured(slab, Assets.maps[0], target);
  DrawMeshStampsSub(slab, 127, Assets.maps[3], target);
}

void DrawTwistedMesh(int32_t depth, uint8_t* target) {
  const int32_t t = DemoTime;
  PlanarTextureScale = 700;
  SetUprightView(170.0f);
  Mesh& twisted = Assets.mesh350Twisted;
  twisted.posZ = 2100.0f;
  twisted.posY = static_cast<float>(-5 * depth);
  twisted.posX = static_cast<float>(2750.0 * ExactSin(t * kPer3000));
  twisted.angleX = static_cast<float>(110000.0 * ExactCos(t * kPer2000));
  twisted.angleY = static_cast<float>(110000.0 * ExactSin(t * kPer2300));
  twisted.angleZ = static_cast<float>(110000.0 * ExactCos(t * kPer2450));
  TwistSourceZ(TwistAmount(t, kPer500, kPer2558_5), Assets.mesh350Source, twisted);
  TwistMeshY(TwistAmount(t, kPer616, kPer2202_5), twisted, twisted);
  TwistMeshY(TwistAmount(t, kPer491, kPer2702_5), twisted, twisted);
  TransformAndProject(twisted);
  DrawMeshPlanarTextured(twisted, Assets.maps[0], target);
  DrawMeshWireframe(twisted, target);
}
