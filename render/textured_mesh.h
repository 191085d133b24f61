// Solid mesh drawing: the faces of a transformed and projected mesh, back to front, as
// copied textured triangles with planar or environment-mapped texture coordinates; or
// front to back under a coverage mask, which gives the same pixels where the mask was clear
// and skips what is covered.
#pragma once
#include <cstdint>

struct CoverageMask;
struct Mesh;
struct MeshFace;

// Camera-space z every corner of a drawn face must reach.
constexpr float kNearLimit = 10.0f;

// True when all three corners of the face have camera z of at least kNearLimit.
bool IsBeyondNearLimit(const Mesh& mesh, const MeshFace& face);

// 1 when the screen corners a, b, c run counter-clockwise on the y-down screen (a face to
// draw), 0 otherwise (collinear included); inverted while BackfaceInvert is nonzero.
int32_t IsFrontFacing(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy);

// Both draw the mesh's faces in faceOrder, skipping back faces, faces with a corner nearer
// than kNearLimit and faces wholly off one side of the 640 x 280 target. Planar takes
// texture coordinates from object-space corners scaled by PlanarTextureScale; env-mapped
// takes them from the rotated vertex normals (length 256) around texel (127, 127).
// Both need TransformMesh and ProjectMesh run on the mesh this frame.
void DrawMeshPlanarTextured(const Mesh& mesh, const uint8_t* texture, uint8_t* target);
void DrawMeshEnvMapped(const Mesh& mesh, const uint8_t* texture, uint8_t* target);

// The same faces front to back under `mask`: pixels the mask covers are left alone and the
// ones drawn are covered. On the pixels it did not cover, the result is that of the plain
// call. A pass whose pixels a later opaque pass overwrites can skip them this way.
void DrawMeshPlanarTexturedUnder(const Mesh& mesh, const uint8_t* texture, uint8_t* target,
                                 CoverageMask& mask);
void DrawMeshEnvMappedUnder(const Mesh& mesh, const uint8_t* texture, uint8_t* target,
                            CoverageMask& mask);
// Covers the pixels that either drawing call would write for the mesh as it stands (the
// face tests read BackfaceInvert now), writing none.
void CoverMesh(const Mesh& mesh, CoverageMask& mask);
// DrawMeshEnvMapped and CoverMesh in one pass.
void DrawMeshEnvMappedCovering(const Mesh& mesh, const uint8_t* texture, uint8_t* target,
                               CoverageMask& mask);
