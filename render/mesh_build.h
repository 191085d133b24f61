// Mesh building at start-up: array allocation, the compact stored record, the 32 x 32 grid
// and the normals. Never called per frame. Arrays come from start-up memory, zero-filled,
// and are never released; a mesh whose arrays could not be had is left empty (counts 0).
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/mesh.h"

// The most vertices or faces a mesh may have: the compact record's 16-bit counts.
constexpr int32_t kMaxMeshVertices = 32767;
constexpr int32_t kMaxMeshFaces = 32767;

constexpr int32_t kGridColumns = 32;
constexpr int32_t kGridRows = 32;
constexpr int32_t kGridSpacing = 400;
constexpr int32_t kGridVertexCount = kGridColumns * kGridRows;                    // 1024
constexpr int32_t kGridFaceCount = 2 * (kGridColumns - 1) * (kGridRows - 1);      // 1922

// Allocates the eight arrays for the counts already set in `mesh` (negative counts are
// taken as 0), zero-filled; sets the pose to 0 and spriteDivisor and spriteBase to 64.
// Counts above the maxima, or no memory, leave the mesh empty.
void AllocMeshArrays(Mesh& mesh);

// Bytes of a compact record with v vertices and f faces: 4 + 6v + 6f.
constexpr size_t CompactMeshSize(int32_t v, int32_t f) {
  return 4 + 6 * static_cast<size_t>(v) + 6 * static_cast<size_t>(f);
}

// Builds `mesh` from the compact record at `data` (int16 little-endian: V, F, V x/y/z,
// F a/b/c), of which `size` bytes are readable; then computes the normals. Returns the
// record's length, or 0 when the record does not fit in `size` (nothing past `size` is
// read). A record that does not fit, has a negative count or names a vertex outside
// 0..V-1 leaves the mesh empty: 0 vertices, 0 faces.
size_t LoadCompactMesh(const uint8_t* data, size_t size, Mesh& mesh);

// Builds the 32 x 32 grid of spacing 400 in the z = 0 plane, two faces per cell.
void BuildGridMesh(Mesh& mesh);

// Face normals ((Q - P) x (R - P)) / 32 scaled to length 256, vertex normals as the
// normalised sum of the normals of the faces using the vertex; zero where the length is 0.
void ComputeMeshNormals(Mesh& mesh);

// Makes `mesh` empty: counts 0, no arrays, pose 0, sprite fields 64.
void ClearMesh(Mesh& mesh);
