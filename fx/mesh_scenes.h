// The mesh scenes: each poses one mesh for DemoTime, sets the render settings it needs,
// transforms and projects the mesh and draws it with sprites, textures or a wireframe.
// Only the beat clock and the spin state carry over from frame to frame.
#pragma once
#include <cstdint>

#include "render/coverage.h"
#include "render/mesh.h"
#include "render/vertex_animation.h"

// Beat clock of the swarm: a flash restarts at the first frame past each beat.
struct BeatClock {
  int32_t lastBeat;  // ms; -10000 at start
  int32_t nextBeat;  // ms; 700 at start, then 700 + 1270k
};

// Spin of the 602-vertex mesh; the rates (angle units per ms) are set by the title strips.
struct SpinState {
  int32_t lastTime;
  int32_t rateX, rateY, rateZ;
};

// Per-frame arrays of the spinning pass of the 602-vertex mesh while the environment-mapped
// pass is drawn over it (the pose and the object-space arrays stay the mesh's own).
constexpr int32_t kSpinningViewVertices = 602;
constexpr int32_t kSpinningViewFaces = 1200;
struct SpinningViewArrays {
  Vec3 cameraVertices[kSpinningViewVertices];
  Vec3 rotatedNormals[kSpinningViewVertices];
  ScreenPoint screenPoints[kSpinningViewVertices];
  FaceOrderEntry faceOrder[kSpinningViewFaces];
};

// The polar form of the twisted mesh's source as its z twist reads it, and the vertices it
// was measured from: measured again whenever those differ from the source's.
constexpr int32_t kTwistSourceVertices = 350;
struct TwistSourceForm {
  int32_t count;
  Vec3 vertices[kTwistSourceVertices];
  PolarVertex polar[kTwistSourceVertices];
};

struct MeshSceneState {
  BeatClock beat;
  SpinState spin;
  SpinningViewArrays spinningView;  // scratch of one frame
  CoverageMask secondPass;          // scratch: the environment-mapped pass's pixels
  CoverageMask drawnOver;           // scratch: those and the skin's
  TwistSourceForm twistSource;
};
extern MeshSceneState MeshScenes;

// The grid mesh as a 1024-point swarm of additive sprites of map `mapIndex`, flashing on a
// 1270 ms beat (full brightness after 113 s). Returns early while the flash is dark.
void DrawBeatSwarm(int32_t mapIndex, uint8_t* target);
// The 602-vertex mesh, spun by the rates: subtracted ring points, an environment-mapped
// skin from 42,820 ms; squashed and mirrored between 40 and 43.76 s.
void DrawSpinningMesh(uint8_t* target);
// The spinning mesh (before 65 s) under the zooming environment-mapped 602-vertex mesh,
// which collapses to the centre by 70,678 ms; a growing glare after 81 s.
void DrawEnvMappedMesh(uint8_t* target);
// The planar-textured 80-vertex slab, swinging down from 2000 units above the centre line
// and settling by 119 s.
void DrawSwingingMesh(uint8_t* target);
// The twisted copy of the 350-vertex mesh at depth `depth` (posY = -5 depth), planar
// textured with an anti-aliased wireframe.
void DrawTwistedMesh(int32_t depth, uint8_t* target);

// The focal length of the environment-mapped mesh at a DemoTime.
float EnvMappedFocalLength(int32_t demoTime);
