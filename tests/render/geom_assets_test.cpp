// The shared meshes and map bank built at start-up from the stored mesh file.
#include <gtest/gtest.h>

#include "data/embedded_data.h"
#include "render/mesh_build.h"
#include "render/scene_assets.h"

namespace {

void ExpectIndicesInRange(const Mesh& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    for (int32_t i : {face.a, face.b, face.c}) {
      ASSERT_GE(i, 0);
      ASSERT_LT(i, mesh.vertexCount);
    }
  }
}

TEST(BuildSceneAssets, MeshesByRoleAndTheRadialMaps) {
  BuildSceneAssets();
  EXPECT_EQ(Assets.gridMesh.vertexCount, kGridVertexCount);
  EXPECT_EQ(Assets.gridMesh.faceCount, kGridFaceCount);
  EXPECT_EQ(Assets.maps[1][127 * 256 + 127], 253);
  EXPECT_EQ(Assets.maps[4][127 * 256 + 127], 254);
  for (int i = 0; i < kTextureMapSize; ++i) ASSERT_EQ(Assets.maps[0][i], 0);

  struct Role {
    const Mesh* mesh;
    int32_t vertices, faces;
  };
  const Role roles[] = {{&Assets.mesh602, 602, 1200},
                        {&Assets.mesh80, 80, 156},
                        {&Assets.mesh350Source, 350, 678},
                        {&Assets.mesh350Twisted, 350, 678}};
  // Without the stored file every stored mesh is empty; with it, each has its counts.
  const bool stored = FindEmbeddedFile("meshes.bin") != nullptr;
  for (const Role& r : roles) {
    EXPECT_EQ(r.mesh->vertexCount, stored ? r.vertices : 0);
    EXPECT_EQ(r.mesh->faceCount, stored ? r.faces : 0);
    ExpectIndicesInRange(*r.mesh);
    EXPECT_EQ(r.mesh->spriteBase, 64);
  }
  if (stored) {
    // Two records of their own: twisting one copy never moves the other.
    EXPECT_NE(Assets.mesh350Source.vertices, Assets.mesh350Twisted.vertices);
    EXPECT_EQ(Assets.mesh350Source.vertices[349].x, Assets.mesh350Twisted.vertices[349].x);
  }
}

}  // namespace
