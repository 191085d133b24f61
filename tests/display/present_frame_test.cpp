// PresentFrame: pixel layouts at the four depths, the border test, and its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/frame.h"
#include "tests/display/fresh_display.h"

namespace {
// Presents frames on the headless display and checks the bytes that land in its back buffer.
// SetUpAt gives a fresh display at one depth; a test then fills FrameImage or the canvas and
// PaletteTable, sets any failure flags, presents, and reads the buffer directly or through
// BytesAt. PresentFrame is held to fixed byte tables and to ReferencePixel, and PresentCanvas to
// the longer route of ExpandCanvas followed by PresentFrame.
constexpr int kBandFirst = kBandTop * kScreenWidth;                   // 64,000
// One past the last band pixel, so loops stop before it and the last pixel is kBandEnd - 1.
constexpr int kBandEnd = (kBandTop + kCanvasHeight) * kScreenWidth;  // 243,200

int BytesPerPixel(int depth) { return depth == 24 ? 3 : depth == 32 ? 4 : 2; }

void SetUpAt(int depth) {
  FreshDisplay();
  ASSERT_EQ(InitDisplay(640, 480, depth), 0);
}

std::vector<uint8_t> BytesAt(int pixel, int depth) {
  // Rows are packed without padding, so the pixel number times the pixel size is the byte offset:
  // pixel 64,000 at 24 bits starts at byte 192,000.
  const uint8_t* p = Headless.display.backBuffer + static_cast<size_t>(pixel) * BytesPerPixel(depth);
  return std::vector<uint8_t>(p, p + BytesPerPixel(depth));
}
}  // namespace

TEST(PresentFrame, ConvertsEachDepthsPixelLayout) {
  struct Case {
    int depth;
    uint32_t colour;
    std::vector<uint8_t> bytes;  // as stored at the pixel's byte offset
  };
  // For 0x123456 at 15 bits the channels shift down to 2, 6 and 10, which pack to 0x08CA and are
  // stored low byte first as CA 08. At 16 bits green keeps six bits, 13, giving 0x11AA. The colour
  // 0x070307 has just the bits that both depths drop, so it becomes zero.
  const Case cases[] = {
      {15, 0x00FF0000, {0x00, 0x7C}}, {15, 0x0000FF00, {0xE0, 0x03}},
      {15, 0x000000FF, {0x1F, 0x00}}, {15, 0x00070307, {0x00, 0x00}},
      {15, 0x00123456, {0xCA, 0x08}}, {15, 0x00FFFFFF, {0xFF, 0x7F}},
      {16, 0x00FF0000, {0x00, 0xF8}}, {16, 0x0000FF00, {0xE0, 0x07}},
      {16, 0x000000FF, {0x1F, 0x00}}, {16, 0x00070307, {0x00, 0x00}},
      {16, 0x00123456, {0xAA, 0x11}},
      {24, 0x00FF0000, {0xFF, 0x00, 0x00}}, {24, 0x00123456, {0x12, 0x34, 0x56}},
      {32, 0x00FF0000, {0x00, 0x00, 0xFF, 0x00}}, {32, 0x00123456, {0x56, 0x34, 0x12, 0x00}},
  };
  for (const Case& c : cases) {
    SetUpAt(c.depth);
    // First, a middle and the last pixel of the band, each with its own neighbours.
    for (int pixel : {kBandFirst, kBandFirst + 640 * 140 + 321, kBandEnd - 1}) {
      Display.frameImage[pixel] = c.colour;
      // A different colour beside the tested pixel exposes a conversion that mixes or overwrites
      // neighbours. The last band pixel uses the one before it, which keeps the write inside the
      // band.
      Display.frameImage[pixel + (pixel + 1 < kBandEnd ? 1 : -1)] = 0x00A5A5A5;
    }
    PresentFrame();
    for (int pixel : {kBandFirst, kBandFirst + 640 * 140 + 321, kBandEnd - 1}) {
      EXPECT_EQ(BytesAt(pixel, c.depth), c.bytes)
          << "depth " << c.depth << " colour " << std::hex << c.colour << " pixel " << std::dec << pixel;
    }
    EXPECT_EQ(Headless.display.flips, 1);
  }
}

