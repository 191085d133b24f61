// Mesh building: the compact record (and its rejection when malformed), the grid mesh and
// the normals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geom_fixture.h"
#include "render/mesh_build.h"
#include "render/mesh_transform.h"
#include "render/vertex_animation.h"

namespace {

// The default tolerance of 0 demands equal values, though 0 and -0 still match.
void ExpectVec(const Vec3& v, float x, float y, float z, float tolerance = 0.0f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(CompactMesh, ThreeVerticesOneFaceIs28BytesAndLoadsEverything) {
  std::vector<uint8_t> record = CompactRecord({{-10, 20, -300}, {54, 20, -300}, {-10, 84, -300}},
                                              {{0, 1, 2}});
  // Two counts take 4 bytes, three vertices 18 and one face 6, which makes 28.
  ASSERT_EQ(record.size(), 28u);
  record.push_back(0xAB);  // bytes after the record belong to the next one
  Mesh mesh{};
  // A stale count in the target must be replaced by the one from the record.
  mesh.faceCount = 99;
  // The returned size leaves out the extra byte, so a caller can add it to its position to reach
  // the next record.
  EXPECT_EQ(LoadCompactMesh(record.data(), record.size(), mesh), 28u);
  ASSERT_EQ(mesh.vertexCount, 3);
  ASSERT_EQ(mesh.faceCount, 1);
  ExpectVec(mesh.vertices[0], -10, 20, -300);
  ExpectVec(mesh.vertices[2], -10, 84, -300);
  // Camera positions start as copies of the vertices, before any transform has run.
  for (int i = 0; i < 3; ++i)
    ExpectVec(mesh.cameraVertices[i], mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z);
  EXPECT_EQ(mesh.faces[0].a, 0);
  EXPECT_EQ(mesh.faces[0].b, 1);
  EXPECT_EQ(mesh.faces[0].c, 2);
  EXPECT_EQ(mesh.faceOrder[0].face, 0);
  ExpectVec(mesh.faceNormals[0], 0, 0, 256);
  ExpectVec(mesh.vertexNormals[1], 0, 0, 256);
  EXPECT_EQ(mesh.angleY, 0.0f);
  EXPECT_EQ(mesh.posZ, 0.0f);
  EXPECT_EQ(mesh.spriteDivisor, 64);
  EXPECT_EQ(mesh.spriteBase, 64);
  ASSERT_NE(mesh.screenPoints, nullptr);
  EXPECT_EQ(mesh.screenPoints[2].x, 0);
  EXPECT_EQ(mesh.rotatedNormals[2].z, 0.0f);
}

TEST(CompactMesh, MalformedRecordsLeaveAnEmptyMeshWithoutReadingPastTheEnd) {
  const std::vector<uint8_t> good = CompactRecord({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, 1, 2}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t size;      // readable bytes handed over
    size_t returned;  // 0: the record's end could not be found
  };
  // The negative count is stored low byte first: 0x00, 0xFF reads as 0xFF00, which is -256. A bad
  // index still returns 28, because the counts alone fix the record's length and the next record
  // can be found even though this mesh is dropped.
  const Case cases[] = {
      {"one byte short", good, 27, 0},
      {"counts only", good, 4, 0},
      {"half a count", good, 3, 0},
      {"nothing", good, 0, 0},
      {"negative vertex count", {0x00, 0xFF, 0x01, 0x00}, 4, 0},
      {"index equal to the vertex count",
       CompactRecord({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, 1, 3}}), 28, 28},
      {"negative index", CompactRecord({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, {{0, -1, 2}}), 28, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only `size` bytes exist: a copy of exactly that length lets the sanitizer see overreads.
    std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + static_cast<long>(c.size));
    Mesh mesh{};
    // An empty vector may return any pointer from data(), so the empty case passes null
    // explicitly.
    EXPECT_EQ(LoadCompactMesh(exact.empty() ? nullptr : exact.data(), exact.size(), mesh),
              c.returned);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.faceCount, 0);
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.spriteBase, 64);
  }
}

TEST(CompactMesh, EmptyMeshSurvivesEveryPerFrameOperation) {
  Mesh empty{};
  EXPECT_EQ(LoadCompactMesh(nullptr, 0, empty), 0u);
  empty.posZ = 300;
  TransformMesh(empty);
  ProjectMesh(empty, 200.0f);
  PlaceSwarmPoints(12.5f, empty);
  // Source and destination are the same empty mesh, so the counts match and the twist must cope
  // with zero vertices and null arrays.
  TwistMeshZ(100, empty, empty);
  TwistMeshY(100, empty, empty);
  ComputeMeshNormals(empty);
  EXPECT_EQ(empty.vertexCount, 0);
  EXPECT_EQ(empty.faceCount, 0);
}

