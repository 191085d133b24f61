// Scaled square sprites: a 256 x 256 map added to or subtracted from a 640 x 280 8-bit
// buffer with saturation, singly or one per vertex of a projected mesh.
#pragma once
#include <cstdint>

struct CoverageMask;
struct Mesh;

// Draws `map` scaled to a square of size / 2 * 2 pixels centred at (x, y), each texel t > 0
// adding (t * intensity) >> 8 to the target, clamped at 255. Sizes below 2 and intensity 0
// draw nothing; the square is clipped to the 640 x 280 target.
void DrawSpriteAdd(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                   uint8_t* target);

// As DrawSpriteAdd, but subtracts, clamped at 0.
void DrawSpriteSub(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                   uint8_t* target);

// As DrawSpriteSub, leaving the pixels `outside` covers alone.
void DrawSpriteSubOutside(int32_t x, int32_t y, int32_t size, uint8_t intensity,
                          const uint8_t* map, const CoverageMask& outside, uint8_t* target);

// One sprite per vertex of a mesh transformed and projected this frame, in vertex order, at
// its screen point with size round(spriteBase - z / spriteDivisor); vertices with camera
// z < 0 are skipped. A mesh with spriteDivisor 0 draws nothing.
void DrawMeshSpritesAdd(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                        uint8_t* target);
void DrawMeshSpritesSub(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                        uint8_t* target);
