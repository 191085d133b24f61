// The SDL backend: pixel layouts reach the screen unchanged at every depth, and the
// audio callback plays the stream ring in order from its play position.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/display_surface.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sound_device.h"
#include "platform/window.h"

namespace {
// SDL's drivers that need no screen and no sound card, chosen before SDL starts.
const bool kDriversChosen = [] {
  // The last argument, 1, overwrites values already in the environment, so the caller's settings
  // cannot bring in real hardware. As the initialiser of a namespace-scope constant, this runs
  // before a test opens a window or a device.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  // The disk driver writes the bytes it is given to this file, which the sound test reads back.
  setenv("SDL_DISKAUDIOFILE", DISK_AUDIO_FILE, 1);
  return true;
}();

// The colour the window shows at (x, y), as 0x00RRGGBB.
uint32_t ShownColour(SDL_Window* window, int x, int y) {
  SDL_Surface* shown = SDL_GetWindowSurface(window);
  // A real colour leaves the top byte zero, so this value matches no expected colour and a missing
  // surface fails the comparison.
  if (!shown) return 0xFFFFFFFFu;
  uint32_t pixel = 0;
  SDL_LockSurface(shown);
  const auto* row = static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch;
  std::memcpy(&pixel, row + x * shown->format->BytesPerPixel, shown->format->BytesPerPixel);
  SDL_UnlockSurface(shown);
  uint8_t r, g, b;
  SDL_GetRGB(pixel, shown->format, &r, &g, &b);
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}
}  // namespace

TEST(SdlDisplaySurface, EachDepthsLayoutIsShownAsItsColour) {
  PlatformWindow* window = OpenPlatformWindow("ikkunanimi");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  struct Case {
    int depth;
    std::vector<uint8_t> pixel;  // one pixel as stored in the back buffer
    uint32_t colour;             // what the screen shows, exact in every layout
  };
  // Pixels are stored low byte first: {0x00, 0x7C} is 0x7C00, the five red bits of the 15-bit
  // layout, and must widen to a full 0xFF. Red comes first in the 24-bit layout but third in the
  // 32-bit one.
  const Case cases[] = {
      {15, {0x00, 0x7C}, 0x00FF0000}, {15, {0x1F, 0x00}, 0x000000FF},
      {16, {0x00, 0xF8}, 0x00FF0000}, {16, {0xE0, 0x07}, 0x0000FF00},
      {24, {0xFF, 0x00, 0x00}, 0x00FF0000}, {24, {0x00, 0x00, 0xFF}, 0x000000FF},
      {32, {0x00, 0x00, 0xFF, 0x00}, 0x00FF0000}, {32, {0xFF, 0x00, 0x00, 0x00}, 0x000000FF},
  };
  for (const Case& c : cases) {
    DisplayDevice* device = CreateDisplayDevice();
    ASSERT_NE(device, nullptr) << SDL_GetError();
    ASSERT_TRUE(TakeScreen(device, window));
    ASSERT_TRUE(SetDisplayMode(device, 640, 480, c.depth));
    DisplaySurface* primary = CreateFlipChain(device);
    ASSERT_NE(primary, nullptr) << SDL_GetError();
    DisplaySurface* back = GetBackBuffer(primary);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(QueryPixelFormat(primary));
    auto* memory = static_cast<uint8_t*>(LockSurface(back));
    ASSERT_NE(memory, nullptr);
    // Pixels are written back to back, which relies on rows without padding: 1280 bytes a row at
    // depths 15 and 16, 1920 at 24 and 2560 at 32.
    for (size_t i = 0; i < 640 * 480; ++i) {
      std::memcpy(memory + i * c.pixel.size(), c.pixel.data(), c.pixel.size());
    }
    EXPECT_TRUE(UnlockSurface(back));
    EXPECT_TRUE(FlipSurface(primary));
    int w, h;
    SDL_GetWindowSize(SdlWindowOf(window), &w, &h);
    EXPECT_EQ(ShownColour(SdlWindowOf(window), w / 2, h / 2), c.colour) << "depth " << c.depth;
    ReleaseSurface(back);
    ReleaseSurface(primary);
    EXPECT_TRUE(GiveBackScreen(device, window));
    EXPECT_TRUE(RestoreDisplayMode(device));
    ReleaseDisplayDevice(device);
  }
}

