// demo-capture --video: ffmpeg gets every written frame in order at --fps and the very
// samples of the WAV file; the finished file appears only under its own name.
#include <gtest/gtest.h>

#include <algorithm>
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

// The preset for video sites on a short span: 3840 x 2160 at 60 fps, H.264 yuv420p and AAC
// of 320 kbit/s or more in an MP4 whose index comes first; a frame is the PNG of its time
// enlarged 4x by whole pixels inside black bars.
TEST(CaptureVideo, SitePresetIsUhdAtSixtyFramesWithThePictureEnlargedByWholePixels) {
  const std::string ffmpeg = OnPath("ffmpeg"), ffprobe = OnPath("ffprobe");
  if (ffmpeg.empty() || ffprobe.empty()) GTEST_SKIP() << "ffmpeg (with ffprobe) is not installed";
  ScratchDir dir;
  // 30,000 to 32,000 ms at 60 fps: frames 1818 .. 1937 (long and full enough for the sound's
  // rate to settle where it is asked to be; quiet passages take fewer bits).
  const ToolResult r = RunCapture({"--video-site", dir / "s.mp4", "--frames", dir / "f", "--from", "30000",
                                   "--to", "32000", "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ToolResult probe = RunProgram(ffprobe, {"-v", "error", "-show_entries",
                                                "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_frames,bit_rate",
                                                "-of", "compact=p=0", dir / "s.mp4"});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_NE(std::string::npos,
            probe.out.find("codec_name=h264|width=3840|height=2160|pix_fmt=yuv420p|r_frame_rate=60/1"))
      << probe.out;
  EXPECT_NE(std::string::npos, probe.out.find("nb_frames=120")) << probe.out;
  const size_t aac = probe.out.find("codec_name=aac");
  ASSERT_NE(std::string::npos, aac) << probe.out;
  const size_t rate = probe.out.find("bit_rate=", aac);
  ASSERT_NE(std::string::npos, rate) << probe.out;
  EXPECT_GE(std::atol(probe.out.c_str() + rate + 9), 320000) << probe.out;
  // The index (moov) before the data (mdat): a browser starts playing before it has it all.
  const std::vector<uint8_t> mp4 = ReadFileBytes(dir / "s.mp4");
  const std::string head(mp4.begin(), mp4.begin() + std::min<size_t>(mp4.size(), 1 << 16));
  ASSERT_NE(std::string::npos, head.find("moov"));
  EXPECT_LT(head.find("moov"), head.find("mdat"));

  ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-i", dir / "s.mp4", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                "rgb24", dir / "v.rgb"}).exitCode, 0);
  ASSERT_EQ(RunProgram(ffmpeg, {"-v", "error", "-i", dir / "f/frame_001818.png", "-f", "rawvideo", "-pix_fmt",
                                "rgb24", dir / "p.rgb"}).exitCode, 0);
  const std::vector<uint8_t> video = ReadFileBytes(dir / "v.rgb"), picture = ReadFileBytes(dir / "p.rgb");
  ASSERT_EQ(video.size(), size_t{3840} * 2160 * 3);
  ASSERT_EQ(picture.size(), size_t{640} * 480 * 3);
  std::vector<uint8_t> expected(video.size(), 0);
  for (size_t y = 0; y < 1920; ++y)
    for (size_t x = 0; x < 2560; ++x)
      for (size_t c = 0; c < 3; ++c)
        expected[((y + 120) * 3840 + x + 640) * 3 + c] = picture[((y / 4) * 640 + x / 4) * 3 + c];
  EXPECT_LT(MeanDifference(video.data(), expected.data(), video.size()), 1.0);
  int brightestBar = 0;
  for (size_t y = 0; y < 2160; y += 3)
    for (size_t x = 0; x < 3840; x += 3)
      if (x < 640 || x >= 3200 || y < 120 || y >= 2040)
        for (size_t c = 0; c < 3; ++c) brightestBar = std::max<int>(brightestBar, video[(y * 3840 + x) * 3 + c]);
  EXPECT_LE(brightestBar, 2);
}

}  // namespace
