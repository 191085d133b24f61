// Rotation, translation and pose rounding; projection onto the canvas; the depth order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "geom_fixture.h"
#include "render/face_sort.h"
#include "render/mesh_transform.h"
#include "render/render_settings.h"

namespace {

// pi/2 * 65536 is 102943.7, so the rounded constant is off by about 0.3 units, or 4e-6 radian.
// Results of a quarter turn are therefore compared with a tolerance, not exactly.
constexpr int32_t kQuarterTurn = 102944;  // about pi/2 in 1/65536 radian

TEST(RotateTranslate, AxisOrderSignsAndTranslation) {
  struct Case {
    const char* what;
    int32_t ax, ay, az, tx, ty, tz;
    Vec3 in, out;
  };
  // The single turns pin the signs: about y, x goes to z; about z, x goes to -y; about x, y goes
  // to -z. The last row tells the order of the axes apart and shows that the translation is added
  // after the turns: (2, 1, -3) + (10, 20, 30) = (12, 21, 27).
  const Case cases[] = {
      {"identity plus translation", 0, 0, 0, 10, -20, 300, {1, 2, 3}, {11, -18, 303}},
      {"quarter turn about y", 0, kQuarterTurn, 0, 0, 0, 0, {1, 0, 0}, {0, 0, 1}},
      {"quarter turn about z", 0, 0, kQuarterTurn, 0, 0, 0, {1, 0, 0}, {0, -1, 0}},
      {"quarter turn about x", kQuarterTurn, 0, 0, 0, 0, 0, {0, 1, 0}, {0, 0, -1}},
      // y first, then z, then x: (1, 2, 3) -> (-3, 2, 1) -> (2, 3, 1) -> (2, 1, -3).
      {"all three, in order", kQuarterTurn, kQuarterTurn, kQuarterTurn, 10, 20, 30, {1, 2, 3},
       {12, 21, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec3 out{};
    RotateTranslatePoints(c.ax, c.ay, c.az, c.tx, c.ty, c.tz, &c.in, &out, 1);
    EXPECT_NEAR(out.x, c.out.x, 1e-3);
    EXPECT_NEAR(out.y, c.out.y, 1e-3);
    EXPECT_NEAR(out.z, c.out.z, 1e-3);
  }
}

// Points now and then from a list of awkward values: zeros of both signs, ties, huge and
// tiny magnitudes, infinities and NaN.
float AwkwardFloat(std::mt19937& rng) {
  // 2147483648 is 2^31, one more than an int32_t holds, and -2147483904 is the first float below
  // -2^31, so both ends of the integer range are overstepped as narrowly as a float can.
  const float awkward[] = {0.0f, -0.0f, 0.5f, -2.5f, 1e-30f, -1e-30f, 3e9f, -3e9f, 2147483648.0f,
                           -2147483904.0f, 1e38f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  if (rng() % 4 == 0) return awkward[rng() % (sizeof awkward / sizeof awkward[0])];
  return std::uniform_real_distribution<float>(-2000.0f, 2000.0f)(rng);
}

// Compares bytes because == would call a NaN different from itself and 0.0 equal to -0.0.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Many points at once go four at a time where the processor allows; one point goes alone.
// Both must give the same bits, in place too.
TEST(RotateTranslate, ManyPointsAtOnceAsOneByOne) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    // 0 to 13 points: the empty call, fewer than four, and up to three groups of four with each
    // possible remainder.
    const int32_t n = static_cast<int32_t>(rng() % 14);
    // Angles take any 32-bit value, negative ones included; translations stay within -1000..1000.
    // Values in braces are drawn from left to right, so the seed gives the same sequence on each
    // run.
    const int32_t a[6] = {static_cast<int32_t>(rng()), static_cast<int32_t>(rng()), static_cast<int32_t>(rng()),
                          static_cast<int32_t>(rng() % 2001) - 1000, static_cast<int32_t>(rng() % 2001) - 1000,
                          static_cast<int32_t>(rng() % 2001) - 1000};
    std::vector<Vec3> in(n), all(n), one(n);
    for (Vec3& p : in) p = {AwkwardFloat(rng), AwkwardFloat(rng), AwkwardFloat(rng)};
    RotateTranslatePoints(a[0], a[1], a[2], a[3], a[4], a[5], in.data(), all.data(), n);
    for (int32_t i = 0; i < n; ++i) RotateTranslatePoints(a[0], a[1], a[2], a[3], a[4], a[5], &in[i], &one[i], 1);
    // Source and destination are the same array here, so a coordinate written before its old value
    // has been read for the other axes would show up.
    std::vector<Vec3> inPlace = in;
    RotateTranslatePoints(a[0], a[1], a[2], a[3], a[4], a[5], inPlace.data(), inPlace.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_TRUE(SameBits(all[i].x, one[i].x) && SameBits(all[i].y, one[i].y) && SameBits(all[i].z, one[i].z))
          << round << ", point " << i;
      ASSERT_TRUE(SameBits(inPlace[i].x, one[i].x) && SameBits(inPlace[i].y, one[i].y) &&
                  SameBits(inPlace[i].z, one[i].z))
          << round << ", point " << i;
    }
  }
}

TEST(ProjectMesh, ManyPointsAtOnceAsOneByOne) {
  std::mt19937 rng(4);
  for (int round = 0; round < 300; ++round) {
    const int32_t n = static_cast<int32_t>(1 + rng() % 13);
    std::vector<Vec3> camera(n);
    for (Vec3& p : camera) p = {AwkwardFloat(rng), AwkwardFloat(rng), AwkwardFloat(rng)};
    // Every seventh round projects with focal length 0, and every fifth flips and halves the
    // vertical scale; round 0 does both.
    const float focal = round % 7 == 0 ? 0.0f : std::uniform_real_distribution<float>(1.0f, 3000.0f)(rng);
    VerticalScale = round % 5 == 0 ? -0.5f : 1.0f;
    PointMesh all(camera);
    // The camera points are filled in directly, without TransformMesh, so that the awkward values
    // reach the projection unchanged.
    all.camera = camera;
    ProjectMeshPoints(all.mesh, focal);
    for (int32_t i = 0; i < n; ++i) {
      PointMesh one({camera[i]});
      one.camera[0] = camera[i];
      ProjectMeshPoints(one.mesh, focal);
      // Screen coordinates are rounded whole numbers, so plain equality is enough here, unlike for
      // the rotated floats.
      ASSERT_EQ(all.screen[i].x, one.screen[0].x) << round << ", point " << i;
      ASSERT_EQ(all.screen[i].y, one.screen[0].y) << round << ", point " << i;
    }
  }
  // VerticalScale is a global that other tests project with too, so it goes back to 1.
  VerticalScale = 1.0f;
}

// Screen coordinates at the ends of the int32 range: r = focal / z = 1, so x + 320 and
// y + 140 are what is rounded (each sum noted as the float it gives). Four at once, one by
// one and the expected point must agree.
TEST(ProjectMesh, SaturatesAtTheEndsOfTheIntegerRangeFourAtOnceAsOneByOne) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Vec3 camera;
    ScreenPoint expected;
  };
  const Case cases[] = {
      {"x at 2^31, y at 2^31 - 128", {2147483392.0f, 2147483392.0f, 1}, {INT32_MAX, 2147483520}},
      {"x at 2^31 - 256, y at 2^31", {2147483136.0f, 2147483520.0f, 1}, {2147483392, INT32_MAX}},
      {"x at -2^31, y below it", {-2147483904.0f, -3e9f, 1}, {INT32_MIN, INT32_MIN}},
      {"infinities", {kInf, -kInf, 1}, {INT32_MAX, INT32_MIN}},
      {"NaN", {kNaN, kNaN, 1}, {0, 0}},
      {"z = 0", {5, 7, 0}, {320, 140}},
      {"z = -0 with x infinite: 0 times infinity", {kInf, 1, -0.0f}, {0, 140}},
      {"z infinite", {2147483392.0f, 7, kInf}, {320, 140}},
  };
  std::vector<Vec3> camera;
  for (const Case& c : cases) camera.push_back(c.camera);
  VerticalScale = 1.0f;
  PointMesh all(camera);
  all.camera = camera;
  ProjectMeshPoints(all.mesh, 1.0f);
  for (size_t i = 0; i < camera.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    PointMesh one({camera[i]});
    one.camera[0] = camera[i];
    ProjectMeshPoints(one.mesh, 1.0f);
    EXPECT_EQ(one.screen[0].x, cases[i].expected.x);
    EXPECT_EQ(one.screen[0].y, cases[i].expected.y);
    EXPECT_EQ(all.screen[i].x, cases[i].expected.x);
    EXPECT_EQ(all.screen[i].y, cases[i].expected.y);
  }
}

