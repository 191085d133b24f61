// Frame presentation: the band converted to the display layout in the back buffer, border
// rows cleaned when dirty, then the flip. The band comes either from FrameImage or, in one
// pass, straight from the Canvas through PaletteTable.
#include <bit>
#include <cstring>

#include "display/display.h"
#include "display/frame.h"
#include "display/present_band.h"
#include "platform/debug_output.h"
#include "base/wide_loops.h"

#if DEMO_WIDE_SSE41
#include <immintrin.h>
#define DEMO_SSE41_TARGET __attribute__((target("sse4.1,bmi")))
#elif DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif
#if DEMO_WIDE_WASM_SIMD
#include <wasm_simd128.h>
#endif

RgbPlaces PresentRgbPlaces;

namespace {
constexpr int kBandFirstPixel = kBandTop * kScreenWidth;                     // 64,000
constexpr int kBandPixels = kCanvasHeight * kScreenWidth;                    // 179,200
constexpr int kLowerBorderRow = kBandTop + kCanvasHeight;                    // 380

// 5-5-5 and 5-6-5: the top bits of each 8-bit component, no rounding.
inline uint32_t Pack555(uint32_t c) {
  return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}
inline uint32_t Pack565(uint32_t c) {
  return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}
// 0x..RRGGBB as the word whose low three bytes in memory are red, green, blue.
inline uint32_t RgbBytes(uint32_t c) { return __builtin_bswap32(c) >> 8; }

// The band in whole steps: 179,200 pixels is a multiple of four.
static_assert(kBandPixels % 4 == 0);

static_assert(std::endian::native == std::endian::little);  // stores below are whole words

inline void Store32(uint8_t* out, uint32_t v) { std::memcpy(out, &v, 4); }
inline void Store64(uint8_t* out, uint64_t v) { std::memcpy(out, &v, 8); }

// Two 16-bit pixels as one 32-bit store, the left one in the low half.
inline void Store16Pair(uint8_t* out, uint32_t left, uint32_t right) { Store32(out, left | (right << 16)); }
// Four pixels' RgbBytes words as their twelve bytes: one 64-bit and one 32-bit store.
inline void Store24Four(uint8_t* out, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  Store64(out, a | (b << 24) | (c << 48));
  Store32(out + 8, static_cast<uint32_t>((c >> 16) | (d << 8)));
}

// FrameImage's band, converted pixel by pixel.
template <uint32_t (*Pack)(uint32_t)>
void ConvertBand16(const uint32_t* __restrict in, uint8_t* __restrict out) {
  for (int n = kBandPixels / 2; n > 0; --n, in += 2, out += 4) Store16Pair(out, Pack(in[0]), Pack(in[1]));
}

void ConvertBand24(const uint32_t* __restrict in, uint8_t* __restrict out) {
  for (int n = kBandPixels / 4; n > 0; --n, in += 4, out += 12)
    Store24Four(out, RgbBytes(in[0]), RgbBytes(in[1]), RgbBytes(in[2]), RgbBytes(in[3]));
}

void ConvertFrameImage(int32_t depth, uint8_t* out) {
  const uint32_t* band = Display.frameImage + kBandFirstPixel;
  switch (depth) {
    case 15: ConvertBand16<Pack555>(band, out); break;
    case 16: ConvertBand16<Pack565>(band, out); break;
    case 24: ConvertBand24(band, out); break;
    default: std::memcpy(out, band, static_cast<size_t>(kBandPixels) * 4); break;
  }
}

// The plain loops: the Canvas through a 256-entry table already in the depth's layout,
// four indices from one little-endian 32-bit read per step. GCC's vector code emulating a
// look-up per lane is slower than these scalar loops, so it is kept out of them.
#if defined(__GNUC__) && !defined(__clang__)
#define SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define SCALAR_LOOP
#endif

// Four (uint32_t) or eight (uint64_t) Canvas indices from one little-endian read, the first
// in the low byte.
template <typename Word = uint32_t>
inline Word Indices(const uint8_t* canvas) {
  Word word;
  std::memcpy(&word, canvas, sizeof word);
  return word;
}

SCALAR_LOOP void ExpandBand16(const uint8_t* __restrict in, const uint16_t* table,
                              uint8_t* __restrict out) {
  for (int n = kBandPixels / 4; n > 0; --n, in += 4, out += 8) {
    const uint32_t four = Indices(in);
    Store16Pair(out, table[four & 0xFF], table[(four >> 8) & 0xFF]);
    Store16Pair(out + 4, table[(four >> 16) & 0xFF], table[four >> 24]);
  }
}

void BuildRgbPlaces(RgbPlaces& places) {
  for (int k = 0; k < 256; ++k) {
    const uint64_t rgb = RgbBytes(PaletteTable[k]);
    for (int p = 0; p < 10; ++p) {
      const int shift = RgbPlaces::kShift[p];
      places.at[p][k] = shift >= 0 ? rgb << shift : rgb >> -shift;
    }
  }
}

static_assert(kBandPixels % 8 == 0);

SCALAR_LOOP void ExpandBand24(const uint8_t* __restrict in, const RgbPlaces& places,
                              uint8_t* __restrict out) {
  const auto& at = places.at;
  for (int n = kBandPixels / 8; n > 0; --n, in += 8, out += 24) {
    const uint32_t a = Indices(in), b = Indices(in + 4);  // two words: cheaper byte extracts
    const uint32_t p2 = (a >> 16) & 0xFF, p5 = (b >> 8) & 0xFF;
    Store64(out, at[0][a & 0xFF] | at[1][(a >> 8) & 0xFF] | at[2][p2]);
    Store64(out + 8, at[3][p2] | at[4][a >> 24] | at[5][b & 0xFF] | at[6][p5]);
    Store64(out + 16, at[7][p5] | at[8][(b >> 16) & 0xFF] | at[9][b >> 24]);
  }
}

SCALAR_LOOP void ExpandBand32(const uint8_t* __restrict in, const uint32_t* table,
                              uint8_t* __restrict out) {
  for (int n = kBandPixels / 4; n > 0; --n, in += 4, out += 16) {
    const uint32_t four = Indices(in);
    Store64(out, table[four & 0xFF] | uint64_t{table[(four >> 8) & 0xFF]} << 32);
    Store64(out + 8, table[(four >> 16) & 0xFF] | uint64_t{table[four >> 24]} << 32);
  }
}

// PaletteTable converted to the 16-bit layout first: 256 conversions instead of 179,200.
template <uint32_t (*Pack)(uint32_t)>
const uint16_t* ConvertPalette16(uint16_t* table) {
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint16_t>(Pack(PaletteTable[k]));
  return table;
}

const RgbPlaces& CurrentRgbPlaces() {
  RgbPlaces& places = PresentRgbPlaces;
  if (!places.built || std::memcmp(places.builtFrom, PaletteTable, sizeof places.builtFrom) != 0) {
    BuildRgbPlaces(places);
    std::memcpy(places.builtFrom, PaletteTable, sizeof places.builtFrom);
    places.built = true;
  }
  return places;
}

// The wide loops. A table look-up per pixel stays a scalar load (gathers are slower here
// than these), but each one is also the insert into its vector lane: one instruction per
// pixel where the plain loops spend shifts, ors and more stores.
#if DEMO_WIDE_SSE2
inline void StoreVector(uint8_t* out, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }

// Eight 16-bit pixels a step, one 16-byte store.
void ExpandBand16Wide(const uint8_t* __restrict in, const uint16_t* table, uint8_t* __restrict out) {
  for (int n = kBandPixels / 8; n > 0; --n, in += 8, out += 16) {
    const uint32_t a = Indices(in), b = Indices(in + 4);
    __m128i v = _mm_cvtsi32_si128(table[a & 0xFF]);
    v = _mm_insert_epi16(v, table[(a >> 8) & 0xFF], 1);
    v = _mm_insert_epi16(v, table[(a >> 16) & 0xFF], 2);
    v = _mm_insert_epi16(v, table[a >> 24], 3);
    v = _mm_insert_epi16(v, table[b & 0xFF], 4);
    v = _mm_insert_epi16(v, table[(b >> 8) & 0xFF], 5);
    v = _mm_insert_epi16(v, table[(b >> 16) & 0xFF], 6);
    v = _mm_insert_epi16(v, table[b >> 24], 7);
    StoreVector(out, v);
  }
}
#endif

#if DEMO_WIDE_SSE41
// pinsrd and pshufb, and bextr to take each index out of the Canvas word in one instruction.
bool HasWideLookups() {
  static const bool has =
      (__builtin_cpu_init(), __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("bmi"));
  return has;
}

// The table words of the four Canvas bytes at bits `first`.. of `eight` (a little-endian
// read of eight bytes), in lane order.
DEMO_SSE41_TARGET inline __m128i FourEntries(const uint32_t* table, uint64_t eight, unsigned first) {
  __m128i v = _mm_cvtsi32_si128(static_cast<int>(table[_bextr_u64(eight, first, 8)]));
  v = _mm_insert_epi32(v, static_cast<int>(table[_bextr_u64(eight, first + 8, 8)]), 1);
  v = _mm_insert_epi32(v, static_cast<int>(table[_bextr_u64(eight, first + 16, 8)]), 2);
  return _mm_insert_epi32(v, static_cast<int>(table[_bextr_u64(eight, first + 24, 8)]), 3);
}

DEMO_SSE41_TARGET void ExpandBand32Wide(const uint8_t* __restrict in, const uint32_t* table,
                                        uint8_t* __restrict out) {
  for (int n = kBandPixels / 8; n > 0; --n, in += 8, out += 32) {
    const uint64_t eight = Indices<uint64_t>(in);
    StoreVector(out, FourEntries(table, eight, 0));
    StoreVector(out + 16, FourEntries(table, eight, 32));
  }
}

// PaletteTable's words as they are: 0x..RRGGBB is B, G, R, top in memory, and one byte
// shuffle per four pixels keeps R, G, B of each in order and zeroes the last four bytes.
// Each step stores 16 bytes for 12, the next step overwriting the four extra ones; the
// last four pixels are stored as exactly 12 bytes, so nothing past the band is written.
DEMO_SSE41_TARGET void ExpandBand24Wide(const uint8_t* __restrict in, uint8_t* __restrict out) {
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  for (int n = kBandPixels / 8 - 1; n > 0; --n, in += 8, out += 24) {
    const uint64_t eight = Indices<uint64_t>(in);
    StoreVector(out, _mm_shuffle_epi8(FourEntries(PaletteTable, eight, 0), pack));
    StoreVector(out + 12, _mm_shuffle_epi8(FourEntries(PaletteTable, eight, 32), pack));
  }
  const uint64_t eight = Indices<uint64_t>(in);
  StoreVector(out, _mm_shuffle_epi8(FourEntries(PaletteTable, eight, 0), pack));
  const __m128i last = _mm_shuffle_epi8(FourEntries(PaletteTable, eight, 32), pack);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), last);
  Store32(out + 20, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(last, 8))));
}
#elif DEMO_WIDE_WASM_SIMD
// The same loops in WebAssembly SIMD: a lane load per pixel, and for 24 bits one byte
// swizzle per four pixels (an index of 16 or more reads zero).
constexpr bool HasWideLookups() { return true; }

