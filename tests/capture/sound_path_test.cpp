// The real program's sound path, end to end: what demo plays through SDL's disk audio
// driver under Xvfb equals demo-capture's WAV sample for sample, after the leading silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/embedded_data.h"
#include "player/player.h"
#include "tests/capture/tool_run.h"

namespace {

constexpr int kRecordSeconds = 4;
constexpr size_t kProbeFrames = 256;  // frames that must agree to take up a new alignment
constexpr int kMostGaps = 5;

std::vector<uint32_t> Frames(const std::vector<uint8_t>& bytes, size_t skip) {
  std::vector<uint32_t> frames(bytes.size() > skip ? (bytes.size() - skip) / 4 : 0);
  if (!frames.empty()) std::memcpy(frames.data(), bytes.data() + skip, frames.size() * 4);
  return frames;
}

bool Contains(const std::vector<uint8_t>& bytes, const char* text) {
  const size_t n = std::strlen(text);
  return std::search(bytes.begin(), bytes.end(), text, text + n) != bytes.end();
}

// How the recording lines up with the capture: frames equal at the running alignment, gaps
// (places where the alignment had to move, as when the device ran dry and the ring played
// old frames), and frames found nowhere near.
struct Alignment {
  size_t compared = 0, matched = 0, unmatched = 0;
  int gaps = 0;
};

Alignment Align(const std::vector<uint32_t>& rec, const std::vector<uint32_t>& wav) {
  Alignment a;
  const auto nonzero = [](uint32_t f) { return f != 0; };
  const size_t r0 = std::find_if(rec.begin(), rec.end(), nonzero) - rec.begin();
  const size_t rEnd = rec.rend() - std::find_if(rec.rbegin(), rec.rend(), nonzero);
  const size_t w0 = std::find_if(wav.begin(), wav.end(), nonzero) - wav.begin();
  if (r0 >= rEnd || w0 >= wav.size()) return a;
  int64_t shift = static_cast<int64_t>(w0) - static_cast<int64_t>(r0);  // wav index - rec index
  const int64_t reach = 2 * int64_t{kPlayerLatencyFrames};
  for (size_t i = r0; i < rEnd;) {
    ++a.compared;
    const int64_t w = static_cast<int64_t>(i) + shift;
    if (w >= 0 && w < static_cast<int64_t>(wav.size()) && rec[i] == wav[w]) {
      ++a.matched, ++i;
      continue;
    }
    if (++a.gaps > kMostGaps) break;
    const size_t probe = std::min(kProbeFrames, rEnd - i);
    bool found = false;
    for (int64_t s = shift - reach; s <= shift + reach && !found; ++s) {
      const int64_t at = static_cast<int64_t>(i) + s;
      if (at < 0 || at + static_cast<int64_t>(probe) > static_cast<int64_t>(wav.size())) continue;
      found = std::equal(rec.begin() + i, rec.begin() + i + probe, wav.begin() + at);
      if (found) shift = s;
    }
    if (!found) {
      a.unmatched += probe;
      a.compared += probe - 1;
      i += probe;
    }
  }
  return a;
}

TEST(SoundPath, TheProgramPlaysTheCapturedSamples) {
  if (!FindEmbeddedFile("music.mxm")) GTEST_SKIP() << "data/ holds no music.mxm yet: the show plays no music";
  const std::string demo = std::string(DEMO_BIN_DIR) + "/demo";
  if (!Contains(ReadFileBytes(demo), "playerInit"))
    GTEST_SKIP() << "demo does not start the player yet: no sound to compare";
  ScratchDir dir;
  const ToolResult run = RunProgram("/bin/bash", {std::string(DEMO_SOURCE_DIR) + "/tests/capture/record_demo.sh",
                                                  demo, dir / "played.raw", std::to_string(kRecordSeconds)});
  if (run.exitCode == 77) GTEST_SKIP() << run.out;
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const ToolResult capture =
      RunCapture({"--audio", dir / "show.wav", "--to", std::to_string((kRecordSeconds + 6) * 1000)});
  ASSERT_EQ(capture.exitCode, 0) << capture.err;

  const std::vector<uint32_t> played = Frames(ReadFileBytes(dir / "played.raw"), 0);
  const std::vector<uint32_t> captured = Frames(ReadFileBytes(dir / "show.wav"), 44);
  const Alignment a = Align(played, captured);
  std::printf("played %zu frames; after the leading silence %zu compared, %zu equal, %d gaps, %zu unmatched\n",
              played.size(), a.compared, a.matched, a.gaps, a.unmatched);
  RecordProperty("gaps", a.gaps);
  ASSERT_GT(a.matched, size_t{44100}) << "less than a second of music was played";
  EXPECT_LE(a.gaps, kMostGaps);
  EXPECT_EQ(a.unmatched, 0u) << "played frames that the capture does not hold";
}

}  // namespace
