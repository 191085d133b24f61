// Cached mesh stamps give exactly the pixels of the vertex sprite calls, whatever the
// sizes (including ones too big to cache), the intensities and the order of reuse.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/mesh_sprites.h"
#include "render/mesh.h"
#include "render/mesh_transform.h"
#include "render/render_settings.h"
#include "render/scene_assets.h"
#include "render/sprites.h"
#include "render/vertex_animation.h"

namespace {

TEST(SceneMeshSprites, StampsEqualTheVertexSpriteCalls) {
  BuildSceneAssets();
  struct Pass {
    Mesh* mesh;
    int32_t base, divisor;
    float posZ, phase;
    int map;
    uint8_t intensity;
    bool add;
  };
  Mesh& grid = Assets.gridMesh;
  Mesh& ring = Assets.mesh602;
  // More (map, intensity) pairs than cache slots, revisited, and bases past the cache.
  const Pass passes[] = {
      {&grid, 40, 25, 300, 0, 4, 255, true},   {&grid, 40, 25, 300, 90, 4, 200, true},
      {&ring, 36, 8, 60, 0, 2, 127, false},    {&ring, 70, 10, 600, 0, 4, 127, true},
      {&grid, 40, 25, 300, 90, 3, 255, true},  {&ring, 300, 2, 600, 0, 1, 90, true},
      {&grid, 40, 25, 300, 400, 4, 255, true}, {&ring, 36, 8, 60, 0, 2, 127, false},
  };
  std::mt19937 rng(3);
  std::vector<uint8_t> background(kCanvasBytes);
  for (uint8_t& b : background) b = static_cast<uint8_t>(rng());
  for (const Pass& p : passes) {
    SCOPED_TRACE(testing::Message() << "base " << p.base << " map " << p.map << " i " << int(p.intensity));
    Mesh& mesh = *p.mesh;
    if (&mesh == &grid) PlaceSwarmPoints(p.phase, grid);
    mesh.angleX = 41.0f * p.phase;
    mesh.angleY = 32000.0f;
    mesh.posZ = p.posZ;
    mesh.spriteBase = p.base;
    mesh.spriteDivisor = p.divisor;
    TransformMesh(mesh);
    ProjectMesh(mesh, 200.0f);
    std::vector<uint8_t> stamped = background, drawn = background;
    const uint8_t* map = Assets.maps[p.map];
    (p.add ? DrawMeshStampsAdd : DrawMeshStampsSub)(mesh, p.intensity, map, stamped.data());
    (p.add ? DrawMeshSpritesAdd : DrawMeshSpritesSub)(mesh, p.intensity, map, drawn.data());
    ASSERT_EQ(stamped, drawn);
    ASSERT_NE(drawn, background);
  }
}

}  // namespace
