// Run-length decoding of the stored pictures and the palette behind the pixel data.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fx/pcx.h"
#include "fx/scene_state.h"

namespace {

// A file: 128 header bytes of 0xAA, the packets, the marker byte and a palette whose bytes
// count up from `paletteStart`.
std::vector<uint8_t> PcxFile(const std::vector<uint8_t>& packets, uint8_t paletteStart) {
  std::vector<uint8_t> file(kPcxHeaderBytes + packets.size() + 1 + kPaletteBytes, 0xAA);
  std::copy(packets.begin(), packets.end(), file.begin() + kPcxHeaderBytes);
  size_t marker = kPcxHeaderBytes + packets.size();
  file[marker] = 12;
  for (int i = 0; i < kPaletteBytes; ++i) file[marker + 1 + i] = static_cast<uint8_t>(paletteStart + i);
  return file;
}

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> packets;
  int count;
  std::vector<uint8_t> pixels;  // expected, followed by untouched 0x55 bytes
};

TEST(DecodePcx, RunsLiteralsAndTheCountLimit) {
  const DecodeCase cases[] = {
      {"run of one", {193, 7, 5}, 2, {7, 5}},
      {"byte below 192 is a literal", {191, 0, 192 + 2, 191}, 4, {191, 0, 191, 191}},
      {"run of zero writes nothing", {192, 9, 4}, 1, {4}},
      {"longest run", {255, 3}, 63, std::vector<uint8_t>(63, 3)},
      {"count ends inside a run", {1, 200, 9}, 4, {1, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = PcxFile(c.packets, 40);
    std::vector<uint8_t> pixels(c.count + 8, 0x55), palette(kPaletteBytes, 0);
    DecodePcx(file.data(), file.size(), pixels.data(), palette.data(), c.count);
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_EQ(pixels[i], i < c.pixels.size() ? c.pixels[i] : 0x55) << i;
    // The palette starts right after the marker that follows the last packet read, even
    // when the count cut the run short.
    EXPECT_EQ(palette[0], 40);
    EXPECT_EQ(palette[767], static_cast<uint8_t>(40 + 767));
  }
}

TEST(DecodePcx, TruncatedFileStopsAtItsEnd) {
  // Too few packets for the count, then a file that ends on a run byte: no read or write
  // beyond either buffer, pixels not reached stay as they were.
  const std::vector<std::vector<uint8_t>> tails = {{5, 6}, {5, 200}};
  for (const auto& tail : tails) {
    std::vector<uint8_t> file(kPcxHeaderBytes + tail.size(), 0);
    std::copy(tail.begin(), tail.end(), file.begin() + kPcxHeaderBytes);
    std::vector<uint8_t> pixels(10, 0x55), palette(kPaletteBytes, 0x66);
    DecodePcx(file.data(), file.size(), pixels.data(), palette.data(), 10);
    EXPECT_EQ(pixels[0], 5);
    EXPECT_EQ(pixels[2], 0x55);
    EXPECT_EQ(palette[0], 0x66);
  }
  // A palette cut short keeps the bytes it has.
  auto file = PcxFile({7}, 1);
  file.resize(file.size() - 700);
  std::vector<uint8_t> pixels(1), palette(kPaletteBytes, 0x66);
  DecodePcx(file.data(), file.size(), pixels.data(), palette.data(), 1);
  EXPECT_EQ(palette[0], 1);
  EXPECT_EQ(palette[67], 68);
  EXPECT_EQ(palette[68], 0x66);
}

}  // namespace
