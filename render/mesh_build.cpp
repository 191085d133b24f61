// Mesh building: arrays from start-up memory, the compact stored record, the grid mesh
// and the face and vertex normals.
#include "render/mesh_build.h"

#include <cmath>
#include <initializer_list>

#include "base/fixed_point.h"
#include "render/startup_memory.h"

namespace {

template <typename T>
T* AllocArray(int32_t count, bool& ok) {
  if (count <= 0) return nullptr;
  T* p = static_cast<T*>(AllocStartupMemory(sizeof(T) * static_cast<size_t>(count)));
  if (p == nullptr) ok = false;
  return p;
}

int16_t ReadInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void ResetPose(Mesh& mesh) {
  mesh.angleX = mesh.angleY = mesh.angleZ = 0.0f;
  mesh.posX = mesh.posY = mesh.posZ = 0.0f;
  mesh.spriteDivisor = 64;
  mesh.spriteBase = 64;
}

}  // namespace

void ClearMesh(Mesh& mesh) {
  mesh = Mesh{};
  ResetPose(mesh);
}

void AllocMeshArrays(Mesh& mesh) {
  const int32_t v = mesh.vertexCount > 0 ? mesh.vertexCount : 0;
  const int32_t f = mesh.faceCount > 0 ? mesh.faceCount : 0;
  bool ok = v <= kMaxMeshVertices && f <= kMaxMeshFaces;
  Mesh m{};
  if (ok) {
    m.vertexCount = v;
    m.faceCount = f;
    m.vertexNormals = AllocArray<Vec3>(v, ok);
    m.rotatedNormals = AllocArray<Vec3>(v, ok);
    m.faceNormals = AllocArray<Vec3>(f, ok);
    m.vertices = AllocArray<Vec3>(v, ok);
    m.faces = AllocArray<MeshFace>(f, ok);
    m.cameraVertices = AllocArray<Vec3>(v, ok);
    m.screenPoints = AllocArray<ScreenPoint>(v, ok);
    m.faceOrder = AllocArray<FaceOrderEntry>(f, ok);
  }
  if (!ok) m = Mesh{};  // an empty mesh rather than arrays that are not there
  ResetPose(m);
  mesh = m;
}

size_t LoadCompactMesh(const uint8_t* data, size_t size, Mesh& mesh) {
  ClearMesh(mesh);
  if (data == nullptr || size < 4) return 0;
  const int32_t v = ReadInt16(data);
  const int32_t f = ReadInt16(data + 2);
  if (v < 0 || f < 0) return 0;  // the length of such a record is unknown
  const size_t length = CompactMeshSize(v, f);
  if (length > size) return 0;

  const uint8_t* faceData = data + 4 + 6 * static_cast<size_t>(v);
  for (int32_t i = 0; i < 3 * f; ++i) {
    const int32_t index = ReadInt16(faceData + 2 * i);
    if (index < 0 || index >= v) return length;
  }

  mesh.vertexCount = v;
  mesh.faceCount = f;
  AllocMeshArrays(mesh);
  if (mesh.vertexCount != v || mesh.faceCount != f) return length;

  const uint8_t* p = data + 4;
  for (int32_t i = 0; i < v; ++i, p += 6) {
    const Vec3 point = {static_cast<float>(ReadInt16(p)), static_cast<float>(ReadInt16(p + 2)),
                        static_cast<float>(ReadInt16(p + 4))};
    mesh.vertices[i] = point;
    mesh.cameraVertices[i] = point;
  }
  for (int32_t i = 0; i < f; ++i, p += 6) {
    mesh.faceOrder[i].face = i;
    mesh.faces[i] = {ReadInt16(p), ReadInt16(p + 2), ReadInt16(p + 4)};
  }
  ComputeMeshNormals(mesh);
  return length;
}

void BuildGridMesh(Mesh& mesh) {
  constexpr int32_t W = kGridColumns, H = kGridRows, D = kGridSpacing;
  mesh.vertexCount = W * H;
  mesh.faceCount = 2 * (W - 1) * (H - 1);
  AllocMeshArrays(mesh);
  if (mesh.vertexCount != W * H) return;

  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c)
      mesh.vertices[r * W + c] = {static_cast<float>(D * c - D * (W / 2)),
                                  static_cast<float>(D * r - D * (H / 2)), 0.0f};
  for (int32_t r = 0; r < H - 1; ++r)
    for (int32_t c = 0; c < W - 1; ++c) {
      const int32_t i = r * W + c;
      const int32_t n = (W - 1) * r + c;
      mesh.faces[2 * n] = {i, i + 1, i + W};
      mesh.faces[2 * n + 1] = {i + 1, i + 1 + W, i + W};
    }
  ComputeMeshNormals(mesh);
}

void ComputeMeshNormals(Mesh& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertexNormals[i] = {0.0f, 0.0f, 0.0f};

  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    const Vec3 P = mesh.vertices[face.a], Q = mesh.vertices[face.b], R = mesh.vertices[face.c];
    const float ux = Q.x - P.x, uy = Q.y - P.y, uz = Q.z - P.z;
    const float wx = R.x - P.x, wy = R.y - P.y, wz = R.z - P.z;
    const Vec3 n = {(uy * wz - uz * wy) / 32.0f, (uz * wx - ux * wz) / 32.0f,
                    (ux * wy - uy * wx) / 32.0f};
    // The squares are rounded to integers and summed; a 64-bit sum keeps large faces from
    // wrapping (the result equals the 32-bit sum wherever that one does not overflow).
    const int64_t sum = RoundToInt64(n.x * n.x) + RoundToInt64(n.y * n.y) + RoundToInt64(n.z * n.z);
    const float length = std::sqrt(static_cast<float>(sum));
    Vec3 normal = {0.0f, 0.0f, 0.0f};
    if (length != 0.0f)
      normal = {n.x * 256.0f / length, n.y * 256.0f / length, n.z * 256.0f / length};
    mesh.faceNormals[f] = normal;

    // Summing each face into its corners in face order adds every vertex's faces in
    // increasing face order. A face naming a vertex twice has two equal corners and so a
    // zero normal: counting it once or twice gives the same sum.
    Vec3* vn = mesh.vertexNormals;
    for (const int32_t i : {face.a, face.b, face.c}) {
      vn[i].x += normal.x;
      vn[i].y += normal.y;
      vn[i].z += normal.z;
    }
  }

  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3 s = mesh.vertexNormals[i];
    const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    mesh.vertexNormals[i] = length == 0.0f ? Vec3{0.0f, 0.0f, 0.0f}
                                           : Vec3{s.x * 256.0f / length, s.y * 256.0f / length,
                                                  s.z * 256.0f / length};
  }
}