TEST(SdlDisplaySurface, RefusesDepthsWithoutALayout) {
  PlatformWindow* window = OpenPlatformWindow("ikkunanimi");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  DisplayDevice* device = CreateDisplayDevice();
  ASSERT_NE(device, nullptr);
  for (int depth : {0, 8, 17, 31}) EXPECT_FALSE(SetDisplayMode(device, 640, 480, depth)) << depth;
  // A refused depth must not leave a mode behind from which a flip chain could be built.
  EXPECT_EQ(CreateFlipChain(device), nullptr);
  ReleaseDisplayDevice(device);
}

TEST(SdlSoundDevice, PlaysTheRingInOrderFromThePlayPosition) {
  std::remove(DISK_AUDIO_FILE);
  SoundDevice* device = OpenSoundDevice();
  ASSERT_NE(device, nullptr) << SDL_GetError();
  SoundStream* stream = CreateSoundStream(device);
  ASSERT_NE(stream, nullptr);
  // Starts at a wrong value, so that reading 0 proves the call stored it.
  uint32_t position = 1;
  ASSERT_EQ(GetSoundPlayPosition(stream, &position), SoundStatus::Ok);
  EXPECT_EQ(position, 0u);

  // A pattern in which every byte tells its place in the ring.
  SoundLockedSpan span;
  ASSERT_EQ(LockSoundStream(stream, 0, kSoundRingBytes, &span), SoundStatus::Ok);
  ASSERT_EQ(span.size1, kSoundRingBytes);
  auto* bytes = static_cast<uint8_t*>(span.region1);
  // i * 7 alone repeats every 256 bytes, so i >> 8 adds one per block: offset 0 holds 0 and offset
  // 256 holds 1. A skipped or repeated block then shows up.
  for (uint32_t i = 0; i < kSoundRingBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  ASSERT_EQ(UnlockSoundStream(stream, span), SoundStatus::Ok);
  ASSERT_EQ(PlaySoundStream(stream), SoundStatus::Ok);

  // Wait for the device to play past the ring's end once, then a little more.
  uint32_t played = 0, last = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (played < kSoundRingBytes + 8192 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(GetSoundPlayPosition(stream, &position), SoundStatus::Ok);
    ASSERT_EQ(position % kSoundBytesPerFrame, 0u);
    // The unsigned difference survives the wrap because the ring's 65536 bytes divide 2^32: from
    // 65000 to 1000 counts as 1536. Polls must come less than one full ring apart, or a whole lap
    // goes uncounted.
    played += (position - last) % kSoundRingBytes;
    last = position;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The stream and device are closed before the file is read, so that the driver has finished
  // writing it, and before the check on played, so that a failure there leaves neither open.
  ReleaseSoundStream(stream);
  CloseSoundDevice(device);
  ASSERT_GE(played, kSoundRingBytes + 8192) << "the play position did not move on";

  std::FILE* file = std::fopen(DISK_AUDIO_FILE, "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> heard(4 * kSoundRingBytes);
  heard.resize(std::fread(heard.data(), 1, heard.size(), file));
  std::fclose(file);
  // Before the stream plays, the device may have been given silence.
  size_t start = 0;
  // Silence is skipped in whole frames. The ring's own first frame is 0, 7, 14, 21, so it is not
  // mistaken for silence although its first byte is 0.
  while (start + 4 <= heard.size() && heard[start] == 0 && heard[start + 1] == 0 &&
         heard[start + 2] == 0 && heard[start + 3] == 0) {
    start += 4;
  }
  ASSERT_GE(heard.size() - start, static_cast<size_t>(played));
  for (size_t i = start; i < heard.size(); ++i) {
    const uint32_t at = static_cast<uint32_t>((i - start) % kSoundRingBytes);
    ASSERT_EQ(heard[i], static_cast<uint8_t>(at * 7 + (at >> 8))) << "byte " << i;
  }
  EXPECT_EQ((heard.size() - start) % kSoundRingBytes, position);
}
