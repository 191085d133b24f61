// The textured triangle filler: affine 16.16 texture mapping into a 640 x 280 8-bit
// buffer, copying texels or adding them with saturation. Never writes outside the buffer.
#pragma once
#include <cstdint>

struct CoverageMask;
struct FullRowCount;

// A triangle corner: pixel position and texel coordinates (only their low 8 bits select
// the texel, so textures tile every 256 texels).
struct TriVertex {
  int32_t x, y, u, v;
};

// Fills the triangle a, b, c with `texture` (256 x 256). additive == 0 copies texels,
// anything else adds them clamped at 255. Rows where the two halves meet are drawn twice.
void DrawTexturedTriangle(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc,
                          int32_t yc, int32_t ua, int32_t va, int32_t ub, int32_t vb,
                          int32_t uc, int32_t vc, const uint8_t* texture, uint8_t* target,
                          int32_t additive);

// The rasteriser proper, on three corners in any order.
void FillTexturedTriangle(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                          uint8_t* target, int32_t additive);

// Copy mode under a coverage mask: pixels already covered are left alone, the ones written
// are covered. Triangles filled this way in reverse order give, on the pixels the mask did
// not cover, the pixels of FillTexturedTriangle in copy mode in their order.
void FillTexturedTriangleUnder(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                               uint8_t* target, CoverageMask& mask);

// True when `mask` already covers every pixel that a triangle with these corners could
// write (their texel coordinates do not matter). `full`, when given, is a count of the
// mask's full rows for a quicker answer.
bool TriangleHiddenUnder(const CoverageMask& mask, const FullRowCount* full, const TriVertex& a,
                         const TriVertex& b, const TriVertex& c);

// Copy mode with a texture whose texels all equal `value`, plainly and under a mask.
void FillFlatTriangle(TriVertex p0, TriVertex p1, TriVertex p2, uint8_t value, uint8_t* target);
void FillFlatTriangleUnder(TriVertex p0, TriVertex p1, TriVertex p2, uint8_t value,
                           uint8_t* target, CoverageMask& mask);

// Covers exactly the pixels that FillTexturedTriangle would write; writes no pixel.
void CoverTriangle(TriVertex p0, TriVertex p1, TriVertex p2, CoverageMask& mask);
// FillTexturedTriangle in copy mode and CoverTriangle in one pass.
void FillTexturedTriangleCovering(TriVertex p0, TriVertex p1, TriVertex p2, const uint8_t* texture,
                                  uint8_t* target, CoverageMask& mask);
