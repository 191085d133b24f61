// Anti-aliased additive lines into a 640 x 280 8-bit buffer, and mesh wireframes made of
// them. Each step of a line adds 127 in total to two neighbouring pixels.
#pragma once
#include <cstdint>

struct Mesh;

// The line area: endpoints must lie in 0 <= x < kLineAreaWidth, 0 <= y < kLineAreaHeight,
// so the second pixel of a step (one right or one below) stays inside the buffer.
constexpr int kLineAreaWidth = 639;
constexpr int kLineAreaHeight = 279;

// Clips the segment to the line area along its own direction, then draws it with
// DrawLineAA from (x0, y0) towards (x1, y1). Any coordinates are accepted.
void DrawLineClipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t* target);

// Draws from (x0, y0) for max(|dx|, |dy|) steps (the end point itself is not drawn);
// lines shorter than 2 steps draw nothing. Endpoints are rounded to integers; a segment
// with an endpoint outside the line area draws nothing.
void DrawLineAA(uint8_t* target, float x0, float y0, float x1, float y1);

// Draws edges a-b and b-c of every face in faceOrder whose corners all have camera z of at
// least 10; no facing test. Needs TransformMesh and ProjectMesh run this frame.
void DrawMeshWireframe(const Mesh& mesh, uint8_t* target);
