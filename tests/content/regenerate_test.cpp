// The content generators rebuild the committed data files byte for byte, and refuse a
// bad command line with exit code 2.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/gen-content/font_files.h"

namespace {

namespace fs = std::filesystem;

// Runs each generator as a child process into an emptied scratch folder and compares what it
// writes with the files committed under data. The kGenerators table drives both tests through
// Regenerate: a row gives the program, the files it must write and whether it needs fonts. A font
// generator that was not built is skipped, while any other missing program is a failure. RunTool
// turns each run into an exit code, and ReadAll loads both sides of the comparison.
std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

int RunTool(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  // Anything but a normal exit gives -1, which is neither 0 nor 2, so a killed process passes
  // neither as success nor as a refusal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Generator {
  const char* program;
  std::vector<const char*> files;
  bool needsFonts;
};

const Generator kGenerators[] = {
    {"gen-meshes", {"meshes.bin"}, false},
    {"gen-texts", {"poem.txt", "credits.txt", "greetings.txt"}, false},
    {"gen-font", {"font.pcx"}, true},
    {"gen-pictures", {"backdrop.pcx", "logo.pcx", "title.pcx", "credits.pcx", "tiles.raw", "dots.raw"}, true},
};

// GoogleTest finds this by argument lookup and prints the program name for a parameter instead of
// its raw bytes.
void PrintTo(const Generator& g, std::ostream* os) { *os << g.program; }

std::string MissingFontFile() {
  struct stat st;
  for (const char* f : kFontFiles)
    if (stat(f, &st) != 0) return f;
  return "";
}

class Regenerate : public ::testing::TestWithParam<Generator> {};

TEST_P(Regenerate, GivesTheCommittedBytes) {
  const Generator& g = GetParam();
  if (g.needsFonts && !MissingFontFile().empty())
    GTEST_SKIP() << g.program << " needs " << MissingFontFile() << " (Debian package fonts-urw-base35)";
  const fs::path program = fs::path(DEMO_BIN_DIR) / g.program;
  if (g.needsFonts && !fs::exists(program))
    GTEST_SKIP() << g.program << " is not built: FreeType (Debian package libfreetype-dev) was not found";
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";
  const fs::path out = fs::path(::testing::TempDir()) / (std::string("regen-") + g.program);
  // Leftovers of a run that stopped early would upset the file count at the end, or pass for fresh
  // output.
  fs::remove_all(out);
  fs::create_directories(out);
  ASSERT_EQ(RunTool(program.string() + " " + out.string()), 0);
  for (const char* f : g.files) {
    const std::vector<char> made = ReadAll(out / f), committed = ReadAll(fs::path(DEMO_SOURCE_DIR) / "data" / f);
    // ReadAll gives an empty vector for a file it cannot open, so two missing files would compare
    // equal without this check.
    EXPECT_FALSE(committed.empty()) << f;
    EXPECT_TRUE(made == committed) << f << " differs from the committed file";
  }
  // Nothing but the files themselves is left behind.
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(out), fs::directory_iterator())), g.files.size());
  fs::remove_all(out);
}

TEST_P(Regenerate, RefusesABadCommandLineWithCode2) {
  const fs::path program = fs::path(DEMO_BIN_DIR) / GetParam().program;
  if (GetParam().needsFonts && !fs::exists(program)) GTEST_SKIP() << GetParam().program << " is not built";
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";
  EXPECT_EQ(RunTool(program.string()), 2);
  EXPECT_EQ(RunTool(program.string() + " /nonexistent/folder"), 2);
  EXPECT_EQ(RunTool(program.string() + " a b"), 2);
}

INSTANTIATE_TEST_SUITE_P(Generators, Regenerate, ::testing::ValuesIn(kGenerators),
                         [](const auto& info) {
                           // GoogleTest does not accept a hyphen in a parameter name, so
                           // gen-meshes becomes gen_meshes.
                           std::string name = info.param.program;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
