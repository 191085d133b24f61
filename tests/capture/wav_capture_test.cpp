// demo-capture --audio: the WAV layout and length for a span, the samples the sound thread
// would write at their heard places, the same bytes on every run, and refusals that leave
// nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/embedded_data.h"
#include "player/player.h"
#include "synth/synth.h"
#include "tests/capture/tool_run.h"

namespace {

// Each test runs the capture program as a separate process in a scratch folder and judges it by
// its exit code, its messages and the files it leaves. U32At and WavValues take a finished WAV
// file apart as little-endian header fields and samples. For the expected sound, ThreadSong drives
// the synth and player code inside the test process, so captured samples can be compared one by
// one with a second rendering. The tests that need audible sound skip when no song is embedded,
// while the header and option tests run either way.
uint32_t U32At(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t{v[at + 3]} << 24;
}

// The 16-bit values after the 44-byte header.
std::vector<int16_t> WavValues(const std::vector<uint8_t>& file) {
  std::vector<int16_t> values(file.size() > 44 ? (file.size() - 44) / 2 : 0);
  if (!values.empty()) std::memcpy(values.data(), file.data() + 44, values.size() * 2);
  return values;
}

// The song as the streaming thread mixes it, in its ~20 ms spans of whole 8-frame blocks:
// the image built here the way the show builds it, then `frames` frames of clipped values.
std::vector<int16_t> ThreadSong(uint32_t frames) {
  // module is used without a null check, so the test that calls this skips first when
  // HasStoredSong is false.
  const EmbeddedFile* module = FindEmbeddedFile("music.mxm");
  const EmbeddedFile* parameters = FindEmbeddedFile("samples.sub");
  // Order matters here: the module bytes go in first, synthGenerate then gets the same image, and
  // loadModule reads it last.
  std::vector<uint8_t> image(1u << 20, 0);
  std::memcpy(image.data(), module->bytes, module->size);
  synthGenerate(parameters->bytes, parameters->size, image.data(), image.size());
  auto player = std::make_unique<PlayerState>();
  loadModule(*player, image.data(), image.size());
  startSong(*player, 0);
  // Room for two channels of the longest span, 888 frames; the last span is cut to the frames that
  // remain.
  std::vector<int32_t> mix(2 * 888);
  std::vector<int16_t> out(2 * size_t{frames});
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min<uint32_t>(frames - done, done % 3 ? 880 : 888);
    renderFrames(*player, mix.data(), n);
    convertToPcm(mix.data(), out.data() + 2 * size_t{done}, 2 * size_t{n});
    done += n;
  }
  return out;
}

bool HasStoredSong() { return FindEmbeddedFile("music.mxm") != nullptr; }

