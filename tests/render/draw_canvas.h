// Test support for the drawing tests: textures from a formula, a 640 x 280 canvas inside
// guard rows that show any write above or below it, and small mesh fixtures.
#pragma once
#include <cstdint>
#include <vector>

#include "display/frame.h"
#include "render/mesh.h"

using Texture = std::vector<uint8_t>;

// A 256 x 256 texture with texel(u, v) at byte v * 256 + u.
inline Texture MakeTexture(int (*texel)(int u, int v)) {
  Texture t(256 * 256);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) t[v * 256 + u] = static_cast<uint8_t>(texel(u, v));
  return t;
}

class GuardedCanvas {
 public:
  static constexpr int kGuardRows = 64;
  static constexpr uint8_t kGuardValue = 0xA5;

  explicit GuardedCanvas(uint8_t fill = 0)
      : bytes_((kCanvasHeight + 2 * kGuardRows) * kCanvasWidth, kGuardValue) {
    for (int i = 0; i < kCanvasBytes; ++i) data()[i] = fill;
  }
  uint8_t* data() { return bytes_.data() + kGuardRows * kCanvasWidth; }
  uint8_t& at(int x, int y) { return data()[y * kCanvasWidth + x]; }
  bool GuardsIntact() const {
    const int guard = kGuardRows * kCanvasWidth;
    for (int i = 0; i < guard; ++i)
      if (bytes_[i] != kGuardValue || bytes_[bytes_.size() - 1 - i] != kGuardValue) return false;
    return true;
  }
  std::vector<uint8_t> Pixels() { return std::vector<uint8_t>(data(), data() + kCanvasBytes); }

 private:
  std::vector<uint8_t> bytes_;
};

// A mesh whose arrays live in the fixture; tests fill vertices, camera z, screen points and
// normals directly instead of transforming and projecting.
struct MeshFixture {
  std::vector<Vec3> vertices, cameraVertices, normals, rotatedNormals, faceNormals;
  std::vector<ScreenPoint> screenPoints;
  std::vector<MeshFace> faces;
  std::vector<FaceOrderEntry> order;
  Mesh mesh{};

  MeshFixture(int vertexCount, std::vector<MeshFace> faceList)
      : vertices(vertexCount), cameraVertices(vertexCount, Vec3{0, 0, 100}),
        normals(vertexCount), rotatedNormals(vertexCount), faceNormals(faceList.size()),
        screenPoints(vertexCount), faces(std::move(faceList)), order(faces.size()) {
    for (size_t k = 0; k < order.size(); ++k) order[k] = {static_cast<int32_t>(k), 0};
    mesh.vertexCount = vertexCount;
    mesh.faceCount = static_cast<int32_t>(faces.size());
    mesh.spriteDivisor = 64;
    mesh.spriteBase = 64;
    mesh.vertexNormals = normals.data();
    mesh.rotatedNormals = rotatedNormals.data();
    mesh.faceNormals = faceNormals.data();
    mesh.vertices = vertices.data();
    mesh.faces = faces.data();
    mesh.cameraVertices = cameraVertices.data();
    mesh.screenPoints = screenPoints.data();
    mesh.faceOrder = order.data();
  }
};
