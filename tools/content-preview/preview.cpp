// content-preview: renders the stored meshes from a few angles (flat shaded, back faces
// in red) and prints their extents and edge counts, so the content can be looked at.
// Usage: content-preview DATA_FOLDER OUT_FOLDER
#include <cstring>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/content-preview/mesh_file.h"

namespace {

// Reads meshes.bin, prints one line of measurements for each mesh and draws it from three angles
// into 400 x 400 PPM pictures. main loads and checks all meshes first, then hands each one to
// Report for its extents and edge counts and to Render once per view. Both use the face indices
// directly, relying on the check made by ReadPreviewMeshes.
void Report(const MeshData& m, int index) {
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9}, dmin = 1e9, dmax = 0;
  for (const auto& p : m.v) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
    const double d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  // Counts the faces at each edge. The smaller vertex index comes first, so neighbours that run
  // along an edge in opposite directions share one entry: faces (0,1,2) and (2,1,3) both count for
  // {1,2}.
  std::map<std::pair<int, int>, int> edges;
  for (const auto& f : m.f)
    for (int k = 0; k < 3; ++k) edges[{std::min(f[k], f[(k + 1) % 3]), std::max(f[k], f[(k + 1) % 3])}]++;
  int once = 0, more = 0;
  // In a closed surface each edge has two faces; a count of 1 marks an open border, and more than
  // 2 a place where several sheets meet.
  for (const auto& [e, n] : edges) once += n == 1, more += n > 2;
  std::printf("mesh %d: V %zu F %zu x %g..%g y %g..%g z %g..%g dist %.1f..%.1f; edges %zu, one face %d, >2 faces %d\n",
              index, m.v.size(), m.f.size(), lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], dmin, dmax, edges.size(),
              once, more);
}

// Renders one view: rotate about y then x, perspective, z-buffer, Lambert shading.
void Render(const MeshData& m, double yaw, double pitch, const std::string& path) {
  constexpr int W = 400, H = 400;
  std::vector<double> depth(W * H, 1e30);
  std::vector<uint8_t> rgb(W * H * 3, 24);
  // Starts at 1 so that even an empty or tiny mesh gets a usable camera distance.
  double extent = 1;
  for (const auto& p : m.v) extent = std::max({extent, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
  std::vector<std::array<double, 3>> cam(m.v.size());
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  for (size_t i = 0; i < m.v.size(); ++i) {
    const auto& p = m.v[i];
    const double x1 = p[0] * cy - p[2] * sy, z1 = p[0] * sy + p[2] * cy;
    const double y2 = p[1] * cp - z1 * sp, z2 = p[1] * sp + z1 * cp;
    // A vertex lies at most about 1.73 x extent from the origin, the corner of the cube, so after
    // this shift its depth is at least about 1.47 x extent and project never divides by zero.
    cam[i] = {x1, y2, z2 + 3.2 * extent};
  }
  const double focal = 1.4 * W;
  // With W = 400 the factor focal * 0.5 is 280, so a point at x = 1 and depth 3.2 lands at 200 +
  // 87.5 = 287.5. Positive y goes down the picture.
  auto project = [&](const std::array<double, 3>& c) {
    return std::array<double, 2>{W / 2 + focal * c[0] / c[2] * 0.5, H / 2 + focal * c[1] / c[2] * 0.5};
  };
  for (const auto& f : m.f) {
    const auto &a = cam[f[0]], &b = cam[f[1]], &c = cam[f[2]];
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area has no normal to scale.
    if (len == 0) continue;
    nx /= len, ny /= len, nz /= len;
    // Outward faces point towards the viewer (negative z) when they are front faces.
    const bool front = (a[0] * nx + a[1] * ny + a[2] * nz) < 0;
    // The sign flip lights a back face by the side that is seen. A normal of (0, 0, -1) gives
    // 0.77, hence a grey of 194 below.
    const double light = std::max(0.0, -(0.4 * nx - 0.5 * ny + 0.77 * nz) * (front ? 1 : -1));
    const auto pa = project(a), pb = project(b), pc = project(c);
    // Clipping the bounding box to the picture leaves an empty range for a triangle wholly
    // outside.
    const int x0 = std::max(0, int(std::floor(std::min({pa[0], pb[0], pc[0]}))));
    const int x1 = std::min(W - 1, int(std::ceil(std::max({pa[0], pb[0], pc[0]}))));
    const int y0 = std::max(0, int(std::floor(std::min({pa[1], pb[1], pc[1]}))));
    const int y1 = std::min(H - 1, int(std::ceil(std::max({pa[1], pb[1], pc[1]}))));
    const double area = (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0]);
    // A triangle seen exactly edge-on covers no pixel and would divide by zero.
    if (area == 0) continue;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // Dividing by the signed area makes the weights positive inside the triangle for either
        // winding, so back faces are filled too.
        const double w0 = ((pb[0] - px) * (pc[1] - py) - (pb[1] - py) * (pc[0] - px)) / area;
        const double w1 = ((pc[0] - px) * (pa[1] - py) - (pc[1] - py) * (pa[0] - px)) / area;
        const double w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double z = w0 * a[2] + w1 * b[2] + w2 * c[2];
        // Smaller z is nearer; at equal depth the face drawn first stays.
        if (z >= depth[y * W + x]) continue;
        depth[y * W + x] = z;
        // Darkens a thin band where one weight is near zero, which makes the triangle edges
        // visible.
        const double edge = std::min({w0, w1, w2}) < 0.03 ? 0.6 : 1.0;
        const int g = int(40 + 200 * light * edge);
        uint8_t* o = &rgb[(y * W + x) * 3];
        o[0] = uint8_t(front ? g : 255);
        o[1] = uint8_t(front ? g : g / 3);
        o[2] = uint8_t(front ? std::min(255, g + 15) : g / 3);
      }
  }
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << W << " " << H << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: content-preview DATA_FOLDER OUT_FOLDER\n  Renders the stored meshes of DATA_FOLDER from a few angles into OUT_FOLDER and prints\n  their extents and edge counts.\n", stdout);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: content-preview DATA_FOLDER OUT_FOLDER\n");
    return 2;
  }
  std::ifstream in(std::string(argv[1]) + "/meshes.bin", std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "content-preview: cannot read meshes.bin\n");
    return 2;
  }
  // The empty braces stand for the end-of-stream iterator, so the whole file is read.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  MeshData meshes[kPreviewMeshes];
  const std::string error = ReadPreviewMeshes(bytes, meshes);
  if (!error.empty()) {
    std::fprintf(stderr, "content-preview: %s\n", error.c_str());
    return 2;
  }
  for (int index = 0; index < kPreviewMeshes; ++index) {
    const MeshData& m = meshes[index];
    Report(m, index);
    // Yaw and pitch in radians. The pictures are named like mesh0_2.ppm, and the output folder
    // must already exist, as std::ofstream creates none.
    const double views[3][2] = {{0.0, 0.0}, {0.8, 0.5}, {2.2, -1.1}};
    for (int k = 0; k < 3; ++k)
      Render(m, views[k][0], views[k][1],
             std::string(argv[2]) + "/mesh" + std::to_string(index) + "_" + std::to_string(k) + ".ppm");
  }
  return 0;
}
