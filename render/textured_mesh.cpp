// Solid mesh drawing: back-to-front faces as copied textured triangles.
#include "render/textured_mesh.h"

#include "display/frame.h"
#include "render/fixed_math.h"
#include "render/mesh.h"
#include "render/rasterizer.h"
#include "render/render_settings.h"

namespace {

struct TexCoord {
  int32_t u, v;
};

// |round(a)| mod 256, without the overflow of negating INT32_MIN.
int32_t AbsMod256(float a) {
  const int32_t r = RoundToInt(a);
  const uint32_t magnitude = r < 0 ? 0u - static_cast<uint32_t>(r) : static_cast<uint32_t>(r);
  return static_cast<int32_t>(magnitude & 255u);
}

struct PlanarCoords {
  float scale;
  TexCoord operator()(const Mesh& mesh, int32_t i) const {
    const Vec3& p = mesh.vertices[i];
    return {AbsMod256((p.x + p.y - p.z) * scale / 4096.0f),
            AbsMod256((p.y - p.x + p.z) * scale / 4096.0f)};
  }
};

struct EnvCoords {
  TexCoord operator()(const Mesh& mesh, int32_t i) const {
    const Vec3& n = mesh.rotatedNormals[i];
    return {RoundToInt(127.0f + n.x * 127.0f / 256.0f), RoundToInt(127.0f + n.y * 127.0f / 256.0f)};
  }
};

bool WhollyOffCanvas(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c) {
  return (a.x < 0 && b.x < 0 && c.x < 0) ||
         (a.x >= kCanvasWidth && b.x >= kCanvasWidth && c.x >= kCanvasWidth) ||
         (a.y < 0 && b.y < 0 && c.y < 0) ||
         (a.y >= kCanvasHeight && b.y >= kCanvasHeight && c.y >= kCanvasHeight);
}

// Texture coordinates depend on the corner only; they are worked out for drawn faces alone.
template <typename Coords>
void DrawMesh(const Mesh& mesh, Coords coords, const uint8_t* texture, uint8_t* target) {
  for (int32_t k = 0; k < mesh.faceCount; ++k) {
    const MeshFace& face = mesh.faces[mesh.faceOrder[k].face];
    const ScreenPoint& a = mesh.screenPoints[face.a];
    const ScreenPoint& b = mesh.screenPoints[face.b];
    const ScreenPoint& c = mesh.screenPoints[face.c];
    if (!IsFrontFacing(a.x, a.y, b.x, b.y, c.x, c.y)) continue;
    if (!IsBeyondNearLimit(mesh, face)) continue;
    if (WhollyOffCanvas(a, b, c)) continue;
    const TexCoord ta = coords(mesh, face.a), tb = coords(mesh, face.b), tc = coords(mesh, face.c);
    DrawTexturedTriangle(a.x, a.y, b.x, b.y, c.x, c.y, ta.u, ta.v, tb.u, tb.v, tc.u, tc.v,
                         texture, target, 0);
  }
}

}  // namespace

bool IsBeyondNearLimit(const Mesh& mesh, const MeshFace& face) {
  return mesh.cameraVertices[face.a].z >= kNearLimit &&
         mesh.cameraVertices[face.b].z >= kNearLimit &&
         mesh.cameraVertices[face.c].z >= kNearLimit;
}

int32_t IsFrontFacing(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
  const double w = (static_cast<double>(by) - ay) * (static_cast<double>(cx) - bx) -
                   (static_cast<double>(bx) - ax) * (static_cast<double>(cy) - by);
  const int32_t front = w > 0.0 ? 1 : 0;
  return BackfaceInvert != 0 ? 1 - front : front;
}

void DrawMeshPlanarTextured(const Mesh& mesh, const uint8_t* texture, uint8_t* target) {
  DrawMesh(mesh, PlanarCoords{static_cast<float>(PlanarTextureScale)}, texture, target);
}

void DrawMeshEnvMapped(const Mesh& mesh, const uint8_t* texture, uint8_t* target) {
  DrawMesh(mesh, EnvCoords{}, texture, target);
}
