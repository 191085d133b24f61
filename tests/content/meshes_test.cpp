// The three stored meshes, loaded with the show's LoadCompactMesh: counts, extents, edge
// structure, no degenerate face or unused vertex, and faces wound outwards.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "render/mesh_build.h"
#include "render/mesh_transform.h"
#include "render/textured_mesh.h"
#include "tests/content/content_data.h"

namespace {

// Reads three meshes from one embedded file and checks them against a table of expected counts and
// extents, then by their geometry alone: shared edges, face areas and enclosed volume. The last
// test also sends them through the renderer's transform, projection and facing test. In the loops
// one index selects both the mesh and its row of the table. The fixture loads the meshes afresh
// for each test, so changing their pose in one does not affect another.
struct MeshForm {
  int vertices, faces;
  float xLo, xHi, yLo, yHi, zLo, zHi;
  int singleEdges;  // edges that belong to one face only
};

// The rows follow the order of the records in the file. With no single edges, each edge belongs to
// two faces, so the 1200 faces of the first mesh have 3 * 1200 / 2 = 1800 edges.
const MeshForm kForms[3] = {
    {602, 1200, -562, 562, -562, 562, -463, 463, 0},
    {80, 156, -820, 716, -743, 539, -138, 140, 0},
    {350, 678, -1336, 1336, -1336, 1336, -1336, 1336, 12},
};

class StoredMeshes : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> file = EmbeddedBytes("meshes.bin");
    size_t at = 0;
    for (Mesh& m : meshes) {
      // Each record starts where the one before it ended, so a wrong length would spoil all that
      // follow. A result of 0 stops the setup at once.
      const size_t used = LoadCompactMesh(file.data() + at, file.size() - at, m);
      ASSERT_GT(used, 0u) << "record at byte " << at;
      at += used;
    }
    ASSERT_EQ(at, file.size()) << "three records fill the file exactly";
  }
  Mesh meshes[3] = {};
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

TEST_F(StoredMeshes, HaveTheirCountsAndExtents) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Mesh& m = meshes[k];
    const MeshForm& f = kForms[k];
    ASSERT_EQ(m.vertexCount, f.vertices);
    ASSERT_EQ(m.faceCount, f.faces);
    for (int i = 0; i < m.vertexCount; ++i) {
      const Vec3 v = m.vertices[i];
      EXPECT_TRUE(v.x >= f.xLo && v.x <= f.xHi && v.y >= f.yLo && v.y <= f.yHi && v.z >= f.zLo && v.z <= f.zHi)
          << "vertex " << i;
    }
  }
  // The slab spans its outline box exactly; the shell keeps its distance from the origin.
  const Mesh& slab = meshes[1];
  // The limits start inside out, so the first vertex replaces both.
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (int i = 0; i < slab.vertexCount; ++i) {
    lo[0] = std::min(lo[0], slab.vertices[i].x), hi[0] = std::max(hi[0], slab.vertices[i].x);
    lo[1] = std::min(lo[1], slab.vertices[i].y), hi[1] = std::max(hi[1], slab.vertices[i].y);
  }
  EXPECT_EQ(lo[0], -820);
  EXPECT_EQ(hi[0], 716);
  EXPECT_EQ(lo[1], -743);
  EXPECT_EQ(hi[1], 539);
  const Mesh& shell = meshes[0];
  for (int i = 0; i < shell.vertexCount; ++i) {
    const Vec3 v = shell.vertices[i];
    const double d = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    EXPECT_TRUE(d >= 101 && d <= 566) << "vertex " << i << " at " << d;
  }
}

TEST_F(StoredMeshes, EdgesAreSharedByTwoOppositelyWoundFacesExceptTheOpenRims) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Mesh& m = meshes[k];
    std::map<std::pair<int, int>, int> directed;
    for (int f = 0; f < m.faceCount; ++f) {
      const int c[3] = {m.faces[f].a, m.faces[f].b, m.faces[f].c};
      // Each side is counted in the direction its face runs. Neighbours wound alike cross a shared
      // side in opposite directions: faces 0,1,2 and 2,1,3 give 1-2 and 2-1.
      for (int e = 0; e < 3; ++e) directed[{c[e], c[(e + 1) % 3]}]++;
    }
    int single = 0;
    for (const auto& [edge, n] : directed) {
      // A count of 2 means that one of the faces is flipped or that more than two meet at this
      // edge.
      ASSERT_EQ(n, 1) << "edge " << edge.first << "-" << edge.second << " runs the same way in two faces";
      if (!directed.count({edge.second, edge.first})) ++single;
    }
    EXPECT_EQ(single, kForms[k].singleEdges);
  }
}