TEST(CaptureAudio, HeaderAndLengthFollowTheWrittenFrames) {
  // k0 is the first frame of the span and k1 the one after its last. At 60 fps a frame is 735
  // samples, so frames 78 .. 197 give 120 * 735 = 88200. At 13 fps a frame is no whole number of
  // samples, so both ends are rounded and then subtracted: 6 * 44100 / 13 becomes 20354, 4 * 44100
  // / 13 becomes 13569, and 6785 remain.
  struct Case {
    std::vector<std::string> span;
    uint32_t frames;  // round(k1 * 44100 / fps) - round(k0 * 44100 / fps)
  } cases[] = {
      {{}, 8568630},                                    // frames 0 .. 11657 at 60 fps
      {{"--from", "1000", "--to", "3000"}, 88200},      // frames 78 .. 197
      {{"--fps", "13", "--to", "0"}, 13569},            // frames 0 .. 3 at 13 fps
      {{"--fps", "13", "--from", "0", "--to", "100"}, 6785},  // frames 4, 5: 13569 .. 20354
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> args{"--audio", dir / "a.wav"};
    args.insert(args.end(), c.span.begin(), c.span.end());
    const ToolResult r = RunCapture(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> file = ReadFileBytes(dir / "a.wav");
    ASSERT_EQ(file.size(), 44 + 4 * size_t{c.frames});
    const uint8_t fmt[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                           16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0,
                           'd', 'a', 't', 'a'};
    // The table ends at byte 40, so the data size that follows it is left to the last check as
    // well.
    for (size_t i = 0; i < sizeof fmt; ++i) {
      if (i >= 4 && i < 8) continue;  // the RIFF size, checked below
      EXPECT_EQ(file[i], fmt[i]) << "header byte " << i;
    }
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus 4 bytes per frame. For
    // 88200 frames that is 352836, with 352800 in the data field.
    EXPECT_EQ(U32At(file, 4), 36 + 4 * c.frames);
    EXPECT_EQ(U32At(file, 40), 4 * c.frames);
  }
  // Every case wrote to the same name, so a single entry also shows that no temporary file stayed
  // behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.wav"});
}

TEST(CaptureAudio, SilenceForOneRingThenTheSongAsTheThreadMixesIt) {
  if (!HasStoredSong()) GTEST_SKIP() << "data/ holds no music.mxm yet: the show is silent";
  ScratchDir dir;
  // DemoTime 0 lies 300 ms into the capture, so 9700 ends it at 10 s, which is 441000 samples per
  // channel.
  const ToolResult r = RunCapture({"--audio", dir / "a.wav", "--to", "9700"});  // 10 s of sound
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<int16_t> values = WavValues(ReadFileBytes(dir / "a.wav"));
  ASSERT_EQ(values.size(), 2u * 441000);
  const size_t ring = 2 * kPlayerLatencyFrames;
  for (size_t i = 0; i < ring; ++i) ASSERT_EQ(values[i], 0) << "value " << i << " of the silent ring";
  // Shorter than the capture by the silent ring, so ring + i runs exactly to the end of values.
  const std::vector<int16_t> song = ThreadSong(441000 - kPlayerLatencyFrames);
  // Without this, two silent renderings would agree and the comparison would prove nothing.
  ASSERT_TRUE(std::any_of(song.begin(), song.end(), [](int16_t v) { return v != 0; }));
  for (size_t i = 0; i < song.size(); ++i)
    ASSERT_EQ(values[ring + i], song[i]) << "song frame " << i / 2;
}

TEST(CaptureAudio, ASpanStartingMidSongEqualsTheWholeRenderThereAndRunsRepeatExactly) {
  if (!HasStoredSong()) GTEST_SKIP() << "data/ holds no music.mxm yet: the show is silent";
  ScratchDir dir;
  // The whole render goes on to 30000, past the end of the part at 23500, so the comparison below
  // has samples for all of it.
  ASSERT_EQ(RunCapture({"--audio", dir / "whole.wav", "--to", "30000"}).exitCode, 0);
  ASSERT_EQ(RunCapture({"--audio", dir / "part.wav", "--from", "21000", "--to", "23500"}).exitCode, 0);
  ASSERT_EQ(RunCapture({"--audio", dir / "again.wav", "--from", "21000", "--to", "23500"}).exitCode, 0);
  const std::vector<int16_t> whole = WavValues(ReadFileBytes(dir / "whole.wav"));
  const std::vector<int16_t> part = WavValues(ReadFileBytes(dir / "part.wav"));
  // Frame 1278 (DemoTime 21,000) starts at sample 1278 * 735.
  const size_t at = 2 * size_t{1278} * 735;
  // 2500 ms at 60 fps are 150 frames of 735 samples, in two channels.
  ASSERT_EQ(part.size(), 2u * 150 * 735);
  ASSERT_TRUE(std::any_of(part.begin(), part.end(), [](int16_t v) { return v != 0; }));
  EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
  // Whole files are compared, so the header has to repeat as well as the samples.
  EXPECT_EQ(ReadFileBytes(dir / "again.wav"), ReadFileBytes(dir / "part.wav"));
}

TEST(CaptureOptions, BadUseExitsWithCode2AndAMessageAndLeavesNothing) {
  ScratchDir dir;
  const std::string wav = dir / "a.wav";
  // This folder exists before the first run and must be the only entry after each one.
  std::filesystem::create_directory(dir / "taken");
  // The span 1 to 2 holds no frame because at 60 fps frame 18 falls on DemoTime 0 and frame 19 on
  // about 16.7. Pointing PATH at the scratch folder hides ffmpeg, while the capture program still
  // starts because it is run by its full path.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* message;
  } cases[] = {
      {{"--audio", wav, "--loud"}, {}, "unknown option --loud"},
      {{"--audio", wav, "--fps", "0"}, {}, "bad value for --fps"},
      {{"--audio", wav, "--from", "5000", "--to", "4000"}, {}, "--from must lie before --to"},
      {{"--audio", wav, "--from", "5000", "--to", "5000"}, {}, "--from must lie before --to"},
      {{"--audio", wav, "--from", "1", "--to", "2"}, {}, "no frame lies in"},
      {{"--audio", wav, "--at", "1000"}, {}, "--at writes its pictures into --frames DIR"},
      {{"--audio", wav, "--at", "1000", "--frames", dir / "f"}, {}, "only the span"},
      {{"--audio", dir / "missing/a.wav"}, {}, "cannot write"},
      {{"--audio", dir / "taken"}, {}, "cannot write"},  // a folder: only the final rename fails
      {{"--video", dir / "v.mkv", "--to", "0"}, {"PATH=" + dir.path}, "ffmpeg was not found on PATH"},
      {{"--video", dir / "missing/v.mkv", "--audio", wav, "--to", "0"}, {}, "cannot write"},
      {{}, {}, "nothing to write"},
  };
  for (const Case& c : cases) {
    const ToolResult r = RunCapture(c.args, c.env);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The first line feed must be the last character. An empty text would pass this, since npos
    // equals 0 - 1, but the message check above has failed by then.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"taken"}) << c.message;
  }
}

}  // namespace
