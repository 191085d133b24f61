// Per-frame vertex animation: the point swarm on the grid mesh and the two twists. They
// rewrite object-space vertices only; faces and normals keep their start-up values.
#pragma once
#include <cstdint>

#include "render/mesh.h"

// Places vertices 0..1023 on the swarm curve for phase `phase` (the scene passes
// DemoTime * 0.1), all within the cube +-300. A mesh with fewer vertices gets only as
// many as it has.
void PlaceSwarmPoints(float phase, Mesh& mesh);

// Twists about the z axis by amount * z * 1e-6 radian, reading `src` and writing `dst`
// (which may be the same mesh). Nothing happens when the vertex counts differ.
void TwistMeshZ(int32_t amount, const Mesh& src, Mesh& dst);

// Twists about the y axis by amount * y * 1e-6 radian in the z-x plane; as TwistMeshZ.
void TwistMeshY(int32_t amount, const Mesh& src, Mesh& dst);

// A vertex in polar form about the z axis, as TwistMeshZ measures it: its distance from the
// axis and its polar angle from the x axis.
struct PolarVertex {
  float radius, angle;
};

// Fills polar[0 .. vertexCount - 1] with the polar form of the mesh's vertices.
void PolarFormZ(const Mesh& mesh, PolarVertex* polar);

// TwistMeshZ for a src whose polar form PolarFormZ has put in `polar` (the same floats,
// without computing the form again).
void TwistMeshZFrom(int32_t amount, const PolarVertex* polar, const Mesh& src, Mesh& dst);
