// Per-frame mesh pipeline: rotation and translation into camera space, projection onto
// the 640 x 280 canvas and the back-to-front face order. Main thread only; no allocation.
#pragma once
#include <cstdint>

#include "render/mesh.h"

// Rotates `count` points about y by angleY, then z by angleZ, then x by angleX (angles in
// 1/65536 radian), adds (tx, ty, tz) and writes them to `dst` (which may be `src`).
void RotateTranslatePoints(int32_t angleX, int32_t angleY, int32_t angleZ, int32_t tx,
                           int32_t ty, int32_t tz, const Vec3* src, Vec3* dst, int32_t count);

// Rounds the pose (ties to even) and fills cameraVertices (rotated and translated) and
// rotatedNormals (rotated only).
void TransformMesh(Mesh& mesh);

// After TransformMesh in the same frame: screenPoints (centre (320, 140), y times
// VerticalScale; a vertex at z = 0 lands on the centre), face depths -(za + zb + zc)
// rounded, and faceOrder sorted by ascending depth (farthest first).
void ProjectMesh(Mesh& mesh, float focal);

// Only the screenPoints of ProjectMesh, for a mesh drawn as points (vertex sprites read
// nothing else); the face depths and faceOrder keep what they held.
void ProjectMeshPoints(Mesh& mesh, float focal);