TEST(MeshNormals, FaceAndVertexNormalsFromCrossProducts) {
  // Faces 0 and 1 meet at a right angle along the edge 0-2; face 2 is collinear (zero cross
  // product) and face 3 names vertex 1 twice; faces 4 and 5 are tiny, where rounding the
  // squared components decides the length.
  Mesh mesh = LoadMesh({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}, {0, 0, 64}, {128, 0, 0},
                        {500, 500, 0}, {501, 500, 0}, {500, 501, 0}, {505, 500, 0}, {500, 508, 0}},
                       {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {1, 1, 3}, {5, 6, 7}, {5, 8, 9}});
  ASSERT_EQ(mesh.faceCount, 6);
  // Vertices 0 and 2 belong to both perpendicular faces. Adding (0, 0, 256) and (256, 0, 0) and
  // scaling back to length 256 leaves 256 / sqrt(2) = 181.02 on each of the two axes.
  const float diag = 256.0f / std::sqrt(2.0f);
  struct Expect {
    const Vec3* v;
    float x, y, z;
  };
  // Face 5 has edges 5 and 8 long, so its cross product is 40 and n.z is 1.25. The rounded square
  // 2 gives length 1.4142, and 1.25 / 1.4142 * 256 = 226.274. Vertex 8 uses this face alone, yet
  // its normal is scaled again and reaches the full 256.
  const Expect expects[] = {
      {&mesh.faceNormals[0], 0, 0, 256},
      {&mesh.faceNormals[1], 256, 0, 0},
      {&mesh.faceNormals[2], 0, 0, 0},
      {&mesh.faceNormals[3], 0, 0, 0},
      {&mesh.faceNormals[4], 0, 0, 0},      // n.z = 1/32: its square rounds to 0
      {&mesh.faceNormals[5], 0, 0, 226.274f},  // n.z = 40/32, square 1.5625 rounds to 2
      {&mesh.vertexNormals[0], diag, 0, diag},
      {&mesh.vertexNormals[1], 0, 0, 256},  // undisturbed by faces 2 and 3
      {&mesh.vertexNormals[2], diag, 0, diag},
      {&mesh.vertexNormals[3], 256, 0, 0},
      {&mesh.vertexNormals[4], 0, 0, 0},    // used by the collinear face only
      {&mesh.vertexNormals[8], 0, 0, 256},
  };
  for (size_t i = 0; i < std::size(expects); ++i) {
    SCOPED_TRACE(i);
    ExpectVec(*expects[i].v, expects[i].x, expects[i].y, expects[i].z, 1e-3f);
  }
}

TEST(GridMesh, LayoutFacesAndFlatNormals) {
  Mesh grid{};
  BuildGridMesh(grid);
  // 32 * 32 vertices enclose 31 * 31 cells of two triangles each, hence 1024 and 1922.
  ASSERT_EQ(grid.vertexCount, 1024);
  ASSERT_EQ(grid.faceCount, 1922);
  ExpectVec(grid.vertices[0], -6400, -6400, 0);
  // Vertex 33 is row 1, column 1, one step of 400 from the corner. The last vertex is 31 steps
  // away, -6400 + 12400 = 6000, so the grid is not centred on the origin.
  ExpectVec(grid.vertices[33], -6000, -6000, 0);
  ExpectVec(grid.vertices[1023], 6000, 6000, 0);
  struct FaceCase {
    int32_t face, a, b, c;
  };
  // Each cell gives two faces in a row. Face 62 opens the second row of cells, after 31 * 2 faces,
  // and so starts at vertex 32. Face 1921 closes the last cell, whose first corner is 30 * 32 + 30
  // = 990.
  const FaceCase faces[] = {{0, 0, 1, 32}, {1, 1, 33, 32}, {62, 32, 33, 64}, {1921, 991, 1023, 1022}};
  for (const FaceCase& f : faces) {
    SCOPED_TRACE(f.face);
    EXPECT_EQ(grid.faces[f.face].a, f.a);
    EXPECT_EQ(grid.faces[f.face].b, f.b);
    EXPECT_EQ(grid.faces[f.face].c, f.c);
  }
  // The comparison is exact, and the positive sign also proves that both triangles of every cell
  // wind the same way.
  for (int32_t f = 0; f < grid.faceCount; ++f) {
    ASSERT_EQ(grid.faceNormals[f].z, 256.0f) << f;
    ASSERT_EQ(grid.faceNormals[f].x, 0.0f) << f;
  }
  // Border and inner vertices share different numbers of faces, but scaling the sum back to 256
  // must hide that.
  for (int32_t i = 0; i < grid.vertexCount; ++i) {
    ASSERT_EQ(grid.vertexNormals[i].z, 256.0f) << i;
    ASSERT_EQ(grid.vertexNormals[i].y, 0.0f) << i;
  }
}

}  // namespace