inline v128_t FourEntries(const uint32_t* table, uint32_t four) {
  v128_t v = wasm_v128_load32_zero(table + (four & 0xFF));
  v = wasm_v128_load32_lane(table + ((four >> 8) & 0xFF), v, 1);
  v = wasm_v128_load32_lane(table + ((four >> 16) & 0xFF), v, 2);
  return wasm_v128_load32_lane(table + (four >> 24), v, 3);
}

void ExpandBand32Wide(const uint8_t* __restrict in, const uint32_t* table, uint8_t* __restrict out) {
  for (int n = kBandPixels / 8; n > 0; --n, in += 8, out += 32) {
    wasm_v128_store(out, FourEntries(table, Indices(in)));
    wasm_v128_store(out + 16, FourEntries(table, Indices(in + 4)));
  }
}

void ExpandBand24Wide(const uint8_t* __restrict in, uint8_t* __restrict out) {
  const v128_t pack = wasm_i8x16_make(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  for (int n = kBandPixels / 8 - 1; n > 0; --n, in += 8, out += 24) {
    wasm_v128_store(out, wasm_i8x16_swizzle(FourEntries(PaletteTable, Indices(in)), pack));
    wasm_v128_store(out + 12, wasm_i8x16_swizzle(FourEntries(PaletteTable, Indices(in + 4)), pack));
  }
  wasm_v128_store(out, wasm_i8x16_swizzle(FourEntries(PaletteTable, Indices(in)), pack));
  const v128_t last = wasm_i8x16_swizzle(FourEntries(PaletteTable, Indices(in + 4)), pack);
  wasm_v128_store64_lane(out + 12, last, 0);
  wasm_v128_store32_lane(out + 20, last, 2);
}
#endif
}  // namespace

