// Small meshes for the geometry tests: compact records built in memory, and meshes over
// caller-owned arrays.
#pragma once
#include <cstdint>
#include <vector>

#include "render/mesh.h"
#include "render/mesh_build.h"

struct IntPoint {
  int16_t x, y, z;
};
struct IntFace {
  int16_t a, b, c;
};

inline void PutInt16(std::vector<uint8_t>& out, int32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The compact record of these vertices and faces.
inline std::vector<uint8_t> CompactRecord(const std::vector<IntPoint>& vertices,
                                          const std::vector<IntFace>& faces) {
  std::vector<uint8_t> out;
  PutInt16(out, static_cast<int32_t>(vertices.size()));
  PutInt16(out, static_cast<int32_t>(faces.size()));
  for (const IntPoint& p : vertices) PutInt16(out, p.x), PutInt16(out, p.y), PutInt16(out, p.z);
  for (const IntFace& f : faces) PutInt16(out, f.a), PutInt16(out, f.b), PutInt16(out, f.c);
  return out;
}

inline Mesh LoadMesh(const std::vector<IntPoint>& vertices, const std::vector<IntFace>& faces) {
  const std::vector<uint8_t> record = CompactRecord(vertices, faces);
  Mesh mesh{};
  LoadCompactMesh(record.data(), record.size(), mesh);
  return mesh;
}

// A mesh of `points` over caller-owned vectors that outlive it (transform and projection
// arrays included); one face (0, 0, 0) so that projection has something to sort.
struct PointMesh {
  std::vector<Vec3> vertices, normals, rotated, camera;
  std::vector<ScreenPoint> screen;
  std::vector<MeshFace> faces{{0, 0, 0}};
  std::vector<FaceOrderEntry> order{{0, 0}};
  Mesh mesh{};

  explicit PointMesh(const std::vector<Vec3>& points)
      : vertices(points), normals(points.size()), rotated(points.size()), camera(points.size()),
        screen(points.size()) {
    mesh.vertexCount = static_cast<int32_t>(points.size());
    mesh.faceCount = 1;
    mesh.vertices = vertices.data();
    mesh.vertexNormals = normals.data();
    mesh.rotatedNormals = rotated.data();
    mesh.cameraVertices = camera.data();
    mesh.screenPoints = screen.data();
    mesh.faces = faces.data();
    mesh.faceOrder = order.data();
  }
};
