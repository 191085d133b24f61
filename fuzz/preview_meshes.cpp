// Fuzz target: any bytes as the meshes file content-preview reads; every face it accepts
// names vertices of its own mesh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/content-preview/mesh_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    MeshData meshes[kPreviewMeshes];
    if (!ReadPreviewMeshes(bytes, meshes).empty()) return 0;
    for (const MeshData& m : meshes)
        for (const auto& face : m.f)
            for (int index : face)
                if (index < 0 || static_cast<size_t>(index) >= m.v.size()) abort();
    return 0;
}