namespace {
// The plain per-pixel conversion the band loops must equal, bytes in memory order.
void ReferencePixel(uint32_t c, int depth, uint8_t* out) {
  switch (depth) {
    case 15: case 16: {
      const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      // 15-bit gives each channel five bits, while 16-bit gives green a sixth and so moves red up
      // by one.
      const uint32_t v = depth == 15 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                                     : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
      out[0] = static_cast<uint8_t>(v);
      out[1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    // Red comes first here, the reverse of the 32-bit order: 0x123456 is stored as 12 34 56, but
    // at 32 bits as 56 34 12 00.
    case 24:
      out[0] = static_cast<uint8_t>(c >> 16);
      out[1] = static_cast<uint8_t>(c >> 8);
      out[2] = static_cast<uint8_t>(c);
      break;
    default:
      for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(c >> (8 * i));
  }
}
}  // namespace

TEST(PresentFrame, WholeBandEqualsThePlainConversionOnRandomPixels) {
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  for (int depth : {15, 16, 24, 32}) {
    SetUpAt(depth);
    // Random top bytes too: only 32-bit keeps them.
    for (int i = kBandFirst; i < kBandEnd; ++i) Display.frameImage[i] = rng();
    PresentFrame();
    const int bpp = BytesPerPixel(depth);
    for (int i = kBandFirst; i < kBandEnd; ++i) {
      // Sized for the widest pixel; at the other depths just the first bpp bytes are filled and
      // compared.
      uint8_t want[4];
      ReferencePixel(Display.frameImage[i], depth, want);
      ASSERT_EQ(BytesAt(i, depth), std::vector<uint8_t>(want, want + bpp))
          << "depth " << depth << " pixel " << i;
    }
  }
}

TEST(PresentFrame, ZeroesDirtyBordersAndLeavesCleanOnesAlone) {
  for (int depth : {15, 16, 24, 32}) {
    const size_t row = 640u * BytesPerPixel(depth);
    for (bool dirty : {true, false}) {
      SetUpAt(depth);
      // A nonzero fill over the whole buffer leaves a trace wherever PresentFrame does not write.
      std::memset(Headless.display.backBuffer, 0xAB, sizeof Headless.display.backBuffer);
      // Zeroing just the first four bytes is enough for the borders to count as clean, so the 0xAB
      // in the rest of them must survive.
      if (!dirty) std::memset(Headless.display.backBuffer, 0, 4);
      PresentFrame();
      const uint8_t* b = Headless.display.backBuffer;
      const uint8_t border = dirty ? 0x00 : 0xAB;
      // Starts at 4 because the clean case has zeros in the first four bytes, not the 0xAB
      // expected from there on.
      for (size_t i = 4; i < 100 * row; ++i) ASSERT_EQ(b[i], border) << depth << " upper " << i;
      for (size_t i = 380 * row; i < 480 * row; ++i) ASSERT_EQ(b[i], border) << depth << " lower " << i;
      // The band is converted either way (a zero FrameImage gives zero bytes) and
      // nothing past the surface's last row is touched.
      for (size_t i = 100 * row; i < 380 * row; ++i) ASSERT_EQ(b[i], 0) << depth << " band " << i;
      for (size_t i = 480 * row; i < sizeof Headless.display.backBuffer; ++i) {
        ASSERT_EQ(b[i], 0xAB) << depth << " past the surface " << i;
      }
    }
  }
}

TEST(PresentFrame, FailuresAreReportedAndTheFlipIsStillAttempted) {
  struct Case {
    bool failLock, failUnlock, failFlip;
    int unlocks;
    std::vector<std::string> messages;
  };
  // A failed lock is silent and skips the unlock, since nothing was locked. Failed unlocks and
  // flips each write their own message, in that order, and every row still expects one flip.
  const Case cases[] = {
      {true, false, false, 0, {}},
      {true, false, true, 0, {"FrontBuffer->Flip() Failed!"}},
      {false, true, false, 1, {"BackBuffer->Unlock() Failed!"}},
      {false, false, true, 1, {"FrontBuffer->Flip() Failed!"}},
      {false, true, true, 1, {"BackBuffer->Unlock() Failed!", "FrontBuffer->Flip() Failed!"}},
  };
  for (const Case& c : cases) {
    SetUpAt(24);
    // Red is the first byte at 24 bits, so the band's first byte turns from 0x00 to 0xFF only if
    // the conversion ran.
    Display.frameImage[kBandFirst] = 0x00FF0000;
    Headless.display.failLock = c.failLock;
    Headless.display.failUnlock = c.failUnlock;
    Headless.display.failFlip = c.failFlip;
    PresentFrame();
    EXPECT_EQ(Headless.display.unlocks, c.unlocks);
    EXPECT_EQ(Headless.display.flips, 1);
    EXPECT_EQ(Headless.debugMessages, c.messages);
    // A failed lock converts nothing.
    EXPECT_EQ(Headless.display.backBuffer[3 * kBandFirst], c.failLock ? 0x00 : 0xFF);
  }
}

// The one-pass presentation against its plain form, ExpandCanvas into FrameImage and then
// PresentFrame: random canvas and colour table (random top bytes too), both border states,
// then the same canvas again after a single colour changed.
TEST(PresentCanvas, EqualsTheExpansionFollowedByPresentFrame) {
  std::mt19937 rng(99);
  std::vector<uint8_t> canvas(kCanvasBytes);
  const size_t surfaceBytes = sizeof Headless.display.backBuffer;
  for (int depth : {15, 16, 24, 32}) {
    for (int pass = 0; pass < 3; ++pass) {
      // Pass 0 has dirty borders and pass 1 clean ones. Pass 2 is dirty again and keeps the canvas
      // of pass 1.
      const bool dirty = pass != 1;
      if (pass < 2) {
        for (auto& v : canvas) v = static_cast<uint8_t>(rng());
        for (uint32_t& entry : PaletteTable) entry = rng();
      } else {
        // Flips the lowest bit of each channel, so the entry is sure to change. The 24 and 32-bit
        // layouts keep those bits, so colours held over from the pass before could show there; the
        // 15 and 16-bit layouts drop them.
        PaletteTable[rng() % 256] ^= 0x00010101;
      }
      std::vector<uint8_t> junk(surfaceBytes);
      // Setting the low bit makes every junk byte nonzero, so the borders are surely dirty unless
      // the next line clears the first four bytes.
      for (auto& v : junk) v = static_cast<uint8_t>(rng() | 1);
      if (!dirty) std::fill(junk.begin(), junk.begin() + 4, 0);

      SetUpAt(depth);
      std::memcpy(Headless.display.backBuffer, junk.data(), surfaceBytes);
      ExpandCanvas(Display.frameImage, canvas.data());
      PresentFrame();
      // Copied out now because the second run uses the same back buffer.
      const std::vector<uint8_t> want(Headless.display.backBuffer, Headless.display.backBuffer + surfaceBytes);

      SetUpAt(depth);
      // Both routes must start from the same junk, or the border test and the bytes left unwritten
      // could differ between them.
      std::memcpy(Headless.display.backBuffer, junk.data(), surfaceBytes);
      PresentCanvas(canvas.data());
      const uint8_t* got = Headless.display.backBuffer;
      for (size_t i = 0; i < surfaceBytes; ++i) {
        ASSERT_EQ(got[i], want[i]) << "depth " << depth << (dirty ? " dirty" : " clean") << " byte " << i;
      }
      // SetUpAt ran again before PresentCanvas, so this counts its flip alone.
      EXPECT_EQ(Headless.display.flips, 1);
      // FrameImage is left alone.
      for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) ASSERT_EQ(Display.frameImage[i], 0u) << i;
    }
  }
}

TEST(PresentCanvas, AFailedLockConvertsNothingAndStillFlips) {
  SetUpAt(24);
  // Every canvas byte is 7, so that one palette entry colours the whole band.
  std::vector<uint8_t> canvas(kCanvasBytes, 7);
  PaletteTable[7] = 0x00FF0000;
  Headless.display.failLock = true;
  PresentCanvas(canvas.data());
  EXPECT_EQ(Headless.display.unlocks, 0);
  EXPECT_EQ(Headless.display.flips, 1);
  EXPECT_EQ(Headless.display.backBuffer[3 * kBandFirst], 0x00);
  // The second call runs without a new InitDisplay, which shows that a failed lock leaves the
  // display usable for the next frame.
  Headless.display.failLock = false;
  PresentCanvas(canvas.data());
  EXPECT_EQ(Headless.display.backBuffer[3 * kBandFirst], 0xFF);
}