void ConvertCanvasPlain(int32_t depth, const uint8_t* canvas, uint8_t* out) {
  uint16_t table[256];
  switch (depth) {
    case 15: ExpandBand16(canvas, ConvertPalette16<Pack555>(table), out); break;
    case 16: ExpandBand16(canvas, ConvertPalette16<Pack565>(table), out); break;
    case 24: ExpandBand24(canvas, CurrentRgbPlaces(), out); break;
    default: ExpandBand32(canvas, PaletteTable, out); break;
  }
}

bool ConvertCanvasWide(int32_t depth, [[maybe_unused]] const uint8_t* canvas, [[maybe_unused]] uint8_t* out) {
  switch (depth) {
#if DEMO_WIDE_SSE2
    case 15: case 16: {
      uint16_t table[256];
      ExpandBand16Wide(canvas, depth == 15 ? ConvertPalette16<Pack555>(table) : ConvertPalette16<Pack565>(table),
                       out);
      return true;
    }
#endif
#if DEMO_WIDE_SSE41 || DEMO_WIDE_WASM_SIMD
    case 24:
      if (!HasWideLookups()) return false;
      ExpandBand24Wide(canvas, out);
      return true;
    case 32:
      if (!HasWideLookups()) return false;
      ExpandBand32Wide(canvas, PaletteTable, out);
      return true;
#endif
    default: return false;
  }
}

