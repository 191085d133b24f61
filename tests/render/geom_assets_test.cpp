// The shared meshes and map bank built at start-up from the stored mesh file.
#include <gtest/gtest.h>

#include <vector>

#include "data/embedded_data.h"
#include "geom_fixture.h"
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

TEST(BuildSceneAssets, RecordsCutShortLeaveTheirMeshesAndTheFollowingOnesEmpty) {
  const std::vector<uint8_t> first = CompactRecord({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, 1, 2}});
  const std::vector<uint8_t> second =
      CompactRecord({{0, 0, 0}, {9, 0, 0}, {0, 9, 0}, {9, 9, 0}}, {{0, 1, 2}, {1, 3, 2}});
  std::vector<uint8_t> file = first;
  file.insert(file.end(), second.begin(), second.end());
  file.insert(file.end(), first.begin(), first.end());
  struct Case {
    size_t size;
    int32_t v602, v80, v350;
  };
  const Case cases[] = {
      {file.size(), 3, 4, 3},
      {file.size() - 1, 3, 4, 0},                 // the third record is one byte short
      {first.size() + second.size() - 1, 3, 0, 0},  // the second too, so the third is lost
      {first.size() - 1, 0, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::vector<uint8_t> exact(file.begin(), file.begin() + static_cast<long>(c.size));
    BuildSceneAssetsFrom(exact.empty() ? nullptr : exact.data(), exact.size());
    EXPECT_EQ(Assets.mesh602.vertexCount, c.v602);
    EXPECT_EQ(Assets.mesh80.vertexCount, c.v80);
    EXPECT_EQ(Assets.mesh350Source.vertexCount, c.v350);
    EXPECT_EQ(Assets.mesh350Twisted.vertexCount, c.v350);
    EXPECT_EQ(Assets.gridMesh.faceCount, kGridFaceCount);
    EXPECT_EQ(Assets.maps[2][127 * 256 + 127], 2);
  }
}

}  // namespace
