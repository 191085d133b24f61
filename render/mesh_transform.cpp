// Rotation into camera space and perspective projection onto the canvas (the depth sort is
// in face_sort.cpp).
#include "base/exact_trig.h"
#include "render/face_sort.h"
#include "render/mesh_transform.h"

#include <cmath>

#include "base/wide_loops.h"
#include "base/fixed_point.h"
#include "render/render_settings.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 140.0f;

struct SinCos {
  float s, c;
};

// Angles are 1/65536 radian; the division is exact in double for every int32.
SinCos AngleSinCos(int32_t angle) {
  const double radians = static_cast<double>(angle) / 65536.0;
  return {static_cast<float>(ExactSin(radians)), static_cast<float>(ExactCos(radians))};
}

#if DEMO_WIDE_SSE2
// Four points (twelve floats from p on) as their x, y and z lanes, and back.
inline void LoadFour(const float* p, __m128& x, __m128& y, __m128& z) {
  const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
  // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3
  const __m128 t = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));  // x2 y2 z2 x3
  x = _mm_shuffle_ps(a, t, _MM_SHUFFLE(3, 0, 3, 0));
  y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(t, c, _MM_SHUFFLE(2, 2, 1, 1)),
                     _MM_SHUFFLE(2, 0, 2, 0));
  z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                     _MM_SHUFFLE(2, 0, 2, 0));
}

inline void StoreFour(float* p, __m128 x, __m128 y, __m128 z) {
  const __m128 lo = _mm_unpacklo_ps(x, y), hi = _mm_unpackhi_ps(x, y);  // x0 y0 x1 y1, x2 y2 x3 y3
  _mm_storeu_ps(p, _mm_shuffle_ps(lo, _mm_shuffle_ps(z, lo, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storeu_ps(p + 4, _mm_shuffle_ps(_mm_shuffle_ps(lo, z, _MM_SHUFFLE(1, 1, 3, 3)), hi, _MM_SHUFFLE(1, 0, 2, 0)));
  _mm_storeu_ps(p + 8, _mm_shuffle_ps(_mm_shuffle_ps(z, hi, _MM_SHUFFLE(2, 2, 2, 2)),
                                      _mm_shuffle_ps(hi, z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
}

// RoundToInt of four floats: the conversion rounds as RoundToInt does (to nearest, ties to
// even), and gives INT32_MIN for what it cannot hold; RoundToInt saturates at INT32_MAX
// upwards and gives 0 for NaN instead.
inline __m128i RoundFour(__m128 v) {
  const __m128i r = _mm_cvtps_epi32(v);
  const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
  const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(v, v));
  const __m128i saturated = _mm_or_si128(_mm_andnot_si128(high, r), _mm_and_si128(high, _mm_set1_epi32(INT32_MAX)));
  return _mm_andnot_si128(nan, saturated);
}
#endif

}  // namespace

void RotateTranslatePoints(int32_t angleX, int32_t angleY, int32_t angleZ, int32_t tx,
                           int32_t ty, int32_t tz, const Vec3* src, Vec3* dst, int32_t count) {
  const SinCos X = AngleSinCos(angleX), Y = AngleSinCos(angleY), Z = AngleSinCos(angleZ);
  const float fx = static_cast<float>(tx), fy = static_cast<float>(ty),
              fz = static_cast<float>(tz);
  int32_t i = 0;
#if DEMO_WIDE_SSE2
  // Four points at a time, each lane with the very operations of the loop below.
  const __m128 ys = _mm_set1_ps(Y.s), yc = _mm_set1_ps(Y.c), zs = _mm_set1_ps(Z.s), zc = _mm_set1_ps(Z.c);
  const __m128 xs = _mm_set1_ps(X.s), xc = _mm_set1_ps(X.c);
  const __m128 vx = _mm_set1_ps(fx), vy = _mm_set1_ps(fy), vz = _mm_set1_ps(fz);
  for (; i + 4 <= count; i += 4) {
    __m128 x, y, z;
    LoadFour(&src[i].x, x, y, z);
    const __m128 x1 = _mm_sub_ps(_mm_mul_ps(x, yc), _mm_mul_ps(z, ys));
    const __m128 z1 = _mm_add_ps(_mm_mul_ps(x, ys), _mm_mul_ps(z, yc));
    const __m128 x2 = _mm_add_ps(_mm_mul_ps(x1, zc), _mm_mul_ps(y, zs));
    const __m128 y2 = _mm_sub_ps(_mm_mul_ps(y, zc), _mm_mul_ps(x1, zs));
    const __m128 y3 = _mm_add_ps(_mm_mul_ps(z1, xs), _mm_mul_ps(y2, xc));
    const __m128 z3 = _mm_sub_ps(_mm_mul_ps(z1, xc), _mm_mul_ps(y2, xs));
    StoreFour(&dst[i].x, _mm_add_ps(x2, vx), _mm_add_ps(y3, vy), _mm_add_ps(z3, vz));
  }
#endif
  for (; i < count; ++i) {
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
  int32_t i = 0;
#if DEMO_WIDE_SSE2
  // Four points at a time, each lane with the very operations of the loop below; r of a
  // point at z = 0 is 0 whatever the division gave.
  const __m128 f = _mm_set1_ps(focal), sy = _mm_set1_ps(scaleY);
  const __m128 cx = _mm_set1_ps(kCentreX), cy = _mm_set1_ps(kCentreY);
  for (; i + 4 <= mesh.vertexCount; i += 4) {
    __m128 x, y, z;
    LoadFour(&cam[i].x, x, y, z);
    const __m128 r = _mm_andnot_ps(_mm_cmpeq_ps(z, _mm_setzero_ps()), _mm_div_ps(f, z));
    const __m128i px = RoundFour(_mm_add_ps(_mm_mul_ps(r, x), cx));
    const __m128i py = RoundFour(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(r, y), sy), cy));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&screen[i]), _mm_unpacklo_epi32(px, py));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&screen[i + 2]), _mm_unpackhi_epi32(px, py));
  }
#endif
  for (; i < mesh.vertexCount; ++i) {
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
