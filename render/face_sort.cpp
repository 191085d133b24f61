// The depth sort of the face order: a Hoare-partition quicksort whose exact permutation,
// ties included, decides which face's pixels win where faces overlap.
#include <algorithm>
#include <bit>
#include <utility>

#include "base/wide_loops.h"
#include "render/mesh_build.h"
#include "render/face_sort.h"
#include "render/mesh_transform.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

// One partition of lo..hi around `pivot` as the scheme makes it, over any entry store:
// `keys.Key(k)` is the depth of entry k and `keys.Swap(i, j)` exchanges two entries. Ends
// with i and j where the scans crossed.
template <typename Keys>
constexpr void PlainPartition(Keys& keys, int32_t lo, int32_t hi, int32_t pivot, int32_t& iOut, int32_t& jOut) {
  int32_t i = lo, j = hi;
  do {
    while (keys.Key(i) < pivot) ++i;
    while (pivot < keys.Key(j)) --j;
    if (i <= j) {
      keys.Swap(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  iOut = i;
  jOut = j;
}

// The scheme: partition around the key in the middle, sort the left part recursively and
// go on with the right one.
template <typename Keys>
constexpr void HoareSort(Keys& keys, int32_t lo, int32_t hi) {
  while (lo < hi) {
    int32_t i, j;
    keys.Partition(lo, hi, keys.Key((lo + hi) / 2), i, j);
    if (lo < j) HoareSort(keys, lo, j);
    lo = i;
  }
}

// faceOrder itself: the depth of entry k is read through the face it names.
struct IndirectKeys {
  FaceOrderEntry* order;
  int32_t Key(int32_t k) const { return order[order[k].face].depth; }
  void Swap(int32_t i, int32_t j) { std::swap(order[i].face, order[j].face); }
  void Partition(int32_t lo, int32_t hi, int32_t pivot, int32_t& i, int32_t& j) {
    PlainPartition(*this, lo, hi, pivot, i, j);
  }
};

#if DEMO_WIDE_SSE2

// Entries as depth << 32 | face in one word, so that an exchange moves one word each way.
// Every key of a range is read at once, as masks of the scans' stops: the left scan stops at
// keys of at least the pivot, the right one at keys of at most it. An exchange pairs the left
// scan's next stop with the right one's; the scans over entries not yet touched end at the
// next stop in them or, at the latest, at the entry of the previous exchange, which now holds
// a key the scan stops at. So the exchanges are those of the plain partition.
constexpr int32_t kPad = 64;            // entries read past either end of a range
constexpr int32_t kLeaf = 5;            // ranges up to this size: one table look-up
constexpr int32_t kSmallRange = 16;     // up to this size: both scans from one pass
constexpr int32_t kLeafCodes = 3125;    // 5^kLeaf
constexpr int32_t kPow5[kLeaf + 1] = {1, 5, 25, 125, 625, 3125};

struct SortScratch {
  uint64_t entry[kPad + kMaxMeshFaces + kPad];
  int32_t leaves[kMaxMeshFaces + 1];  // lo << 3 | size of each range left to the table
  int32_t leafCount;
};
SortScratch sortScratch;  // render thread only

// After the exchanges of a partition: the left scan's next stop i (or the entry the previous
// exchange gave it) and the right scan's j likewise; where both stop at one entry, that entry
// equals the pivot and the scheme steps over it.
inline void CrossingPoint(int32_t i, int32_t j, int32_t prevI, int32_t prevJ, int32_t& iOut,
                          int32_t& jOut) {
  i = std::min(i, prevJ);
  j = std::max(j, prevI);
  const int32_t meet = i == j;
  iOut = i + meet;
  jOut = j - meet;
}

inline int32_t KeyOf(uint64_t entry) { return static_cast<int32_t>(entry >> 32); }

// A tiny array for the table: the scheme itself, with each key's starting slot beside it.
struct TinyKeys {
  int32_t key[kLeaf], slot[kLeaf];
  constexpr int32_t Key(int32_t k) const { return key[k]; }
  constexpr void Swap(int32_t i, int32_t j) {
    std::swap(key[i], key[j]);
    std::swap(slot[i], slot[j]);
  }
  constexpr void Partition(int32_t lo, int32_t hi, int32_t pivot, int32_t& i, int32_t& j) {
    PlainPartition(*this, lo, hi, pivot, i, j);
  }
};

// The scheme's permutation of a range of n <= kLeaf depends only on how its keys compare, which
// the count of smaller keys of each entry p, less[p], tells completely. dest[n][sum of
// less[p] * 5^p] holds, 3 bits per entry, where entry p ends; entries n.. stay where they are.
struct LeafTable {
  uint16_t dest[kLeaf + 1][kLeafCodes];
  alignas(16) int32_t inRange[kLeaf + 1][8];  // -1 in the lanes of the range's entries
  alignas(16) int32_t weight[kLeaf + 1][8];   // 5^p in them, 0 elsewhere
};

constexpr LeafTable BuildLeafTable() {
  LeafTable t{};
  for (int32_t n = 0; n <= kLeaf; ++n) {
    for (int32_t p = 0; p < 8; ++p) {
      t.inRange[n][p] = p < n ? -1 : 0;
      t.weight[n][p] = p < n ? kPow5[p] : 0;
    }
    for (int32_t code = 0; code < kPow5[n]; ++code) {
      TinyKeys tiny{};
      for (int32_t p = 0; p < n; ++p) tiny.key[p] = code / kPow5[p] % 5, tiny.slot[p] = p;
      bool possible = true;  // the counts describe some keys: these keys themselves
      for (int32_t p = 0; p < n; ++p) {
        int32_t less = 0;
        for (int32_t q = 0; q < n; ++q) less += tiny.key[q] < tiny.key[p];
        possible = possible && less == tiny.key[p];
      }
      uint16_t dest = 0;
      for (int32_t p = n; p < kLeaf; ++p) dest |= static_cast<uint16_t>(p << (3 * p));
      if (possible) {
        HoareSort(tiny, 0, n - 1);
        for (int32_t s = 0; s < n; ++s) dest |= static_cast<uint16_t>(s << (3 * tiny.slot[s]));
      }
      t.dest[n][code] = dest;
    }
  }
  return t;
}
constexpr LeafTable kLeafTable = BuildLeafTable();

// Keys of e[0..3] in order, and of e[3], e[2], e[1], e[0].
inline __m128i KeysUp(const uint64_t* e) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_loadu_ps(reinterpret_cast<const float*>(e)),
                                         _mm_loadu_ps(reinterpret_cast<const float*>(e + 2)), 0xDD));
}
inline __m128i KeysDown(const uint64_t* e) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_loadu_ps(reinterpret_cast<const float*>(e + 2)),
                                         _mm_loadu_ps(reinterpret_cast<const float*>(e)), 0x77));
}

