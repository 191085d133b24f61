// demo-capture --video: ffmpeg gets every written frame in order at --fps and the very
// samples of the WAV file; the finished file appears only under its own name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/capture/tool_run.h"

namespace {

std::string OnPath(const char* program) {
  const ToolResult r = RunProgram("/bin/sh", {"-c", std::string("command -v ") + program});
  return r.exitCode == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

// Mean absolute difference of two same-sized RGB pictures, over every 7th byte.
double MeanDifference(const uint8_t* a, const uint8_t* b, size_t bytes) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < bytes; i += 7, ++n) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(n);
}

TEST(CaptureVideo, HoldsTheWrittenFramesInOrderAndTheWavSamples) {
  const std::string ffmpeg = OnPath("ffmpeg");
  if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDir dir;
  // 18,000 to 18,500 ms at 30 fps: frames 549 .. 563, the spinning mesh fading in.
  const ToolResult r = RunCapture({"--video", dir / "v.mkv", "--frames", dir / "f", "--audio", dir / "a.wav",
                                   "--fps", "30", "--from", "18000", "--to", "18500"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-i", dir / "v.mkv", "-map", "0:a", "-f", "s16le", dir / "a.raw"})
                .exitCode, 0);
  const std::vector<uint8_t> wav = ReadFileBytes(dir / "a.wav");
  ASSERT_EQ(wav.size(), 44u + 4 * 15 * 1470);
  EXPECT_EQ(ReadFileBytes(dir / "a.raw"), std::vector<uint8_t>(wav.begin() + 44, wav.end()));

  ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-i", dir / "v.mkv", "-map", "0:v", "-f", "rawvideo",
                                "-pix_fmt", "rgb24", dir / "v.rgb"}).exitCode, 0);
  ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-start_number", "549", "-i", dir / "f/frame_%06d.png", "-f",
                                "rawvideo", "-pix_fmt", "rgb24", dir / "p.rgb"}).exitCode, 0);
  const std::vector<uint8_t> video = ReadFileBytes(dir / "v.rgb"), pictures = ReadFileBytes(dir / "p.rgb");
  const size_t frameBytes = 640 * 480 * 3;
  ASSERT_EQ(pictures.size(), 15 * frameBytes);
  ASSERT_EQ(video.size(), pictures.size());
  double motion = 0;
  for (size_t i = 0; i < 15; ++i) {
    const uint8_t* v = video.data() + i * frameBytes;
    EXPECT_LT(MeanDifference(v, pictures.data() + i * frameBytes, frameBytes), 1.0) << "frame " << i;
    if (i > 0) motion = std::max(motion, MeanDifference(v, pictures.data() + (i - 1) * frameBytes, frameBytes));
  }
  EXPECT_GT(motion, 2.0) << "the span should change from frame to frame";
  for (const std::string& name : dir.Names()) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

}  // namespace
