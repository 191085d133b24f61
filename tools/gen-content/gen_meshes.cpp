// gen-meshes: writes meshes.bin, the three stored meshes in the compact record form
// (int16 counts, int16 x/y/z per vertex, int16 a/b/c per face, little-endian, back to
// back): a twisted five-lobed shell, a crescent-moon slab and a three-petal flower.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "content_io.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Point {
  int32_t x, y, z;
};

struct Builder {
  std::vector<Point> vertices;
  std::vector<std::array<int32_t, 3>> faces;

  int32_t Add(double x, double y, double z) {
    vertices.push_back({static_cast<int32_t>(std::nearbyint(x)), static_cast<int32_t>(std::nearbyint(y)),
                        static_cast<int32_t>(std::nearbyint(z))});
    return static_cast<int32_t>(vertices.size() - 1);
  }
  void Face(int32_t a, int32_t b, int32_t c) { faces.push_back({a, b, c}); }
  // Two triangles of the quad a-b-c-d, corners in winding order.
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    Face(a, b, c);
    Face(a, c, d);
  }
};

// Six times the signed volume enclosed by faces [first, last): positive when the faces
// are wound so that (b - a) x (c - a) points outwards.
double SignedVolume6(const Builder& m, size_t first, size_t last) {
  double sum = 0;
  for (size_t f = first; f < last; ++f) {
    const Point& a = m.vertices[m.faces[f][0]];
    const Point& b = m.vertices[m.faces[f][1]];
    const Point& c = m.vertices[m.faces[f][2]];
    sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
           double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
           double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
  }
  return sum;
}

// Reverses faces [first, last) when they enclose a negative volume, so the piece faces out.
void OrientOutward(Builder& m, size_t first, size_t last) {
  if (SignedVolume6(m, first, last) < 0)
    for (size_t f = first; f < last; ++f) std::swap(m.faces[f][1], m.faces[f][2]);
}

// A closed latitude-longitude surface: pole, `rings` rings of `segments` vertices, pole.
// place(theta, phi) gives the position for polar angle theta and azimuth phi.
template <class Place>
void LatLongSurface(Builder& m, int rings, int segments, Place place) {
  const size_t firstFace = m.faces.size();
  const auto put = [&](double theta, double phi) {
    const auto p = place(theta, phi);
    return m.Add(p[0], p[1], p[2]);
  };
  const int32_t top = put(0.0, 0.0);
  const int32_t firstRing = static_cast<int32_t>(m.vertices.size());
  for (int i = 1; i <= rings; ++i)
    for (int j = 0; j < segments; ++j) put(kPi * i / (rings + 1), 2 * kPi * j / segments);
  const int32_t bottom = put(kPi, 0.0);
  const auto at = [&](int ring, int seg) { return firstRing + ring * segments + (seg % segments); };
  for (int j = 0; j < segments; ++j) m.Face(top, at(0, j), at(0, j + 1));
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) m.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  for (int j = 0; j < segments; ++j) m.Face(bottom, at(rings - 1, j + 1), at(rings - 1, j));
  OrientOutward(m, firstFace, m.faces.size());
}

// 602 vertices, 1200 faces: a ball with five lobes that twist from pole to pole and
// dimples at both poles.
Builder BuildShell() {
  Builder m;
  LatLongSurface(m, 20, 30, [](double theta, double phi) {
    const double s = std::sin(theta), c = std::cos(theta);
    const double lobes = 0.30 * s * s * std::cos(5 * phi + 1.9 * c);
    const double dimple = 0.62 * std::pow(c, 8);
    const double r = 1.0 + lobes - dimple;
    return std::array<double, 3>{422 * r * s * std::cos(phi), 422 * r * s * std::sin(phi),
                                 562 * r * c};
  });
  return m;
}