TEST(TransformMesh, EachPoseFieldIsRoundedToNearestEven) {
  struct Case {
    float pose;
    int32_t used;
  };
  // 2.5 and 3.5 together single out ties to even: rounding halves away from zero would give 3 and
  // 4, cutting off the fraction 2 and 3. -3.7 shows that other values go to the nearest.
  const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.5f, 0}, {1.5f, 2}, {-3.7f, -4}};
  // Large coordinates make one angle unit visible: 1/65536 radian moves a point 3000 away by about
  // 0.046, far above float spacing at that size. An angle rounded to 3 instead of 2 thus fails the
  // exact comparison.
  const Vec3 vertex = {1000, 2000, 3000}, normal = {0, 160, 200};
  for (int field = 0; field < 6; ++field) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "field " << field << " pose " << c.pose);
      PointMesh m({vertex});
      m.normals[0] = normal;
      // Same order as the arguments of RotateTranslatePoints, so that one index picks both the
      // pose field and its whole-number counterpart in `used`.
      float* pose[6] = {&m.mesh.angleX, &m.mesh.angleY, &m.mesh.angleZ,
                        &m.mesh.posX,   &m.mesh.posY,   &m.mesh.posZ};
      *pose[field] = c.pose;
      TransformMesh(m.mesh);
      int32_t used[6] = {};
      used[field] = c.used;
      Vec3 camera, rotated;
      RotateTranslatePoints(used[0], used[1], used[2], used[3], used[4], used[5], &vertex,
                            &camera, 1);
      // Normals turn with the mesh but do not move, hence the zero translation, also when the
      // field under test is a position.
      RotateTranslatePoints(used[0], used[1], used[2], 0, 0, 0, &normal, &rotated, 1);
      EXPECT_EQ(m.camera[0].x, camera.x);
      EXPECT_EQ(m.camera[0].y, camera.y);
      EXPECT_EQ(m.camera[0].z, camera.z);
      EXPECT_EQ(m.rotated[0].x, rotated.x);
      EXPECT_EQ(m.rotated[0].y, rotated.y);
      EXPECT_EQ(m.rotated[0].z, rotated.z);
    }
  }
}

