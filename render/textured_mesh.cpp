// Solid mesh drawing: back-to-front faces as copied textured triangles.
#include "render/textured_mesh.h"

#include <cstring>

#include "display/frame.h"
#include "render/coverage.h"
#include "base/fixed_point.h"
#include "render/mesh.h"
#include "render/rasterizer.h"
#include "render/render_settings.h"
#include "render/texture_map.h"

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

// The faces that are drawn, in drawing order or in reverse: front-facing, beyond the near
// limit and not wholly off the canvas. visit(face, a, b, c) gets the face and its corners.
template <bool kReverse, typename Visit>
void ForEachDrawnFace(const Mesh& mesh, Visit visit) {
  for (int32_t n = 0; n < mesh.faceCount; ++n) {
    const int32_t k = kReverse ? mesh.faceCount - 1 - n : n;
    const MeshFace& face = mesh.faces[mesh.faceOrder[k].face];
    const ScreenPoint& a = mesh.screenPoints[face.a];
    const ScreenPoint& b = mesh.screenPoints[face.b];
    const ScreenPoint& c = mesh.screenPoints[face.c];
    if (!IsFrontFacing(a.x, a.y, b.x, b.y, c.x, c.y)) continue;
    if (!IsBeyondNearLimit(mesh, face)) continue;
    if (WhollyOffCanvas(a, b, c)) continue;
    visit(face, a, b, c);
  }
}

// Front to back under the mask: the last face drawn in order is the first here, and each
// leaves the pixels of the faces before it (nearer ones) alone. Texture coordinates depend
// on the corner only; they are worked out for drawn faces alone.
// A texture of one value all over (the script paints map 0 so) needs no coordinates.
bool IsFlat(const uint8_t* texture) { return std::memcmp(texture, texture + 1, kTextureMapSize - 1) == 0; }

// Back to front, each face painted over the ones before it.
template <typename Coords>
void DrawMeshInOrder(const Mesh& mesh, Coords coords, const uint8_t* texture, uint8_t* target) {
  if (IsFlat(texture)) {
    ForEachDrawnFace<false>(mesh, [&](const MeshFace&, const ScreenPoint& a, const ScreenPoint& b,
                                      const ScreenPoint& c) {
      FillFlatTriangle(TriVertex{a.x, a.y, 0, 0}, TriVertex{b.x, b.y, 0, 0}, TriVertex{c.x, c.y, 0, 0},
                       texture[0], target);
    });
    return;
  }
  ForEachDrawnFace<false>(mesh, [&](const MeshFace& face, const ScreenPoint& a,
                                    const ScreenPoint& b, const ScreenPoint& c) {
    const TexCoord ta = coords(mesh, face.a), tb = coords(mesh, face.b), tc = coords(mesh, face.c);
    FillTexturedTriangle(TriVertex{a.x, a.y, ta.u, ta.v}, TriVertex{b.x, b.y, tb.u, tb.v},
                         TriVertex{c.x, c.y, tc.u, tc.v}, texture, target, 0);
  });
}

// In order, marking in `mask` every pixel written.
template <typename Coords>
void DrawMeshInOrderCovering(const Mesh& mesh, Coords coords, const uint8_t* texture,
                             uint8_t* target, CoverageMask& mask) {
  ForEachDrawnFace<false>(mesh, [&](const MeshFace& face, const ScreenPoint& a,
                                    const ScreenPoint& b, const ScreenPoint& c) {
    const TexCoord ta = coords(mesh, face.a), tb = coords(mesh, face.b), tc = coords(mesh, face.c);
    FillTexturedTriangleCovering(TriVertex{a.x, a.y, ta.u, ta.v}, TriVertex{b.x, b.y, tb.u, tb.v},
                                 TriVertex{c.x, c.y, tc.u, tc.v}, texture, target, mask);
  });
}

// Faces wholly under the mask, the common case under a large nearer mesh, are passed over
// before their texture coordinates are worked out, most of them by the count of full rows.
template <typename Coords>
void DrawMeshUnder(const Mesh& mesh, Coords coords, const uint8_t* texture, uint8_t* target,
                   CoverageMask& mask) {
  FullRowCount full;
  CountFullRows(mask, full);
  const auto hidden = [&](const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c) {
    return TriangleHiddenUnder(mask, &full, TriVertex{a.x, a.y, 0, 0}, TriVertex{b.x, b.y, 0, 0},
                               TriVertex{c.x, c.y, 0, 0});
  };
  if (IsFlat(texture)) {
    ForEachDrawnFace<true>(mesh, [&](const MeshFace&, const ScreenPoint& a, const ScreenPoint& b,
                                     const ScreenPoint& c) {
      if (hidden(a, b, c)) return;
      FillFlatTriangleUnder(TriVertex{a.x, a.y, 0, 0}, TriVertex{b.x, b.y, 0, 0},
                            TriVertex{c.x, c.y, 0, 0}, texture[0], target, mask);
    });
    return;
  }
  ForEachDrawnFace<true>(mesh, [&](const MeshFace& face, const ScreenPoint& a,
                                   const ScreenPoint& b, const ScreenPoint& c) {
    if (hidden(a, b, c)) return;
    const TexCoord ta = coords(mesh, face.a), tb = coords(mesh, face.b), tc = coords(mesh, face.c);
    FillTexturedTriangleUnder(TriVertex{a.x, a.y, ta.u, ta.v}, TriVertex{b.x, b.y, tb.u, tb.v},
                              TriVertex{c.x, c.y, tc.u, tc.v}, texture, target, mask);
  });
}

PlanarCoords PlanarCoordsNow() { return PlanarCoords{static_cast<float>(PlanarTextureScale)}; }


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
  DrawMeshInOrder(mesh, PlanarCoordsNow(), texture, target);
}

void DrawMeshEnvMapped(const Mesh& mesh, const uint8_t* texture, uint8_t* target) {
  DrawMeshInOrder(mesh, EnvCoords{}, texture, target);
}

void DrawMeshPlanarTexturedUnder(const Mesh& mesh, const uint8_t* texture, uint8_t* target,
                                 CoverageMask& mask) {
  DrawMeshUnder(mesh, PlanarCoordsNow(), texture, target, mask);
}

void DrawMeshEnvMappedUnder(const Mesh& mesh, const uint8_t* texture, uint8_t* target,
                            CoverageMask& mask) {
  DrawMeshUnder(mesh, EnvCoords{}, texture, target, mask);
}

void DrawMeshEnvMappedCovering(const Mesh& mesh, const uint8_t* texture, uint8_t* target,
                               CoverageMask& mask) {
  DrawMeshInOrderCovering(mesh, EnvCoords{}, texture, target, mask);
}

void CoverMesh(const Mesh& mesh, CoverageMask& mask) {
  ForEachDrawnFace<false>(mesh, [&](const MeshFace&, const ScreenPoint& a, const ScreenPoint& b,
                                    const ScreenPoint& c) {
    CoverTriangle(TriVertex{a.x, a.y, 0, 0}, TriVertex{b.x, b.y, 0, 0}, TriVertex{c.x, c.y, 0, 0}, mask);
  });
}
