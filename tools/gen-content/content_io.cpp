// File output and failure reporting shared by the content generators.
#include "content_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
// Keeps the generator's name for its messages, checks its single folder argument and writes files
// through a temporary name and a rename. Errors end the process in FailTool, so callers have no
// result to check. DataFolderArgument sets the name before it can fail; until then "gen" stands
// in.
std::string gToolName = "gen";
}

void SetToolName(const char* argv0) {
  gToolName = std::filesystem::path(argv0 ? argv0 : "gen").filename().string();
}

void FailTool(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", gToolName.c_str(), message.c_str());
  std::exit(2);
}

std::string DataFolderArgument(int argc, char** argv) {
  SetToolName(argc > 0 ? argv[0] : nullptr);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s DATA_FOLDER\n  Writes this generator's files into DATA_FOLDER (make content runs every one).\n",
                gToolName.c_str());
    std::exit(0);
  }
  if (argc != 2) FailTool("usage: " + gToolName + " DATA_FOLDER (see " + gToolName + " --help)");
  std::error_code ec;
  // With the error code, a failed lookup gives false instead of an exception and ends in the same
  // message.
  if (!std::filesystem::is_directory(argv[1], ec)) FailTool(std::string("not a folder: ") + argv[1]);
  return argv[1];
}

void WriteFileAtomic(const std::string& folder, const std::string& name,
                     const std::vector<uint8_t>& bytes) {
  const std::filesystem::path target = std::filesystem::path(folder) / name;
  const std::filesystem::path temp = std::filesystem::path(folder) / ("." + name + ".tmp");
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) FailTool("cannot write " + temp.string());
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so its result matters as much as fwrite's.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    // Removed first, because FailTool does not return.
    std::remove(temp.c_str());
    FailTool("cannot write " + temp.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::remove(temp.c_str());
    FailTool("cannot replace " + target.string() + ": " + ec.message());
  }
}
