// Textured meshes: the facing test, planar and env-mapped texture coordinates as seen at a
// face's top corner, the near limit, partly visible faces and the drawing order.
#include "render/textured_mesh.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "draw_canvas.h"
#include "render/rasterizer.h"
#include "render/render_settings.h"

namespace {

class TexturedMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    BackfaceInvert = 0;
    PlanarTextureScale = 1280;
  }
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
  const Case cases[] = {
      {0, 0, 0, 10, 10, 10, 1, 0},
      {0, 0, 10, 10, 0, 10, 0, 1},
      {0, 0, 5, 5, 10, 10, 0, 1},
      {3, 3, 3, 3, 3, 3, 0, 1},
  };
  for (const Case& c : cases) {
    BackfaceInvert = 0;
    EXPECT_EQ(IsFrontFacing(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.front) << c.bx;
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
  const Case cases[] = {
      {10.0f, false, 0, true},  {9.99f, false, 0, false}, {-50.0f, false, 0, false},
      {100.0f, true, 0, false}, {100.0f, true, 1, true},  {100.0f, false, 1, false},
  };
  for (const Case& c : cases) {
    BackfaceInvert = c.invert;
    MeshFixture f = OneFace();
    f.cameraVertices[0].z = c.z0;
    if (c.swapCorners) std::swap(f.faces[0].b, f.faces[0].c);
    GuardedCanvas canvas;
    DrawMeshPlanarTextured(f.mesh, ones.data(), canvas.data());
    EXPECT_EQ(canvas.at(100, 80) != 0, c.drawn) << c.z0 << " " << c.swapCorners;
  }
}

TEST_F(TexturedMesh, PartlyVisibleFaceIsClippedLikeTheTriangle) {
  const Texture coded = MakeTexture([](int u, int v) { return 1 + ((u + 3 * v) & 127); });
  MeshFixture f(3, {{0, 1, 2}});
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
    f.order[0].face = 1 - last;
    f.order[1].face = last;
    GuardedCanvas canvas;
    DrawMeshEnvMapped(f.mesh, byU.data(), canvas.data());
    EXPECT_EQ(canvas.at(100, 80), last == 0 ? 254 : 127);
  }
}

}  // namespace