// 80 vertices, 156 faces: a crescent moon outline of 40 corners, extruded between
// z = -138 and z = 140, scaled to x -820..716 and y -743..539.
Builder BuildCrescent() {
  // The crescent is the unit disc minus a disc of radius rc around (cx, cy).
  const double cx = 0.42, cy = -0.30, rc = 0.80;
  // Angles (around the unit disc's centre) of the two horn tips, where the circles meet.
  const double d = std::hypot(cx, cy);
  const double along = (1 + d * d - rc * rc) / (2 * d);
  const double base = std::atan2(cy, cx), spread = std::acos(along);
  const double tipA = base + spread, tipB = base - spread + 2 * kPi;
  std::vector<std::array<double, 2>> outline;
  constexpr int kOuter = 22, kInner = 18;
  for (int k = 0; k < kOuter; ++k) {  // outer arc, tip A to tip B the long way round
    const double t = tipA + (tipB - tipA) * k / (kOuter - 1);
    outline.push_back({std::cos(t), std::sin(t)});
  }
  // Inner arc back from tip B to tip A along the cut-out circle, ends excluded.
  const double innerB = std::atan2(outline.back()[1] - cy, outline.back()[0] - cx);
  double innerA = std::atan2(outline.front()[1] - cy, outline.front()[0] - cx);
  while (innerA > innerB) innerA -= 2 * kPi;
  for (int k = 1; k <= kInner; ++k) {
    // Ease the spacing towards the horns so the thin tips keep their shape.
    const double u = double(k) / (kInner + 1);
    const double e = 0.5 - 0.5 * std::cos(kPi * u);
    const double t = innerB + (innerA - innerB) * (0.35 * u + 0.65 * e);
    outline.push_back({cx + rc * std::cos(t), cy + rc * std::sin(t)});
  }
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const auto& p : outline) {
    minX = std::min(minX, p[0]);
    maxX = std::max(maxX, p[0]);
    minY = std::min(minY, p[1]);
    maxY = std::max(maxY, p[1]);
  }
  Builder m;
  const int n = static_cast<int>(outline.size());
  for (double z : {-138.0, 140.0})
    for (const auto& p : outline)
      m.Add(-820 + (p[0] - minX) * 1536 / (maxX - minX), -743 + (p[1] - minY) * 1282 / (maxY - minY), z);
  // Sides: the outline runs counter-clockwise in x/y, so (bottom k, bottom k+1, top k+1)
  // faces outwards.
  for (int k = 0; k < n; ++k) m.Quad(k, (k + 1) % n, n + (k + 1) % n, n + k);
  // Caps: one triangle at horn A, then zip the outer arc (1..21) against the inner arc
  // (39 down to 22), always stepping along the chain that is less far on.
  std::vector<std::array<int32_t, 3>> cap{{0, 1, n - 1}};
  int outer = 1, inner = n - 1;
  while (outer < kOuter - 1 || inner > kOuter) {
    const double outerNext = double(outer) / (kOuter - 2);
    const double innerNext = double(n - inner) / (kInner - 1);
    if (inner == kOuter || (outer < kOuter - 1 && outerNext <= innerNext)) {
      cap.push_back({outer, outer + 1, inner});
      ++outer;
    } else {
      cap.push_back({outer, inner - 1, inner});
      --inner;
    }
  }
  for (const auto& t : cap) m.Face(n + t[0], n + t[1], n + t[2]);  // top, facing +z
  for (const auto& t : cap) m.Face(t[0], t[2], t[1]);              // bottom, facing -z
  OrientOutward(m, 0, m.faces.size());
  return m;
}

