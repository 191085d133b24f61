// Vertex sprites of a projected mesh drawn from cached pre-scaled stamps: the same pixels
// as DrawMeshSpritesAdd / DrawMeshSpritesSub, in the same vertex order. A stamp is built
// the first time a (map, intensity, size) is drawn and kept while that map and intensity
// stay among the few most recently used, so a map drawn with must not change afterwards
// (maps 1..4 never do; map 0, which the script repaints, is not a sprite image).
#pragma once
#include <cstdint>

#include "fx/sprite_stamp.h"

struct CoverageMask;
struct Mesh;

constexpr int kMeshStampMaxSize = 128;  // larger vertex sprites are drawn directly
constexpr int kMeshStampSlots = 4;      // (map, intensity) pairs kept at once

constexpr int32_t MeshStampPoolBytes() {
  int32_t total = 0;
  for (int32_t m = 2; m <= kMeshStampMaxSize; ++m) total += (m / 2 * 2) * ((m / 2 * 2 + 15) & ~15);
  return total;
}

struct MeshStampSlot {
  const uint8_t* map;  // null: unused
  int32_t intensity;
  uint32_t lastUse;
  SpriteStamp stamps[kMeshStampMaxSize + 1];
  uint8_t built[kMeshStampMaxSize + 1];
  uint8_t pool[MeshStampPoolBytes()];
};

struct MeshStampCache {
  uint32_t uses;
  MeshStampSlot slots[kMeshStampSlots];
};
extern MeshStampCache MeshStamps;

// Need TransformMesh and ProjectMesh run on the mesh this frame, like the sprite calls.
void DrawMeshStampsAdd(const Mesh& mesh, uint8_t intensity, const uint8_t* map, uint8_t* target);
void DrawMeshStampsSub(const Mesh& mesh, uint8_t intensity, const uint8_t* map, uint8_t* target);
// DrawMeshStampsSub leaving the pixels `outside` covers alone.
void DrawMeshStampsSubOutside(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                              const CoverageMask& outside, uint8_t* target);