// Bit b set where lane b of the 16 keys a, b, c, d (four each) is below (or above) the pivot.
inline uint32_t Below16(__m128i a, __m128i b, __m128i c, __m128i d, __m128i p) {
  return static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_packs_epi32(_mm_cmplt_epi32(a, p), _mm_cmplt_epi32(b, p)),
                      _mm_packs_epi32(_mm_cmplt_epi32(c, p), _mm_cmplt_epi32(d, p)))));
}
inline uint32_t Above16(__m128i a, __m128i b, __m128i c, __m128i d, __m128i p) {
  return static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_packs_epi32(_mm_cmpgt_epi32(a, p), _mm_cmpgt_epi32(b, p)),
                      _mm_packs_epi32(_mm_cmpgt_epi32(c, p), _mm_cmpgt_epi32(d, p)))));
}

// The stops of `count` (1..64) entries of one scan from entry `from` (upwards for the left
// scan, downwards for the right one): bit b for its b-th entry. Reads whole groups of 16.
template <bool kLeft>
uint64_t ScanStops(const uint64_t* e, int32_t from, int32_t count, int32_t pivot) {
  const __m128i p = _mm_set1_epi32(pivot);
  uint64_t passes = 0;
  for (int32_t b = 0; b < count; b += 16) {
    if (kLeft) {
      const uint64_t* s = e + from + b;
      passes |= uint64_t{Below16(KeysUp(s), KeysUp(s + 4), KeysUp(s + 8), KeysUp(s + 12), p)} << b;
    } else {
      const uint64_t* s = e + from - b - 3;
      passes |= uint64_t{Above16(KeysDown(s), KeysDown(s - 4), KeysDown(s - 8), KeysDown(s - 12), p)} << b;
    }
  }
  const uint64_t inRange = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  return ~passes & inRange;
}

