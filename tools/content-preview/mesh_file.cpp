// Reading meshes.bin for content-preview.
#include "tools/content-preview/mesh_file.h"

namespace {

// `at` only moves past bytes known to exist, so the subtraction can't wrap below zero. The cast
// restores the sign: bytes FF FF give -1.
bool Read16(const std::vector<uint8_t>& b, size_t& at, int& value) {
  if (b.size() - at < 2) return false;
  value = static_cast<int16_t>(b[at] | (b[at + 1] << 8));
  at += 2;
  return true;
}

}  // namespace

std::string ReadPreviewMeshes(const std::vector<uint8_t>& bytes, MeshData (&meshes)[kPreviewMeshes]) {
  const std::string truncated = "meshes.bin is truncated";
  size_t at = 0;
  // Each mesh is two counts, then its vertices, then its faces, with the next mesh directly
  // behind. Bytes after the last mesh are ignored, and on an error the meshes read so far stay
  // filled.
  for (MeshData& m : meshes) {
    m = MeshData{};
    int vCount = 0, fCount = 0;
    if (!Read16(bytes, at, vCount) || !Read16(bytes, at, fCount)) return truncated;
    for (int i = 0; i < vCount; ++i) {
      int x, y, z;
      if (!Read16(bytes, at, x) || !Read16(bytes, at, y) || !Read16(bytes, at, z)) return truncated;
      m.v.push_back({double(x), double(y), double(z)});
    }
    for (int i = 0; i < fCount; ++i) {
      std::array<int, 3> face;
      for (int& index : face) {
        if (!Read16(bytes, at, index)) return truncated;
        // Report and Render use these indices without checking them again.
        if (index < 0 || index >= vCount) return "meshes.bin has a face with a vertex index out of range";
      }
      m.f.push_back(face);
    }
  }
  return "";
}
