// PresentFrame: pixel layouts at the four depths, the border test, and its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/frame.h"
#include "tests/display/fresh_display.h"

namespace {
constexpr int kBandFirst = kBandTop * kScreenWidth;                   // 64,000
constexpr int kBandEnd = (kBandTop + kCanvasHeight) * kScreenWidth;  // 243,200

int BytesPerPixel(int depth) { return depth == 24 ? 3 : depth == 32 ? 4 : 2; }

void SetUpAt(int depth) {
  FreshDisplay();
  ASSERT_EQ(InitDisplay(640, 480, depth), 0);
}

std::vector<uint8_t> BytesAt(int pixel, int depth) {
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

TEST(PresentFrame, ZeroesDirtyBordersAndLeavesCleanOnesAlone) {
  for (int depth : {15, 16, 24, 32}) {
    const size_t row = 640u * BytesPerPixel(depth);
    for (bool dirty : {true, false}) {
      SetUpAt(depth);
      std::memset(Headless.display.backBuffer, 0xAB, sizeof Headless.display.backBuffer);
      if (!dirty) std::memset(Headless.display.backBuffer, 0, 4);
      PresentFrame();
      const uint8_t* b = Headless.display.backBuffer;
      const uint8_t border = dirty ? 0x00 : 0xAB;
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
  const Case cases[] = {
      {true, false, false, 0, {}},
      {true, false, true, 0, {"FrontBuffer->Flip() Failed!"}},
      {false, true, false, 1, {"BackBuffer->Unlock() Failed!"}},
      {false, false, true, 1, {"FrontBuffer->Flip() Failed!"}},
      {false, true, true, 1, {"BackBuffer->Unlock() Failed!", "FrontBuffer->Flip() Failed!"}},
  };
  for (const Case& c : cases) {
    SetUpAt(24);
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
