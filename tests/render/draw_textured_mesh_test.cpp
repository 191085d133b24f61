// Textured meshes: the facing test, planar and env-mapped texture coordinates as seen at a
// face's top corner, the near limit, partly visible faces and the drawing order.
#include "render/textured_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "draw_canvas.h"
#include "render/coverage.h"
#include "render/rasterizer.h"
#include "render/render_settings.h"

namespace {

// Draws small meshes with textures whose texel value tells its own column or row, so that one
// pixel reveals the texture coordinate used there. The facing and scale settings are globals that
// the drawing functions read, so each test starts from the same values and may change them freely.
class TexturedMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    BackfaceInvert = 0;
    PlanarTextureScale = 1280;
  }
  // Restores the globals, so that tests outside this fixture do not inherit a changed setting.
  void TearDown() override { SetUp(); }

  // One front-facing face whose corner 0 is its topmost screen point, at (100, 50): the
  // first pixel drawn there shows corner 0's texel exactly.
  MeshFixture OneFace() {
    MeshFixture f(3, {{0, 1, 2}});
    f.screenPoints[0] = {100, 50};
    f.screenPoints[1] = {60, 120};
    f.screenPoints[2] = {160, 110};
    return f;
  }
  // The (u, v) texel that `draw` shows at the face's top corner.
  std::pair<int, int> TopCornerTexel(void (*draw)(const Mesh&, const uint8_t*, uint8_t*),
                                     const Mesh& mesh) {
    // A texel is one byte and cannot hold both coordinates, so the mesh is drawn twice, once with
    // columns as values and once with rows.
    GuardedCanvas u, v;
    draw(mesh, byU.data(), u.data());
    draw(mesh, byV.data(), v.data());
    return {u.at(100, 50), v.at(100, 50)};
  }
  const Texture byU = MakeTexture([](int u, int) { return u; });
  const Texture byV = MakeTexture([](int, int v) { return v; });
};