TEST(ProjectMesh, ScreenPointsAroundTheCentre) {
  struct Case {
    const char* what;
    Vec3 vertex;
    float verticalScale, focal;
    int32_t x, y;
  };
  // The centre is (320, 140). With posZ 300 the first vertex has camera z 300: x = 320 + 30 * 200
  // / 300 = 340 and y = 140 - 60 * 200 / 300 = 100. At camera z 0 the point falls on the centre
  // instead of being divided by zero; at -300 the offsets change sign.
  const Case cases[] = {
      {"in front", {30, -60, 0}, 1.0f, 200, 340, 100},
      {"at the viewer's plane", {30, -60, -300}, 1.0f, 200, 320, 140},
      {"behind: mirrored through the centre", {30, -60, -600}, 1.0f, 200, 300, 180},
      {"upside down", {30, -60, 0}, -1.0f, 200, 340, 180},
      {"squashed", {30, -60, 0}, 0.5f, 200, 340, 120},
      {"ties round to even", {3, 9, 300}, 1.0f, 100, 320, 142},  // 320.5 and 141.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointMesh m({c.vertex});
    m.mesh.posZ = 300;
    VerticalScale = c.verticalScale;
    TransformMesh(m.mesh);
    ProjectMesh(m.mesh, c.focal);
    EXPECT_EQ(m.screen[0].x, c.x);
    EXPECT_EQ(m.screen[0].y, c.y);
    // Wiped so that the second check cannot pass on what ProjectMesh left behind.
    m.screen[0] = {0, 0};
    ProjectMeshPoints(m.mesh, c.focal);  // the points alone, the same
    EXPECT_EQ(m.screen[0].x, c.x);
    EXPECT_EQ(m.screen[0].y, c.y);
  }
  VerticalScale = 1.0f;
}

