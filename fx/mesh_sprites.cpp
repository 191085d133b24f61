// Cached stamps for mesh vertex sprites.
#include "fx/mesh_sprites.h"

#include "base/fixed_point.h"
#include "render/mesh.h"
#include "render/sprites.h"

// Zeroed at start-up: a null map and lastUse 0 mark a free slot, and since uses is incremented
// before it is stored, free slots are taken before used ones.
MeshStampCache MeshStamps;

namespace {

// Finds the slot of this pair or takes over the least recently used one. With four slots held, a
// fifth pair evicts one, so a returned slot must not be kept across later calls.
MeshStampSlot& SlotFor(const uint8_t* map, uint8_t intensity) {
  MeshStampCache& cache = MeshStamps;
  ++cache.uses;
  MeshStampSlot* oldest = &cache.slots[0];
  for (MeshStampSlot& slot : cache.slots) {
    if (slot.map == map && slot.intensity == intensity) {
      slot.lastUse = cache.uses;
      return slot;
    }
    if (slot.lastUse < oldest->lastUse) oldest = &slot;
  }
  oldest->map = map;
  oldest->intensity = intensity;
  oldest->lastUse = cache.uses;
  // The stamps still in the pool belong to the previous pair; clearing the flags makes each size
  // rebuild over them.
  for (uint8_t& b : oldest->built) b = 0;
  return *oldest;
}

// Needs size in 2..kMeshStampMaxSize. Each size has a fixed place in the pool after all smaller
// ones, so sizes can be built in any order. StampBytes must agree with the sum in
// MeshStampPoolBytes, or the stamps would overrun the pool.
const SpriteStamp& StampOf(MeshStampSlot& slot, int32_t size) {
  if (!slot.built[size]) {
    int32_t offset = 0;
    for (int32_t smaller = 2; smaller < size; ++smaller) offset += StampBytes(smaller, true);
    BuildSpriteStamp(slot.stamps[size], slot.pool + offset, size,
                     static_cast<uint8_t>(slot.intensity), slot.map, true);
    slot.built[size] = 1;
  }
  return slot.stamps[size];
}

// Subtracting with `outside` leaves the pixels it covers alone.
template <bool kAdd>
void DrawMeshStamps(const Mesh& mesh, uint8_t intensity, const uint8_t* map, uint8_t* target,
                    const CoverageMask* outside = nullptr) {
  // Leaving before SlotFor also keeps a call that draws nothing from evicting a slot.
  if (mesh.spriteDivisor == 0 || intensity == 0) return;
  MeshStampSlot& slot = SlotFor(map, intensity);
  const float divisor = static_cast<float>(mesh.spriteDivisor);
  const float base = static_cast<float>(mesh.spriteBase);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const float z = mesh.cameraVertices[i].z;
    // Written as a negation so that a NaN depth is skipped too.
    if (!(z >= 0.0f)) continue;  // behind the viewer
    // With base 40 and divisor 25, depth 300 gives 40 - 12 = 28, while depth 975 gives 1 and is
    // dropped.
    const int32_t size = RoundToInt(base - z / divisor);
    if (size < 2) continue;
    const ScreenPoint p = mesh.screenPoints[i];
    if (!kAdd && outside != nullptr) {
      if (size > kMeshStampMaxSize)
        DrawSpriteSubOutside(p.x, p.y, size, intensity, map, *outside, target);
      else
        StampSubOutside(StampOf(slot, size), p.x, p.y, *outside, target);
      continue;
    }
    // Sizes above the limit have no entry in the slot's arrays, so they are scaled straight from
    // the map.
    if (size > kMeshStampMaxSize) {
      (kAdd ? DrawSpriteAdd : DrawSpriteSub)(p.x, p.y, size, intensity, map, target);
      continue;
    }
    (kAdd ? StampAdd : StampSub)(StampOf(slot, size), p.x, p.y, target);
  }
}

}  // namespace

void DrawMeshStampsAdd(const Mesh& mesh, uint8_t intensity, const uint8_t* map, uint8_t* target) {
  DrawMeshStamps<true>(mesh, intensity, map, target);
}

void DrawMeshStampsSub(const Mesh& mesh, uint8_t intensity, const uint8_t* map, uint8_t* target) {
  DrawMeshStamps<false>(mesh, intensity, map, target);
}

void DrawMeshStampsSubOutside(const Mesh& mesh, uint8_t intensity, const uint8_t* map,
                              const CoverageMask& outside, uint8_t* target) {
  DrawMeshStamps<false>(mesh, intensity, map, target, &outside);
}
