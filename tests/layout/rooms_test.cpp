// The rooms of the source tree and their order: every #include of the project's own files
// in a room names the same room or one below it, so that the show's code never depends on
// the tools, the hosts or the app, and the lower rooms never on the higher ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Rank of each room: a room may include its own files and those of lower ranks only, so
// rooms of one rank (the app and the tools; the platform and the data) never use each other.
const std::map<std::string, int> kRooms = {
    {"base", 0},   {"platform", 1}, {"data", 1},  {"synth", 2},    {"player", 3}, {"display", 4},
    {"render", 5}, {"fx", 6},       {"timeline", 7}, {"song", 8}, {"hosts", 9},  {"app", 10},
    {"tools", 10},
};

struct Include {
  std::string file;
  int line;
  std::string target;
};

// The first folder of a quoted #include's path ("render" for #include "render/mesh.h"), or
// nothing for another line.
std::string IncludedRoom(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  const size_t open = line.find_first_not_of(" \t", at + 7);
  if (open == std::string::npos || line[open] != '"') return {};
  const size_t slash = line.find('/', open + 1), close = line.find('"', open + 1);
  if (slash == std::string::npos || close == std::string::npos || slash > close) return {};
  return line.substr(open + 1, slash - open - 1);
}

std::vector<Include> UpwardIncludes() {
  const fs::path root = DEMO_SOURCE_DIR;
  std::vector<Include> found;
  for (const auto& [room, rank] : kRooms) {
    if (!fs::exists(root / room)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / room)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int n = 1; std::getline(in, text); ++n) {
        const std::string target = IncludedRoom(text);
        if (target.empty()) continue;
        const auto it = kRooms.find(target);
        if (it == kRooms.end() || target == room) continue;
        if (it->second >= rank)
          found.push_back({fs::relative(entry.path(), root).string(), n, text});
      }
    }
  }
  return found;
}

TEST(Rooms, NoIncludeRunsUpward) {
  for (const Include& i : UpwardIncludes()) ADD_FAILURE() << i.file << ":" << i.line << ": " << i.target;
}

}  // namespace
