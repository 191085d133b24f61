// Loading, dimming and cross-fading stored palettes into PaletteTable.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame.h"
#include "fx/palette.h"
#include "fx/scene_state.h"

namespace {

// Bytes step by 7 and wrap at 256, so the three components of an entry always differ and a swapped
// channel shows. Seed 1 starts 1, 8, 15, which packs to 0x01080F.
std::vector<uint8_t> Palette(int seed) {
  std::vector<uint8_t> p(kPaletteBytes);
  for (int i = 0; i < kPaletteBytes; ++i) p[i] = static_cast<uint8_t>(i * 7 + seed);
  return p;
}

uint32_t Entry(const std::vector<uint8_t>& p, int i) {
  return uint32_t{p[3 * i]} << 16 | uint32_t{p[3 * i + 1]} << 8 | p[3 * i + 2];
}

TEST(Palette, LoadPacksRedGreenBlue) {
  auto p = Palette(1);
  LoadPalette(p.data());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(PaletteTable[i], Entry(p, i)) << i;
  EXPECT_EQ(PaletteTable[0], 0x01080Fu);
}

// The fade weight counts towards the first palette: 256 is all A, 0 is all B, and values beyond
// either end act like that end. Dimming by 1 is already black, since 255 * 1 >> 8 is 0.
TEST(Palette, WeightsAndLevelsAtAndBeyondTheirEnds) {
  const auto a = Palette(3), b = Palette(200), black = std::vector<uint8_t>(kPaletteBytes, 0);
  struct Case {
    const char* name;
    // One signature lets fades and dims share the table; the dim entries ignore the second
    // palette.
    void (*apply)(const uint8_t*, const uint8_t*);
    const std::vector<uint8_t>* expected;
  };
  const Case cases[] = {
      {"fade 256 is A", [](const uint8_t* x, const uint8_t* y) { CrossfadePalettes(256, x, y); }, &a},
      {"fade 300 is A", [](const uint8_t* x, const uint8_t* y) { CrossfadePalettes(300, x, y); }, &a},
      {"fade 0 is B", [](const uint8_t* x, const uint8_t* y) { CrossfadePalettes(0, x, y); }, &b},
      {"fade -5 is B", [](const uint8_t* x, const uint8_t* y) { CrossfadePalettes(-5, x, y); }, &b},
      {"dim 256 keeps", [](const uint8_t* x, const uint8_t*) { DimPalette(256, x); }, &a},
      {"dim 999 keeps", [](const uint8_t* x, const uint8_t*) { DimPalette(999, x); }, &a},
      {"dim 0 is black", [](const uint8_t* x, const uint8_t*) { DimPalette(0, x); }, &black},
      {"dim 1 is black", [](const uint8_t* x, const uint8_t*) { DimPalette(1, x); }, &black},
  };
  for (const auto& c : cases) {
    // PaletteTable is shared by all cases, so its 256 entries are checked before the next case
    // overwrites them.
    c.apply(a.data(), b.data());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(PaletteTable[i], Entry(*c.expected, i)) << c.name << " " << i;
  }
}

TEST(Palette, MixTruncatesPerComponent) {
  std::vector<uint8_t> a(kPaletteBytes, 0), b(kPaletteBytes, 0);
  a[0] = 255, a[1] = 1, a[2] = 100;  // entry 0 of A
  b[0] = 0, b[1] = 2, b[2] = 201;    // entry 0 of B
  CrossfadePalettes(64, a.data(), b.data());
  // red (255 * 64) >> 8 = 63, green (64 + 384) >> 8 = 1, blue (6400 + 38592) >> 8 = 175
  EXPECT_EQ(PaletteTable[0], 0x3F01AFu);
  // Half level truncates as well: 255 becomes 127 (0x7F), 1 becomes 0 and 100 becomes 50 (0x32).
  DimPalette(128, a.data());
  EXPECT_EQ(PaletteTable[0], 0x7F0032u);
}

}  // namespace