TEST_F(StoredMeshes, HaveNoDegenerateFaceAndNoUnusedVertex) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Mesh& m = meshes[k];
    std::vector<bool> used(m.vertexCount);
    for (int f = 0; f < m.faceCount; ++f) {
      const MeshFace& t = m.faces[f];
      // The cross product of two sides is zero when corners coincide or lie on one line, so the
      // face has no area.
      const Vec3 n = Cross(Sub(m.vertices[t.b], m.vertices[t.a]), Sub(m.vertices[t.c], m.vertices[t.a]));
      EXPECT_FALSE(n.x == 0 && n.y == 0 && n.z == 0) << "face " << f;
      used[t.a] = used[t.b] = used[t.c] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
  }
}

TEST_F(StoredMeshes, SlabIsAnExtrudedFortyCornerOutline) {
  const Mesh& m = meshes[1];
  for (int i = 0; i < 80; ++i) EXPECT_EQ(m.vertices[i].z, i < 40 ? -138 : 140) << "vertex " << i;
  int bottom = 0, top = 0, side = 0;
  for (int f = 0; f < m.faceCount; ++f) {
    // Counts the corners in the lower ring, vertices 0 .. 39: three make a bottom face, none a top
    // face, one or two a side face.
    const int low = (m.faces[f].a < 40) + (m.faces[f].b < 40) + (m.faces[f].c < 40);
    bottom += low == 3, top += low == 0, side += low == 1 || low == 2;
  }
  // An outline of 40 corners splits into 40 - 2 = 38 triangles for each cap, and its 40 walls take
  // two each, which adds up to the 156 faces of the table.
  EXPECT_EQ(bottom, 38);
  EXPECT_EQ(top, 38);
  EXPECT_EQ(side, 80);
}

// Every connected piece encloses a positive volume with its faces' winding, so the
// outside faces outwards; the renderer then sees the nearest face as front-facing and the
// farthest as back-facing from several poses.
TEST_F(StoredMeshes, FacesAreWoundOutwards) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    Mesh& m = meshes[k];
    std::vector<int> piece(m.vertexCount);
    std::iota(piece.begin(), piece.end(), 0);
    // Finds the representative vertex of a piece. Each step links v to its grandparent, which
    // shortens the chain for later lookups.
    const auto root = [&](int v) {
      while (piece[v] != v) v = piece[v] = piece[piece[v]];
      return v;
    };
    for (int f = 0; f < m.faceCount; ++f) {
      piece[root(m.faces[f].a)] = root(m.faces[f].b);
      piece[root(m.faces[f].b)] = root(m.faces[f].c);
    }
    // Summed per piece, so that an inverted small piece cannot hide behind a large one. The roots
    // are final only after the joining loop above.
    std::map<int, double> volume;
    for (int f = 0; f < m.faceCount; ++f) {
      const Vec3 a = m.vertices[m.faces[f].a], b = m.vertices[m.faces[f].b], c = m.vertices[m.faces[f].c];
      // Adds six times the signed volume of the tetrahedron between the face and the origin; the
      // factor is left in because only the sign counts. Corners on the x, y and z axes at 1, in
      // that order, give +1, and swapping two of them gives -1.
      volume[root(m.faces[f].a)] += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                                    double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                                    double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    for (const auto& [p, v] : volume) EXPECT_GT(v, 0) << "piece of vertex " << p;
    for (int pose = 0; pose < 4; ++pose) {
      m.angleX = 60000.0f * pose;
      m.angleY = 95000.0f * pose + 20000;
      m.angleZ = 30000.0f * pose;
      m.posX = m.posY = 0;
      // Moves the mesh back by more than its farthest vertex can reach: for the third mesh 3 *
      // 1336 = 4008 against at most 1336 * sqrt(3), about 2314.
      m.posZ = 3.0f * kForms[k].xHi;
      TransformMesh(m);
      ProjectMesh(m, 600);
      const auto front = [&](int entry) {
        const MeshFace& t = m.faces[m.faceOrder[entry].face];
        const ScreenPoint a = m.screenPoints[t.a], b = m.screenPoints[t.b], c = m.screenPoints[t.c];
        return IsFrontFacing(a.x, a.y, b.x, b.y, c.x, c.y);
      };
      // faceOrder runs from the farthest face to the nearest, so the last entry is the one in
      // front.
      EXPECT_EQ(front(m.faceCount - 1), 1) << "nearest face, pose " << pose;
      EXPECT_EQ(front(0), 0) << "farthest face, pose " << pose;
    }
  }
}

}  // namespace