TEST_F(TexturedMesh, FrontFacingDependsOnCornerOrderAndInvert) {
  struct Case {
    int32_t ax, ay, bx, by, cx, cy;
    int32_t front, inverted;
  };
  // The cross product of b - a and c - a is -100 in the first case, 100 in the second and 0 in the
  // last two. Only a negative one faces front, so faces without area count as back faces, and
  // inverting turns them to the front as well.
  const Case cases[] = {
      {0, 0, 0, 10, 10, 10, 1, 0},
      {0, 0, 10, 10, 0, 10, 0, 1},
      {0, 0, 5, 5, 10, 10, 0, 1},
      {3, 3, 3, 3, 3, 3, 0, 1},
  };
  for (const Case& c : cases) {
    BackfaceInvert = 0;
    EXPECT_EQ(IsFrontFacing(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.front) << c.bx;
    // A value other than 1 shows that anything nonzero inverts, and the result must still be
    // exactly 0 or 1.
    BackfaceInvert = 7;
    EXPECT_EQ(IsFrontFacing(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.inverted) << c.bx;
  }
}

TEST_F(TexturedMesh, PlanarCoordinatesFromObjectPositions) {
  struct Case {
    Vec3 corner;
    int32_t scale;
    int u, v;
  };
  // Before scaling, u comes from x + y - z and v from y - x + z. The sign is dropped after
  // rounding, so 1000 and -1000 give the same texel, and 312 wraps to 56.
  const Case cases[] = {
      {{1000, 0, 0}, 1280, 56, 56},    // 312.5 -> 312, -312.5 -> -312
      {{-1000, 0, 0}, 1280, 56, 56},
      {{0, 0, 0}, 1280, 0, 0},
      {{100, 200, 50}, 700, 43, 26},   // 250 * 700 / 4096 = 42.7, 150 * 700 / 4096 = 25.6
      {{0, 1000, 0}, 4096, 1000 % 256, 1000 % 256},
  };
  for (const Case& c : cases) {
    PlanarTextureScale = c.scale;
    MeshFixture f = OneFace();
    f.vertices[0] = c.corner;
    EXPECT_EQ(TopCornerTexel(DrawMeshPlanarTextured, f.mesh), std::pair(c.u, c.v))
        << c.corner.x << "," << c.corner.y;
  }
}

TEST_F(TexturedMesh, EnvMappedCoordinatesFromRotatedNormals) {
  struct Case {
    Vec3 normal;
    int u, v;
  };
  // Each coordinate is 127 + n * 127 / 256, rounded to the nearest: -256 gives 0, 0 gives 127 and
  // 256 gives 254. The z component plays no part.
  const Case cases[] = {
      {{256, 0, 0}, 254, 127}, {{0, -256, 0}, 127, 0}, {{0, 0, -256}, 127, 127},
      {{-256, 256, 0}, 0, 254}, {{1, 3, 0}, 127, 128},  // 127.496 and 128.488
  };
  for (const Case& c : cases) {
    MeshFixture f = OneFace();
    f.rotatedNormals[0] = c.normal;
    f.normals[0] = {99, 99, 99};  // object-space normals are not what counts
    EXPECT_EQ(TopCornerTexel(DrawMeshEnvMapped, f.mesh), std::pair(c.u, c.v))
        << c.normal.x << "," << c.normal.y;
  }
}

TEST_F(TexturedMesh, SkipsBackFacesAndFacesNearerThanTheLimit) {
  const Texture ones = MakeTexture([](int, int) { return 1; });
  struct Case {
    float z0;
    bool swapCorners;
    int32_t invert;
    bool drawn;
  };
  // A depth of exactly 10 is still drawn. Only corner 0 is moved, so a single corner nearer than
  // that is enough to drop the whole face.
  const Case cases[] = {
      {10.0f, false, 0, true},  {9.99f, false, 0, false}, {-50.0f, false, 0, false},
      {100.0f, true, 0, false}, {100.0f, true, 1, true},  {100.0f, false, 1, false},
  };
  for (const Case& c : cases) {
    BackfaceInvert = c.invert;
    MeshFixture f = OneFace();
    f.cameraVertices[0].z = c.z0;
    // Exchanging two corners reverses the winding, which makes the face a back face without moving
    // any of its pixels.
    if (c.swapCorners) std::swap(f.faces[0].b, f.faces[0].c);
    GuardedCanvas canvas;
    DrawMeshPlanarTextured(f.mesh, ones.data(), canvas.data());
    EXPECT_EQ(canvas.at(100, 80) != 0, c.drawn) << c.z0 << " " << c.swapCorners;
  }
}

TEST_F(TexturedMesh, PartlyVisibleFaceIsClippedLikeTheTriangle) {
  // Texels run from 1 to 128 and are never 0, so a drawn pixel can always be told from the empty
  // canvas.
  const Texture coded = MakeTexture([](int u, int v) { return 1 + ((u + 3 * v) & 127); });
  MeshFixture f(3, {{0, 1, 2}});
  // All three corners lie off the canvas, but not beyond one common edge, so the face still covers
  // the middle and must not be skipped.
  f.screenPoints[0] = {-200, -50};
  f.screenPoints[1] = {-100, 400};
  f.screenPoints[2] = {900, 200};
  f.vertices[1] = {1000, 300, 0};
  f.vertices[2] = {-500, 2000, 100};
  GuardedCanvas drawn, direct;
  DrawMeshPlanarTextured(f.mesh, coded.data(), drawn.data());
  // Scale 1280 / 4096 = 0.3125: (1300, -700) -> (406.25, -218.75), (1400, 2600) ->
  // (437.5, 812.5), ties to even.
  DrawTexturedTriangle(-200, -50, -100, 400, 900, 200, 0, 0, 406 % 256, 219, 438 % 256,
                       812 % 256, coded.data(), direct.data(), 0);
  EXPECT_TRUE(drawn.GuardsIntact());
  EXPECT_EQ(drawn.Pixels(), direct.Pixels());
  EXPECT_NE(drawn.at(320, 140), 0);
}

TEST_F(TexturedMesh, FacesAreDrawnInFaceOrder) {
  // Two faces over the same pixels, one with normals to the right (texel 254), one facing
  // the viewer (texel 127); the later entry of faceOrder is painted over the earlier one.
  MeshFixture f(6, {{0, 1, 2}, {3, 4, 5}});
  const ScreenPoint corners[] = {{100, 50}, {60, 120}, {160, 110}};
  for (int i = 0; i < 6; ++i) {
    f.screenPoints[i] = corners[i % 3];
    f.rotatedNormals[i] = i < 3 ? Vec3{256, 0, 0} : Vec3{0, 0, -256};
  }
  for (int last : {0, 1}) {
    // Only the order entries change between the two passes; the faces themselves stay as they are,
    // so the result can depend on nothing but the order.
    f.order[0].face = 1 - last;
    f.order[1].face = last;
    GuardedCanvas canvas;
    DrawMeshEnvMapped(f.mesh, byU.data(), canvas.data());
    EXPECT_EQ(canvas.at(100, 80), last == 0 ? 254 : 127);
  }
}

// The plain renderer: every entry of faceOrder in order, back to front, coordinates per
// corner straight from the formulas.
void PlainDrawMesh(const Mesh& mesh, bool planar, const uint8_t* texture, uint8_t* target) {
  auto coord = [&](int32_t i) -> std::pair<int32_t, int32_t> {
    if (planar) {
      const Vec3& p = mesh.vertices[i];
      const float s = static_cast<float>(PlanarTextureScale);
      // Ties round to even before the sign is dropped, and the remainder is taken last: -312.5
      // becomes -312, then 312, then 56.
      auto absMod = [](float a) { return static_cast<int32_t>(std::abs(std::nearbyint(a))) % 256; };
      return {absMod((p.x + p.y - p.z) * s / 4096.0f), absMod((p.y - p.x + p.z) * s / 4096.0f)};
    }
    const Vec3& n = mesh.rotatedNormals[i];
    return {static_cast<int32_t>(std::nearbyint(127.0f + n.x * 127.0f / 256.0f)),
            static_cast<int32_t>(std::nearbyint(127.0f + n.y * 127.0f / 256.0f))};
  };
  for (int32_t k = 0; k < mesh.faceCount; ++k) {
    const MeshFace& f = mesh.faces[mesh.faceOrder[k].face];
    const ScreenPoint a = mesh.screenPoints[f.a], b = mesh.screenPoints[f.b], c = mesh.screenPoints[f.c];
    // These are the same tests the renderers under test have, so a mistake in them would not show
    // in the comparison; the tests with fixed cases above cover them.
    if (!IsFrontFacing(a.x, a.y, b.x, b.y, c.x, c.y) || !IsBeyondNearLimit(mesh, f)) continue;
    // The skip can change pixels, because the filler rounds its edge steps. An edge from column
    // 769 to 640 over 340 rows steps by 193 / 65536 instead of 192.75 / 65536, moves 129.17
    // columns and ends in column 639, on the canvas.
    if ((a.x < 0 && b.x < 0 && c.x < 0) || (a.x >= 640 && b.x >= 640 && c.x >= 640) ||
        (a.y < 0 && b.y < 0 && c.y < 0) || (a.y >= 280 && b.y >= 280 && c.y >= 280))
      continue;
    const auto [ua, va] = coord(f.a);
    const auto [ub, vb] = coord(f.b);
    const auto [uc, vc] = coord(f.c);
    DrawTexturedTriangle(a.x, a.y, b.x, b.y, c.x, c.y, ua, va, ub, vb, uc, vc, texture, target, 0);
  }
}

// A crowded random mesh: overlapping faces of every size, some off the canvas, some too near.
MeshFixture RandomMesh(std::mt19937& rng) {
  const int vertexCount = 60;
  std::vector<MeshFace> faces;
  // Corners may repeat, which gives faces without area. They are dropped normally and drawn as
  // lines or points when facing is inverted.
  for (int n = 0; n < 90; ++n)
    faces.push_back({static_cast<int32_t>(rng() % vertexCount), static_cast<int32_t>(rng() % vertexCount),
                     static_cast<int32_t>(rng() % vertexCount)});
  MeshFixture f(vertexCount, faces);
  auto spread = [&](int r) { return static_cast<float>(static_cast<int32_t>(rng() % (2 * r)) - r); };
  for (int i = 0; i < vertexCount; ++i) {
    f.screenPoints[i] = {static_cast<int32_t>(rng() % 900) - 130, static_cast<int32_t>(rng() % 500) - 110};
    f.vertices[i] = {spread(1500), spread(1500), spread(1500)};
    f.rotatedNormals[i] = {spread(256), spread(256), spread(256)};
    // About one vertex in ten is nearer than the limit of 10, which drops roughly a quarter of the
    // faces.
    f.cameraVertices[i].z = rng() % 10 == 0 ? 9.5f : 50.0f;
  }
  // Entries are drawn with replacement, so some faces come up twice and others not at all. A
  // renderer has to follow the order list, not the face list.
  for (size_t k = 0; k < f.order.size(); ++k) f.order[k].face = static_cast<int32_t>(rng() % f.order.size());
  return f;
}

TEST_F(TexturedMesh, FrontToBackUnderAMaskMatchesThePlainRenderer) {
  std::mt19937 rng(2024);
  Texture random(256 * 256), flat(256 * 256, 31);
  for (auto& p : random) p = static_cast<uint8_t>(rng());
  const Texture ones = MakeTexture([](int, int) { return 1; });
  for (int round = 0; round < 36; ++round) {
    // A third of the rounds with one value all over, as the script paints map 0.
    const Texture& noise = round % 3 == 2 ? flat : random;
    BackfaceInvert = round % 4 == 3;
    PlanarTextureScale = round % 2 ? 700 : 1280;
    const bool planar = round % 2;
    MeshFixture f = RandomMesh(rng);
    auto draw = planar ? DrawMeshPlanarTextured : DrawMeshEnvMapped;
    // This variant takes the mask as well, leaves covered pixels alone and adds the ones it
    // writes.
    auto drawUnder = planar ? DrawMeshPlanarTexturedUnder : DrawMeshEnvMappedUnder;

    GuardedCanvas fast(3), plain(3);
    draw(f.mesh, noise.data(), fast.data());
    PlainDrawMesh(f.mesh, planar, noise.data(), plain.data());
    ASSERT_TRUE(fast.GuardsIntact());
    ASSERT_EQ(fast.Pixels(), plain.Pixels()) << round;

    // A mask of another mesh's pixels: left alone, the rest as drawn plainly.
    MeshFixture other = RandomMesh(rng);
    CoverageMask mask;
    ClearCoverage(mask);
    CoverMesh(other.mesh, mask);
    GuardedCanvas otherWritten;
    // With every texel 1 the coordinates do not matter, so a nonzero pixel simply means that some
    // face of the other mesh wrote it.
    PlainDrawMesh(other.mesh, planar, ones.data(), otherWritten.data());
    GuardedCanvas under(3), written;
    // Where faces overlap, the plain renderer keeps the last one painted. Drawing front to back
    // under a mask keeps the first one instead, so both must show the same face at every pixel
    // that was free before.
    drawUnder(f.mesh, noise.data(), under.data(), mask);
    PlainDrawMesh(f.mesh, planar, ones.data(), written.data());
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x) {
        const bool before = otherWritten.at(x, y) != 0;
        // 3 is the background value, so a pixel covered by the other mesh must look as if nothing
        // had been drawn there.
        ASSERT_EQ(under.at(x, y), before ? 3 : plain.at(x, y)) << round << ": " << x << "," << y;
        // The mask must end as the union of both meshes: no earlier bit lost, and no bit set for a
        // pixel that was not written.
        ASSERT_EQ(IsCovered(mask, x, y), before || written.at(x, y) != 0) << round << ": " << x << "," << y;
      }
  }
}

}  // namespace