// The partition of lo..hi, stops found 64 at a time from either end.
void PartitionInBlocks(uint64_t* e, int32_t lo, int32_t hi, int32_t pivot, int32_t& iOut, int32_t& jOut) {
  const int32_t n = hi - lo + 1;
  int32_t leftBase = lo, rightBase = hi;
  uint64_t leftStops = ScanStops<true>(e, lo, std::min(64, n), pivot);
  uint64_t rightStops = ScanStops<false>(e, hi, std::min(64, n), pivot);
  int32_t prevI = lo - 1, prevJ = hi + 1;  // the entries of the previous exchange
  int32_t i, j;
  for (;;) {
    while (leftStops == 0 && leftBase + 64 < prevJ) {
      leftBase += 64;
      leftStops = ScanStops<true>(e, leftBase, std::min(64, hi - leftBase + 1), pivot);
    }
    while (rightStops == 0 && rightBase - 64 > prevI) {
      rightBase -= 64;
      rightStops = ScanStops<false>(e, rightBase, std::min(64, rightBase - lo + 1), pivot);
    }
    if (leftStops == 0 || rightStops == 0) {
      i = leftStops ? leftBase + std::countr_zero(leftStops) : prevJ;
      j = rightStops ? rightBase - std::countr_zero(rightStops) : prevI;
      break;
    }
    // Exchanges until the scans cross or one block runs out of stops.
    bool crossed = false;
    do {
      i = leftBase + std::countr_zero(leftStops);
      j = rightBase - std::countr_zero(rightStops);
      crossed = i >= j;
      if (crossed) break;
      std::swap(e[i], e[j]);
      leftStops &= leftStops - 1;
      rightStops &= rightStops - 1;
      prevI = i;
      prevJ = j;
    } while ((leftStops != 0) & (rightStops != 0));
    if (crossed) break;
  }
  CrossingPoint(i, j, prevI, prevJ, iOut, jOut);
}

struct BitReverse {
  uint8_t byte[256];
};
constexpr BitReverse BuildBitReverse() {
  BitReverse r{};
  for (int32_t v = 0; v < 256; ++v)
    for (int32_t b = 0; b < 8; ++b) r.byte[v] |= static_cast<uint8_t>(((v >> b) & 1) << (7 - b));
  return r;
}
constexpr BitReverse kBitReverse = BuildBitReverse();

// The partition of kLeaf < n <= 16 entries, both scans' stops from one pass. A stop at bit 16
// stands for none left: it sends the scan past the range, so to the previous exchange.
void PartitionSmall(uint64_t* e, int32_t lo, int32_t hi, int32_t pivot, int32_t& iOut, int32_t& jOut) {
  const int32_t n = hi - lo + 1;
  const uint64_t* s = e + lo;
  const __m128i p = _mm_set1_epi32(pivot);
  const __m128i a = KeysUp(s), b = KeysUp(s + 4), c = KeysUp(s + 8), d = KeysUp(s + 12);
  const uint32_t atLeast = ~Below16(a, b, c, d, p) & ((1u << n) - 1);
  const uint32_t atMost = ~Above16(a, b, c, d, p) & 0xFFFF;  // bit b: entry lo + b
  // Reversed, bit b: entry hi - b.
  const uint32_t atMostDown =
      (uint32_t{kBitReverse.byte[atMost & 0xFF]} << 8 | kBitReverse.byte[atMost >> 8]) >> (16 - n);
  uint32_t leftStops = atLeast | 0x10000, rightStops = atMostDown | 0x10000;
  int32_t prevI = lo - 1, prevJ = hi + 1, i, j;
  for (;;) {
    i = lo + std::countr_zero(leftStops);
    j = hi - std::countr_zero(rightStops);
    if (i >= j) break;
    std::swap(e[i], e[j]);
    leftStops &= leftStops - 1;
    rightStops &= rightStops - 1;
    prevI = i;
    prevJ = j;
  }
  CrossingPoint(i, j, prevI, prevJ, iOut, jOut);
}