namespace {
void ConvertCanvas(int32_t depth, const uint8_t* canvas, uint8_t* out) {
  if (!ConvertCanvasWide(depth, canvas, out)) ConvertCanvasPlain(depth, canvas, out);
}

// Zeroes rows 0..99 and 380..479 of a packed surface with this many bytes per pixel.
void ZeroBorders(uint8_t* surface, int bytesPerPixel) {
  const size_t rowBytes = static_cast<size_t>(kScreenWidth) * bytesPerPixel;
  std::memset(surface, 0, kBandTop * rowBytes);
  std::memset(surface + kLowerBorderRow * rowBytes, 0,
              static_cast<size_t>(kScreenHeight - kLowerBorderRow) * rowBytes);
}

// The steps both presentations share: lock, border test, `convertBand`(depth, first band
// byte of the surface) for a known depth, unlock, flip.
template <class ConvertBand>
void Present(ConvertBand convertBand) {
  if (auto* surface = static_cast<uint8_t*>(LockSurface(Display.backBuffer))) {
    int bytesPerPixel = 0;
    switch (Display.depth) {
      case 15: case 16: bytesPerPixel = 2; break;
      case 24: bytesPerPixel = 3; break;
      case 32: bytesPerPixel = 4; break;
      default: break;  // no layout known: nothing is converted
    }
    if (bytesPerPixel) {
      uint32_t firstWord;
      std::memcpy(&firstWord, surface, 4);
      if (firstWord != 0) ZeroBorders(surface, bytesPerPixel);
      convertBand(Display.depth, surface + static_cast<size_t>(kBandFirstPixel) * bytesPerPixel);
    }
    if (!UnlockSurface(Display.backBuffer)) DebugOutput("BackBuffer->Unlock() Failed!");
  }
  if (!FlipSurface(Display.primary)) DebugOutput("FrontBuffer->Flip() Failed!");
}
}  // namespace

void PresentFrame() { Present(ConvertFrameImage); }

void PresentCanvas(const uint8_t* canvas) {
  Present([canvas](int32_t depth, uint8_t* out) { ConvertCanvas(depth, canvas, out); });
}