TEST(ProjectMesh, DepthsAreRoundedNegatedZSumsAndOrderIsFarthestFirst) {
  // Camera z of the vertices: 100, 200, 300.25, 100.5 (posZ 0).
  Mesh mesh = LoadMesh({{0, 0, 100}, {1, 0, 200}, {0, 1, 300}, {1, 1, 100}},
                       {{0, 1, 3}, {1, 2, 3}, {0, 0, 3}, {2, 2, 2}});
  // Faces that name a vertex two or three times must survive loading, since the checks below index
  // all four.
  ASSERT_EQ(mesh.faceCount, 4);
  mesh.vertices[2].z = 300.25f;
  mesh.vertices[3].z = 100.5f;
  TransformMesh(mesh);
  // Entry 0 must get face 0 back before sorting; otherwise face 3 would be listed twice and face 0
  // be lost.
  mesh.faceOrder[0].face = 3;  // stale order from an earlier frame
  ProjectMesh(mesh, 200.0f);
  // Depths stay at the index of their face, while the `face` fields are reordered: entry 0 holds
  // the depth of face 0 (100 + 200 + 100.5, negated), although face 3 is drawn from that entry
  // first.
  EXPECT_EQ(mesh.faceOrder[0].depth, -400);   // -400.5 ties to even
  EXPECT_EQ(mesh.faceOrder[1].depth, -601);   // -600.75
  EXPECT_EQ(mesh.faceOrder[2].depth, -300);   // -300.5 ties to even
  EXPECT_EQ(mesh.faceOrder[3].depth, -901);   // -900.75
  const int32_t order[] = {3, 1, 0, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.faceOrder[k].face, order[k]) << k;
}

// A mesh with only a face order, for the sort.
struct OrderOnly {
  std::vector<FaceOrderEntry> order;
  Mesh mesh{};
  // The mesh points into `order`, so the vector must keep its size, and a copy of this struct
  // would still sort the original's entries.
  explicit OrderOnly(const std::vector<int32_t>& depths) : order(depths.size()) {
    for (size_t f = 0; f < depths.size(); ++f) order[f] = {static_cast<int32_t>(f), depths[f]};
    mesh.faceCount = static_cast<int32_t>(depths.size());
    mesh.faceOrder = order.data();
  }
  std::vector<int32_t> Faces() const {
    std::vector<int32_t> faces;
    for (const FaceOrderEntry& e : order) faces.push_back(e.face);
    return faces;
  }
};

TEST(SortFacesByDepth, PartitionSchemeDecidesTheOrderOfEqualDepths) {
  struct Case {
    std::vector<int32_t> depths, order;
  };
  // Five equal depths: the scans stop on every tie, so the first pass swaps 0 with 4 and 1 with 3,
  // giving 4 3 2 1 0. Then each side of the middle swaps once more: 3 4 2 0 1. A stable sort would
  // fail here.
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, {3, 4, 2, 0, 1}},
      {{7, 7, 7, 7, 7, 7}, {3, 4, 5, 0, 1, 2}},
      {{5, 1, 4, 1, 3}, {3, 1, 4, 2, 0}},
      {{-9}, {0}},
      {{2, 1}, {1, 0}},
  };
  for (const Case& c : cases) {
    OrderOnly o(c.depths);
    // The upper bound is inclusive, hence the - 1.
    SortFacesByDepth(o.mesh, 0, o.mesh.faceCount - 1);
    EXPECT_EQ(o.Faces(), c.order);
  }
}

TEST(SortFacesByDepth, SortsAPermutationAndKeepsDepthsWithTheirFaces) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<int32_t> depths(1 + rng() % 300);
    for (int32_t& d : depths) d = static_cast<int32_t>(rng() % 40) - 20;  // many ties
    OrderOnly o(depths);
    SortFacesByDepth(o.mesh, 0, o.mesh.faceCount - 1);
    std::vector<int32_t> faces = o.Faces();
    // The sort may move only the `face` fields; entry k must still hold the depth of face k.
    for (size_t k = 0; k < depths.size(); ++k) ASSERT_EQ(o.order[k].depth, depths[k]);
    for (size_t k = 1; k < faces.size(); ++k) ASSERT_LE(depths[faces[k - 1]], depths[faces[k]]);
    // Sorted, the faces must read 0, 1, 2 and so on, which rules out a face lost or listed twice.
    std::sort(faces.begin(), faces.end());
    for (size_t k = 0; k < faces.size(); ++k) ASSERT_EQ(faces[k], static_cast<int32_t>(k));
  }
}

// The scheme as plainly written, straight on faceOrder: the fast sort must make the same
// exchanges, so equal depths end in the same order.
void PlainSort(FaceOrderEntry* order, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i = lo, j = hi;
    // The pivot is taken as a value, since the exchanges may move its face to another entry.
    const int32_t pivot = order[order[(lo + hi) / 2].face].depth;
    do {
      while (order[order[i].face].depth < pivot) ++i;
      while (pivot < order[order[j].face].depth) --j;
      if (i <= j) std::swap(order[i++].face, order[j--].face);
    } while (i <= j);
    // Here j < i, and an entry left between them equals the pivot and is already in place. The
    // left part recurses, the right part continues in the loop.
    if (lo < j) PlainSort(order, lo, j);
    lo = i;
  }
}