// The scheme's result for the n <= kLeaf entries e[0..n-1] from the table: the counts of
// smaller keys come from all pairs at once. Reads e[0..5] and writes e[0..4], the entries past
// the range with what they held.
void LeafSort(uint64_t* e, int32_t n) {
  const __m128i inRange0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kLeafTable.inRange[n]));
  const __m128i inRange1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kLeafTable.inRange[n] + 4));
  // Keys outside the range as the greatest, so that they count for no entry.
  const __m128i greatest = _mm_set1_epi32(0x7FFFFFFF);
  const __m128i k0 = _mm_or_si128(_mm_and_si128(KeysUp(e), inRange0), _mm_andnot_si128(inRange0, greatest));
  const __m128i k1 = _mm_or_si128(_mm_and_si128(KeysUp(e + 4), inRange1), _mm_andnot_si128(inRange1, greatest));
  __m128i less0 = _mm_setzero_si128(), less1 = _mm_setzero_si128();
  const auto countLess = [&](__m128i q) {  // q: one key in every lane
    less0 = _mm_sub_epi32(less0, _mm_cmpgt_epi32(k0, q));
    less1 = _mm_sub_epi32(less1, _mm_cmpgt_epi32(k1, q));
  };
  countLess(_mm_shuffle_epi32(k0, 0x00));
  countLess(_mm_shuffle_epi32(k0, 0x55));
  countLess(_mm_shuffle_epi32(k0, 0xAA));
  countLess(_mm_shuffle_epi32(k0, 0xFF));
  countLess(_mm_shuffle_epi32(k1, 0x00));
  // Counts and weights fit 16 bits: the products sum in pairs of lanes.
  __m128i code = _mm_add_epi32(
      _mm_madd_epi16(less0, _mm_load_si128(reinterpret_cast<const __m128i*>(kLeafTable.weight[n]))),
      _mm_madd_epi16(less1, _mm_load_si128(reinterpret_cast<const __m128i*>(kLeafTable.weight[n] + 4))));
  code = _mm_add_epi32(code, _mm_shuffle_epi32(code, 0x4E));
  code = _mm_add_epi32(code, _mm_shuffle_epi32(code, 0xB1));
  const uint32_t dest = kLeafTable.dest[n][_mm_cvtsi128_si32(code)];
  const uint64_t x0 = e[0], x1 = e[1], x2 = e[2], x3 = e[3], x4 = e[4];
  e[dest & 7] = x0;
  e[(dest >> 3) & 7] = x1;
  e[(dest >> 6) & 7] = x2;
  e[(dest >> 9) & 7] = x3;
  e[(dest >> 12) & 7] = x4;
}

// The scheme down to ranges of kLeaf entries or fewer, which are listed for the table.
void SortEntries(uint64_t* e, int32_t lo, int32_t hi) {
  for (;;) {
    const int32_t n = hi - lo + 1;  // at least 0
    if (n <= kLeaf) {
      sortScratch.leaves[sortScratch.leafCount++] = lo << 3 | n;
      return;
    }
    int32_t i, j;
    const int32_t pivot = KeyOf(e[(lo + hi) / 2]);
    if (n <= kSmallRange)
      PartitionSmall(e, lo, hi, pivot, i, j);
    else
      PartitionInBlocks(e, lo, hi, pivot, i, j);
    if (j - lo >= kLeaf) {
      SortEntries(e, lo, j);
    } else {  // listed here, without a call
      sortScratch.leaves[sortScratch.leafCount] = lo << 3 | (j - lo + 1);
      sortScratch.leafCount += lo < j;
    }
    lo = i;
  }
}

// The listed ranges, which are disjoint: taken in an order where the next one is seldom the
// neighbour of the last, so that the reads of one do not wait for the writes of the other.
void SortLeaves(uint64_t* e) {
  constexpr int32_t kStride = 8;
  for (int32_t first = 0; first < kStride; ++first)
    for (int32_t l = first; l < sortScratch.leafCount; l += kStride) {
      const int32_t leaf = sortScratch.leaves[l];
      LeafSort(e + (leaf >> 3), leaf & 7);
    }
}

#else

// Entries as two arrays, each entry's depth beside its face: one read per comparison, and
// the exchanges are the same as on faceOrder, since an entry's key always equals its face's
// depth.
struct SortScratch {
  int32_t depth[kMaxMeshFaces];
  int32_t face[kMaxMeshFaces];
};

constexpr int32_t kScanBlock = 64;  // positions per block of scan stops, one bit each

// Bit b: the scan from `from` (upwards for the left scan, downwards for the right one) stops
// at its b-th position: the key is at least the pivot (left) or at most it (right).
template <bool kLeft>
uint64_t ScanStops(const int32_t* depth, int32_t from, int32_t count, int32_t pivot) {
  uint64_t bits = 0;
  for (int32_t b = 0; b < count; ++b) {
    const int32_t key = depth[kLeft ? from + b : from - b];
    bits |= static_cast<uint64_t>(kLeft ? key >= pivot : key <= pivot) << b;
  }
  return bits;
}