// 350 vertices, 678 faces: a round bud with three curled petals. Each petal is a
// four-sided tube along a curved spine, closed at its tip and open at its base inside
// the bud, so the mesh has three open pieces with four rim edges each.
Builder BuildFlower() {
  Builder m;
  LatLongSurface(m, 7, 15, [](double theta, double phi) {
    const double r = 330 * (1 + 0.06 * std::cos(6 * phi) * std::sin(theta));
    return std::array<double, 3>{r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                 0.8 * r * std::cos(theta)};
  });
  constexpr int kRings = 20;
  for (int petal = 0; petal < 3; ++petal) {
    const size_t firstFace = m.faces.size();
    const double heading = 2 * kPi * petal / 3 + 0.3;
    const auto spine = [&](double t) {
      const double angle = heading + 0.75 * t * t;
      const double radius = 150 + 1175 * t;
      return std::array<double, 3>{radius * std::cos(angle), radius * std::sin(angle),
                                   -380 * t * t + 120 * t};
    };
    const int32_t first = static_cast<int32_t>(m.vertices.size());
    for (int k = 0; k < kRings; ++k) {
      const double t = double(k) / kRings;
      const auto p = spine(t), q = spine(t + 0.01);
      double nx = -(q[1] - p[1]), ny = q[0] - p[0];
      const double len = std::hypot(nx, ny);
      nx /= len;
      ny /= len;
      const double width = 24 + 330 * std::pow(std::sin(kPi * (0.12 + 0.88 * t)), 0.7) * (1 - 0.25 * t);
      const double thick = 14 + 0.22 * width;
      m.Add(p[0] + width * nx, p[1] + width * ny, p[2]);
      m.Add(p[0], p[1], p[2] + thick);
      m.Add(p[0] - width * nx, p[1] - width * ny, p[2]);
      m.Add(p[0], p[1], p[2] - thick);
    }
    const auto tipPoint = spine(1.0);
    const int32_t tip = m.Add(tipPoint[0], tipPoint[1], tipPoint[2]);
    const auto at = [&](int ring, int side) { return first + ring * 4 + (side % 4); };
    for (int k = 0; k + 1 < kRings; ++k)
      for (int s = 0; s < 4; ++s) m.Quad(at(k, s), at(k + 1, s), at(k + 1, s + 1), at(k, s + 1));
    for (int s = 0; s < 4; ++s) m.Face(at(kRings - 1, s), tip, at(kRings - 1, s + 1));
    OrientOutward(m, firstFace, m.faces.size());
  }
  return m;
}

void Check(bool ok, const std::string& what) {
  if (!ok) FailTool("mesh check failed: " + what);
}

// Refuses a mesh with a vertex outside int16, an unused vertex or a degenerate face.
void Validate(const Builder& m, const std::string& name) {
  std::vector<bool> used(m.vertices.size());
  for (const auto& f : m.faces) {
    const Point &a = m.vertices[f[0]], &b = m.vertices[f[1]], &c = m.vertices[f[2]];
    const int64_t ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const int64_t vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    Check(uy * vz - uz * vy != 0 || uz * vx - ux * vz != 0 || ux * vy - uy * vx != 0,
          name + " has a degenerate face");
    for (int32_t i : f) used[i] = true;
  }
  Check(std::all_of(used.begin(), used.end(), [](bool u) { return u; }), name + " has an unused vertex");
  for (const Point& p : m.vertices)
    for (int32_t v : {p.x, p.y, p.z}) Check(v >= -32768 && v <= 32767, name + " leaves int16");
}

void Put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void AppendRecord(std::vector<uint8_t>& out, const Builder& m) {
  Put16(out, static_cast<int32_t>(m.vertices.size()));
  Put16(out, static_cast<int32_t>(m.faces.size()));
  for (const Point& p : m.vertices) {
    Put16(out, p.x);
    Put16(out, p.y);
    Put16(out, p.z);
  }
  for (const auto& f : m.faces)
    for (int32_t i : f) Put16(out, i);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = DataFolderArgument(argc, argv);
  const Builder shell = BuildShell(), crescent = BuildCrescent(), flower = BuildFlower();
  Validate(shell, "shell");
  Validate(crescent, "crescent");
  Validate(flower, "flower");
  Check(shell.vertices.size() == 602 && shell.faces.size() == 1200, "shell counts");
  Check(crescent.vertices.size() == 80 && crescent.faces.size() == 156, "crescent counts");
  Check(flower.vertices.size() == 350 && flower.faces.size() == 678, "flower counts");
  std::vector<uint8_t> out;
  AppendRecord(out, shell);
  AppendRecord(out, crescent);
  AppendRecord(out, flower);
  WriteFileAtomic(folder, "meshes.bin", out);
  return 0;
}
