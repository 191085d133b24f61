// Start-up build of the shared meshes and the map bank from the stored mesh records.
#include "render/scene_assets.h"

#include <cstring>

#include "data/embedded_data.h"
#include "render/mesh_build.h"
#include "render/radial_maps.h"

RenderAssets Assets;

void BuildSceneAssets() {
  const EmbeddedFile* file = FindEmbeddedFile("meshes.bin");
  if (file != nullptr) BuildSceneAssetsFrom(file->bytes, file->size);
  else BuildSceneAssetsFrom(nullptr, 0);
}

void BuildSceneAssetsFrom(const uint8_t* meshes, size_t size) {
  const uint8_t* data = meshes;
  size_t left = meshes != nullptr ? size : 0;

  // Each record starts where the previous one ended; once a record does not fit, the
  // ones after it cannot be found and stay empty as well.
  auto loadNext = [&data, &left](Mesh& mesh) {
    const size_t length = LoadCompactMesh(data, left, mesh);
    data += length;
    left = length != 0 ? left - length : 0;
  };
  loadNext(Assets.mesh602);
  BuildGridMesh(Assets.gridMesh);
  loadNext(Assets.mesh80);
  LoadCompactMesh(data, left, Assets.mesh350Source);
  LoadCompactMesh(data, left, Assets.mesh350Twisted);

  std::memset(Assets.maps, 0, sizeof(Assets.maps));
  BuildRadialMaps(Assets.maps);
}