// Sorts entries lo..hi of `fast` with SortFacesByDepth and of a copy with PlainSort; every
// entry must come out the same.
void ExpectAsThePlainScheme(OrderOnly& fast, int32_t lo, int32_t hi) {
  std::vector<FaceOrderEntry> plain = fast.order;
  SortFacesByDepth(fast.mesh, lo, hi);
  PlainSort(plain.data(), lo, hi);
  // Checks all entries, not just lo..hi, so a write outside the range is caught.
  for (int32_t k = 0; k < fast.mesh.faceCount; ++k) {
    ASSERT_EQ(fast.order[k].face, plain[k].face) << "entry " << k << " of " << lo << ".." << hi;
    ASSERT_EQ(fast.order[k].depth, plain[k].depth);
  }
}

TEST(SortFacesByDepth, MatchesThePlainSchemeOnShuffledSubranges) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    // Up to the grid mesh's 1922 faces, so that scans cross many blocks of stops.
    std::vector<int32_t> depths(1 + rng() % (trial % 5 == 0 ? 2000 : 700));
    const int32_t spreads[] = {8, 100000, 300};  // many ties, few, or some
    const int32_t spread = spreads[trial % 3];
    for (int32_t& d : depths) d = static_cast<int32_t>(rng() % spread) - spread / 2;
    OrderOnly fast(depths);
    std::shuffle(fast.order.begin(), fast.order.end(), rng);  // faces in any order
    // The shuffle moved whole entries, depths included. Putting the depths back restores the rule
    // that entry f holds the depth of face f.
    for (size_t f = 0; f < depths.size(); ++f) fast.order[f].depth = depths[f];
    const int32_t n = fast.mesh.faceCount;
    // Only every third trial, the ones with many ties, sorts a random subrange; it may be a single
    // entry. The others sort everything.
    const int32_t lo = trial % 3 ? 0 : static_cast<int32_t>(rng() % n);
    const int32_t hi = trial % 3 ? n - 1 : lo + static_cast<int32_t>(rng() % (n - lo));
    ExpectAsThePlainScheme(fast, lo, hi);
  }
}

TEST(SortFacesByDepth, MatchesThePlainSchemeAtEverySizeAndShape) {
  // Ranges of up to 5 entries come from a table, up to 16 from one pass of stops, longer ones
  // from blocks of 64: every size to past two blocks, then the meshes' sizes.
  std::vector<int32_t> sizes;
  for (int32_t n = 1; n <= 140; ++n) sizes.push_back(n);
  // 191 to 193 straddle three full blocks of 64.
  for (int32_t n : {191, 192, 193, 600, 1200, 1922}) sizes.push_back(n);
  struct Shape {
    const char* what;
    int32_t spread;  // keys drawn from this many values
    int order;       // 0 as drawn, 1 ascending, 2 descending
  };
  const Shape shapes[] = {
      {"all equal", 1, 0},           {"two keys", 2, 0},        {"three keys", 3, 0},
      {"small range", 9, 0},         {"a few ties", 2000, 0},   {"ascending with ties", 5, 1},
      {"descending with ties", 5, 2}, {"ascending", 1 << 30, 1}, {"descending", 1 << 30, 2},
  };
  std::mt19937 rng(19);
  for (const Shape& shape : shapes) {
    for (int32_t n : sizes) {
      SCOPED_TRACE(testing::Message() << shape.what << ", " << n << " entries");
      std::vector<int32_t> depths(n);
      for (int32_t& d : depths) d = static_cast<int32_t>(rng() % shape.spread) - shape.spread / 2;
      if (shape.order == 1) std::sort(depths.begin(), depths.end());
      // Sorting through reverse iterators leaves the depths descending.
      if (shape.order == 2) std::sort(depths.rbegin(), depths.rend());
      OrderOnly whole(depths);  // faces in their own entries, as projection leaves them
      ExpectAsThePlainScheme(whole, 0, n - 1);
      OrderOnly part(depths);  // a subrange inside, faces shuffled
      std::shuffle(part.order.begin(), part.order.end(), rng);
      for (int32_t f = 0; f < n; ++f) part.order[f].depth = depths[f];
      // Leaves out about a third in front and a quarter behind: of 12 entries it sorts 4..8.
      ExpectAsThePlainScheme(part, n / 3, n - 1 - n / 4);
    }
  }
}

}  // namespace
