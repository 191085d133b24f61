// The stored meshes file read for the preview: three meshes of 16-bit vertex coordinates
// and vertex-index triangles, every index checked against its mesh's vertex count.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MeshData {
  std::vector<std::array<double, 3>> v;
  std::vector<std::array<int, 3>> f;
};

constexpr int kPreviewMeshes = 3;

// Empty on success, else a one-line reason (file cut short, index out of range).
std::string ReadPreviewMeshes(const std::vector<uint8_t>& bytes, MeshData (&meshes)[kPreviewMeshes]);
