// Rotation into camera space, perspective projection onto the canvas and the depth sort.
#include "render/mesh_transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "platform/wide_loops.h"
#include "render/fixed_math.h"
#include "render/mesh_build.h"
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

namespace {

// One partition of lo..hi around `pivot` as the scheme makes it, over any entry store:
// `keys.Key(k)` is the depth of entry k and `keys.Swap(i, j)` exchanges two entries. Ends
// with i and j where the scans crossed.
template <typename Keys>
void PlainPartition(Keys& keys, int32_t lo, int32_t hi, int32_t pivot, int32_t& iOut, int32_t& jOut) {
  int32_t i = lo, j = hi;
  do {
    while (keys.Key(i) < pivot) ++i;
    while (pivot < keys.Key(j)) --j;
    if (i <= j) {
      keys.Swap(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  iOut = i;
  jOut = j;
}

// The scheme: partition around the key in the middle, sort the left part recursively and
// go on with the right one.
template <typename Keys>
void HoareSort(Keys& keys, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i, j;
    keys.Partition(lo, hi, keys.Key((lo + hi) / 2), i, j);
    if (lo < j) HoareSort(keys, lo, j);
    lo = i;
  }
}

// faceOrder itself: the depth of entry k is read through the face it names.
struct IndirectKeys {
  FaceOrderEntry* order;
  int32_t Key(int32_t k) const { return order[order[k].face].depth; }
  void Swap(int32_t i, int32_t j) { std::swap(order[i].face, order[j].face); }
  void Partition(int32_t lo, int32_t hi, int32_t pivot, int32_t& i, int32_t& j) {
    PlainPartition(*this, lo, hi, pivot, i, j);
  }
};

// Entries as two arrays, each entry's depth beside its face: one read per comparison, and
// the exchanges are the same as on faceOrder, since an entry's key always equals its face's
// depth.
struct SortScratch {
  int32_t depth[kMaxMeshFaces];
  int32_t face[kMaxMeshFaces];
};

constexpr int32_t kScanBlock = 64;  // positions per block of scan stops, one bit each

// Bit b: the scan from `from` (upwards for the left scan, downwards for the right one) stops
// at its b-th position: the key is at least the pivot (left) or at most it (right).
template <bool kLeft>
uint64_t ScanStops(const int32_t* depth, int32_t from, int32_t count, int32_t pivot) {
  uint64_t bits = 0;
  int32_t b = 0;
#if DEMO_WIDE_SSE2
  const __m128i p = _mm_set1_epi32(pivot);
  for (; b + 4 <= count; b += 4) {
    // Lane n holds the scan's position b + n (the right scan's four reversed).
    const __m128i keys =
        kLeft ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + from + b))
              : _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + from - b - 3)), 0x1B);
    const __m128i passes = kLeft ? _mm_cmplt_epi32(keys, p) : _mm_cmpgt_epi32(keys, p);
    bits |= (static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(passes))) ^ 15) << b;
  }
#endif
  for (; b < count; ++b) {
    const int32_t key = depth[kLeft ? from + b : from - b];
    bits |= static_cast<uint64_t>(kLeft ? key >= pivot : key <= pivot) << b;
  }
  return bits;
}

// The same partition as PlainPartition, with the stops of both scans found a block at a
// time instead of by a branch per entry. The left scan after an exchange of i and j runs
// over entries not yet touched and ends at the next stop in them or, at the latest, at j,
// which now holds a key of at least the pivot; likewise the right scan at i. So the stops
// are those of the untouched entries, limited by the previous exchange.
void PartitionInBlocks(SortScratch& e, int32_t lo, int32_t hi, int32_t pivot, int32_t& iOut,
                       int32_t& jOut) {
  int32_t leftBase = lo, rightBase = hi;
  uint64_t leftStops = ScanStops<true>(e.depth, lo, std::min(kScanBlock, hi - lo + 1), pivot);
  uint64_t rightStops = ScanStops<false>(e.depth, hi, std::min(kScanBlock, hi - lo + 1), pivot);
  int32_t leftLimit = hi + 1, rightLimit = lo - 1;  // the entries of the previous exchange
  for (;;) {
    int32_t i = leftLimit;
    while (leftStops == 0 && leftBase + kScanBlock < leftLimit) {
      leftBase += kScanBlock;
      leftStops = ScanStops<true>(e.depth, leftBase, std::min(kScanBlock, hi - leftBase + 1), pivot);
    }
    if (leftStops != 0) i = std::min(i, leftBase + std::countr_zero(leftStops));
    int32_t j = rightLimit;
    while (rightStops == 0 && rightBase - kScanBlock > rightLimit) {
      rightBase -= kScanBlock;
      rightStops = ScanStops<false>(e.depth, rightBase, std::min(kScanBlock, rightBase - lo + 1), pivot);
    }
    if (rightStops != 0) j = std::max(j, rightBase - std::countr_zero(rightStops));
    if (i > j) {
      iOut = i;
      jOut = j;
      return;
    }
    // Both are stops of their scans here (i < leftLimit, j > rightLimit): consume them.
    std::swap(e.depth[i], e.depth[j]);
    std::swap(e.face[i], e.face[j]);
    leftStops &= leftStops - 1;
    rightStops &= rightStops - 1;
    leftLimit = j;
    rightLimit = i;
    if (i + 1 > j - 1) {
      iOut = i + 1;
      jOut = j - 1;
      return;
    }
  }
}

constexpr int32_t kBlockPartitionFrom = 8;  // shorter ranges: the plain scans

struct KeyedKeys {
  SortScratch& e;
  int32_t Key(int32_t k) const { return e.depth[k]; }
  void Swap(int32_t i, int32_t j) {
    std::swap(e.depth[i], e.depth[j]);
    std::swap(e.face[i], e.face[j]);
  }
  void Partition(int32_t lo, int32_t hi, int32_t pivot, int32_t& i, int32_t& j) {
    if (hi - lo + 1 >= kBlockPartitionFrom)
      PartitionInBlocks(e, lo, hi, pivot, i, j);
    else
      PlainPartition(*this, lo, hi, pivot, i, j);
  }
};

SortScratch sortScratch;  // render thread only; entries lo..hi of one sort

}  // namespace

void SortFacesByDepth(Mesh& mesh, int32_t lo, int32_t hi) {
  if (lo < 0 || hi >= mesh.faceCount) return;
  FaceOrderEntry* order = mesh.faceOrder;
  if (hi >= kMaxMeshFaces) {  // larger than any built mesh: sorted in place
    IndirectKeys keys{order};
    HoareSort(keys, lo, hi);
    return;
  }
  for (int32_t k = lo; k <= hi; ++k) {
    sortScratch.depth[k] = order[order[k].face].depth;
    sortScratch.face[k] = order[k].face;
  }
  KeyedKeys keys{sortScratch};
  HoareSort(keys, lo, hi);
  for (int32_t k = lo; k <= hi; ++k) order[k].face = sortScratch.face[k];
}
