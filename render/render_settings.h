// Process-wide render settings that the scenes set before projecting and drawing meshes.
#pragma once
#include <cstdint>

extern float FocalLength;            // passed to ProjectMesh
extern float VerticalScale;          // multiplies projected y; 1.0 at start
extern int32_t BackfaceInvert;       // nonzero inverts the front-facing test; 0 at start
extern int32_t PlanarTextureScale;   // planar texture coordinate scale; 1280 at start
