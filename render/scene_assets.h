// The meshes and the map bank the scenes share, built once by BuildSceneAssets and kept
// until exit. Scenes read and pose the meshes; only the scene set-up builds them.
#pragma once
#include <cstddef>
#include <cstdint>


#include "render/mesh.h"
#include "render/texture_map.h"

struct RenderAssets {
  Mesh mesh602;         // the 602-vertex mesh (first stored record)
  Mesh gridMesh;        // the 32 x 32 grid, 1024 vertices, 1922 faces
  Mesh mesh80;          // the 80-vertex mesh (second stored record)
  Mesh mesh350Source;   // the 350-vertex mesh (third record), left untouched
  Mesh mesh350Twisted;  // a second copy of the 350-vertex mesh, rewritten by the twists
  TextureMap maps[kTextureMapCount];  // zero-filled; 1..4 radial after BuildSceneAssets
};

extern RenderAssets Assets;

// Loads the three stored meshes from meshes.bin (the third twice), builds the grid mesh,
// clears the map bank and builds the radial maps. A stored record missing from the file
// or running past its end leaves its mesh empty (0 vertices, 0 faces).
void BuildSceneAssets();

// The same from `size` bytes of stored mesh records at `meshes` (null for none).
void BuildSceneAssetsFrom(const uint8_t* meshes, size_t size);
