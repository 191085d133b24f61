// demo-frame-digest: steps the whole show headless at a frame rate, presents every frame at
// one display depth and prints a 64-bit FNV-1a digest of each frame's back buffer, then one
// digest of them all. Two builds render the same show when their outputs are equal. With
// --sound it prints instead one digest of the sound over the same span, the 16-bit samples
// exactly as demo-capture --audio writes them.
//
//   demo-frame-digest [--depth 15|16|24|32] [--fps N] [--to MS] [--summary] [--sound] [--expect HEX]
//
// With --expect it exits 1 when the digest of all frames (or of the sound) is another one.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hosts/show_runner.h"
#include "tools/capture/audio_capture.h"

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t Fnv1a(uint64_t hash, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

bool ParseInt(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

// The digest of the sound's 16-bit samples (little-endian, left then right) from stream
// frame 0 to the one at which video frame `frames` is shown.
uint64_t SoundDigest(int64_t frames, int32_t fps) {
  auto audio = std::make_unique<ShowAudio>();
  OpenShowAudio(*audio);
  uint64_t hash = kFnvOffset;
  uint8_t bytes[kAudioChunkFrames * 4];
  for (int64_t left = AudioFrameOfVideoFrame(frames, fps); left > 0;) {
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(left, kAudioChunkFrames));
    const int16_t* samples = NextAudio(*audio, n);
    for (uint32_t i = 0; i < 2 * n; ++i) {
      const uint16_t v = static_cast<uint16_t>(samples[i]);
      bytes[2 * i] = static_cast<uint8_t>(v);
      bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    hash = Fnv1a(hash, bytes, 4 * size_t{n});
    left -= n;
  }
  return hash;
}

bool Report(const char* what, uint64_t digest, const char* expect) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, digest);
  std::printf("%s %s\n", what, text);
  if (!expect || std::strcmp(expect, text) == 0) return true;
  std::fprintf(stderr, "demo-frame-digest: %s differs from %s\n", what, expect);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: demo-frame-digest [--depth 15|16|24|32] [--fps N] [--to MS] [--summary] [--sound] [--expect HEX]\n  Steps the show headless and prints the digest of every frame (or with --sound of the whole\n  sound); --summary prints one digest, --expect checks it.\n", stdout);
    return 0;
  }
  long depth = 24, fps = 60, to = 194000;
  bool summary = false, sound = false;
  const char* expect = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(name, "--summary") == 0) {
      summary = true;
    } else if (std::strcmp(name, "--sound") == 0) {
      sound = true;
    } else if (std::strcmp(name, "--expect") == 0 && hasValue) {
      expect = argv[++i];
    } else if (std::strcmp(name, "--depth") == 0 && hasValue && ParseInt(argv[i + 1], 15, 32, &depth) &&
               (depth == 15 || depth == 16 || depth == 24 || depth == 32)) {
      ++i;
    } else if (std::strcmp(name, "--fps") == 0 && hasValue && ParseInt(argv[i + 1], 1, 1000, &fps)) {
      ++i;
    } else if (std::strcmp(name, "--to") == 0 && hasValue && ParseInt(argv[i + 1], -299, 100000000, &to)) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: demo-frame-digest [--depth 15|16|24|32] [--fps N] [--to MS] [--summary] [--sound] [--expect HEX]\n");
      return 2;
    }
  }
  if (sound) {
    int64_t frames = 0;
    while (FrameDemoTime(frames, static_cast<int32_t>(fps)) < to) ++frames;
    return Report("sound", SoundDigest(frames, static_cast<int32_t>(fps)), expect) ? 0 : 1;
  }
  const char* error = nullptr;
  if (!StartShow(static_cast<int32_t>(depth), &error)) {
    std::fprintf(stderr, "demo-frame-digest: %s\n", error);
    return 2;
  }
  const size_t bytesPerPixel = depth == 32 ? 4 : depth == 24 ? 3 : 2;
  const size_t frameBytes = 640 * 480 * bytesPerPixel;
  uint64_t all = kFnvOffset;
  for (int64_t k = 0;; ++k) {
    const int32_t t = FrameDemoTime(k, static_cast<int32_t>(fps));
    if (t >= to) break;
    RunShowFrame(t);
    PresentShowFrame();
    const uint64_t frame = Fnv1a(kFnvOffset, ScreenPixels(), frameBytes);
    all = Fnv1a(all, reinterpret_cast<const uint8_t*>(&frame), sizeof frame);
    if (!summary) std::printf("%" PRId64 " %d %016" PRIx64 "\n", k, t, frame);
  }
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016" PRIx64, all);
  std::printf("all %ld %s\n", depth, digest);
  StopShow();
  if (expect && std::strcmp(expect, digest) != 0) {
    std::fprintf(stderr, "demo-frame-digest: the frames at depth %ld differ from %s\n", depth, expect);
    return 1;
  }
  return 0;
}
