// demo-synth: writes what the synthesiser places in the image, as raw bytes or an 8-bit
// WAV file, and refuses bad input with exit code 2 and no output file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/embedded_data.h"
#include "synth/synth.h"

namespace {

// The process id in the name keeps test processes that run side by side apart. The destructor also
// clears the folder when a failed ASSERT leaves the test early.
struct TempDir {
  std::string path = ::testing::TempDir() + "demo_synth_" + std::to_string(::getpid());
  TempDir() { std::system(("mkdir -p '" + path + "'").c_str()); }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void WriteBytes(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
}

// A file that cannot be opened gives an empty vector, so callers compare the contents or check for
// emptiness.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Returns the tool's exit code as the shell passes it on, or -1 if the shell did not exit
// normally, which matches neither 0 nor 2. The tool's error output replaces what errFile held
// before.
int RunTool(const std::string& args, const std::string& errFile) {
  const std::string cmd = std::string("'") + DEMO_BIN_DIR + "/demo-synth' " + args + " 2>'" + errFile + "'";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lowest byte first: A3 20 00 00 reads as 0x20A3 = 8355. The top byte is made unsigned before the
// shift, as 0x80 or more would not fit an int there.
uint32_t U32At(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}

TEST(DemoSynthTool, WritesTheSynthesisedBytesRawOrAsWav) {
  TempDir dir;
  const EmbeddedFile* stream = FindEmbeddedFile("samples.sub");
  ASSERT_NE(stream, nullptr);
  WriteBytes(dir / "s.sub", stream->bytes, stream->size);
  std::vector<uint8_t> image(1 << 20, 0);
  ASSERT_EQ(synthGenerate(stream->bytes, stream->size, image.data(), image.size()), SynthResult::ok);
  // The synthesiser writes into a whole image; the tool is expected to put out just this stretch
  // of 16928 bytes.
  const std::vector<uint8_t> expected(image.begin() + kSynthImageOffset,
                                      image.begin() + kSynthImageOffset + 16928);

  ASSERT_EQ(RunTool("'" + (dir / "s.sub") + "' '" + (dir / "out.raw") + "'", dir / "err"), 0);
  EXPECT_EQ(ReadBytes(dir / "out.raw"), expected);

  // Same stream and arguments except for the ending of the output name, which selects the format.
  ASSERT_EQ(RunTool("'" + (dir / "s.sub") + "' '" + (dir / "out.wav") + "'", dir / "err"), 0);
  const std::vector<uint8_t> wav = ReadBytes(dir / "out.wav");
  ASSERT_EQ(wav.size(), 44 + expected.size());
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(U32At(wav, 24), 8355u);                 // values per second
  EXPECT_EQ(wav[34], 8);                            // bits per value
  EXPECT_EQ(U32At(wav, 40), expected.size());       // data length
  // 8-bit WAV values are unsigned with silence at 128, so flipping the top bit converts signed
  // ones: 0 becomes 128, -1 (0xFF) becomes 127.
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(wav[44 + i], uint8_t(expected[i] ^ 0x80)) << i;
}

TEST(DemoSynthTool, RefusesBadInputWithOneLineAndNoOutput) {
  TempDir dir;
  const EmbeddedFile* stream = FindEmbeddedFile("samples.sub");
  ASSERT_NE(stream, nullptr);
  WriteBytes(dir / "short.sub", stream->bytes, stream->size - 1);
  WriteBytes(dir / "tiny.sub", stream->bytes, 2);
  const struct {
    const char* what;
    std::string args, out;
  } cases[] = {
      {"stream one byte short", "'" + (dir / "short.sub") + "' '" + (dir / "a.wav") + "'", dir / "a.wav"},
      {"stream without a block count", "'" + (dir / "tiny.sub") + "' '" + (dir / "b.raw") + "'", dir / "b.raw"},
      {"missing stream", "'" + (dir / "none.sub") + "' '" + (dir / "c.raw") + "'", dir / "c.raw"},
      {"unwritable output", "'" + (dir / "short.sub") + "' '" + (dir / "no/such/d.raw") + "'", dir / "no/such/d.raw"},
      {"no output argument", "'" + (dir / "short.sub") + "'", dir / "e.raw"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunTool(c.args, dir / "err"), 2) << c.what;
    EXPECT_FALSE(Exists(c.out)) << c.what;
    // No partial file may stay behind under the temporary name either.
    EXPECT_FALSE(Exists(c.out + ".part")) << c.what;
    const std::vector<uint8_t> err = ReadBytes(dir / "err");
    // Checked before counting line ends, so that a silent refusal is reported as such.
    ASSERT_FALSE(err.empty()) << c.what;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what;
  }
}

}  // namespace
