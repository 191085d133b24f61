// The sound stream on the headless device: what the thread writes, start and stop while it
// streams, device failures and loss, and shutdown.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless.h"
#include "platform/sound_device.h"
#include "platform/thread.h"
#include "tests/player/module_builder.h"

namespace {

// Waits (boundedly) until the streaming thread has finished n more passes.
void waitPasses(uint32_t n) {
  const uint32_t target = playerStreamPasses() + n;
  for (int i = 0; i < 4000 && playerStreamPasses() < target; ++i) SleepMilliseconds(2);
  ASSERT_GE(playerStreamPasses(), target) << "the streaming thread stopped";
}

// Moves the play cursor on and lets the thread fill what was played.
void play(uint32_t bytes) {
  HeadlessAdvanceSound(bytes);
  waitPasses(2);
}

// The first `frames` frames of the song as the thread writes them.
std::vector<int16_t> offlinePcm(const ModuleBuilder& b, uint32_t frames) {
  TestPlayer t(b);
  const std::vector<int32_t> mix = t.render(frames, 333);
  std::vector<int16_t> pcm(mix.size());
  convertToPcm(mix.data(), pcm.data(), mix.size());
  return pcm;
}

std::vector<int16_t> ringPcm(uint32_t fromByte, uint32_t bytes) {
  std::vector<int16_t> pcm(bytes / 2);
  std::memcpy(pcm.data(), Headless.sound.ring + fromByte, bytes);
  return pcm;
}

TEST(SoundOutput, ClipsAtThirtyTwoThousandFiveHundred) {
  const std::pair<int32_t, int16_t> cases[] = {
      {40000, 32500},   {-40000, -32500}, {32500, 32500},      {32501, 32500},
      {-32501, -32500}, {0, 0},           {INT32_MIN, -32500}, {1234, 1234}};
  for (auto [sum, sample] : cases) EXPECT_EQ(clipSample(sum), sample) << sum;
}

TEST(SoundOutput, FailedInitReleasesEverythingAndShutdownReleasesNothing) {
  std::atomic<bool> HeadlessSound::*failures[] = {
      &HeadlessSound::failOpen, &HeadlessSound::failCreate, &HeadlessSound::failPlay,
      &HeadlessSound::failLock};
  std::vector<uint8_t> image = busyModule().build();
  for (auto failure : failures) {
    HeadlessReset();
    (Headless.sound.*failure).store(true);
    EXPECT_EQ(playerInit(image.data(), image.size()), 0);
    EXPECT_FALSE(Headless.sound.deviceOpen);
    EXPECT_FALSE(Headless.sound.streamCreated);
    (Headless.sound.*failure).store(false);
    Headless.sound.deviceOpen = true;  // anything released now would show here
    playerShutdown();
    EXPECT_TRUE(Headless.sound.deviceOpen);
  }
}

TEST(SoundOutput, StreamsTheSongAsRenderedOffline) {
  HeadlessReset();
  const ModuleBuilder b = busyModule();
  std::vector<uint8_t> image = b.build();
  ASSERT_EQ(playerInit(image.data(), image.size()), kPlayerInitOk);
  EXPECT_TRUE(Headless.sound.playing);
  playerStart(0);
  uint32_t cursor = 0;
  for (uint32_t bytes : {16u, 3528u, 3530u, 31u, 1u, 8000u, 3528u, 12345u}) {
    play(bytes);
    cursor += bytes;
  }
  const SongPosition at = playerPosition();
  playerShutdown();
  EXPECT_FALSE(Headless.sound.streamCreated);
  const uint32_t written = cursor & ~31u;
  EXPECT_EQ(ringPcm(0, written), offlinePcm(b, written / 4));
  // Nothing beyond the last 32-byte boundary the cursor crossed.
  for (uint32_t i = written; i < kSoundRingBytes; ++i) ASSERT_EQ(Headless.sound.ring[i], 0) << i;
  EXPECT_EQ(at.order, 0u);
  EXPECT_GT(at.row, 0u);
  playerShutdown();  // a second shutdown releases nothing
}

TEST(SoundOutput, StopThenStartRestartsFromTheTop) {
  HeadlessReset();
  const ModuleBuilder b = busyModule();
  std::vector<uint8_t> image = b.build();
  ASSERT_EQ(playerInit(image.data(), image.size()), kPlayerInitOk);
  play(6400);  // silence before the start
  playerStart(0);
  play(6400);
  playerStop();
  playerStop();
  play(6400);
  playerStart(0);
  playerStart(5);  // already playing: ignored
  play(6400);
  playerShutdown();
  const std::vector<int16_t> song = offlinePcm(b, 1600);
  const std::vector<int16_t> silence(3200, 0);
  EXPECT_EQ(ringPcm(0, 6400), silence);
  EXPECT_EQ(ringPcm(6400, 6400), song);
  EXPECT_EQ(ringPcm(12800, 6400), silence);
  // The restart keeps the time left to the next tick, so the top of the song comes that
  // many frames after the start.
  TestPlayer before(b);
  before.render(1600);
  const uint32_t wait = before.p().framesToNextTick_24_8 >> 8;
  std::vector<int16_t> restarted(2 * wait, 0);
  restarted.insert(restarted.end(), song.begin(), song.end() - 2 * wait);
  EXPECT_GT(wait, 0u);
  EXPECT_EQ(ringPcm(19200, 6400), restarted);
}

TEST(SoundOutput, LostDeviceIsRestoredAndAStuckOneDoesNotHangTheThread) {
  HeadlessReset();
  const ModuleBuilder b = busyModule();
  std::vector<uint8_t> image = b.build();
  ASSERT_EQ(playerInit(image.data(), image.size()), kPlayerInitOk);
  playerStart(0);
  play(3200);
  Headless.sound.lost = true;
  waitPasses(2);
  EXPECT_GE(Headless.sound.restores.load(), 1);
  EXPECT_FALSE(Headless.sound.lost);
  play(3200);

  Headless.sound.restoreFails = true;
  Headless.sound.lost = true;
  waitPasses(3);  // the thread keeps passing while the device stays away
  Headless.sound.restoreFails = false;
  Headless.sound.lost = false;
  play(3200);
  playerShutdown();
  EXPECT_EQ(ringPcm(0, 9600), offlinePcm(b, 2400));
}

TEST(SoundOutput, ShutdownWhileStreamingAndAfterAWrongMagic) {
  HeadlessReset();
  std::vector<uint8_t> image = busyModule().build();
  ASSERT_EQ(playerInit(image.data(), image.size()), kPlayerInitOk);
  playerStart(0);
  HeadlessAdvanceSound(4000);
  playerShutdown();
  EXPECT_FALSE(Headless.sound.deviceOpen);

  HeadlessReset();
  image[0] = 'X';
  ASSERT_EQ(playerInit(image.data(), image.size()), kPlayerInitOk);  // the stream runs, silent
  playerStart(0);
  play(8000);
  playerShutdown();
  for (uint32_t i = 0; i < kSoundRingBytes; ++i) ASSERT_EQ(Headless.sound.ring[i], 0) << i;
}

}  // namespace
