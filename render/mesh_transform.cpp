// Rotation into camera space and perspective projection onto the canvas (the depth sort is
// in face_sort.cpp).
#include "render/mesh_transform.h"

#include <cmath>

#include "render/fixed_math.h"
#include "render/render_settings.h"

namespace {

constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 140.0f;

struct SinCos {
  float s, c;
};

// Angles are 1/65536 radian; the division is exact in double for every int32.
SinCos AngleSinCos(int32_t angle) {
  const double radians = static_cast<double>(angle) / 65536.0;
  return {static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians))};
}

}  // namespace

void RotateTranslatePoints(int32_t angleX, int32_t angleY, int32_t angleZ, int32_t tx,
                           int32_t ty, int32_t tz, const Vec3* src, Vec3* dst, int32_t count) {
  const SinCos X = AngleSinCos(angleX), Y = AngleSinCos(angleY), Z = AngleSinCos(angleZ);
  const float fx = static_cast<float>(tx), fy = static_cast<float>(ty),
              fz = static_cast<float>(tz);
  for (int32_t i = 0; i < count; ++i) {
    const float x = src[i].x, y = src[i].y, z = src[i].z;
    const float x1 = x * Y.c - z * Y.s;
    const float z1 = x * Y.s + z * Y.c;
    const float x2 = x1 * Z.c + y * Z.s;
    const float y2 = y * Z.c - x1 * Z.s;
    const float y3 = z1 * X.s + y2 * X.c;
    const float z3 = z1 * X.c - y2 * X.s;
    dst[i] = {x2 + fx, y3 + fy, z3 + fz};
  }
}

void TransformMesh(Mesh& mesh) {
  const int32_t ax = RoundToInt(mesh.angleX), ay = RoundToInt(mesh.angleY),
                az = RoundToInt(mesh.angleZ);
  RotateTranslatePoints(ax, ay, az, RoundToInt(mesh.posX), RoundToInt(mesh.posY),
                        RoundToInt(mesh.posZ), mesh.vertices, mesh.cameraVertices,
                        mesh.vertexCount);
  RotateTranslatePoints(ax, ay, az, 0, 0, 0, mesh.vertexNormals, mesh.rotatedNormals,
                        mesh.vertexCount);
}

void ProjectMeshPoints(Mesh& mesh, float focal) {
  const float scaleY = VerticalScale;
  const Vec3* cam = mesh.cameraVertices;
  ScreenPoint* screen = mesh.screenPoints;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const float r = cam[i].z == 0.0f ? 0.0f : focal / cam[i].z;
    screen[i] = {RoundToInt(r * cam[i].x + kCentreX), RoundToInt(r * cam[i].y * scaleY + kCentreY)};
  }
}

void ProjectMesh(Mesh& mesh, float focal) {
  ProjectMeshPoints(mesh, focal);
  const Vec3* cam = mesh.cameraVertices;
  FaceOrderEntry* order = mesh.faceOrder;
  const MeshFace* faces = mesh.faces;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    order[f].depth = RoundToInt(-(cam[faces[f].a].z + cam[faces[f].b].z + cam[faces[f].c].z));
    order[f].face = f;
  }
  if (mesh.faceCount > 0) SortFacesByDepth(mesh, 0, mesh.faceCount - 1);
}
