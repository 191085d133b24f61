// The whole show on the SDL backend while its sound device is removed and comes back:
// SDL's disk audio driver loses its device when its file cannot grow (a file size limit),
// the pictures go on, the stream thread reopens the device, and Escape still ends the show.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "player/player.h"
#include "tests/reliability/wait_for.h"

namespace {

const bool kDriversChosen = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", DISK_AUDIO_FILE, 1);
  return true;
}();

long long HeardBytes() {
  struct stat s;
  return stat(DISK_AUDIO_FILE, &s) == 0 ? static_cast<long long>(s.st_size) : -1;
}

void LimitFileSize(rlim_t bytes) {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

TEST(SdlSoundRemoval, TheShowRunsOnAndTheSoundComesBack) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
  rlimit original;
  getrlimit(RLIMIT_FSIZE, &original);
  std::remove(DISK_AUDIO_FILE);
  std::atomic<bool> playing{false}, removed{false}, ranOn{false}, back{false};
  std::thread user([&] {
    playing = WaitFor([] { return playerStreamPasses() >= 5 && HeardBytes() > 0; });
    // The device goes away: its next write fails and SDL reports it removed. Each reopen
    // starts the file afresh, so a file no longer than the limit shows the restore tried.
    LimitFileSize(1);
    removed = WaitFor([] { return HeardBytes() >= 0 && HeardBytes() <= 1; });
    const uint32_t passes = playerStreamPasses();
    ranOn = WaitFor([&] { return playerStreamPasses() >= passes + 5; });
    LimitFileSize(original.rlim_cur);
    back = WaitFor([] { return HeardBytes() > 4 * 65536; });
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
  });
  EXPECT_EQ(RunShow(), 0);
  user.join();
  EXPECT_TRUE(playing) << "the sound never started";
  EXPECT_TRUE(removed) << "the removal was not noticed";
  EXPECT_TRUE(ranOn) << "the stream thread stopped while the device was away";
  EXPECT_TRUE(back) << "the sound did not come back";
  // Past the ring's old content (one ring length), the reopened device plays the song.
  std::FILE* file = std::fopen(DISK_AUDIO_FILE, "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> heard(4 * 65536);
  heard.resize(std::fread(heard.data(), 1, heard.size(), file));
  std::fclose(file);
  EXPECT_TRUE(std::any_of(heard.begin() + std::min<size_t>(heard.size(), 65536), heard.end(),
                          [](uint8_t b) { return b != 0; }))
      << "the restored device plays only silence";
}