// The same partition as PlainPartition, with the stops of both scans found a block at a
// time instead of by a branch per entry. The left scan after an exchange of i and j runs
// over entries not yet touched and ends at the next stop in them or, at the latest, at j,
// which now holds a key of at least the pivot; likewise the right scan at i. So the stops
// are those of the untouched entries, limited by the previous exchange.
void PartitionInBlocks(SortScratch& e, int32_t lo, int32_t hi, int32_t pivot, int32_t& iOut,
                       int32_t& jOut) {
  int32_t leftBase = lo, rightBase = hi;
  uint64_t leftStops = ScanStops<true>(e.depth, lo, std::min(kScanBlock, hi - lo + 1), pivot);
  uint64_t rightStops = ScanStops<false>(e.depth, hi, std::min(kScanBlock, hi - lo + 1), pivot);
  int32_t leftLimit = hi + 1, rightLimit = lo - 1;  // the entries of the previous exchange
  for (;;) {
    int32_t i = leftLimit;
    while (leftStops == 0 && leftBase + kScanBlock < leftLimit) {
      leftBase += kScanBlock;
      leftStops = ScanStops<true>(e.depth, leftBase, std::min(kScanBlock, hi - leftBase + 1), pivot);
    }
    if (leftStops != 0) i = std::min(i, leftBase + std::countr_zero(leftStops));
    int32_t j = rightLimit;
    while (rightStops == 0 && rightBase - kScanBlock > rightLimit) {
      rightBase -= kScanBlock;
      rightStops = ScanStops<false>(e.depth, rightBase, std::min(kScanBlock, rightBase - lo + 1), pivot);
    }
    if (rightStops != 0) j = std::max(j, rightBase - std::countr_zero(rightStops));
    if (i > j) {
      iOut = i;
      jOut = j;
      return;
    }
    // Both are stops of their scans here (i < leftLimit, j > rightLimit): consume them.
    std::swap(e.depth[i], e.depth[j]);
    std::swap(e.face[i], e.face[j]);
    leftStops &= leftStops - 1;
    rightStops &= rightStops - 1;
    leftLimit = j;
    rightLimit = i;
    if (i + 1 > j - 1) {
      iOut = i + 1;
      jOut = j - 1;
      return;
    }
  }
}

constexpr int32_t kBlockPartitionFrom = 8;  // shorter ranges: the plain scans

struct KeyedKeys {
  SortScratch& e;
  int32_t Key(int32_t k) const { return e.depth[k]; }
  void Swap(int32_t i, int32_t j) {
    std::swap(e.depth[i], e.depth[j]);
    std::swap(e.face[i], e.face[j]);
  }
  void Partition(int32_t lo, int32_t hi, int32_t pivot, int32_t& i, int32_t& j) {
    if (hi - lo + 1 >= kBlockPartitionFrom)
      PartitionInBlocks(e, lo, hi, pivot, i, j);
    else
      PlainPartition(*this, lo, hi, pivot, i, j);
  }
};

SortScratch sortScratch;  // render thread only; entries lo..hi of one sort

#endif

}  // namespace

void SortFacesByDepth(Mesh& mesh, int32_t lo, int32_t hi) {
  if (lo < 0 || hi >= mesh.faceCount || lo >= hi) return;
  FaceOrderEntry* order = mesh.faceOrder;
  if (hi >= kMaxMeshFaces) {  // larger than any built mesh: sorted in place
    IndirectKeys keys{order};
    HoareSort(keys, lo, hi);
    return;
  }
#if DEMO_WIDE_SSE2
  uint64_t* e = sortScratch.entry + kPad;
  for (int32_t k = lo; k <= hi; ++k) {
    const int32_t f = order[k].face;
    e[k] = uint64_t{static_cast<uint32_t>(order[f].depth)} << 32 | static_cast<uint32_t>(f);
  }
  sortScratch.leafCount = 0;
  SortEntries(e, lo, hi);
  SortLeaves(e);
  for (int32_t k = lo; k <= hi; ++k) order[k].face = static_cast<int32_t>(e[k]);
#else
  for (int32_t k = lo; k <= hi; ++k) {
    sortScratch.depth[k] = order[order[k].face].depth;
    sortScratch.face[k] = order[k].face;
  }
  KeyedKeys keys{sortScratch};
  HoareSort(keys, lo, hi);
  for (int32_t k = lo; k <= hi; ++k) order[k].face = sortScratch.face[k];
#endif
}
