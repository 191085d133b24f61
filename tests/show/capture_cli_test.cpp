// demo-capture as a program: its errors, the frames it writes and their names.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int exitCode;
  std::string err;
};

class CaptureCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/demo-capture-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Capture(const std::string& args) {
    std::string errFile = dir_ + "/stderr.txt";
    std::string command = std::string(DEMO_BIN_DIR) + "/demo-capture " + args + " 2>" + errFile;
    int status = std::system(command.c_str());
    std::ifstream in(errFile);
    std::stringstream err;
    err << in.rdbuf();
    fs::remove(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
  }
  std::string Bytes(const std::string& file) const {
    std::ifstream in(dir_ + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> Files(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ + "/" + sub)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(CaptureCli, BadUseGivesOneLineAndExitCode2) {
  std::ofstream(dir_ + "/plain-file") << "x";
  const std::string out = " --frames " + dir_ + "/out";
  const std::string cases[] = {
      "",                                  // nothing to write
      "--bogus" + out,                     // unknown option
      "--frames",                          // missing value
      "--fps 0" + out,                     // out of range
      "--fps 12x" + out,                   // not a number
      "--depth 17" + out,                  // no such depth
      "--scale 9" + out,                   // too large
      "--at 500 --at 400" + out,           // not ascending
      "--at 500 --at 500" + out,           // the same time twice
      "--at -301" + out,                   // before the first frame
      "--at 100 --audio " + dir_ + "/a.wav" + out,  // sound without a span
      "--at 100 --audio " + dir_ + "/a.wav",        // nowhere for the picture
      "--from 500 --to 500" + out,         // empty range
      "--at 0 --frames " + dir_ + "/plain-file/sub",  // cannot be created
  };
  for (const auto& args : cases) {
    Outcome r = Capture(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.err.rfind("demo-capture: ", 0), 0u) << args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/out"));
  EXPECT_FALSE(fs::exists(dir_ + "/a.wav"));
}

TEST_F(CaptureCli, RangeWritesTheFramesInsideItByFrameNumber) {
  // At 10 fps frame k shows 100 k - 300: frames 3, 4, 5 show 0, 100 and 200 ms.
  Outcome r = Capture("--quiet --fps 10 --from 0 --to 300 --depth 15 --frames " + dir_ + "/range");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Files("range"), (std::vector<std::string>{"frame_000003.png", "frame_000004.png",
                                                      "frame_000005.png"}));
}

TEST_F(CaptureCli, AtWritesOneWholePictureWithItsBlackBars) {
  Outcome r = Capture("--quiet --at 47000 --scale 2 --frames " + dir_ + "/at");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(Files("at"), std::vector<std::string>{"at_47000.png"});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir_ + "/at/at_47000.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(image.width, 1280u);
  ASSERT_EQ(image.height, 960u);
  auto at = [&](int x, int y) { return rgb.data() + (static_cast<size_t>(y) * 1280 + x) * 3; };
  // Rows above and below the band are black; the band holds the picture.
  int lit = 0;
  for (int y = 0; y < 960; y += 3)
    for (int x = 0; x < 1280; x += 3) {
      bool band = y >= 200 && y < 760;
      const uint8_t* p = at(x, y);
      if (!band) {
        ASSERT_EQ(p[0] + p[1] + p[2], 0) << x << ", " << y;
      }
      lit += band && p[0] + p[1] + p[2] > 0;
    }
  EXPECT_GT(lit, 1000);
}

// 30,727 and 36,010 lie between two frames of the 60 fps rate, 36,000 is frame 2178. The
// title event near 30,727 shifts spin rates from then on if a picture there joins the
// show's history.
TEST_F(CaptureCli, StillsInOneRunEqualStillsTakenOnePerRun) {
  const int32_t times[] = {30727, 36000, 36010};
  std::string all;
  for (int32_t t : times) {
    const std::string at = " --at " + std::to_string(t);
    all += at;
    Outcome r = Capture("--quiet" + at + " --frames " + dir_ + "/alone" + std::to_string(t));
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  Outcome r = Capture("--quiet" + all + " --frames " + dir_ + "/together");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Files("together"),
            (std::vector<std::string>{"at_30727.png", "at_36000.png", "at_36010.png"}));
  for (int32_t t : times) {
    const std::string name = "/at_" + std::to_string(t) + ".png";
    const std::string alone = Bytes("alone" + std::to_string(t) + name);
    EXPECT_GT(alone.size(), 1000u) << t;
    EXPECT_TRUE(Bytes("together" + name) == alone) << t;
  }
}

TEST_F(CaptureCli, StillsChangeNoFrameOfASpanNorItsSound) {
  const std::string span = "--quiet --from 35950 --to 36050";
  Outcome r = Capture(span + " --frames " + dir_ + "/plain --audio " + dir_ + "/plain.wav");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Capture(span + " --at 30727 --at 36000 --at 36010 --frames " + dir_ + "/mixed --audio " +
              dir_ + "/mixed.wav");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> frames = Files("plain");
  ASSERT_EQ(frames.size(), 6u);  // frames 2175 .. 2180
  std::vector<std::string> expected = frames;
  expected.insert(expected.end(), {"at_30727.png", "at_36000.png", "at_36010.png"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files("mixed"), expected);
  for (const std::string& f : frames) EXPECT_TRUE(Bytes("mixed/" + f) == Bytes("plain/" + f)) << f;
  // A time on the rate is simply that frame.
  EXPECT_TRUE(Bytes("mixed/at_36000.png") == Bytes("plain/frame_002178.png"));
  EXPECT_TRUE(Bytes("mixed.wav") == Bytes("plain.wav"));
}

TEST_F(CaptureCli, AStillApartThatCannotBeWrittenGivesOneLineAndExitCode2) {
  // 101 lies between two frames; a folder in the way of its partial file fails the write.
  fs::create_directories(dir_ + "/out/.at_101.png.partial");
  Outcome r = Capture("--quiet --at 101 --at 200 --frames " + dir_ + "/out");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "demo-capture: cannot write " + dir_ + "/out/at_101.png: Is a directory\n");
  EXPECT_EQ(Files("out"), std::vector<std::string>{".at_101.png.partial"});
}

}  // namespace
