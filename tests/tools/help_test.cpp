// Every tool answers as tools do: --help and -h print the usage on standard output with exit
// code 0; a bad command line gives one line "TOOL: what (see TOOL --help)" and exit code 2,
// a bad value named as a bad value; a directory given as a file is named as one.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/capture/tool_run.h"

namespace {

std::string Bin(const std::string& name) { return std::string(DEMO_BIN_DIR) + "/" + name; }

const char* const kTools[] = {"demo-capture", "demo-play", "demo-xm", "demo-bench"};

}  // namespace

TEST(ToolHelp, HelpGoesToStandardOutputWithExitCodeZero) {
  for (const std::string tool : kTools) {
    for (const char* option : {"--help", "-h"}) {
      const ToolResult r = RunProgram(Bin(tool), {option});
      EXPECT_EQ(0, r.exitCode) << tool << " " << option;
      EXPECT_EQ(0u, r.out.find("usage: " + tool + " ")) << tool << " " << option << ": " << r.out;
      EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 2) << tool << " " << option;
      EXPECT_EQ("", r.err) << tool << " " << option;
    }
  }
}

// The content and build tools answer --help too (those whose library is missing, such as
// FreeType for gen-font, are not built and not asked).
TEST(ToolHelp, EveryOtherToolAnswersHelp) {
  for (const std::string tool : {"demo-capture-small", "demo-frame-digest", "demo-pack", "demo-synth", "content-look",
                                 "content-preview", "gen-font", "gen-meshes", "gen-music", "gen-pictures",
                                 "gen-samples", "gen-texts", "music-check"}) {
    if (!FileExists(Bin(tool))) continue;
    const ToolResult r = RunProgram(Bin(tool), {"--help"});
    EXPECT_EQ(0, r.exitCode) << tool << ": " << r.err;
    EXPECT_EQ(0u, r.out.find("usage: " + (tool == "demo-capture-small" ? std::string("demo-capture") : tool) + " "))
        << tool << ": " << r.out;
  }
}

TEST(ToolHelp, BadCommandLinesGiveOneLineInOneForm) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"demo-capture", {"--bogus"}, "unknown option --bogus"},
      {"demo-capture", {"--fps", "x", "--audio", "a.wav"}, "bad value for --fps: 'x'"},
      {"demo-capture", {"--audio", "x.mp3"}, "--audio writes WAV only"},
      {"demo-capture", {"--video-site", "v.mp4", "--fps", "30"}, "--video-site sets its own rate"},
      {"demo-play", {"--bogus"}, "unknown option --bogus"},
      {"demo-play", {"--seconds", "0"}, "bad value for --seconds: '0'"},
      {"demo-play", {"--order", "x"}, "bad value for --order: 'x'"},
      {"demo-play", {"--order", "200", "--wav", "/nonexistent/x.wav"}, "bad value for --order: '200'"},
      {"demo-xm", {"--bogus", "x.xm"}, "unknown option --bogus"},
      {"demo-xm", {}, "give the output file"},
      {"demo-xm", {"a", "b", "c"}, "more than two files"},
      {"demo-bench", {"--bogus"}, "unknown option --bogus"},
      {"demo-bench", {"--profile-segment", "12"}, "bad value for --profile-segment: '12'"},
      {"demo-bench", {"--profile-at"}, "--profile-at needs a value"},
  };
  for (const Case& c : cases) {
    const ToolResult r = RunProgram(Bin(c.tool), c.args);
    const std::string tool = c.tool;
    EXPECT_EQ(2, r.exitCode) << tool << " " << c.says;
    EXPECT_EQ(0u, r.err.find(tool + ": " + c.says)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("(see " + tool + " --help)\n")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ("", r.out) << tool << " " << c.says;
  }
}

TEST(ToolHelp, ADirectoryIsNamedAsOne) {
  ScratchDir dir;
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"demo-play", {dir.path, "--wav", dir / "x.wav"}},
      {"demo-play", {"--seconds", "1", "--wav", dir.path}},
      {"demo-xm", {dir.path, dir / "x.xm"}},
      {"demo-xm", {dir.path}},
      {"demo-capture", {"--to", "0", "--audio", dir.path}},
  };
  for (const auto& [tool, args] : cases) {
    const ToolResult r = RunProgram(Bin(tool), args);
    EXPECT_EQ(2, r.exitCode) << tool;
    EXPECT_NE(std::string::npos, r.err.find(dir.path + " is a directory")) << tool << ": " << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  }
  EXPECT_TRUE(dir.Names().empty());
}

// Without a sound device demo-play says so and offers --wav.
TEST(ToolHelp, DemoPlayWithoutASoundDeviceOffersWav) {
  const ToolResult r = RunProgram(Bin("demo-play"), {"--seconds", "1"}, {"SDL_AUDIODRIVER=none-such"});
  EXPECT_EQ(2, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("demo-play: no sound device")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("--wav")) << r.err;
}
